// The usage box, compared with the box as it must appear on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "driver/driver.h"
#include "platform/cp866.h"

namespace kelvo {
namespace {

TEST(UsageBox, MatchesTheGoldenText) {
  std::ifstream in(KELVO_TEST_DATA "/driver/usage_en.txt", std::ios::binary);
  ASSERT_TRUE(in) << "golden file missing";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(dos::Cp866ToUtf8(UsageBox()), golden.str());
}

TEST(UsageBox, EveryLineIs79ColumnsOfCodePage866) {
  std::istringstream box(UsageBox());
  std::string line;
  int lines = 0;
  while (std::getline(box, line)) {
    EXPECT_EQ(line.size(), 79u) << "line " << lines;
    ++lines;
  }
  EXPECT_EQ(lines, 20);  // the top border and rows 0 to 18
}

}  // namespace
}  // namespace kelvo
