// The English texts of the self-extractor.
#include "editions/sfx_texts.h"

namespace kelvo {

// Supplies the English wording of the self-extractor as one constant table of string pieces.
// Values are printed between pieces, so edge spaces and brackets matter: "Run-Time error #", 103
// and "." give "Run-Time error #103." The Russian table defines the same symbol, so a program
// links only one.
const SfxTexts SfxText = {
    .banner = "KelvoSFX 1.0Beta  Self-extracting Kelvo archive",
    .usage = "Usage:   ",
    .usageTail = " [command] [filespec]",
    .commands = "command: (x,e - EXtract) (t,c - Test) (l,v - List)",
    .extractFiles = "Extract files?",
    .fileExists = " File Exist.Overwrite?",
    .noDirectory = " Directory not found.Create?",
    .skipped = "Skiped ",
    .extracted = "Extracted ",
    .tested = "Tested ",
    .files = " file(s) ",
    .extracting = "Extracting: ",
    .testing = "Testing: ",
    .nameHead = "    NAME     ",
    .lengthHead = "Length",
    .sizeHead = "Size",
    .dateHead = "Date",
    .timeHead = "Time",
    .kb = "kb",
    .runTimeError = "Run-Time error #",
    .runTimeEnd = ".",
    .allFiles = "*.*",
    .archiveInUse = "The archive is in use by another run of Kelvo.",
};

}  // namespace kelvo
