// The values the kelvo library's C++ interface speaks in: what a call ended
// with (Status), how restoring or testing an entry turned out (Outcome), the
// texts of an archive in both their forms (DosText), one entry (Entry) and
// one archive file (ArchiveInfo).
#ifndef KELVO_TYPES_HPP
#define KELVO_TYPES_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvo/export.h"

namespace kelvo::api {

// What a call ended with. No call ends the process, prints, or reads the
// terminal: every failure comes back as one of these.
enum class Status : int {
  Ok = 0,
  End = 1,              // Next, NextOld: no entry follows
  InvalidArgument = 2,  // a call out of turn (nothing open), or an argument
                        // that cannot be used: a name or password that
                        // code page 866 cannot write or that is longer than
                        // 255 characters, an entry of another reader
  NotFound = 3,         // the archive, or a file to add, cannot be opened
  NotAnArchive = 4,     // no archive signature where the header should be
  NewerVersion = 5,     // the archive was written by a newer version
  DamagedArchive = 6,   // an entry header without its signature, or with a
                        // negative size: the walk cannot go on
  ReadFailed = 7,       // a read or seek failed, or a file ended early
  WriteFailed = 8,      // a write failed, a file could not be made or named
  DiskFull = 9,         // fewer bytes were stored than asked
  TooLarge = 10,        // the archive would reach 2 GiB (use volumes)
  InUse = 11,           // another run of kelvo, or another writer of this
                        // process, holds the archive or its new copy
  NamedAsNewCopy = 12,  // the archive's own name is that of its new copy
                        // (extension 0xFB "CA")
  Exists = 13,          // extraction to a file that exists, not asked to
                        // replace it
  OutOfMemory = 14,
  Canceled = 15,        // a break signal, noted by the program's own handler
                        // of the kelvo programs' host layer
  Stopped = 16,         // the observer answered a question with Stop, or
                        // threw an exception (which goes no further)
};

// The name of a status, such as "NotAnArchive", for logs; never null.
// Programs show messages of their own.
KELVO_API const char* StatusName(Status status);

// How restoring or testing one entry turned out.
enum class Outcome : int {
  Good = 0,           // restored, and its check value agrees
  CheckFailed = 1,    // restored, with a check value that differs
  Damaged = 2,        // its data cannot be restored (damaged, or cut short)
                      // and is not scrambled
  Garbled = 3,        // scrambled under a password and not restored: none
                      // was given (the entries of a self-extracting archive
                      // are never unscrambled), it is the wrong one, or the
                      // data is damaged
  UnknownMethod = 4,  // skipped: no decoder for its method
  UnsafeName = 5,     // not restored under its name: the name leads out of
                      // the directory it is restored into (an absolute name,
                      // a drive, "..", a control character), or through a
                      // symbolic link below it
};

KELVO_API const char* OutcomeName(Outcome outcome);

// The key a password scrambles entries under, as ReadOptions::key takes it:
// the password (UTF-8, letter case does not matter) upper-cased in code
// page 866, as the kelvo programs' /g takes it. Nothing for a password that
// code page 866 cannot write or that is longer than 255 characters. Safe
// on any thread.
KELVO_API std::optional<uint16_t> KeyOfPassword(std::string_view password);

// A text of the archive (an entry's name or comment, an archive's name) in
// both its forms: the bytes as the archive holds them, in code page 866, and
// the same text as UTF-8. Directories are separated by "\" in both.
struct DosText {
  std::string bytes = {};
  std::string utf8 = {};
};

// The method codes of the format. A listing may meet any other code.
enum class Method : uint8_t { Stored = 0, Packed = 1, Densed = 2 };

// The DOS attribute bits an entry keeps.
namespace attribute {
constexpr uint16_t ReadOnly = 0x01;
constexpr uint16_t Hidden = 0x02;
constexpr uint16_t System = 0x04;
constexpr uint16_t Archive = 0x20;
}  // namespace attribute

// An MS-DOS date and time (seconds are even: the format keeps two-second
// steps; the years are 1980 to 2107).
struct DateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// The packed DOS form (date in the high 16 bits) and back.
KELVO_API DateTime UnpackDosTime(uint32_t packed);
KELVO_API uint32_t PackDosTime(const DateTime& time);

// One entry of an archive, as Reader::Next or Writer::NextOld found it.
struct Entry {
  DosText name = {};         // the stored path name
  DosText comment = {};      // empty without one
  bool hasComment = false;   // the entry carries a comment (possibly empty)
  uint32_t originalSize = 0;
  uint32_t packedSize = 0;   // bytes of entry data in the archive
  uint32_t dosTime = 0;      // the file's date and time, packed (UnpackDosTime)
  uint16_t attributes = 0;   // DOS attribute bits (see attribute::)
  uint16_t checkValue = 0;   // the 16-bit check value of the contents
  uint8_t method = 0;        // see Method
  bool text = false;         // coded as CR LF text (its CRs restored on reading)
  bool garbled = false;      // scrambled under a password
  // Where it is: the volume of a set it is in (0 for the first archive) and
  // the position of its header in that file. The reader finds it again by
  // these when asked to restore it.
  int volume = 0;
  uint64_t headerOffset = 0;
};

// One archive file: the archive, or one volume of a set.
struct ArchiveInfo {
  DosText name = {};            // as it was opened or is written
  uint32_t created = 0;         // packed DOS date and time of its header
  uint8_t version = 0;          // the format version of its header
  bool selfExtracting = false;  // behind a self-extractor stub
  int volume = 0;               // 0 for the first archive of a set
};

}  // namespace kelvo::api

#endif  // KELVO_TYPES_HPP
