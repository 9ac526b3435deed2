// The FileList: key order, refused duplicates, the pool and its limit, and
// the limit of the collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "select/file_list.h"

namespace kelvo {
namespace {

uint16_t CodeOf(void (*f)()) {
  try {
    f();
  } catch (const RunErrorSignal& e) {
    return e.code;
  }
  return 0;
}

std::vector<std::string> Names(const FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.emplace_back(list.At(i)->Name());
  return names;
}

TEST(FileList, KeysAreNamesWithoutDriveInUnsignedByteOrder) {
  FileList list;
  list.Init();
  for (const char* name : {"C:\\B", "\xE0" "X", "A", "C:\\A\\X", "AB", "D:A0", "A\\"})
    list.Insert(list.MakeItem(name, 0));
  // "AB" < "A\X" because "B" (0x42) < "\" (0x5C); 0xE0 sorts after ASCII; a
  // prefix comes first ("A" < "A0" < "A\").
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "D:A0", "AB", "A\\", "C:\\A\\X", "C:\\B",
                                                   "\xE0" "X"}));
  EXPECT_EQ(CompareKeys("A", "AB"), -1);
  EXPECT_EQ(CompareKeys("\xE0", "A"), 1);
  EXPECT_EQ(CompareKeys("A", "A"), 0);
}

// Keys are DOS names: case does not tell them apart, through the code page
// 866 table (Latin and Cyrillic letters; "ё" is no small "Ё" there), so a
// stored host spelling finds the upper-case name the search gives its file.
TEST(FileList, KeysThatDifferOnlyInCaseAreEqual) {
  EXPECT_EQ(CompareKeys("SRC\\a.txt", "SRC\\A.TXT"), 0);
  EXPECT_EQ(CompareKeys("\xA0\xEF", "\x80\x9F"), 0);  // "ая" and "АЯ"
  EXPECT_EQ(CompareKeys("\xF1", "\xF0"), 1);
  EXPECT_EQ(CompareKeys("a", "B"), -1);
  FileList list;
  list.Init();
  for (const char* name : {"C:\\SRC\\A.TXT", "SRC\\B.TXT"}) list.Insert(list.MakeItem(name, 0));
  list.Insert(list.MakeItem("src\\b.txt", 0));  // the same key: refused
  EXPECT_EQ(list.Count(), 2);
  int index = -1;
  EXPECT_TRUE(list.SearchName("src\\a.txt", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.SearchName("Src\\B.Txt", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.SearchName("SRC\\C.TXT", index));
}

TEST(FileList, ItemLayoutInThePool) {
  FileList list;
  list.Init();
  const FileItem* a = list.MakeItem("ABC", 0x11223344);
  const FileItem* b = list.MakeItem("D", 7);
  EXPECT_EQ(list.PoolUsed(), 8 + 6);
  const auto* bytes = reinterpret_cast<const uint8_t*>(a);
  const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 3, 'A', 'B', 'C', 7, 0, 0, 0, 1, 'D'};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(b), bytes + 8);
  EXPECT_EQ(a->Time(), 0x11223344u);
  EXPECT_EQ(b->Name(), "D");
}

TEST(FileList, DuplicateIsRefusedAndGivesItsSpaceBack) {
  FileList list;
  list.Init();
  list.Insert(list.MakeItem("C:\\WORK\\A.TXT", 1));
  const uint16_t used = list.PoolUsed();
  list.Insert(list.MakeItem("WORK\\A.TXT", 2));  // same key
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.PoolUsed(), used);
  EXPECT_EQ(list.At(0)->Name(), "C:\\WORK\\A.TXT");  // the first one stays
  EXPECT_EQ(list.At(0)->Time(), 1u);
  // Refused duplicates never fill the pool.
  for (int i = 0; i < 20000; ++i) list.Insert(list.MakeItem("WORK\\A.TXT", 3));
  EXPECT_EQ(list.PoolUsed(), used);

  int index = -1;
  EXPECT_TRUE(list.SearchName("D:WORK\\A.TXT", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.SearchName("ZZZ", index));
  EXPECT_EQ(index, 1);
}

TEST(FileList, AtDeleteKeepsThePoolAndBadIndexIs213) {
  static FileList list;
  list.Init();
  list.Insert(list.MakeItem("A", 0));
  list.Insert(list.MakeItem("B", 0));
  const uint16_t used = list.PoolUsed();
  list.AtDelete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0)->Name(), "B");
  EXPECT_EQ(list.PoolUsed(), used);
  EXPECT_EQ(CodeOf([] { list.At(1); }), 213);
  EXPECT_EQ(CodeOf([] { list.AtDelete(-1); }), 213);
  list.Done();
}

TEST(FileList, PoolLimitIs64504Bytes) {
  static FileList list;
  list.Init();
  // Names of one character take 6 bytes: 10750 items fit, the next is 194.
  for (int i = 0; i < 10750; ++i) list.MakeItem("X", 0);
  EXPECT_EQ(list.PoolUsed(), 64500);
  EXPECT_EQ(CodeOf([] { list.MakeItem("X", 0); }), 194);

  // Long names: 248 items of 255 + 5 bytes fit (64480 bytes), the 249th
  // overflows.
  list.Init();
  EXPECT_EQ(list.PoolUsed(), 0);
  static std::string name;
  for (int i = 0; i < 248; ++i) {
    name = std::string(251, 'N') + std::to_string(1000 + i);
    list.Insert(list.MakeItem(name, 0));
  }
  EXPECT_EQ(list.Count(), 248);
  EXPECT_EQ(list.PoolUsed(), 64480);
  name = std::string(255, 'Z');
  EXPECT_EQ(CodeOf([] { list.Insert(list.MakeItem(name, 0)); }), 194);
  list.Done();
}

TEST(FileList, CollectionHoldsAtMost16380References) {
  static FileList list;
  list.Init();
  // Items built outside the pool, so that the pool limit does not come first.
  static std::vector<FileItem> items(16381);
  for (size_t i = 0; i < items.size(); ++i) {
    std::string n = std::to_string(100000 + i);
    items[i].nameLength = static_cast<uint8_t>(n.size());
    std::memcpy(items[i].name, n.data(), n.size());
  }
  EXPECT_EQ(list.Limit(), 256);
  for (int i = 0; i < 16380; ++i) list.Insert(&items[static_cast<size_t>(i)]);
  EXPECT_EQ(list.Count(), 16380);
  EXPECT_EQ(list.Limit(), 16380);
  EXPECT_EQ(CodeOf([] { list.Insert(&items[16380]); }), 214);
  EXPECT_EQ(list.Count(), 16380);
  for (int i = 1; i < list.Count(); ++i)
    ASSERT_LT(CompareKeys(list.At(i - 1)->Name(), list.At(i)->Name()), 0);
  list.Done();
}

}  // namespace
}  // namespace kelvo
