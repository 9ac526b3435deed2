// The Russian edition's texts as the programs print them (after the UTF-8
// conversion of the host layer): the exit handler's messages by code, the
// elapsed-time units and the usage box.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver/exit_handler.h"
#include "platform/cp866.h"
#include "select/elapsed.h"

namespace kelvo {
namespace {

// The driver's texts are in code page 866 and the literals here in UTF-8, so they are converted
// before they are compared.
std::string Shown(std::string_view cp866) { return dos::Cp866ToUtf8(cp866); }

struct MessageCase {
  uint16_t code;
  const char* text;
};

TEST(RussianTexts, MessagesByCode) {
  const ShortString archiveName = "ARC.KLV";
  // Some codes share a text, such as 203 and 204. A code without a text of its own gets the
  // general message with its number padded to three columns: 215 gives "# 215." and 2 gives "#
  // 2.". Code 0 gives an empty text.
  const MessageCase cases[] = {
      {100, "Ошибка чтения с диска."},
      {101, "Ошибка записи на диск."},
      {186, "Файлов не найдено."},
      {187, "Диск переполнен."},
      {188, "Только для 80286/386/486."},
      {190, "Архив [ARC.KLV] создан старшей версией Kelvo`a."},
      {191, "Архив [ARC.KLV] не в формате Kelvo`a."},
      {192, "Архив [ARC.KLV] разрушен."},
      {193, "Архива [ARC.KLV] нет."},
      {194, "Переполнение списка файлов."},
      {196, "Архив [ARC.KLV] занят другой копией Kelvo`a."},
      {198, "Архив [ARC.KLV] имеет расширение нового архива; переименуйте его."},
      {197, "Встречен ненормализованный указатель."},
      {199, "Неверный код Хаффмена."},
      {200, "Деление на ноль."},
      {203, "Ошибка памяти."},
      {204, "Ошибка памяти."},
      {205, "Ошибка в математике."},
      {207, "Ошибка в математике."},
      {213, "Ошибка собрания."},
      {214, "Ошибка собрания."},
      {255, "Программа снята."},
      {215, "Ошибка времени выполнения # 215."},
      {2, "Ошибка времени выполнения #   2."},
      {0, ""},
  };
  for (const MessageCase& c : cases)
    EXPECT_EQ(Shown(RunErrorMessage(c.code, archiveName)), c.text) << "code " << c.code;
}

TEST(RussianTexts, ElapsedTimeUnits) {
  // The argument is in milliseconds and the number fills three columns: 12300 is 12.3 seconds,
  // shown as " 12" without its tenth. 90000 / 60000 gives 1.5 minutes and 9000000 / 3600000 gives
  // 2.5 hours.
  EXPECT_EQ(Shown(FormatElapsed(50)), "0.1 сек.");
  EXPECT_EQ(Shown(FormatElapsed(1000)), "1.0 сек.");
  EXPECT_EQ(Shown(FormatElapsed(12300)), " 12 сек.");
  EXPECT_EQ(Shown(FormatElapsed(90000)), "1.5 мин.");
  EXPECT_EQ(Shown(FormatElapsed(9000000)), "2.5 час(ов).");
}

// Takes a string because "─" is three bytes in UTF-8 and does not fit a char; n of 0 or less gives
// an empty string.
std::string Repeat(const char* s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

// Counts characters, not bytes, of a UTF-8 line.
size_t Columns(const std::string& line) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: of E2 94 80, the bytes of "─",
  // E2 alone adds one.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(RussianTexts, UsageBox) {
  std::string box = Shown(UsageBox());
  std::vector<std::string> lines;
  // Text after the last line feed is dropped, so the count of 20 also requires the bottom border
  // to end in one.
  for (size_t start = 0, end; (end = box.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(box.substr(start, end - start));
  ASSERT_EQ(lines.size(), 20u);
  for (const std::string& line : lines) EXPECT_EQ(Columns(line), 79u) << line;
  // The middle of the top border is eight lines instead of "  8088  ".
  EXPECT_EQ(lines[0], "┌──<v 1.00Beta>──────────────────" + Repeat("─", 8) +
                          "───────────────────────-<05/01/93>───┐");
  // Cut at the first double space, where the padding begins, so the right border is left out.
  EXPECT_EQ(lines[1].substr(0, lines[1].find("  ")),
            "│Используй: KELVO <команда> [/ключ] <ИМЯАРХИВА[.KLV]> [именафайлов [...]]");
  // A result of 0 from find means that the line starts with this text.
  EXPECT_EQ(lines[4].find("│    a: Добавить файлы                  d:  Удалить разделы"), 0u);
  EXPECT_EQ(lines[16].find("│    r: Рекурсивный сбор файлов         g:  с Паролем"), 0u);
  // 1 + 77 + 1 makes the 79 columns of the box.
  EXPECT_EQ(lines[17], "├" + Repeat("─", 77) + "┤");
  EXPECT_EQ(lines[19].find("└"), 0u);
}

}  // namespace
}  // namespace kelvo
