// The state of one run of the archiver: what the command line asked, and
// what the run keeps while its command works. The driver makes one per run
// and hands it to the command it runs; the exit handler settles the run
// from it. Nothing below the driver keeps any of it anywhere else.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "archive/bound_file.h"
#include "archive/run_codecs.h"
#include "archive/scratch_file.h"
#include "driver/command_line.h"
#include "driver/new_archive_writer.h"
#include "driver/prompt.h"
#include "select/arg_list.h"
#include "select/file_list.h"
#include "select/short_string.h"

namespace kelvo {

struct RunContext {
  // ---- From the command line ------------------------------------------------
  Command command = Command::Usage;
  Options options;
  ArgList args;
  // The volume size from /v; the add family uses it as the room left in the
  // volume being written. NoVolumeSize: no volumes.
  int32_t volumeFree = NoVolumeSize;
  uint16_t garbleKey = 0;  // the key entries are scrambled under; 0: none
  // The archive word with its default extension; the volume loops make it
  // the name of each volume. Messages that name the archive name this.
  ShortString archiveName = "NUL";
  // The existing archive (read), bound to archiveName (the walk over the
  // archives a pattern names binds it to each in turn).
  BoundFile archiveFile;
  // The new archive (written), bound to the TempArchiveName.
  BoundFile tempArchiveFile;

  // ---- Kept by the run ------------------------------------------------------
  uint32_t startTime = 0;         // ClockMs at start-up
  bool buildingArchive = false;   // a new archive is being written
  // The new archive a command writes through a writer of its own instead of
  // tempArchiveFile (buildingArchive is then false), until it is settled.
  std::unique_ptr<NewArchiveWriter> newArchiveWriter;
  FileList fileList;              // the files the add family selected
  int32_t selectedCount = 0;      // every file found, duplicates included
  ScratchFile extractTempFile;    // the scratch file of the entry being restored
  // The scratch files of entries restored ahead by worker threads.
  ScratchFiles workerScratchFiles;
  RunCodecs codecs;               // the encoder and decoder, made at start-up
  // How many threads the run's work may use (dos::WorkThreads at start-up):
  // with 1 every entry is coded and restored on the run's own thread.
  int workThreads = 1;
  PromptDevice questions = ConsoleQuestions();  // where the questions go
  // The self-extractor image written in front of a self-extracting archive.
  std::span<const uint8_t> sfxImage;

  // Takes what the command line asks.
  void Take(const CommandLine& line);
};

}  // namespace kelvo
