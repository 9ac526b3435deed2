// The Russian texts of the command driver.
#include "editions/cp866_literal.h"
#include "editions/driver_texts.h"

namespace kelvo {

namespace {

const RunErrorText Errors[] = {
    {100, CP866("Ошибка чтения с диска."), nullptr},
    {101, CP866("Ошибка записи на диск."), nullptr},
    {186, CP866("Файлов не найдено."), nullptr},
    {187, CP866("Диск переполнен."), nullptr},
    {188, CP866("Только для 80286/386/486."), nullptr},
    {190, CP866("Архив ["), CP866("] создан старшей версией Kelvo`a.")},
    {191, CP866("Архив ["), CP866("] не в формате Kelvo`a.")},
    {192, CP866("Архив ["), CP866("] разрушен.")},
    {193, CP866("Архива ["), CP866("] нет.")},
    {194, CP866("Переполнение списка файлов."), nullptr},
    {197, CP866("Встречен ненормализованный указатель."), nullptr},
    {199, CP866("Неверный код Хаффмена."), nullptr},
    {200, CP866("Деление на ноль."), nullptr},
    {203, CP866("Ошибка памяти."), nullptr},
    {204, CP866("Ошибка памяти."), nullptr},
    {205, CP866("Ошибка в математике."), nullptr},
    {206, CP866("Ошибка в математике."), nullptr},
    {207, CP866("Ошибка в математике."), nullptr},
    {213, CP866("Ошибка собрания."), nullptr},
    {214, CP866("Ошибка собрания."), nullptr},
    {255, CP866("Программа снята."), nullptr},
};

}  // namespace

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
