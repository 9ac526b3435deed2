// The self-extractor program. The launcher at the head of a self-extracting
// archive runs it as: kelvosfx <archive's own path> [command] [filespec] ...
// Called with no words at all it only ends with status 0: the launcher does
// that to learn whether the temporary place it chose can run programs.
// A RunError or the Quit answer ends the run on the spot
// (sfx/sfx_run_end.cc); a run without one ends here, through the same exit
// handler, with status 0, or 2 when an entry failed.
#include "platform/dos.h"
#include "sfx/sfx.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  kelvo::dos::SetCommandLine(argc, argv);
  kelvo::SfxRun run;
  kelvo::EndRunsThrough(run);
  kelvo::SfxStartUp(run);
  const kelvo::CommandResult result = kelvo::SfxMain(run);
  kelvo::SfxExitHandler(run, 0);
  return kelvo::ExitStatusOf(result);
}
