// The English texts of the command driver.
#include "editions/cp866_literal.h"
#include "editions/driver_texts.h"

namespace kelvo {

namespace {

const RunErrorText Errors[] = {
    {100, "Disk read error.", nullptr},
    {101, "Disk write error.", nullptr},
    {186, "File(s) not found.", nullptr},
    {187, "Disk full.", nullptr},
    {188, "80286/386/486 expected.", nullptr},
    {189, "Archive [", "] would pass 2 GB; use volumes (/v)."},
    {190, "Archive [", "] created alter version of Kelvo."},
    {191, "Archive [", "] is not Kelvo format."},
    {192, "Archive [", "] damaged."},
    {193, "Archive [", "] not found."},
    {194, "List Files overflow.", nullptr},
    {196, "Archive [", "] is in use by another run of Kelvo."},
    {197, "Pointer unNormalized operation.", nullptr},
    {198, "Archive [", "] has the extension of a new archive; rename it."},
    {199, "Bad huffman code.", nullptr},
    {200, "Division by zero.", nullptr},
    {203, "RAM error.", nullptr},
    {204, "RAM error.", nullptr},
    {205, "Float error.", nullptr},
    {206, "Float error.", nullptr},
    {207, "Float error.", nullptr},
    {213, "Collection error.", nullptr},
    {214, "Collection error.", nullptr},
    {255, "Program canceled.", nullptr},
};

}  // namespace

const DriverTexts DriverText = {
    .banner = "KelVo 1.0Beta",
    .notice = "  File archiver for the DOS command line. Kelvo team, 2026.",

    .usageTopLeft = CP866("┌──<v 1.00Beta>──────────────────"),
    .usageTopRight = CP866("───────────────────────-<05/01/93>───┐"),
    .usageRows =
        {
            "Usage: Kelvo <command> [/option] <archive[.KLV]> [filenames [...]]",
            "",
            "  <command>",
            "    a: Add files                       d:  Delete files",
            "    f: Freshen files                  e,x: EXtract files",
            "    n: add New files                  l,v: List of files",
            "    u: Update files (New & Freshen)    t:  Test archive",
            "    m: Move files                      s:  Self-extracting",
            "",
            "  <option>",
            "    d: with Deleting                   u:  with Updating",
            "    f: with Freshing                   t:  with Test",
            "    c: with Comment                    v:  split on Volume",
            "    s: SFX-Archive                     p:  Percent bar (%)",
            "    n: only New files                  y:  always Yes",
            "    r: Recursively collect files       g:  with Garble",
        },
    .contactLine = "  Kelvo team. Questions and reports: see README.md that comes with Kelvo.",

    .unknownSwitchHead = "Unknown swith [",
    .unknownSwitchTail = "] ignored.",
    .unknownVolumeHead = "Unknown value [",
    .unknownVolumeTail = "] of volume.",

    .answerWords = {"Yes", "No", "Always", "Quit"},

    .errors = Errors,
    .errorCount = sizeof(Errors) / sizeof(Errors[0]),
    .unnamedErrorHead = "Run-Time error #",
    .unnamedErrorTail = "",
    .archiveDeleted = "Archive deleted. ",
    .timeOfWork = "Time of work: ",
    .notReplacedHead = "Archive [",
    .notReplacedMiddle = "] not replaced; the new archive is kept as [",
    .notReplacedTail = "].",
};

}  // namespace kelvo
