// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace morlinde::load {

// A shared library opened by its soname when a picture first needs it, and
// kept open for the rest of the run.
class LateLibrary {
 public:
  // Throws DecodeError, saying which kind of picture needs which library,
  // when it cannot be opened.
  LateLibrary(const char* soname, const char* kind);

  // Sets f to the library's function `name`; throws DecodeError when the
  // library has none (an older version than the program was built with).
  template <class F>
  void Resolve(const char* name, F& f) const {
    // POSIX guarantees a function's address survives the trip through void*.
    f = reinterpret_cast<F>(Find(name));
  }

 private:
  void* Find(const char* name) const;
  [[noreturn]] void Refuse(const std::string& what) const;

  const char* soname_;
  const char* kind_;
  void* handle_ = nullptr;
};

}  // namespace morlinde::load
