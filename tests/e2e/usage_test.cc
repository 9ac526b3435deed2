// The archiver run with nothing to do: the banner, the usage box in UTF-8
// and the elapsed-time line on standard output, nothing on the console, and
// exit status 0, with and without a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/case_names.h"
#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using ::testing::StartsWith;

// The box as it must appear, from the driver's golden file when there is one.
std::vector<std::string> GoldenBox() {
  std::ifstream f(std::string(KELVO_TEST_DATA) + "/driver/usage_en.txt", std::ios::binary);
  if (!f) return {};
  std::ostringstream s;
  s << f.rdbuf();
  return Lines(s.str());
}

void ExpectUsageRun(const RunResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0);
  std::vector<std::string> lines = Lines(r.out);
  // Banner, top border and 19 rows, the time line; every line ended by LF.
  ASSERT_EQ(lines.size(), 22u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "lines end with LF alone";
  EXPECT_THAT(lines[0], StartsWith("KelVo 1.0Beta"));
  std::vector<std::string> box(lines.begin() + 1, lines.end() - 1);
  std::vector<std::string> golden = GoldenBox();
  if (!golden.empty()) {
    EXPECT_EQ(box, golden);
  } else {
    for (const auto& line : box) EXPECT_EQ(Columns(line), 79u) << line;
    EXPECT_THAT(box.front(), StartsWith("┌──<v 1.00Beta>"));
    EXPECT_THAT(box.back(), StartsWith("└─"));
  }
  // The elapsed time: three columns, then the unit.
  EXPECT_TRUE(std::regex_match(lines.back(),
                               std::regex("Time of work: [ 0-9.]{3} (sec|min|hour)\\.")))
      << lines.back();
}

class UsageTest : public E2ETest,
                  public ::testing::WithParamInterface<std::vector<std::string>> {};

// No words, or a command letter alone, only shows how to use the program.
TEST_P(UsageTest, ShowsBannerBoxAndTimeWithoutATerminal) {
  RunResult r = Run(RequireProgram("kelvo"), {.args = GetParam()});
  ExpectUsageRun(r);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(Dir().List(), std::vector<std::string>{}) << "nothing written to disk";
}

TEST_P(UsageTest, ShowsTheSameThroughATerminal) {
  RunResult r = Run(RequireProgram("kelvo"), {.args = GetParam(), .terminal = true});
  ExpectUsageRun(r);
  EXPECT_EQ(r.terminal, "");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Words, UsageTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"a"},
                                           std::vector<std::string>{"x"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return case_names::CaseName(info.param);
                         });

}  // namespace
}  // namespace kelvo::e2e
