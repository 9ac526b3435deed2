// The Russian texts of the archive format and entry I/O.
#include "editions/archive_texts.h"
#include "editions/cp866_literal.h"

namespace kelvo {

// Supplies the Russian wording for opening archives and checking entries. Strings with Cyrillic
// letters go through CP866, while pure ASCII ones stay bare because their bytes are the same in
// that code page. emptyRatio is a 0 in four columns plus the same "%  " as ratioTail.
const ArchiveTexts ArchiveText = {
    .openArchive = CP866("Открыт архив - "),
    .createArchive = CP866("Создан архив -  "),
    .archiveDate = CP866("Дата создания -  "),
    .monthNames = {CP866("Янв"), CP866("Фев"), CP866("Мар"), CP866("Апр"), CP866("Мая"),
                   CP866("Июня"), CP866("Июля"), CP866("Авг"), CP866("Сен"), CP866("Окт"),
                   CP866("Ноя"), CP866("Дек")},
    .badMonth = "???",
    .commentPrompt = CP866("Комментарий: "),
    .emptyRatio = "   0%  ",
    .ratioTail = "%  ",
    .crcError = CP866("Ошибка CRC ! "),
    .crcOk = CP866("CRC верна. "),
    .unknownMethod = "Skipped.Unknown method.",
    .damaged = "File damaged or garbled.",
    .unsafeName = CP866("Пропущен.Опасное имя."),
};

}  // namespace kelvo
