// The run's shared state: the command, its options, the words of the command
// line, the archive names and files, and the codec with its buffers. The driver
// sets them; every subsystem reads them (and a few change them, as noted).
#pragma once
#include <cstdint>

#include "archive/bound_file.h"
#include "commands/volume_space.h"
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
