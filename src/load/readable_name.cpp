// SPDX-License-Identifier: GPL-3.0-or-later
#include "readable_name.h"

namespace morlinde::load {

// Scans the bytes once from the front, copying each sequence that proves to be UTF-8 whole and
// replacing a failing byte alone.
std::string ReadableName(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const std::size_t n = path.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // Tested first, so a sequence cut off by the end is never read past it.
    bool valid = len > 0 && i + len <= n;
    for (std::size_t k = 1; valid && k < len; ++k) valid = (p[i + k] & 0xc0) == 0x80;
    if (valid && len > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
      unsigned cp = c & (0x7f >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3f);
      static constexpr unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
      // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, and fails.
      valid = cp >= kLeast[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    }
    if (valid) {
      out.append(path, i, len);
      i += len;
    } else {
      out += "\xef\xbf\xbd";
      // One byte only: E2 41 still yields its A.
      ++i;
    }
  }
  return out;
}

}  // namespace morlinde::load
