// The archiver's run: start-up, banner, command line, one command, and the
// exit handler, which every end of the run passes through. The run's state
// is one RunContext, made here and handed to the command; a RunError or the
// Quit answer travels up to here, where the exit handler settles the run
// from the context.
#include "driver/driver.h"

#include <new>

#include "driver/command_line.h"
#include "driver/exit_handler.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"

namespace kelvo {

namespace {

CommandResult Dispatch(RunContext& run, const CommandTable& commands) {
  switch (run.command) {
    case Command::Usage: ShowUsage(); break;
    case Command::Add:
      if (commands.add) return commands.add(run);
      break;
    case Command::Delete:
      if (commands.deleteEntries) return commands.deleteEntries(run);
      break;
    case Command::Extract:
      if (commands.forEachArchive) return commands.forEachArchive(run, true);
      break;
    case Command::List:
      if (commands.forEachArchive) return commands.forEachArchive(run, false);
      break;
  }
  return CommandResult::Complete;
}

}  // namespace

int RunArchiver(int argc, char** argv, const CommandTable& commands,
                std::span<const uint8_t> sfxImage) {
  dos::SetCommandLine(argc, argv);
  RunContext run;
  run.sfxImage = sfxImage;
  // The exit handler sees a code (0 for a normal end and the Quit answer);
  // the shell sees the status, which also tells those two apart.
  uint16_t code = 0;
  int status = ExitComplete;
  try {
    StartUp(run);
    dos::WriteOut(DriverText.banner);
    dos::WriteOut(DriverText.notice);
    dos::WriteOut("\n");
    const CommandLine line = ParseCommandLine(ProgramWords());
    for (const ShortString& notice : line.notices) {
      dos::WriteOut(notice);
      dos::WriteOut("\n");
    }
    run.Take(line);
    status = ExitStatusOf(Dispatch(run, commands));
  } catch (const RunErrorSignal& signal) {
    code = signal.code;
    status = ExitStatusOf(signal);
  } catch (const std::bad_alloc&) {
    code = NumberOf(RunErrorCode::OutOfMemory);
    status = code;
  }
  // A new archive that could not replace the old one is a failed write,
  // whatever else the run did.
  if (ExitHandler(run, code)) status = ExitWriteError;
  return status;
}

}  // namespace kelvo
