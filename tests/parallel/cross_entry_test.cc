// An archive no archiver of ours writes, but which every reader must restore
// alike: entries of a short block and then a block whose one match reaches
// past the short block's bytes into the bytes the entry before left in the
// decoder's block half. On one thread that is the history; the same run on
// several threads must restore the same files, with the same lines, and find
// every check value agreeing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/parallel/reaching_archive.h"

namespace kelvo::e2e {
namespace {

class CrossEntryTest : public E2ETest {};

TEST_F(CrossEntryTest, EntriesReachingIntoTheEntryBeforeAreRestoredAsOnOneThread) {
  testing::Reaching b = testing::ReachingArchive();
  std::string oneText;
  for (int threads : {1, 2, 3, 16}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string out = "OUT" + std::to_string(threads);
    Dir().MakeDir(out);
    b.archive.WriteTo(Dir().PathOf(out + "/REACH.KLV"));
    const RunOptions options{.args = {}, .cwd = Dir().PathOf(out),
                             .env = {"KELVO_THREADS=" + std::to_string(threads)}};
    RunOptions test = options, extract = options;
    test.args = {"t", "REACH"};
    extract.args = {"x", "/y", "REACH"};
    RunResult tested = Run(RequireProgram("kelvo"), test);
    EXPECT_EQ(tested.status, 0) << tested.out;
    RunResult extracted = Run(RequireProgram("kelvo"), extract);
    EXPECT_EQ(extracted.status, 0) << extracted.out;
    for (const auto& [name, contents] : b.files)
      EXPECT_TRUE(Dir().ReadFile(out + "/" + name) == std::string(contents.begin(), contents.end()))
          << name;
    auto untimed = [](const std::string& text) {
      size_t at = text.find("Time of work: ");
      return at == std::string::npos ? text : text.substr(0, at);
    };
    std::string text = untimed(tested.out) + untimed(extracted.out);
    if (threads == 1) oneText = text;
    EXPECT_EQ(text, oneText);
  }
}

}  // namespace
}  // namespace kelvo::e2e
