// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace morlinde::load {

// A file that cannot be decoded as its kind, with an English reason in
// plain words; the loader adds the file's name and kind.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morlinde::load
