// Two runs at the same time, as real processes: two extractions into one
// directory each use a scratch file of their own.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

using ::testing::HasSubstr;

using TwoRunsTest = HardeningTest;

// Two extractions of different archives into one directory at once: each
// restores its entries through a scratch file of its own, so every file gets
// its own contents.
TEST_F(TwoRunsTest, TwoExtractionsIntoOneDirectory) {
  const std::string kelvo = e2e::RequireProgram("kelvo");
  auto contents = [](char group, int i) { return Noise(200000 + size_t(i) * 1000, uint32_t(group * 16 + i)); };
  for (char group : {'A', 'B'}) {
    std::vector<std::string> args = {"a", std::string(1, group)};
    for (int i = 0; i < 10; ++i) {
      std::string name = std::string(1, group) + std::to_string(i) + ".BIN";
      Dir().WriteFile("SRC/" + name, contents(group, i));
      args.push_back(name);
    }
    Checked(Run(kelvo, {.args = args, .cwd = Dir().PathOf("SRC")}));
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string out = "OUT" + std::to_string(round);
    Dir().MakeDir(out);
    e2e::Session a(kelvo, {.args = {"x", "/y", "..\\SRC\\A"}, .cwd = Dir().PathOf(out)});
    e2e::Session b(kelvo, {.args = {"x", "/y", "..\\SRC\\B"}, .cwd = Dir().PathOf(out)});
    for (e2e::Session* s : {&a, &b}) {
      e2e::RunResult r = Checked(s->Finish());
      EXPECT_THAT(r.out, HasSubstr("Extracted 10 file(s) \n"));
    }
    EXPECT_EQ(Dir().List(out).size(), 20u);
    for (char group : {'A', 'B'})
      for (int i = 0; i < 10; ++i) {
        std::string name = std::string(1, group) + std::to_string(i) + ".BIN";
        EXPECT_TRUE(Dir().ReadFile(out + "/" + name) == contents(group, i))
            << name << " has the wrong contents";
      }
  }
}

}  // namespace
}  // namespace kelvo::hardening
