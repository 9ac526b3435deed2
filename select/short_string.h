// ShortString: the length-prefixed string of the programs, one count byte and
// at most 255 characters of code page 866. Every operation that would make it
// longer cuts it at 255, so results never overflow.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kelvo {

class ShortString {
 public:
  static constexpr size_t Capacity = 255;

  ShortString() = default;
  ShortString(std::string_view s) { Assign(s); }
  ShortString(const char* s) { Assign(std::string_view(s)); }
  ShortString(const std::string& s) { Assign(std::string_view(s)); }

  void Assign(std::string_view s) {
    length_ = static_cast<uint8_t>(std::min(s.size(), Capacity));
    std::memcpy(chars_, s.data(), length_);
  }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_; }
  char* data() { return chars_; }
  std::string_view view() const { return std::string_view(chars_, length_); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(chars_, length_); }

  // 0-based access; the callers keep within size().
  char operator[](size_t i) const { return chars_[i]; }
  char& operator[](size_t i) { return chars_[i]; }
  uint8_t Byte(size_t i) const { return static_cast<uint8_t>(chars_[i]); }

  // The length byte followed by the characters, as stored in records.
  uint8_t LengthByte() const { return length_; }
  void SetLength(size_t n) { length_ = static_cast<uint8_t>(std::min(n, Capacity)); }

  ShortString& operator+=(std::string_view s) {
    size_t n = std::min(s.size(), Capacity - length_);
    std::memcpy(chars_ + length_, s.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
    return *this;
  }
  ShortString& operator+=(char c) {
    if (length_ < Capacity) chars_[length_++] = c;
    return *this;
  }
  // The first n characters (all of them when n is larger).
  ShortString Left(size_t n) const { return ShortString(view().substr(0, n)); }
  // At most n characters from 0-based position start.
  ShortString Mid(size_t start, size_t n = Capacity) const {
    if (start >= length_) return ShortString();
    return ShortString(view().substr(start, n));
  }
  // Cuts to at most n characters.
  void Cut(size_t n) {
    if (length_ > n) length_ = static_cast<uint8_t>(n);
  }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t length_ = 0;
  char chars_[Capacity];
};

inline ShortString operator+(ShortString a, std::string_view b) {
  a += b;
  return a;
}
inline ShortString operator+(ShortString a, char c) {
  a += c;
  return a;
}

}  // namespace kelvo
