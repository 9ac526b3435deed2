// The archive layer's EntryObserver over the program's Observer: what the
// entry writer and reader report goes to the program in the interface's
// terms, and the comment an entry gets is the one the add call was given,
// or the program's answer.
#pragma once
#include <optional>
#include <string_view>

#include "archive/entry_observer.h"
#include "kelvo/observer.hpp"

namespace kelvo::api::impl {

class ObserverBridge : public EntryObserver {
 public:
  explicit ObserverBridge(Observer* observer) : observer_(observer) {}

  // For the entry about to be written: its comment, when the call gave one,
  // and where its header goes.
  void PrepareEntry(std::optional<ShortString> comment, int volume, int64_t headerOffset) {
    comment_ = std::move(comment);
    volume_ = volume;
    headerOffset_ = headerOffset;
  }
  // Whether the entry takes an old entry's place (the program is told of it
  // as updated), and the moment the work on it began, told once it started.
  void PrepareStart(bool replacing, std::optional<uint32_t> began) {
    replacing_ = replacing;
    began_ = began;
  }

  void AddingStarted(const ShortString& name, std::string_view sourceDirectory) override;
  ShortString AskComment() override;
  void EntryWritten(const EntryHeader& entry) override;
  // The interface tells the program of reading itself, with the whole entry.
  void ReadingStarted(const ShortString&) override {}
  void EntryRead(EntryOutcome, bool) override {}
  // Told by the coding ahead, after AddingStarted, of the moment its worker
  // began on the entry (the bridge's own start is then not prepared).
  void WorkBeganAt(uint32_t clockMs) override {
    if (observer_ != nullptr) observer_->WorkBeganAt(clockMs);
  }
  void ProgressStarted(int32_t size) override;
  void ProgressShown(double fraction) override;

 private:
  Observer* observer_;
  std::optional<ShortString> comment_;
  ShortString name_;
  int volume_ = 0;
  int64_t headerOffset_ = 0;
  bool replacing_ = false;
  std::optional<uint32_t> began_;
};

}  // namespace kelvo::api::impl
