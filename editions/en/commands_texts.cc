// The English texts of the archive commands.
#include "editions/commands_texts.h"

namespace kelvo {

const CommandsTexts CommandsText = {
    .titleName = "    NAME     ",
    .titleLength = "Length",
    .titleSize = "Size",
    .titleRatio = "Ratio",
    .titleMethod = "Method",
    .titleCrc = "CRC",
    .titleDate = "Date",
    .titleTime = "Time",
    .titleAttr = "Attr",
    .titleTpc = "TPC",
    .kilobytes = "kb",
    .methodNames = {"Stored", "Packed", "Densed"},
    .unknownMethod = "Unknown",
    .attributeLetters = "WR-H-S-A +-+",
    .filesWord = " file(s) ",
    .adding = "Adding: ",
    .updating = "Updating: ",
    .added = "Added ",
    .updated = "Updated ",
    .volumeFull = "Volume is full.New volume?",
    .notDeleted = "File [",
    .notDeletedTwin = "] not deleted, [",
    .notDeletedEnd = "] would take its name.",
    .notDeletedTest = "Files not deleted: the archive failed its test.",
    .oldVolume = "Old volume [",
    .oldVolumeEnd = "] deleted.",
    .extractVerb = {"Extracting: ", "Testing: "},
    .extractCount = {"Extracted ", "Tested "},
    .fileExists = " File Exist.Overwrite?",
    .dirNotFound = " Directory not found.Create?",
    .skipped = "Skiped ",
    .deleting = "Deleting: ",
    .deleted = "Deleted ",
};

}  // namespace kelvo
