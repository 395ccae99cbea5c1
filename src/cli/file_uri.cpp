// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_uri.h"

#include "path_text.h"

namespace morlinde::cli {

namespace {

// Takes a local file URI apart while it is still escaped and decodes only the path that is left,
// so that an escaped '?', '#' or '/' is never taken for a delimiter.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeEscapes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "a%4" the '%' at 1 fails 1 + 2 < 3 and is copied as
    // it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        // With the loop's own step this passes both digits, so decoded bytes are not read again:
        // "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

}  // namespace

std::optional<std::string> LocalPathOfFileUri(std::string_view text) {
  constexpr std::string_view kScheme = "file:";
  if (!platform::SameTextIgnoringCase(text.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !platform::SameTextIgnoringCase(host, "localhost")) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path = DecodeEscapes(rest);
  // Tested after decoding, since "%00" becomes a NUL only there.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace morlinde::cli
