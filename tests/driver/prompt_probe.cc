// A test program: the archiver's driver whose add command asks one question.
// "prompt_probe a ARC <mask>" asks "Volume is full.New volume?" with that
// mask and writes the answer bit to standard output; Quit ends the run
// through the exit handler like any other end.
#include <string>

#include "driver/driver.h"
#include "driver/prompt.h"
#include "platform/dos.h"

namespace {

kelvo::CommandResult AskOnce(kelvo::RunContext& run) {
  uint16_t mask = static_cast<uint16_t>(std::stoi(run.args.Get(3).str()));
  uint16_t answer = kelvo::Prompt(run.questions, "Volume is full.New volume?", mask);
  kelvo::dos::WriteOut("answer " + std::to_string(answer) + "\n");
  return kelvo::CommandResult::Complete;
}

}  // namespace

int main(int argc, char** argv) {
  const kelvo::CommandTable commands = {.add = AskOnce, .deleteEntries = nullptr,
                                        .forEachArchive = nullptr};
  return kelvo::RunArchiver(argc, argv, commands);
}
