// The archiver's run: start-up, banner, command line, one command, and the
// exit handler, which every end of the run passes through.
#include "driver/driver.h"

#include <new>

#include "driver/command_line.h"
#include "driver/exit_handler.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/run_state.h"

namespace kelvo {

namespace {

CommandResult Dispatch(const CommandTable& commands) {
  switch (TheCommand) {
    case Command::Usage: ShowUsage(); break;
    case Command::Add:
      if (commands.add) return commands.add();
      break;
    case Command::Delete:
      if (commands.deleteEntries) commands.deleteEntries();
      break;
    case Command::Extract:
      if (commands.forEachArchive) return commands.forEachArchive(true);
      break;
    case Command::List:
      if (commands.forEachArchive) return commands.forEachArchive(false);
      break;
  }
  return CommandResult::Complete;
}

}  // namespace

std::span<const uint8_t> TheSfxImage;

int RunArchiver(int argc, char** argv, const CommandTable& commands,
                std::span<const uint8_t> sfxImage) {
  dos::SetCommandLine(argc, argv);
  TheSfxImage = sfxImage;
  DeletedEveryEntry = false;
  // The exit handler sees a code (0 for a normal end and the Quit answer);
  // the shell sees the status, which also tells those two apart.
  uint16_t code = 0;
  int status = ExitComplete;
  try {
    StartUp();
    dos::WriteOut(DriverText.banner);
    dos::WriteOut(DriverText.notice);
    dos::WriteOut("\n");
    ParseCommandLine();
    status = ExitStatusOf(Dispatch(commands));
  } catch (const RunErrorSignal& signal) {
    code = signal.code;
    status = ExitStatusOf(signal);
  } catch (const std::bad_alloc&) {
    code = NumberOf(RunErrorCode::OutOfMemory);
    status = code;
  }
  // A new archive that could not replace the old one is a failed write,
  // whatever else the run did.
  if (ExitHandler(code)) status = ExitWriteError;
  ReleaseBuffers();
  return status;
}

}  // namespace kelvo
