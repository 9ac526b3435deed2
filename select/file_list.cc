// The FileList: its pool of FileItems and the sorted references.
#include "select/file_list.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/case_tables.h"
#include "select/names.h"

namespace kelvo {

int CompareKeys(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast comes first because char may be signed: codes from 0x80 up would otherwise be
    // negative indexes.
    uint8_t x = UpperTable[static_cast<uint8_t>(a[i])];
    uint8_t y = UpperTable[static_cast<uint8_t>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void FileList::Init() {
  Done();
  pool_ = dos::AllocAligned(PoolSize);
  poolUsed_ = 0;
  destroying_ = false;
  limit_ = GrowBy;
  items_.clear();
  items_.reserve(static_cast<size_t>(limit_));
}

void FileList::Done() {
  destroying_ = true;
  // Every FileItem pointer handed out by MakeItem or At points into this block and is dead from
  // here on; Init gets here too, through Done.
  if (pool_ != nullptr) dos::FreeAligned(pool_);
  pool_ = nullptr;
  items_.clear();
  items_.shrink_to_fit();
  limit_ = 0;
}

const FileItem* FileList::MakeItem(const ShortString& name, uint32_t fileTime) {
  if (pool_ == nullptr) Init();
  // An item is at most 260 bytes and poolUsed never passes the limit by
  // more than one item, so this always fits in the pool.
  auto* item = reinterpret_cast<FileItem*>(pool_ + poolUsed_);
  item->fileTime[0] = static_cast<uint8_t>(fileTime);
  item->fileTime[1] = static_cast<uint8_t>(fileTime >> 8);
  item->fileTime[2] = static_cast<uint8_t>(fileTime >> 16);
  item->fileTime[3] = static_cast<uint8_t>(fileTime >> 24);
  item->nameLength = name.LengthByte();
  std::memcpy(item->name, name.data(), name.size());
  poolUsed_ = static_cast<uint16_t>(poolUsed_ + item->Size());
  // The check follows the write: poolUsed_ can reach at most 64504 + 260 = 64764, still inside the
  // pool and within 16 bits.
  if (poolUsed_ > PoolLimit) RunError(RunErrorCode::ListFilesOverflow);
  return item;
}

bool FileList::SearchName(std::string_view name, int& index) const {
  std::string_view key = StripDrive(name);
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareKeys(StripDrive(items_[static_cast<size_t>(mid)]->Name()), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep going left: the first equal key
    }
  }
  // Everything before lo is smaller than the key, so lo is both the first equal item and the
  // insertion point. With keys A, C, E, a search for D moves lo to 2, then hi to 1, and gives
  // index 2, not found.
  index = lo;
  return found;
}

bool FileList::Search(const FileItem* keyItem, int& index) const {
  return SearchName(keyItem->Name(), index);
}

void FileList::Insert(const FileItem* item) {
  int index;
  if (Search(item, index)) {
    // Refused: the item made last gives its bytes back to the pool.
    if (!destroying_ && pool_ != nullptr &&
        reinterpret_cast<const uint8_t*>(item) + item->Size() == pool_ + poolUsed_)
      poolUsed_ = static_cast<uint16_t>(poolUsed_ - item->Size());
    // The caller's pointer must not be used after a refusal that gave the bytes back, since the
    // next MakeItem writes over them.
    return;
  }
  if (Count() == limit_) {
    // The limit grows in steps of 256, the last one from 16128 to 16380; only a list already at
    // MaxCount finds it unchanged and fails.
    limit_ = std::min(limit_ + GrowBy, MaxCount);
    if (Count() == limit_) RunError(RunErrorCode::CollectionOverflow);
    items_.reserve(static_cast<size_t>(limit_));
  }
  items_.insert(items_.begin() + index, item);
}

const FileItem* FileList::At(int index) const {
  if (index < 0 || index >= Count()) RunError(RunErrorCode::CollectionIndex);
  return items_[static_cast<size_t>(index)];
}

void FileList::AtDelete(int index) {
  if (index < 0 || index >= Count()) RunError(RunErrorCode::CollectionIndex);
  // Later items move down one position, so a loop that deletes must not step past the index it
  // just removed.
  items_.erase(items_.begin() + index);
}

}  // namespace kelvo
