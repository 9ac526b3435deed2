// The self-extractor's start and main program: the banner, then one command
// chosen by the first character of the first argument.
#include <string>

#include "driver/prompt.h"
#include "editions/sfx_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/names.h"
#include "sfx/sfx.h"

namespace kelvo {

namespace {

// The archive's path as the launcher passed it (word 0). An absolute host
// path becomes a path from the root of drive C:. A path too long to keep
// is left empty, so that opening it fails instead of opening a cut one.
ShortString ArchivePath() {
  std::string path = dos::Word(0);
  if (!path.empty() && path[0] == '/') {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "C:" + path;
  }
  if (path.size() > ShortString::Capacity) path.clear();
  return ShortString(path);
}

enum class SfxCommand { Extract, Test, List, Usage };

SfxCommand CommandOf(const std::string& word) {
  if (word.empty()) return SfxCommand::Usage;
  switch (word[0]) {
    case 'x': case 'X': case 'e': case 'E': return SfxCommand::Extract;
    case 't': case 'T': case 'c': case 'C': return SfxCommand::Test;
    case 'l': case 'L': case 'v': case 'V': return SfxCommand::List;
    default: return SfxCommand::Usage;
  }
}

}  // namespace

bool ProcessorCheck() { return dos::ProcessorIs286OrLater(); }

void SfxStartUp(SfxRun& run) {
  dos::InstallBreakHandlers();
  if (!ProcessorCheck()) RunError(RunErrorCode::ProcessorTooOld);
  run.decoder = std::make_unique<DensedDecoder>();
  // The decoder's buffers must start on a paragraph (16-byte) boundary.
  if (!dos::OnParagraph(run.decoder->WorkBuffer()) || !dos::OnParagraph(run.decoder->CodeBuffer()))
    RunError(RunErrorCode::PointerUnnormalized);
}

void SfxUsage(const SfxRun& run) {
  std::string text = "\n\r";
  text += SfxText.usage;
  text += NameOf(run.sfxArchive.name).view();
  text += SfxText.usageTail;
  text += '\n';
  text += SfxText.commands;
  text += "\n\r\n";
  dos::WriteOut(text);
}

CommandResult SfxMain(SfxRun& run) {
  run.sfxArchive.name = ArchivePath();
  CommandResult result = CommandResult::Complete;
  dos::WriteOut(std::string(SfxText.banner) + "\n");
  int arguments = dos::WordCount() - 1;  // the user's, after the path
  if (arguments >= 1) {
    run.fileSpec = arguments >= 2 ? ShortString(dos::Word(2)) : ShortString(SfxText.allFiles);
    switch (CommandOf(dos::Word(1))) {
      case SfxCommand::Extract:
        run.testMode = false;
        result = SfxExtractFiles(run);
        break;
      case SfxCommand::Test:
        run.testMode = true;
        result = SfxExtractFiles(run);
        break;
      case SfxCommand::List:
        SfxListFiles(run);
        break;
      case SfxCommand::Usage:
        SfxUsage(run);
        break;
    }
  } else {
    run.fileSpec = SfxText.allFiles;
    SfxUsage(run);
    if (Prompt(run.questions, SfxText.extractFiles, AnswerYes | AnswerNo) == AnswerYes) {
      run.testMode = false;
      result = SfxExtractFiles(run);
    }
  }
  run.decoder.reset();
  return result;
}

}  // namespace kelvo
