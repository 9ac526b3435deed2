// The English texts of the command driver.
#include "editions/cp866_literal.h"
#include "editions/driver_texts.h"

namespace kelvo {

namespace {

const RunErrorText Errors[] = {
    {RunErrorCode::DiskRead, "Disk read error.", nullptr},
    {RunErrorCode::DiskWrite, "Disk write error.", nullptr},
    {RunErrorCode::FilesNotFound, "File(s) not found.", nullptr},
    {RunErrorCode::DiskFull, "Disk full.", nullptr},
    {RunErrorCode::ProcessorTooOld, "80286/386/486 expected.", nullptr},
    {RunErrorCode::ArchiveTooLarge, "Archive [", "] would pass 2 GB; use volumes (/v)."},
    {RunErrorCode::NewerVersion, "Archive [", "] created alter version of Kelvo."},
    {RunErrorCode::NotKelvoFormat, "Archive [", "] is not Kelvo format."},
    {RunErrorCode::ArchiveDamaged, "Archive [", "] damaged."},
    {RunErrorCode::ArchiveNotFound, "Archive [", "] not found."},
    {RunErrorCode::ListFilesOverflow, "List Files overflow.", nullptr},
    {RunErrorCode::ArchiveInUse, "Archive [", "] is in use by another run of Kelvo."},
    {RunErrorCode::PointerUnnormalized, "Pointer unNormalized operation.", nullptr},
    {RunErrorCode::ArchiveNamedAsNewCopy, "Archive [", "] has the extension of a new archive; rename it."},
    {RunErrorCode::BadHuffmanCode, "Bad huffman code.", nullptr},
    {RunErrorCode::DivisionByZero, "Division by zero.", nullptr},
    {RunErrorCode::OutOfMemory, "RAM error.", nullptr},
    {RunErrorCode::InvalidRelease, "RAM error.", nullptr},
    {RunErrorCode::FloatOverflow, "Float error.", nullptr},
    {RunErrorCode::FloatUnderflow, "Float error.", nullptr},
    {RunErrorCode::FloatInvalid, "Float error.", nullptr},
    {RunErrorCode::CollectionIndex, "Collection error.", nullptr},
    {RunErrorCode::CollectionOverflow, "Collection error.", nullptr},
    {RunErrorCode::Canceled, "Program canceled.", nullptr},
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
