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

void Dispatch(const CommandTable& commands) {
  switch (TheCommand) {
    case Command::Usage: ShowUsage(); break;
    case Command::Add:
      if (commands.add) commands.add();
      break;
    case Command::Delete:
      if (commands.deleteEntries) commands.deleteEntries();
      break;
    case Command::Extract:
      if (commands.forEachArchive) commands.forEachArchive(true);
      break;
    case Command::List:
      if (commands.forEachArchive) commands.forEachArchive(false);
      break;
  }
}

}  // namespace

int RunArchiver(int argc, char** argv, const CommandTable& commands) {
  dos::SetCommandLine(argc, argv);
  DeletedEveryEntry = false;
  uint16_t code = 0;
  try {
    StartUp();
    dos::WriteOut(DriverText.banner);
    dos::WriteOut(DriverText.notice);
    dos::WriteOut("\n");
    ParseCommandLine();
    Dispatch(commands);
  } catch (const RunErrorSignal& signal) {
    code = signal.code;
  } catch (const std::bad_alloc&) {
    code = 203;
  }
  ExitHandler(code);
  ReleaseBuffers();
  return 0;
}

}  // namespace kelvo
