// The command line: switches, command letters, volume sizes, the password
// key and the archive names.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/check.h"
#include "driver/run_context.h"
#include "platform/dos.h"
#include "tests/case_names.h"

namespace kelvo {
namespace {

// What the last Parse gave.
CommandLine Parsed;

// Parses the words; gives the lines the caller is to write, each ended, and
// checks that parsing itself writes nothing.
std::string Parse(const std::vector<std::string>& words) {
  std::vector<ShortString> list(words.begin(), words.end());
  // Output still buffered from earlier must leave before the capture starts, or it would be taken
  // for the parser's.
  dos::FlushOut();
  testing::internal::CaptureStdout();
  Parsed = ParseCommandLine(list);
  // Anything the parser did write may still be in the buffer; without this flush the check for
  // silence below could pass wrongly.
  dos::FlushOut();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::string notices;
  for (const ShortString& notice : Parsed.notices) notices += notice.str() + "\n";
  return notices;
}

// Does no upper-casing, so a case for /Gsecret must ask for KeyOf("SECRET").
uint16_t KeyOf(const std::string& password) {
  return PasswordKey(password.data(), static_cast<uint8_t>(password.size()));
}

// One command line and everything expected of it: options is the full expected state, not just the
// changes, and out is the notices as Parse joins them, each ended by a line break.
struct OptionCase {
  std::vector<std::string> words;
  Command command;
  Options options;
  int32_t volume;
  uint16_t key;
  std::string out;
};

// Starts from the default options and lets set change them, so a case spells out only what
// differs. A lambda passed here must capture nothing, as only then does it convert to a plain
// function pointer.
Options With(void (*set)(Options&)) {
  Options o;
  set(o);
  return o;
}

class CommandLineOptions : public testing::TestWithParam<OptionCase> {};

// Compares each option field listed below even when the case does not mention it, so a switch that
// also disturbs another option fails.
TEST_P(CommandLineOptions, SetsCommandOptionsVolumeAndKey) {
  const OptionCase& c = GetParam();
  EXPECT_EQ(Parse(c.words), c.out);
  EXPECT_EQ(Parsed.command, c.command);
  const Options& o = Parsed.options;
  const Options& e = c.options;
  EXPECT_EQ(o.deleting, e.deleting);
  EXPECT_EQ(o.freshen, e.freshen);
  EXPECT_EQ(o.comment, e.comment);
  EXPECT_EQ(o.newOnly, e.newOnly);
  EXPECT_EQ(o.recursive, e.recursive);
  EXPECT_EQ(o.alwaysYes, e.alwaysYes);
  EXPECT_EQ(o.testMode, e.testMode);
  EXPECT_EQ(o.sfx, e.sfx);
  EXPECT_EQ(o.progressBar, e.progressBar);
  EXPECT_EQ(Parsed.volumeSize, c.volume);
  EXPECT_EQ(Parsed.garbleKey, c.key);
}

// A case is named by its words: a_ARC_SlashRY.
std::string NameOfWords(const testing::TestParamInfo<OptionCase>& info) {
  // googletest wants the names within one instantiation to be unique and made of letters, digits
  // and underscores, so the raw words, with their slashes and dots, cannot serve.
  return case_names::CaseName(info.param.words);
}

const Command Add = Command::Add;
const Command Usage = Command::Usage;
// The volume size expected when no /V counts; a /V whose number is rejected gives 0 instead.
const int32_t NoVol = NoVolumeSize;

// Switches toggle: /R /r ends where it began, and /n /u leaves only freshen, since /u flips
// newOnly back. Only the first letter counts, so /RY does not set alwaysYes. A volume number below
// 50000 is in units of 1024 bytes (1440 gives 1474560), while 50000 and up are bytes. The /S
// switch drops volume and key in either order, though a bad number still gives its notice; a
// second /S brings the key back into use. The command s drops the key but keeps the volume. Of two
// /G switches the last wins.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineOptions,
    testing::Values(
        OptionCase{{"a", "ARC", "/RY"}, Add, With([](Options& o) { o.recursive = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "-r"}, Add, With([](Options& o) { o.recursive = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/R", "/r"}, Add, Options(), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/U"}, Add, With([](Options& o) { o.newOnly = o.freshen = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/n", "/u"}, Add, With([](Options& o) { o.freshen = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/c", "/d", "/f", "/p", "/t", "/y", "/e", "/z"}, Add,
                   With([](Options& o) {
                     // These five come from /c, /d, /f, /t and /y; /e and /z are accepted without
                     // a notice and change nothing.
                     o.comment = o.deleting = o.freshen = o.testMode = o.alwaysYes = true;
                     // The bar is on by default, so /p turns it off.
                     o.progressBar = false;
                   }),
                   NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/X"}, Add, Options(), NoVol, 0, "Unknown swith [/X] ignored.\n"},
        OptionCase{{"a", "ARC", "-qq"}, Add, Options(), NoVol, 0, "Unknown swith [-QQ] ignored.\n"},
        OptionCase{{"a", "ARC", "/"}, Add, Options(), NoVol, 0, "Unknown swith [/] ignored.\n"},
        OptionCase{{"a", "ARC", "/V1440"}, Add, Options(), 1474560, 0, ""},
        OptionCase{{"a", "ARC", "/V49999"}, Add, Options(), 51198976, 0, ""},
        OptionCase{{"a", "ARC", "/V50000"}, Add, Options(), 50000, 0, ""},
        OptionCase{{"a", "ARC", "/V-1"}, Add, Options(), -1024, 0, ""},
        OptionCase{{"a", "ARC", "/V+2"}, Add, Options(), 2048, 0, ""},
        OptionCase{{"a", "ARC", "/V$C350"}, Add, Options(), 50000, 0, ""},
        OptionCase{{"a", "ARC", "/v$ff"}, Add, Options(), 255 * 1024, 0, ""},
        OptionCase{{"a", "ARC", "/V2147483647"}, Add, Options(), 2147483647, 0, ""},
        OptionCase{{"a", "ARC", "/VABC"}, Add, Options(), 0, 0, "Unknown value [ABC] of volume.\n"},
        OptionCase{{"a", "ARC", "/V"}, Add, Options(), 0, 0, "Unknown value [] of volume.\n"},
        OptionCase{{"a", "ARC", "/V$"}, Add, Options(), 0, 0, "Unknown value [$] of volume.\n"},
        OptionCase{{"a", "ARC", "/V12K"}, Add, Options(), 0, 0, "Unknown value [12K] of volume.\n"},
        OptionCase{{"a", "ARC", "/V2147483648"}, Add, Options(), 0, 0,
                   "Unknown value [2147483648] of volume.\n"},
        OptionCase{{"a", "ARC", "/S", "/V100"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/V100", "/S"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/S", "/VABC"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0,
                   "Unknown value [ABC] of volume.\n"},
        OptionCase{{"s", "ARC", "/V100"}, Add, With([](Options& o) { o.sfx = true; }), 102400, 0, ""},
        OptionCase{{"s", "ARC", "/GKEY"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/G"}, Add, Options(), NoVol, 1, ""},
        OptionCase{{"a", "ARC", "/Gsecret"}, Add, Options(), NoVol, KeyOf("SECRET"), ""},
        OptionCase{{"a", "ARC", "/GONE", "/GTWO"}, Add, Options(), NoVol, KeyOf("TWO"), ""},
        OptionCase{{"a", "ARC", "/GSECRET", "/S"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0, ""},
        OptionCase{{"a", "ARC", "/S", "/S", "/GSECRET"}, Add, Options(), NoVol, KeyOf("SECRET"), ""}),
    NameOfWords);

// The command letter has its effect after the switches and sets options rather than toggling them:
// f with /F still ends with freshen on, and e or x clears the test mode that /T asked for, while t
// and c turn it on. Only the first letter of the word matters, as ADD shows, and switches may
// stand before it. An unknown letter or a missing archive name gives Usage; in the last case /R is
// not taken for the archive, yet its option is still set.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineOptions,
    testing::Values(
        OptionCase{{"ADD", "ARC"}, Add, Options(), NoVol, 0, ""},
        OptionCase{{"d", "ARC"}, Command::Delete, Options(), NoVol, 0, ""},
        OptionCase{{"/T", "e", "ARC"}, Command::Extract, Options(), NoVol, 0, ""},
        OptionCase{{"x", "ARC", "/T"}, Command::Extract, Options(), NoVol, 0, ""},
        OptionCase{{"t", "ARC"}, Command::Extract, With([](Options& o) { o.testMode = true; }), NoVol, 0, ""},
        OptionCase{{"c", "ARC", "/T"}, Command::Extract, With([](Options& o) { o.testMode = true; }), NoVol, 0, ""},
        OptionCase{{"l", "ARC"}, Command::List, Options(), NoVol, 0, ""},
        OptionCase{{"v", "ARC"}, Command::List, Options(), NoVol, 0, ""},
        OptionCase{{"f", "ARC", "/F"}, Add, With([](Options& o) { o.freshen = true; }), NoVol, 0, ""},
        OptionCase{{"m", "ARC"}, Add, With([](Options& o) { o.deleting = true; }), NoVol, 0, ""},
        OptionCase{{"n", "ARC", "/N"}, Add, With([](Options& o) { o.newOnly = true; }), NoVol, 0, ""},
        OptionCase{{"u", "ARC"}, Add, With([](Options& o) { o.newOnly = o.freshen = true; }), NoVol, 0, ""},
        OptionCase{{"s", "ARC", "/S"}, Add, With([](Options& o) { o.sfx = true; }), NoVol, 0, ""},
        OptionCase{{"q", "ARC"}, Usage, Options(), NoVol, 0, ""},
        OptionCase{{"a"}, Usage, Options(), NoVol, 0, ""},
        OptionCase{{}, Usage, Options(), NoVol, 0, ""},
        OptionCase{{"a", "/R"}, Usage, With([](Options& o) { o.recursive = true; }), NoVol, 0, ""}),
    NameOfWords);

// The arguments are numbered from 1 and include the command and the archive, so the patterns start
// at 3. Switches are taken out: the five words of the second line leave four arguments.
TEST(CommandLine, WordsAfterTheArchiveArePatternsAndStarDotStarWhenNone) {
  Parse({"a", "ARC"});
  ASSERT_EQ(Parsed.args.Count(), 3);
  EXPECT_EQ(Parsed.args.Get(3).str(), "*.*");
  Parse({"a", "arc", "/R", "*.txt", "sub\\b.c"});
  ASSERT_EQ(Parsed.args.Count(), 4);
  EXPECT_EQ(Parsed.args.Get(1).str(), "A");
  EXPECT_EQ(Parsed.args.Get(3).str(), "*.TXT");
  EXPECT_EQ(Parsed.args.Get(4).str(), "SUB\\B.C");
}

TEST(CommandLine, WordsBeyondTheSixtyFourthAreDropped) {
  std::vector<std::string> words = {"a", "ARC"};
  for (int i = 0; i < 70; ++i) words.push_back("F" + std::to_string(i));
  EXPECT_EQ(Parse(words), "");
  ASSERT_EQ(Parsed.args.Count(), 64);
  // The command and the archive take places 1 and 2, so F0 is at 3 and F61 at 64; F62 to F69 are
  // lost without a notice.
  EXPECT_EQ(Parsed.args.Get(64).str(), "F61");
}

TEST(CommandLine, CyrillicWordsAreUpperCased) {
  // In code page 866 the small letters lie in two ranges at different distances from the capitals:
  // 0xA0 goes down by 0x20 to 0x80, 0xEF by 0x50 to 0x9F. One letter of each range is tried.
  Parse({"a", "\xA0\xEF"});  // а я
  EXPECT_EQ(Parsed.archiveName.str(), "\x80\x9F.KLV");
}

// The expected names are in the program's 8-bit code page, not UTF-8.
struct NameCase {
  std::vector<std::string> words;
  std::string archive;
  std::string temp;
};

class ArchiveNames : public testing::TestWithParam<NameCase> {};

TEST_P(ArchiveNames, DefaultExtensionAndNewArchiveName) {
  const NameCase& c = GetParam();
  Parse(c.words);
  EXPECT_EQ(Parsed.archiveName.str(), c.archive);
  EXPECT_EQ(Parsed.tempArchiveName.str(), c.temp);
  // The run's two archives are bound to the names, and not open.
  RunContext run;
  // Taking the command line only binds the names to the two files; the checks below fail if it
  // also opened one.
  run.Take(Parsed);
  EXPECT_EQ(run.archiveName.str(), c.archive);
  EXPECT_EQ(run.archiveFile.name.str(), c.archive);
  EXPECT_EQ(run.tempArchiveFile.name.str(), c.temp);
  EXPECT_FALSE(run.archiveFile.IsOpen());
  EXPECT_FALSE(run.tempArchiveFile.IsOpen());
}

// A64 + "B" differs from A64 only in its 65th character, so a name cut at 64 would turn the two
// into one archive.
const std::string A64(64, 'A');
const std::string A70(70, 'A');

// The default extension is added only when the last path part has no dot: "C." counts as having an
// empty one and stays as it is. /S or the command s makes the default .EXE. The new archive's
// extension replaces the archive's own, so a name of exactly 64 characters, 62 plus ".A", gets a
// new archive name of 66. The literals are split after \xFB because C and A are hex digits and
// would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveNames,
    testing::Values(NameCase{{"a", "FOO"}, "FOO.KLV", "FOO.\xFB" "CA"},
                    NameCase{{"a", "foo"}, "FOO.KLV", "FOO.\xFB" "CA"},
                    NameCase{{"a", "/S", "FOO"}, "FOO.EXE", "FOO.\xFB" "CA"},
                    NameCase{{"s", "FOO"}, "FOO.EXE", "FOO.\xFB" "CA"},
                    NameCase{{"a", "FOO.ARC"}, "FOO.ARC", "FOO.\xFB" "CA"},
                    NameCase{{"a", "DIR.X\\FOO"}, "DIR.X\\FOO.KLV", "DIR.X\\FOO.\xFB" "CA"},
                    NameCase{{"a", "C."}, "C.", "C.\xFB" "CA"},
                    // Long names are kept whole, with their extension and
                    // the new archive's: two names that begin alike stay
                    // two archives.
                    NameCase{{"a", A70}, A70 + ".KLV", A70 + ".\xFB" "CA"},
                    NameCase{{"a", A64 + "B"}, A64 + "B.KLV", A64 + "B.\xFB" "CA"},
                    NameCase{{"a", A70 + ".ARC"}, A70 + ".ARC", A70 + ".\xFB" "CA"},
                    NameCase{{"a", std::string(60, 'B') + ".ARCHIVE"},
                             std::string(60, 'B') + ".ARCHIVE", std::string(60, 'B') + ".\xFB" "CA"},
                    NameCase{{"a", std::string(62, 'B') + ".A"},
                             std::string(62, 'B') + ".A", std::string(62, 'B') + ".\xFB" "CA"},
                    // The dot of a directory far before the name is no
                    // extension of the archive.
                    NameCase{{"a", "DIR.X\\" + A70 + "\\FOO"}, "DIR.X\\" + A70 + "\\FOO.KLV",
                             "DIR.X\\" + A70 + "\\FOO.\xFB" "CA"}),
    [](const testing::TestParamInfo<NameCase>& info) {
      return case_names::CaseName(info.param.words);
    });

TEST(CommandLine, WordsComeFromTheProgramsCommandLine) {
  // Writable arrays, since argv holds pointers to non-const char.
  char program[] = "kelvo", command[] = "a", archive[] = "sub/arc", pattern[] = "-r";
  char* argv[] = {program, command, archive, pattern, nullptr};
  // The count takes in the program name but not the closing null; the program name is not among
  // the words parsed, as "a" is found to be the command.
  dos::SetCommandLine(4, argv);
  const CommandLine line = ParseCommandLine(ProgramWords());
  EXPECT_EQ(line.command, Command::Add);
  EXPECT_TRUE(line.options.recursive);
  // A slash inside a word does not start a switch; it ends up as a backslash in the archive name.
  EXPECT_EQ(line.archiveName.str(), "SUB\\ARC.KLV");
}

// Tests the number alone, before any scaling by 1024: 12 stays 12 here.
TEST(VolumeNumber, SignsBasesAndRange) {
  // Written as a difference because 2147483648 does not fit an int, so negating that literal would
  // give a wider type.
  EXPECT_EQ(ParseVolumeNumber("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseVolumeNumber("-$10"), -16);
  EXPECT_EQ(ParseVolumeNumber("$7FFFFFFF"), 2147483647);
  // The limit is on the value, not on the count of digits, so leading zeros do no harm.
  EXPECT_EQ(ParseVolumeNumber("000000000000000000012"), 12);
  // One above the largest 32-bit signed value: it is refused, not wrapped to a negative number.
  EXPECT_FALSE(ParseVolumeNumber("$80000000"));
  EXPECT_FALSE(ParseVolumeNumber("99999999999999999999999"));
  // A sign needs digits after it, and the whole text must be used up, so a trailing space or a
  // letter past F is refused too.
  EXPECT_FALSE(ParseVolumeNumber("+"));
  EXPECT_FALSE(ParseVolumeNumber("1 "));
  EXPECT_FALSE(ParseVolumeNumber("$G"));
}

}  // namespace
}  // namespace kelvo
