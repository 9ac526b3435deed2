// UTF-8 to code page 866 and back, at the library's edge.
#include "lib/text.h"

#include "archive/check.h"
#include "platform/cp866.h"

namespace kelvo::api::impl {

std::optional<std::string> ToCp866(std::string_view utf8) {
  std::string cp866 = dos::Utf8ToCp866(utf8);
  // A character without a form, or a malformed sequence, became "?": the
  // text does not come back as it was given.
  if (dos::Cp866ToUtf8(cp866) != utf8) return std::nullopt;
  return cp866;
}

std::optional<ShortString> ToShortString(std::string_view utf8) {
  std::optional<std::string> cp866 = ToCp866(utf8);
  if (!cp866 || cp866->size() > ShortString::Capacity) return std::nullopt;
  return ShortString(*cp866);
}

std::optional<ShortString> ToDosPath(std::string_view utf8) {
  std::optional<ShortString> path = ToShortString(utf8);
  if (!path || path->empty() || path->view().find('\0') != std::string_view::npos)
    return std::nullopt;
  for (size_t i = 0; i < path->size(); ++i)
    if ((*path)[i] == '/') (*path)[i] = '\\';
  return path;
}

DosText TextOf(std::string_view cp866) { return DosText{std::string(cp866), dos::Cp866ToUtf8(cp866)}; }

std::optional<uint16_t> KeyOf(std::string_view password) {
  std::optional<ShortString> text = ToShortString(password);
  if (!text) return std::nullopt;
  std::string upper = dos::Cp866UpperString(text->view());
  return PasswordKey(upper.data(), uint8_t(upper.size()));
}

}  // namespace kelvo::api::impl

namespace kelvo::api {

std::optional<uint16_t> KeyOfPassword(std::string_view password) { return impl::KeyOf(password); }

}  // namespace kelvo::api
