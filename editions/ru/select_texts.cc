// The Russian texts of the file selection and of the elapsed-time line.
#include "editions/cp866_literal.h"
#include "editions/select_texts.h"

namespace kelvo {

// Supplies the Russian wording for collecting files and for the elapsed time. The pieces join
// around names and counts, so "Собрано ", 3 and " файла(ов)." give "Собрано 3 файла(ов)." The
// limits of 2 Гб and 255 are plain text here and must be edited by hand if they change.
// elapsedShortest already contains its number, unlike the unit texts.
const SelectTexts SelectText = {
    .selecting = CP866("Обработка каталогов: "),
    .selected = CP866("Собрано "),
    .selectedFiles = CP866(" файла(ов)."),
    .tooLarge = CP866("Файл ["),
    .tooLargeEnd = CP866("] слишком велик (2 Гб и более), пропущен."),
    .tooLong = CP866("Имя ["),
    .tooLongEnd = CP866("] слишком длинное (не более 255 символов), пропущено."),
    .caseTwin = CP866("Имя ["),
    .caseTwinOf = CP866("] отличается от ["),
    .caseTwinEnd = CP866("] только регистром, пропущено."),
    .backslashName = CP866("Имя ["),
    .backslashNameEnd = CP866("] содержит обратную косую черту, пропущено."),
    .controlChar = CP866("Имя ["),
    .controlCharEnd = CP866("] содержит управляющий символ, пропущено."),
    .elapsedHours = CP866(" час(ов)."),
    .elapsedMinutes = CP866(" мин."),
    .elapsedSeconds = CP866(" сек."),
    .elapsedShortest = CP866("0.1 сек."),
};

}  // namespace kelvo
