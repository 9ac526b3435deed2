// The Russian archiver end to end: dates with the day first and the genitive
// month names, per-file times, the Russian questions answered by the same
// keys as the English ones, and archives shared between the editions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/e2e/harness.h"

namespace kelvo {
namespace {

using e2e::RunResult;
using testing::ArchiveBuilder;
using testing::DosTime;
using ::testing::HasSubstr;

// Both editions run in the fixture's one scratch directory, so a test can hand an archive from Ru
// to En or back by name alone.
class RussianEdition : public e2e::E2ETest {
 protected:
  RunResult Ru(std::vector<std::string> args) {
    return Run(e2e::RequireProgram("kelvo-ru"), {.args = std::move(args)});
  }
  RunResult En(std::vector<std::string> args) {
    return Run(e2e::RequireProgram("kelvo"), {.args = std::move(args)});
  }
  // Writes ARC.KLV with the single entry A.TXT; created goes into the archive header and entryTime
  // into the entry, so a test can set the two dates apart. The data is the contents unchanged,
  // which the listing reports as "Сохранен".
  void WriteArchive(uint32_t created, uint32_t entryTime) {
    testing::EntrySpec e;
    e.name = "A.TXT";
    e.contents = testing::ToBytes("hello");
    e.data = e.contents;
    e.fileTime = entryTime;
    ArchiveBuilder().Header(16, created).Entry(e).WriteTo(Dir().PathOf("ARC.KLV"));
  }
};

TEST_F(RussianEdition, ListingShowsDayBeforeMonthInBothDates) {
  // Day 7 and month 3 differ, so swapping them shows: 07/03 here, 03/07 in the English listing.
  // The times differ too (14:7:2 and 09:05), which ties each expected text to its own date; the
  // archive's line does not pad its numbers, the entry's row does.
  WriteArchive(DosTime(1993, 3, 7, 14, 7, 2), DosTime(1993, 3, 7, 9, 5, 0));
  RunResult ru = Ru({"l", "ARC"});
  EXPECT_THAT(ru.out, HasSubstr("Открыт архив - ARC.KLV\nДата создания -  7 Мар 1993  14:7:2\n"));
  EXPECT_THAT(ru.out, HasSubstr("    ФАЙЛ        Длина  Размер Сжатие    Метод  CRC     Дата"
                                "   Время Attr TPC\n"));
  EXPECT_THAT(ru.out, HasSubstr("Сохранен"));
  EXPECT_THAT(ru.out, HasSubstr(" 07/03/1993 09:05 "));
  EXPECT_THAT(ru.out, HasSubstr("   1 файл(ов) "));
  RunResult en = En({"l", "ARC"});
  EXPECT_THAT(en.out, HasSubstr("Archive date -  Mar 7 1993  14:7:2\n"));
  EXPECT_THAT(en.out, HasSubstr(" 03/07/1993 09:05 "));
}

// "Янв" and "Дек" are cut to three letters and look the same in either case, while "Мая", "Июня"
// and "Июля" are whole words whose ending shows the genitive. The entry's date stays fixed, so the
// header's month alone changes from pass to pass.
TEST_F(RussianEdition, MonthNamesOfTheDateLineAreGenitive) {
  const struct {
    int month;
    const char* name;
  } cases[] = {{1, "Янв"}, {5, "Мая"}, {6, "Июня"}, {7, "Июля"}, {12, "Дек"}};
  for (const auto& c : cases) {
    WriteArchive(DosTime(2001, c.month, 21, 8, 0, 0), DosTime(2001, 1, 1, 0, 0, 0));
    RunResult r = Ru({"l", "ARC"});
    EXPECT_THAT(r.out, HasSubstr(std::string("Дата создания -  21 ") + c.name + " 2001  8:0:0\n"));
  }
}

TEST_F(RussianEdition, EveryFileShowsItsTimeAndAnEmptyFileOneSecond) {
  Dir().WriteFile("EMPTY.TXT", "");
  // 3000 + 2 = 3002 bytes of nearly one letter pack quickly. The exact "0.1 сек." expected below,
  // for adding and for testing, depends on that; a much larger file could show another time.
  Dir().WriteFile("TEXT.TXT", std::string(3000, 'a') + "\r\n");
  RunResult add = Ru({"a", "ARC", "*.TXT"});
  EXPECT_THAT(add.out, HasSubstr("Создан архив -  ARC.KLV\n"));
  EXPECT_THAT(add.out, HasSubstr("Добавление: EMPTY.TXT        0%  1.0 сек.\n"));
  EXPECT_THAT(add.out, HasSubstr("Добавление: TEXT.TXT       0.8%  0.1 сек.\n"));
  EXPECT_THAT(add.out, HasSubstr("Добавлено 2 файл(ов) \n"));
  RunResult test = Ru({"t", "ARC"});
  EXPECT_THAT(test.out, HasSubstr("Проверка: TEXT.TXT      CRC верна.  0.1 сек.\n"));
  EXPECT_THAT(test.out, HasSubstr("Проверено 2 файл(ов) \n"));
  EXPECT_THAT(test.out, HasSubstr("Время работы: "));
}

TEST_F(RussianEdition, AnUnknownMethodShowsNoTime) {
  testing::EntrySpec odd;
  odd.name = "ODD.TXT";
  odd.contents = testing::ToBytes("odd");
  odd.data = odd.contents;
  odd.method = 1;
  // Copied from the odd entry, so the two differ in name and method alone. It stands second in the
  // archive to show that the run goes on after a skipped entry.
  testing::EntrySpec good = odd;
  good.name = "GOOD.TXT";
  good.method = 0;
  ArchiveBuilder().Header().Entry(odd).Entry(good).WriteTo(Dir().PathOf("ARC.KLV"));
  RunResult r = Ru({"t", "ARC"});
  // The line feed directly after "method." is what proves that no time follows. The next check
  // takes the time by pattern, since its value may vary from run to run.
  EXPECT_THAT(r.out, HasSubstr("Проверка: ODD.TXT       Skipped.Unknown method.\n"));
  EXPECT_THAT(r.out, ::testing::ContainsRegex("Проверка: GOOD.TXT      CRC верна\\.  [0-9. ]+ сек\\.\n"));
}

TEST_F(RussianEdition, ArchivesAreSharedBetweenTheEditions) {
  Dir().WriteFile("A.TXT", std::string(5000, 'x') + "\r\nend\r\n");
  EXPECT_THAT(Ru({"a", "RU", "A.TXT"}).out, HasSubstr("Добавлено 1 "));
  EXPECT_THAT(En({"a", "EN", "A.TXT"}).out, HasSubstr("Added 1 "));
  EXPECT_THAT(En({"t", "RU"}).out, HasSubstr("CRC OK."));
  EXPECT_THAT(Ru({"t", "EN"}).out, HasSubstr("CRC верна."));
  // Apart from the archive's date (bytes 4 to 7) the two archives are equal.
  std::string ru = Dir().ReadFile("RU.KLV"), en = Dir().ReadFile("EN.KLV");
  // Checked first and fatally, so that archives of unequal length are reported as two sizes and
  // not as two long strings of bytes.
  ASSERT_EQ(ru.size(), en.size());
  EXPECT_EQ(ru.substr(8), en.substr(8));
}

TEST_F(RussianEdition, SelfExtractingArchiveCarriesTheRussianStub) {
  Dir().WriteFile("A.TXT", "hello");
  EXPECT_THAT(Ru({"s", "FOO", "A.TXT"}).out, HasSubstr("Создан архив -  FOO.EXE\n"));
  // The file goes to sh because its front is a launcher script that starts the native extractor.
  RunResult t = Run("/bin/sh", {.args = {"FOO.EXE", "t"}});
  EXPECT_EQ(t.status, 0);
  EXPECT_THAT(t.out, HasSubstr("KelvoSFX 1.0Beta"));
  // The stub's own texts, and no time after the verdict.
  EXPECT_THAT(t.out, HasSubstr("Проверка:        A.TXT  CRC верна.  \nПроверено 1 файл(ов) \n"));
  EXPECT_THAT(En({"l", "FOO.EXE"}).out, HasSubstr(" A.TXT "));
  // With its slash, "/x" is not taken as the command x, so the stub answers with its usage text.
  // EndsWith leaves room for what is printed ahead of it.
  RunResult usage = Run("/bin/sh", {.args = {"FOO.EXE", "/x"}});
  EXPECT_THAT(usage.out, ::testing::EndsWith(
                             "\n\n\rИспользуй: FOO.EXE [команда] [файлы]\n"
                             "<команда>: (x,e - Извлечь) (t,c - Проверка) (l,v - Листинг)\n\r\n\n"));
}

TEST_F(RussianEdition, QuestionsShowRussianWordsAndTakeTheSameKeys) {
  if (!e2e::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  Dir().WriteFile("A.TXT", "old");
  Dir().WriteFile("B.TXT", "old");
  WriteArchive(DosTime(1993, 3, 7, 14, 7, 2), DosTime(1993, 3, 7, 9, 5, 0));
  testing::EntrySpec b;
  b.name = "B.TXT";
  b.contents = testing::ToBytes("hello");
  b.data = b.contents;
  testing::EntrySpec a = b;
  a.name = "A.TXT";
  ArchiveBuilder().Header().Entry(a).Entry(b).WriteTo(Dir().PathOf("ARC.KLV"));
  // Starts after the file name, so the same text matches the question for A.TXT and the one for
  // B.TXT.
  const std::string question = " Файл существует.Переписать? [Да/Нет/Всегда/ВыХод] ";
  // The first question is answered with the Cyrillic letter, sent as its two UTF-8 bytes, and the
  // second with the Latin y; both must overwrite "old" with "hello".
  RunResult r = RunScript(e2e::RequireProgram("kelvo-ru"), {.args = {"x", "ARC"}, .terminal = true},
                          {e2e::Expect(question), e2e::Key("\xd0\xb4" /* д */),
                           e2e::Expect(question), e2e::Key("y")});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.console, HasSubstr("(Да)"));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "hello");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "hello");
  EXPECT_THAT(r.out, HasSubstr("Извлечено 2 файл(ов) "));
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// MatchesRegex must match the whole output, so a banner or any other line would fail the test. The
// directory holds no ARC.KLV, yet "l ARC" ends with 188 and not with 193, the code for a missing
// archive: the processor is tested before the archive is looked for.
TEST(RussianEditionStart, RefusesAProcessorOlderThanThe80286) {
  e2e::TempDir dir;
  for (const char* word : {"", "l"}) {
    std::vector<std::string> args;
    // The empty word stands for a run without arguments, not for one empty argument.
    if (*word) args = {word, "ARC"};
    e2e::RunResult r = e2e::Run(OLD_PROCESSOR_PROBE, {.args = args, .cwd = dir.Path()});
    EXPECT_EQ(r.status, 188);
    EXPECT_THAT(r.out, ::testing::MatchesRegex("Только для 80286/386/486.\n"
                                               "Время работы: [ 0-9.]+ сек.\n"));
  }
}

}  // namespace
}  // namespace kelvo
