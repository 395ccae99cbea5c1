// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace morlinde::platform {

// An error raised by a platform service (decoding, encoding, file access,
// text-to-number conversion).  Event handlers let it travel to the one guard
// that shows its text in a message box; the program then goes on.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that should hold an integer does not.
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace morlinde::platform
