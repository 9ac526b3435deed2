// The elapsed-time text and the day wrap of the elapsed time.
#include <gtest/gtest.h>

#include "select/elapsed.h"

namespace kelvo {
namespace {

TEST(Elapsed, FormatElapsedExamplesAndBoundaries) {
  struct Case {
    int32_t ms;
    const char* text;
  };
  const Case cases[] = {
      {60000, "1.0 min."},     {599999, " 10 min."},   {50, "0.1 sec."},
      {0, "0.1 sec."},         {5460, "5.5 sec."},     {12300, " 12 sec."},
      {90000, "1.5 min."},     {9000000, "2.5 hour."}, {60, "0.1 sec."},
      {70, "0.1 sec."},        {160, "0.2 sec."},
      {9449, "9.4 sec."},      {9499, "9.5 sec."},     {9500, " 10 sec."},
      {59999, " 60 sec."},     {3600000, "1.0 hour."}, {36000000, " 10 hour."},
      {-5, "0.1 sec."},        {86399990, " 24 hour."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.ms).str(), c.text) << c.ms;
}

TEST(Elapsed, ClockMsOfTheDaysEnds) {
  EXPECT_EQ(MsOfDay(0, 0, 0, 0), 0u);
  EXPECT_EQ(MsOfDay(0, 0, 0, 1), 10u);
  // The last argument is in hundredths: 43200000 + 2040000 + 56000 + 780.
  EXPECT_EQ(MsOfDay(12, 34, 56, 78), 45296780u);
  EXPECT_EQ(MsOfDay(23, 59, 59, 99), 86399990u);
  // The host's clock gives a time of the same day.
  uint32_t now = ClockMs();
  EXPECT_LT(now, uint32_t(MsPerDay));
  EXPECT_EQ(now % 10, 0u);
}

TEST(Elapsed, RunPastMidnightAddsADay) {
  EXPECT_EQ(ElapsedMs(1000, 5000), 4000);
  EXPECT_EQ(ElapsedMs(0, 86399990), 86399990);
  // A finish before the start gains one day: 1000 + 86400000 - 86000000 = 401000. Equal times give
  // 0, not a full day.
  EXPECT_EQ(ElapsedMs(86000000, 1000), 401000);
  EXPECT_EQ(ElapsedMs(5000, 5000), 0);
}

}  // namespace
}  // namespace kelvo
