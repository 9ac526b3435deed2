// The FileList: the sorted, duplicate-free set of disk files to add, each
// kept as a FileItem record in one 65504-byte pool. Items are ordered by
// their key, the name without a leading drive ("C:" and a backslash right
// after it), compared as DOS compares names: byte by byte as the unsigned
// values of their upper-case forms (code page 866). The selection's names
// are upper case already; an entry name an archive holds in another case
// (as earlier versions wrote host spellings) finds its file all the same.
//
// The list's overflows are the run-time errors of a collection (194, 213,
// 214): they end the run where they happen, deep in the search of the disk,
// as running out of memory does, rather than travel back through every
// directory of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "select/short_string.h"

namespace kelvo {

// One file as stored in the pool: n + 5 bytes.
struct FileItem {
  uint8_t fileTime[4];  // DOS packed date and time, little-endian
  uint8_t nameLength;   // n
  char name[255];       // only the first n characters belong to the item

  uint32_t Time() const {
    return fileTime[0] | (fileTime[1] << 8) | (fileTime[2] << 16) |
           (static_cast<uint32_t>(fileTime[3]) << 24);
  }
  std::string_view Name() const { return std::string_view(name, nameLength); }
  size_t Size() const { return size_t{nameLength} + 5; }
};
static_assert(sizeof(FileItem) == 260 && alignof(FileItem) == 1);

// -1, 0 or 1: the order of two keys (a prefix comes first); keys that differ
// only in case are equal. The key of a name is StripDrive of it.
int CompareKeys(std::string_view a, std::string_view b);

class FileList {
 public:
  static constexpr size_t PoolSize = 65504;
  static constexpr size_t PoolLimit = 64504;
  static constexpr int GrowBy = 256;
  static constexpr int MaxCount = 16380;

  FileList() = default;
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;
  ~FileList() { Done(); }

  // Creates the empty list with a zero-filled pool (disposing of an old one).
  void Init();
  // Releases the pool and the references.
  void Done();

  // Stores a new item at the end of the pool; RunError 194 when the pool is
  // then past its limit.
  const FileItem* MakeItem(const ShortString& name, uint32_t fileTime);
  // Inserts the item in key order; a duplicate is refused and, being the
  // item made last, gives its pool bytes back. RunError 214 when the list
  // cannot grow.
  void Insert(const FileItem* item);
  // Whether an item with the key of keyItem (or of name) exists; index := its
  // position, or the position where it would be inserted.
  bool Search(const FileItem* keyItem, int& index) const;
  bool SearchName(std::string_view name, int& index) const;
  // The item at a 0-based position; RunError 213 outside the list.
  const FileItem* At(int index) const;
  // Removes the reference at a position; the pool keeps the item's bytes.
  void AtDelete(int index);

  int Count() const { return static_cast<int>(items_.size()); }
  int Limit() const { return limit_; }
  uint16_t PoolUsed() const { return poolUsed_; }

 private:
  uint8_t* pool_ = nullptr;
  uint16_t poolUsed_ = 0;
  bool destroying_ = false;
  int limit_ = 0;
  std::vector<const FileItem*> items_;
};

}  // namespace kelvo
