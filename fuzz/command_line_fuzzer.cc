// Fuzz target: the command line, from the program's argument words (as the
// host hands them over, UTF-8) to the command, the options, the patterns and
// the archive names.
//
// The input is split at NUL bytes into the words after the program name.
// After parsing, the new archive's name must never be the archive's own (the
// new archive would be written over the one being read), unless the name is
// too long to take an extension at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "driver/command_line.h"
#include "driver/run_context.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/case_tables.h"

namespace {

bool SameName(const kelvo::ShortString& a, const kelvo::ShortString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kelvo::UpperTable[a.Byte(i)] != kelvo::UpperTable[b.Byte(i)]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);  // the messages of unknown switches
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "KELVO");
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  words.push_back(word);
  if (words.size() > 200) return 0;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  kelvo::dos::SetCommandLine(int(words.size()), argv.data());
  kelvo::CommandLine line;
  try {
    line = kelvo::ParseCommandLine(kelvo::ProgramWords());
  } catch (const kelvo::RunErrorSignal&) {
    std::abort();  // the command line raises no error
  }
  kelvo::RunContext run;
  run.Take(line);
  using kelvo::Command;
  if (run.args.Count() > kelvo::ArgList::MaxWords) std::abort();
  if (run.command != Command::Usage) {
    if (run.args.Count() < 3) std::abort();
    // Only a name with no room left for an extension (the longest a name
    // holds) can be its own new copy; the commands that would write it
    // refuse such an archive before they create anything.
    if (SameName(run.archiveName, run.tempArchiveFile.name) &&
        run.archiveName.size() < kelvo::ShortString::Capacity)
      std::abort();
    if (run.archiveFile.name.view() != run.archiveName.view()) std::abort();
    if (run.options.sfx && run.garbleKey != 0) std::abort();
  }
  // A volume number that parses is within the signed 32-bit range and
  // writes back to the same value.
  for (size_t i = 1; i < words.size(); ++i) {
    std::optional<int32_t> v = kelvo::ParseVolumeNumber(words[i]);
    if (v && words[i].find('$') == std::string::npos) {
      long long back = std::strtoll(words[i].c_str(), nullptr, 10);
      if (back != *v) std::abort();
    }
  }
  kelvo::dos::SetCommandLine(0, nullptr);
  return 0;
}
