// The run's shared state: the command, its options, the words of the command
// line, the archive names and files, and the codec with its buffers. The driver
// sets them; every subsystem reads them (and a few change them, as noted).
#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "select/arg_list.h"
#include "select/file_list.h"
#include "select/short_string.h"

namespace kelvo {

class DensedEncoder;
class DensedDecoder;

enum class Command : uint8_t { Usage = 0, Add = 1, Delete = 2, Extract = 3, List = 4 };

// Nine one-byte flags; switches toggle them, command letters set them.
struct Options {
  bool deleting = false;
  bool freshen = false;
  bool comment = false;
  bool newOnly = false;
  bool recursive = false;
  bool alwaysYes = false;
  bool testMode = false;
  bool sfx = false;
  bool progressBar = true;
};

// An untyped file of bytes bound to a name; handle is dos::NoHandle while
// closed.
struct BoundFile {
  ShortString name = "NUL";
  dos::Handle handle = dos::NoHandle;
  bool IsOpen() const { return handle != dos::NoHandle; }
};

constexpr int32_t NoVolumeSize = 2147483647;
// The scratch file each entry is extracted into before it gets its name, in
// the directory of the entry's file: VERDAN, "-" and a part of the run's
// own, then a dot, 0xFB, C and F. Two runs never share one.
constexpr const char* ExtractTempStem = "VERDAN";
constexpr const char* ExtractTempExt = ".\xFB" "CF";
// The extension of a new archive until it is committed: 0xFB, C and A.
constexpr const char* TempArchiveExt = "\xFB" "CA";

extern Command TheCommand;
extern Options TheOptions;
extern ArgList Args;
extern int32_t VolumeFree;       // NoVolumeSize when no /v was given
extern uint16_t GarbleKey;       // 0: no scrambling
extern ShortString ArchiveName;  // "NUL" until the command line sets it
extern ShortString TempArchiveName;
extern BoundFile ArchiveFile;      // the existing archive (read)
extern BoundFile TempArchiveFile;  // the new archive (written)
// The scratch file of the entry being extracted: its name while it exists
// (empty otherwise) and its handle while it is open. The exit handler
// removes it.
extern BoundFile ExtractTempFile;
// The file list the add family selects, and every file the selection found
// (duplicates included).
extern FileList TheFileList;
extern int32_t SelectedCount;
extern uint32_t StartTime;         // ClockMs at start-up
extern bool BuildingArchive;       // a new archive is being written
// The run's encoder and decoder, made at start-up: each holds its own
// WorkBuffer and CodeBuffer (the writer's paths use the encoder's, the
// reader's the decoder's). Null where a program has no use for one.
extern DensedEncoder* TheEncoder;
extern DensedDecoder* TheDecoder;

// Puts every global back to its initial value (used by tests between runs).
void ResetRunState();

}  // namespace kelvo
