// The self-extractor tests' fixture.
#include "tests/sfx/sfx_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kelvo::sfx_test {

const char* const Banner = "KelvoSFX 1.0Beta  Self-extracting Kelvo archive\n";

std::string UsageLines(const std::string& name) {
  return "\n\rUsage:   " + name + " [command] [filespec]\n" +
         "command: (x,e - EXtract) (t,c - Test) (l,v - List)\n\r\n";
}

// The file is read on the first call and kept for the rest of the process, so the reference stays
// valid between tests. A file that can't be opened gives an empty string here, not an error.
const std::string& ImageBytes() {
  static const std::string bytes = [] {
    std::ifstream in(KELVO_SFX_IMAGE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return bytes;
}

// Bytes 0x34, 0x12 give 0x1234. The casts to uint8_t keep a char of 0x80 or more from being
// sign-extended, and at() throws when there are fewer than 20 bytes.
uint16_t WordAt18(const std::string& bytes) {
  return uint16_t(uint8_t(bytes.at(18)) | (uint8_t(bytes.at(19)) << 8));
}

void SfxTest::MakeSfxBytes(const std::string& rel, const std::string& bytes) {
  Dir().WriteFile(rel, bytes);
  chmod(Dir().PathOf(rel).c_str(), 0755);
}

void SfxTest::MakeSfx(const std::string& rel, const testing::ArchiveBuilder& archive) {
  const Bytes& b = archive.bytes();
  MakeSfxBytes(rel, ImageBytes() + std::string(b.begin(), b.end()));
}

e2e::RunOptions SfxTest::SfxOptions(const std::string& rel, std::vector<std::string> args,
                                    bool terminal) {
  // The word "sh" after the command becomes $0, so args start at $1 and "$@" hands them on
  // unsplit: "*.TXT" reaches the program unexpanded and an empty word still counts as an argument.
  // `rel` is part of the command text itself, so it must hold nothing the shell treats specially.
  std::vector<std::string> words = {"-c", "./" + rel + " \"$@\"", "sh"};
  words.insert(words.end(), args.begin(), args.end());
  return InDir({.args = words,
                .terminal = terminal,
                .env = {"TMPDIR=" + launcherTmp_.Path()}});
}

e2e::RunResult SfxTest::RunSfx(const std::string& rel, std::vector<std::string> args,
                               int status) {
  e2e::RunResult r = Run("/bin/sh", SfxOptions(rel, std::move(args), false));
  CheckClean(r, status);
  return r;
}

e2e::RunResult SfxTest::RunSfxAnswering(const std::string& rel, std::vector<std::string> args,
                                        const std::vector<e2e::Step>& steps, int status) {
  e2e::RunResult r = RunScript("/bin/sh", SfxOptions(rel, std::move(args), true), steps);
  CheckClean(r, status);
  return r;
}

void SfxTest::CheckClean(const e2e::RunResult& r, int status) {
  EXPECT_EQ(r.status, status) << r.out << r.err;
  EXPECT_TRUE(launcherTmp_.List().empty()) << "left in the temporary directory";
  for (const std::string& name : Dir().ListTree())
    EXPECT_EQ(name.find("VERDAN"), std::string::npos) << "scratch file left: " << name;
}

}  // namespace kelvo::sfx_test
