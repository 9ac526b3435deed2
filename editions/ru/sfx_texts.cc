// The Russian texts of the self-extractor.
#include "editions/cp866_literal.h"
#include "editions/sfx_texts.h"

namespace kelvo {

// Supplies the Russian wording of the self-extractor, filling the same fields as the English table
// in the order the struct declares them, which designated initializers require. A field left out
// would compile as a null pointer. The command letters match the English ones, and allFiles is a
// file pattern rather than a message, so it stays untranslated.
const SfxTexts SfxText = {
    .banner = CP866("KelvoSFX 1.0Beta  Самораспаковывающийся архив Kelvo"),
    .usage = CP866("Используй: "),
    .usageTail = CP866(" [команда] [файлы]"),
    .commands = CP866("<команда>: (x,e - Извлечь) (t,c - Проверка) (l,v - Листинг)"),
    .extractFiles = CP866("Распаковать файлы ?"),
    .fileExists = CP866(" Файл существует.Переписать?"),
    .noDirectory = CP866(" Каталога нет.Создать?"),
    .skipped = CP866("Пропущен "),
    .extracted = CP866("Извлечено "),
    .tested = CP866("Проверено "),
    .files = CP866(" файл(ов) "),
    .extracting = CP866("Извлечение: "),
    .testing = CP866("Проверка: "),
    .nameHead = CP866("    ФАЙЛ     "),
    .lengthHead = CP866("Длина"),
    .sizeHead = CP866("Размер"),
    .dateHead = CP866("Дата"),
    .timeHead = CP866("Время"),
    .kb = "kb",
    .runTimeError = CP866("Ошибка времени выполнения No"),
    .runTimeEnd = ".",
    .allFiles = "*.*",
    .archiveInUse = CP866("Архив занят другой копией Kelvo`a."),
};

}  // namespace kelvo
