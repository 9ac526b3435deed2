// The stub's questions through a pseudo-terminal: "Extract files?" when run
// without arguments, the overwrite and create-directory questions, and the
// answer Always that silences both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sfx/sfx_fixture.h"

namespace kelvo::sfx_test {
namespace {

using e2e::Expect;
using e2e::Key;
using testing::ArchiveBuilder;
using ::testing::HasSubstr;
using ::testing::Not;

// Plays scripted answers to a small self-extracting archive, waiting for a question's text before
// sending the key, then checks standard output, the console text and the files left on disk. SetUp
// builds FOO.EXE afresh for each test, with its second entry in DOCS, so whether that directory
// exists decides if the create question comes up.
const char* const ExtractQuestion = "Extract files? [Yes/No/Quit] ";

class SfxQuestionTest : public SfxTest {
 protected:
  void SetUp() override {
    ArchiveBuilder a;
    a.Header().Stored("A.TXT", "new a").Stored("DOCS\\B.TXT", "new b");
    MakeSfx("FOO.EXE", a);
  }
};

TEST_F(SfxQuestionTest, NoArgumentShowsUsageAndYesExtractsEverything) {
  KELVO_REQUIRE_TERMINAL();
  // With DOCS already there and no old A.TXT, the script needs an answer to the first question
  // only.
  Dir().MakeDir("DOCS");
  e2e::RunResult r = RunSfxAnswering("FOO.EXE", {}, {Expect(ExtractQuestion), Key("y")});
  EXPECT_THAT(r.out, ::testing::StartsWith(std::string(Banner) + UsageLines("FOO.EXE")));
  EXPECT_THAT(r.out, HasSubstr("Extracted 2 file(s) \n"));
  EXPECT_THAT(r.console, HasSubstr(std::string(66, ' ') + "(Yes)\r"));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "new a");
  EXPECT_EQ(Dir().ReadFile("DOCS/B.TXT"), "new b");
}

TEST_F(SfxQuestionTest, NoEndsWithTheFinalNewlineOnlyAndQuitAtOnce) {
  KELVO_REQUIRE_TERMINAL();
  // Escape is expected to act like q: both end with status 1, while n ends with 0.
  for (const char* key : {"n", "q", "\x1b"}) {
    // No completes the run; Quit ends it with status 1.
    e2e::RunResult r = RunSfxAnswering("FOO.EXE", {}, {Expect(ExtractQuestion), Key(key)},
                                       *key == 'n' ? 0 : 1);
    // An exact match: the question and its answer belong to the console, so standard output gains
    // just one newline after the usage.
    EXPECT_EQ(r.out, std::string(Banner) + UsageLines("FOO.EXE") + "\n") << key;
    EXPECT_EQ(Dir().List(), std::vector<std::string>{"FOO.EXE"}) << key;
  }
}

TEST_F(SfxQuestionTest, AnswerAlwaysIsRefusedAtExtractFiles) {
  KELVO_REQUIRE_TERMINAL();
  // The refused key brings a bell and a carriage return and leaves the question open, so the
  // script needs a valid n to finish.
  e2e::RunResult r = RunSfxAnswering(
      "FOO.EXE", {}, {Expect(ExtractQuestion), Key("a"), Expect("\x07\r"), Key("n")});
  EXPECT_THAT(r.console, HasSubstr("(No)"));
  EXPECT_THAT(r.console, Not(HasSubstr("(Always)")));
  EXPECT_FALSE(Dir().Exists("A.TXT"));
}

TEST_F(SfxQuestionTest, OverwriteAndDirectoryQuestionsSkipOnNo) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", "old a");
  // Names are padded to 14 columns: A.TXT takes nine spaces, DOCS ten. The first No skips one
  // entry and the run goes on to the second.
  e2e::RunResult r = RunSfxAnswering(
      "FOO.EXE", {"x"},
      {Expect("A.TXT         File Exist.Overwrite? [Yes/No/Always/Quit] "), Key("n"),
       Expect("DOCS          Directory not found.Create? [Yes/No/Always/Quit] "), Key("n")});
  EXPECT_THAT(r.out, HasSubstr("Skiped A.TXT\n"));
  EXPECT_THAT(r.out, HasSubstr("Skiped DOCS\\B.TXT\n"));
  EXPECT_THAT(r.out, HasSubstr("Extracted 0 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "old a");
  EXPECT_FALSE(Dir().Exists("DOCS"));
}

// The line of a file not overwritten names the whole entry, however long
// its name, and ends; the count line follows on a line of its own.
TEST_F(SfxQuestionTest, TheSkipedLineOfALongNameIsWholeAndEnds) {
  KELVO_REQUIRE_TERMINAL();
  // 246 letters and the extension make 250 characters. The script waits for the last 50 of them,
  // since the question's wording after the name may be missing.
  const std::string name = std::string(246, 'L') + ".TXT";
  MakeSfx("LONG.EXE", ArchiveBuilder().Header().Stored(name, "new"));
  Dir().WriteFile(name, "old");
  // The question itself is cut where a string ends, after the name.
  e2e::RunResult r = RunSfxAnswering("LONG.EXE", {"x"}, {Expect(name.substr(200)), Key("n")});
  // "Skiped " adds 7 characters to the 250, so the line has 257 and would lose its end if held to
  // 255.
  EXPECT_THAT(r.out, HasSubstr("Skiped " + name + "\nExtracted 0 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile(name), "old");
}

TEST_F(SfxQuestionTest, AlwaysAtTheFirstQuestionSilencesTheDirectoryQuestion) {
  KELVO_REQUIRE_TERMINAL();
  // DOCS is left out on purpose: the directory question would come up for B.TXT if Always did not
  // carry over.
  Dir().WriteFile("A.TXT", "old a");
  e2e::RunResult r = RunSfxAnswering(
      "FOO.EXE", {"x"}, {Expect("File Exist.Overwrite? [Yes/No/Always/Quit] "), Key("a")});
  EXPECT_THAT(r.out, HasSubstr("Extracted 2 file(s) \n"));
  EXPECT_THAT(r.console, Not(HasSubstr("Directory not found")));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "new a");
  EXPECT_EQ(Dir().ReadFile("DOCS/B.TXT"), "new b");
}

TEST_F(SfxQuestionTest, QuitAtAQuestionEndsTheRunAtOnce) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", "old a");
  e2e::RunResult r = RunSfxAnswering(
      "FOO.EXE", {"x"}, {Expect("File Exist.Overwrite? [Yes/No/Always/Quit] "), Key("q")}, 1);
  // Neither a Skiped line nor a count line follows the banner after Quit, unlike after No.
  EXPECT_EQ(r.out, std::string(Banner) + "\n");
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "old a");
  EXPECT_FALSE(Dir().Exists("DOCS"));
}

}  // namespace
}  // namespace kelvo::sfx_test
