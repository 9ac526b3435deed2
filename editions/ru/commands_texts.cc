// The Russian texts of the archive commands.
#include "editions/commands_texts.h"
#include "editions/cp866_literal.h"

namespace kelvo {

// Supplies the Russian wording for listing, adding, extracting and deleting. Many messages are
// split around a value: notDeleted, notDeletedTwin and notDeletedEnd enclose two names, as in
// "Файл [A] не удален, его имя получил бы [B]." In extractVerb and extractCount the first string
// is for extracting and the second for testing, so both pairs must keep the same order. The name
// heading is 13 characters wide, four spaces, four letters and five spaces, so a new word needs
// new padding.
const CommandsTexts CommandsText = {
    .titleName = CP866("    ФАЙЛ     "),
    .titleLength = CP866("Длина"),
    .titleSize = CP866("Размер"),
    .titleRatio = CP866("Сжатие"),
    .titleMethod = CP866("Метод"),
    .titleCrc = "CRC",
    .titleDate = CP866("Дата"),
    .titleTime = CP866("Время"),
    .titleAttr = "Attr",
    .titleTpc = "TPC",
    .kilobytes = "kb",
    .methodNames = {CP866("Сохранен"), CP866("Упакован"), CP866("Уплотнен")},
    .unknownMethod = CP866("Неизвестн"),
    .attributeLetters = "WR-H-S-A +-+",
    .filesWord = CP866(" файл(ов) "),
    .adding = CP866("Добавление: "),
    .updating = CP866("Обновление: "),
    .added = CP866("Добавлено "),
    .updated = CP866("Обновлено "),
    .volumeFull = CP866("Объем исчерпан.Новый архив?"),
    .notDeleted = CP866("Файл ["),
    .notDeletedTwin = CP866("] не удален, его имя получил бы ["),
    .notDeletedEnd = CP866("]."),
    .notDeletedTest = CP866("Файлы не удалены: архив не прошел проверку."),
    .oldVolume = CP866("Старый том ["),
    .oldVolumeEnd = CP866("] удален."),
    .extractVerb = {CP866("Извлечение: "), CP866("Проверка: ")},
    .extractCount = {CP866("Извлечено "), CP866("Проверено ")},
    .fileExists = CP866(" Файл существует.Переписать?"),
    .dirNotFound = CP866(" Каталога нет.Создать?"),
    .skipped = CP866("Пропущен "),
    .deleting = CP866("Удаление: "),
    .deleted = CP866("Удалено "),
};

}  // namespace kelvo
