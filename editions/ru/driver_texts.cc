// The Russian texts of the command driver.
#include "editions/cp866_literal.h"
#include "editions/driver_texts.h"

namespace kelvo {

namespace {

// Supplies the Russian wording of the command driver: the run-time error messages, then the
// banner, usage screen, answers and closing reports. This table is private to the file and is
// reached through DriverText, which carries its address and row count. A row with a null third
// member is a complete message; otherwise the archive name belongs between the two strings, so
// ArchiveNotFound with X.KLV reads "Архива [X.KLV] нет." Several codes deliberately share one
// text, such as the three Float codes, so the wording alone does not identify the code.
const RunErrorText Errors[] = {
    {RunErrorCode::DiskRead, CP866("Ошибка чтения с диска."), nullptr},
    {RunErrorCode::DiskWrite, CP866("Ошибка записи на диск."), nullptr},
    {RunErrorCode::FilesNotFound, CP866("Файлов не найдено."), nullptr},
    {RunErrorCode::DiskFull, CP866("Диск переполнен."), nullptr},
    {RunErrorCode::ProcessorTooOld, CP866("Только для 80286/386/486."), nullptr},
    {RunErrorCode::ArchiveTooLarge, CP866("Архив ["), CP866("] превысил бы 2 Гб; разбейте его на тома (/v).")},
    {RunErrorCode::NewerVersion, CP866("Архив ["), CP866("] создан старшей версией Kelvo`a.")},
    {RunErrorCode::NotKelvoFormat, CP866("Архив ["), CP866("] не в формате Kelvo`a.")},
    {RunErrorCode::ArchiveDamaged, CP866("Архив ["), CP866("] разрушен.")},
    {RunErrorCode::ArchiveNotFound, CP866("Архива ["), CP866("] нет.")},
    {RunErrorCode::ListFilesOverflow, CP866("Переполнение списка файлов."), nullptr},
    {RunErrorCode::ArchiveInUse, CP866("Архив ["), CP866("] занят другой копией Kelvo`a.")},
    {RunErrorCode::PointerUnnormalized, CP866("Встречен ненормализованный указатель."), nullptr},
    {RunErrorCode::ArchiveNamedAsNewCopy, CP866("Архив ["), CP866("] имеет расширение нового архива; переименуйте его.")},
    {RunErrorCode::BadHuffmanCode, CP866("Неверный код Хаффмена."), nullptr},
    {RunErrorCode::DivisionByZero, CP866("Деление на ноль."), nullptr},
    {RunErrorCode::OutOfMemory, CP866("Ошибка памяти."), nullptr},
    {RunErrorCode::InvalidRelease, CP866("Ошибка памяти."), nullptr},
    {RunErrorCode::FloatOverflow, CP866("Ошибка в математике."), nullptr},
    {RunErrorCode::FloatUnderflow, CP866("Ошибка в математике."), nullptr},
    {RunErrorCode::FloatInvalid, CP866("Ошибка в математике."), nullptr},
    {RunErrorCode::CollectionIndex, CP866("Ошибка собрания."), nullptr},
    {RunErrorCode::CollectionOverflow, CP866("Ошибка собрания."), nullptr},
    {RunErrorCode::Canceled, CP866("Программа снята."), nullptr},
};

}  // namespace

// The row count is computed from the array, 24 at present, so adding an error needs no second
// edit. This works only where Errors is visible as an array; through the errors pointer, sizeof
// would measure the pointer. The unnamed pair words an error by its number instead, for instance
// "Ошибка времени выполнения #77." Empty usage rows are blank lines of the screen, not end
// markers. The usage columns are aligned with spaces by hand, so "d:" has two spaces after it
// where "e,x:" has one. The three notReplaced pieces enclose two archive names.
const DriverTexts DriverText = {
    .banner = "KelVo 1.0Beta",
    .notice = CP866("  Архиватор файлов для командной строки DOS. Команда Kelvo, 2026."),

    .usageTopLeft = CP866("┌──<v 1.00Beta>──────────────────"),
    .usageTopRight = CP866("───────────────────────-<05/01/93>───┐"),
    .usageRows =
        {
            CP866("Используй: KELVO <команда> [/ключ] <ИМЯАРХИВА[.KLV]> [именафайлов [...]]"),
            "",
            CP866("  <команды>"),
            CP866("    a: Добавить файлы                  d:  Удалить разделы"),
            CP866("    f: Освежить файлы                 e,x: Извлечь файлы"),
            CP866("    n: Добавить новые                 l,v: Список архива"),
            CP866("    u: Обновить (Новые И Освежить)     t:  Проверка архива"),
            CP866("    m: Добавить и удалить              s:  Самораспаковщик"),
            "",
            CP866("  <ключи>"),
            CP866("    d: с Удалением                     u:  с Обновлением"),
            CP866("    f: с Освежением                    t:  с Тестом"),
            CP866("    c: с Комментариями                 v:  Разбить на ТОМА"),
            CP866("    s: SFX-Архив                       p:  Диаграмма %"),
            CP866("    n: только Новые файлы              y:  Всегда ДА"),
            CP866("    r: Рекурсивный сбор файлов         g:  с Паролем"),
        },
    .contactLine = CP866("  Команда Kelvo. Вопросы и сообщения об ошибках: см. README.md из поставки."),

    .unknownSwitchHead = CP866("Неизвестный ключ ["),
    .unknownSwitchTail = CP866("] пропущен."),
    .unknownVolumeHead = CP866("Неизвестное значение ["),
    .unknownVolumeTail = CP866("] объема."),

    .answerWords = {CP866("Да"), CP866("Нет"), CP866("Всегда"), CP866("ВыХод")},

    .errors = Errors,
    .errorCount = sizeof(Errors) / sizeof(Errors[0]),
    .unnamedErrorHead = CP866("Ошибка времени выполнения #"),
    .unnamedErrorTail = ".",
    .archiveDeleted = CP866("Архив удален. "),
    .timeOfWork = CP866("Время работы: "),
    .notReplacedHead = CP866("Архив ["),
    .notReplacedMiddle = CP866("] не заменен; новый архив сохранен как ["),
    .notReplacedTail = "].",
};

}  // namespace kelvo
