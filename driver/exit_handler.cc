// The exit handler and the commit of a new archive.
#include "driver/exit_handler.h"

#include "archive/format.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/decimal.h"
#include "select/elapsed.h"

namespace kelvo {

namespace {

// The size of the file bound to `file`, open or not; -1 when it is missing.
int64_t SizeOf(const BoundFile& file) {
  if (file.IsOpen()) {
    int64_t size = dos::Size(file.handle);
    if (size >= 0) return size;
  }
  dos::Handle h = dos::OpenRead(file.name);
  if (h == dos::NoHandle) return -1;
  int64_t size = dos::Size(h);
  dos::Close(h);
  return size;
}

void WriteLine(std::string_view text) {
  dos::WriteOut(text);
  dos::WriteOut("\n");
}

}  // namespace

ShortString RunErrorMessage(uint16_t code, const ShortString& archiveName) {
  if (code == 0) return ShortString();
  for (size_t i = 0; i < DriverText.errorCount; ++i) {
    const RunErrorText& e = DriverText.errors[i];
    if (NumberOf(e.code) != code) continue;
    ShortString message(e.text);
    if (e.tail != nullptr) {
      message += archiveName;
      message += e.tail;
    }
    return message;
  }
  return ShortString(DriverText.unnamedErrorHead) + DecimalField(code, 4) +
         DriverText.unnamedErrorTail;
}

NewArchiveFate SettleNewArchive(RunContext& run, uint16_t code) {
  int64_t size = SizeOf(run.tempArchiveFile);
  // An archive of the header's size or less holds no entry.
  if (code == 0 && size > int64_t(ArchiveHeaderSize))
    return FinalizeArchive(run) ? NewArchiveFate::Replaced : NewArchiveFate::KeptApart;
  run.tempArchiveFile.Close();
  // Only a new archive this run made goes: a run that could not have the
  // archive finds another run's new archive under that name.
  dos::DeleteOwnNew(run.tempArchiveFile.name.view());
  return NewArchiveFate::Removed;
}

bool FinalizeArchive(RunContext& run) {
  run.archiveFile.Close();
  run.tempArchiveFile.Close();
  if (dos::Replace(run.tempArchiveFile.name, run.archiveFile.name)) return true;
  WriteLine(NotReplacedLine(run.archiveFile.name, run.tempArchiveFile.name));
  return false;
}

ShortString NotReplacedLine(const ShortString& archive, const ShortString& keptAs) {
  return ShortString(DriverText.notReplacedHead) + archive + DriverText.notReplacedMiddle + keptAs +
         DriverText.notReplacedTail;
}

bool ExitHandler(RunContext& run, uint16_t code) {
  // Nothing may interrupt the handler: a break from now on is not reported,
  // and no failure below raises an error of its own.
  dos::DisableBreak();
  ShortString message = RunErrorMessage(code, run.archiveName);
  bool keptApart = false;
  try {
    if (run.buildingArchive || run.newArchiveWriter) {
      NewArchiveFate fate = run.newArchiveWriter ? run.newArchiveWriter->Settle(code)
                                                 : SettleNewArchive(run, code);
      run.newArchiveWriter.reset();
      keptApart = fate == NewArchiveFate::KeptApart;
      if (fate == NewArchiveFate::Removed && message.empty()) message = DriverText.archiveDeleted;
    }
  } catch (const RunErrorSignal&) {
  }
  try {
    run.extractTempFile.Remove();
    run.workerScratchFiles.RemoveAll();
  } catch (const RunErrorSignal&) {
  }
  try {
    if (!message.empty()) WriteLine(message);
    WriteLine(ShortString(DriverText.timeOfWork) + FormatElapsed(ElapsedSince(run.startTime)));
  } catch (const RunErrorSignal&) {
  }
  // The archives are settled: other runs may have them now.
  dos::ReleaseLocks();
  dos::RestoreTerminal();
  dos::FlushOut();
  return keptApart;
}

}  // namespace kelvo
