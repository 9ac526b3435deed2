// Fuzz target: the archive walk on arbitrary archive bytes, in-process.
//
// The input is written as an archive file into a private working directory
// and walked by the commands themselves: the listing, then the test walk
// (every entry decoded, nothing written), and for some inputs extraction with
// /y. Byte 0 of the input chooses the case, the rest is the file:
//   bit 0  a self-extractor prefix is put in front ("MZ", the word at offset
//          18 pointing behind the prefix)
//   bit 1  a password is in force (/g), so scrambled entries are unscrambled
//   bit 2  extract as well (e /y): every file lands inside the working
//          directory, which is emptied again afterwards
//   bit 3  the bar display instead of the percentage
//   bit 4  then delete the entries G*.* (d), and
//   bit 5  then add a small file (a); each rewrite is settled by the exit
//          handler, and a rewrite that ended without an error must leave an
//          archive that lists to its end without one
// Each command runs over a context of its own, made from the words as the
// driver makes it; errors of the archive end the command with RunError, as
// they end a run, and the exit handler settles the context. Any crash, sanitizer report,
// leak, hang or file outside the working directory is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "driver/command_line.h"
#include "driver/exit_handler.h"
#include "driver/run_context.h"
#include "platform/console_device.h"
#include "platform/dos.h"
#include "platform/run_error.h"

namespace fs = std::filesystem;

namespace {

// The working directory lies a few levels below a private root, so that a
// name climbing out of it with ".." would leave a file in one of the levels.
constexpr int Levels = 4;
fs::path Root;
fs::path Work;
fs::path Origin;  // the working directory the fuzzer was started in

void Silence(int fd) {
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, fd);
    close(null);
  }
}

bool OnlyTheWayDown() {
  fs::path level = Root;
  fs::path next = Work.lexically_relative(Root);
  for (const fs::path& part : next) {
    size_t n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(level)) {
      if (e.path().filename() != part) return false;
      ++n;
    }
    if (n != 1) return false;
    level /= part;
  }
  return true;
}


}  // namespace

namespace kelvo {
namespace {

// One command over the archive file, as a run would do it after start-up
// and up to its exit handler; gives the code the command ended with.
uint16_t Run(std::vector<std::string> words, void (*command)(RunContext&, bool), bool extract) {
  std::vector<ShortString> list;
  for (const std::string& w : words) list.emplace_back(w);
  RunContext run;
  run.Take(ParseCommandLine(list));
  run.codecs.Make();
  uint16_t code = 0;
  try {
    command(run, extract);
  } catch (const RunErrorSignal& e) {
    code = e.code;
  }
  ExitHandler(run, code);  // commits or removes a new archive, removes the scratch file
  dos::EnableBreak();
  run.archiveFile.Close();
  run.tempArchiveFile.Close();
  return code;
}

void Walk(RunContext& run, bool extract) { ForEachArchive(run, extract); }
void Delete(RunContext& run, bool) { DeleteEntries(run); }
void Add(RunContext& run, bool) { RunAddCommand(run); }

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kelvo-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  Root = pattern;
  Work = Root;
  for (int i = 0; i < Levels; ++i) Work /= "L" + std::to_string(i);
  fs::create_directories(Work);
  Origin = fs::current_path();
  // What the commands print is not looked at; the console goes nowhere.
  Silence(STDOUT_FILENO);
  int console = kelvo::dos::host::ConsoleFd();
  if (console != STDERR_FILENO) Silence(console);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  // Only while an input runs: the fuzzer's own files (logs of -jobs, the
  // corpus) stay where it was started.
  fs::current_path(Work);
  std::string bytes;
  if (mode & 1) {
    std::string prefix(32, '\0');
    prefix[0] = 'M';
    prefix[1] = 'Z';
    prefix[18] = 32;
    bytes = prefix;
  }
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    FILE* f = fopen("FUZZ.KLV", "wb");
    if (f == nullptr) std::abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::vector<std::string> options;
  if (mode & 2) options.push_back("/gSECRET");
  if (!(mode & 8)) options.push_back("/p");

  std::vector<std::string> list = {"L", "FUZZ"};
  list.insert(list.end(), options.begin(), options.end());
  kelvo::Run(list, kelvo::Walk, false);
  std::vector<std::string> test = {"T", "FUZZ"};
  test.insert(test.end(), options.begin(), options.end());
  kelvo::Run(test, kelvo::Walk, true);
  if (mode & 4) {
    std::vector<std::string> extract = {"E", "/Y", "FUZZ"};
    extract.insert(extract.end(), options.begin(), options.end());
    kelvo::Run(extract, kelvo::Walk, true);
  }
  // The rewrites: what they leave must be an archive that can be walked.
  auto rewrite = [&](std::vector<std::string> words, void (*command)(kelvo::RunContext&, bool)) {
    words.insert(words.end(), options.begin(), options.end());
    if (kelvo::Run(words, command, false) != 0) return;
    if (!fs::exists("FUZZ.KLV")) return;  // every entry deleted
    std::vector<std::string> check = {"L", "FUZZ"};
    if (kelvo::Run(check, kelvo::Walk, false) != 0) std::abort();
  };
  if (mode & 16) rewrite({"D", "FUZZ", "G*.*"}, kelvo::Delete);
  if (mode & 32) {
    // The extraction above may have made a directory of that name.
    std::error_code ec;
    fs::permissions("NEW.TXT", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all("NEW.TXT", ec);
    FILE* f = fopen("NEW.TXT", "wb");
    if (f == nullptr) std::abort();
    fputs("a small file to add\r\n", f);
    fclose(f);
    rewrite({"A", "FUZZ", "NEW.TXT"}, kelvo::Add);
    fs::remove("NEW.TXT");
  }

  if (!OnlyTheWayDown()) std::abort();
  for (const fs::directory_entry& e : fs::directory_iterator(Work)) {
    if (e.path().filename() == "FUZZ.KLV") continue;
    if (mode & (4 | 16 | 32)) {
      std::error_code ec;
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(e.path(), ec);
    } else {
      std::abort();  // listing and testing write nothing
    }
  }
  fs::current_path(Origin);
  return 0;
}
