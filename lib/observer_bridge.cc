// The bridge from the archive layer's observer to the program's, and the
// program observer's defaults.
#include "lib/observer_bridge.h"

#include "lib/entries.h"
#include "lib/text.h"
#include "platform/cp866.h"

namespace kelvo::api {

Observer::~Observer() = default;
void Observer::AddingStarted(const DosText&, const DosText&) {}
// Returning false leaves the entry without a comment: the bridge then hands back an empty one,
// whatever the string holds.
bool Observer::AskComment(const DosText&, std::string&) { return false; }
void Observer::EntryWritten(const Entry&) {}
Answer Observer::VolumeFull(const ArchiveInfo&) { return Answer::Yes; }
void Observer::VolumeStarted(const ArchiveInfo&) {}
void Observer::ReadingStarted(const Entry&) {}
void Observer::WorkBeganAt(uint32_t) {}
// Passes on to AddingStarted, so an observer that overrides only that one still hears of entries
// that replace old ones.
void Observer::UpdatingStarted(const DosText& name, const DosText& sourceDirectory) {
  AddingStarted(name, sourceDirectory);
}
void Observer::EntryRead(const Entry&, Outcome) {}
Answer Observer::NextVolume(const DosText&) { return Answer::Yes; }
void Observer::VolumeOpened(const ArchiveInfo&) {}
void Observer::ProgressStarted(uint32_t) {}
void Observer::Progress(double) {}

namespace impl {

void ObserverBridge::AddingStarted(const ShortString& name, std::string_view sourceDirectory) {
  // Kept even without an observer, and before any call to it, because AskComment names the entry
  // from it.
  name_ = name;
  if (observer_ == nullptr) return;
  if (replacing_)
    observer_->UpdatingStarted(TextOf(name.view()), TextOf(sourceDirectory));
  else
    observer_->AddingStarted(TextOf(name.view()), TextOf(sourceDirectory));
  if (began_) observer_->WorkBeganAt(*began_);
}

ShortString ObserverBridge::AskComment() {
  // A comment given with the call wins even when it is empty, and the program is then not asked.
  if (comment_) return *comment_;
  std::string answer;
  if (observer_ == nullptr || !observer_->AskComment(TextOf(name_.view()), answer)) return {};
  // What cannot be written in code page 866 shows as "?", and the comment
  // ends at 255 characters, as a typed one does.
  return ShortString(dos::Utf8ToCp866(answer));
}

void ObserverBridge::EntryWritten(const EntryHeader& entry) {
  // Volume and offset are those of the last PrepareEntry, so it must run before each entry or the
  // previous position is reported.
  if (observer_ != nullptr) observer_->EntryWritten(EntryOf(entry, volume_, headerOffset_));
}

void ObserverBridge::ProgressStarted(int32_t size) {
  // The cast reads the size as unsigned: -2147483648 is reported as 2147483648.
  if (observer_ != nullptr) observer_->ProgressStarted(uint32_t(size));
}

void ObserverBridge::ProgressShown(double fraction) {
  if (observer_ != nullptr) observer_->Progress(fraction);
}

}  // namespace impl
}  // namespace kelvo::api
