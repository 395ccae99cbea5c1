// SPDX-License-Identifier: GPL-3.0-or-later
#include "late_library.h"

#include <dlfcn.h>

#include "decode_error.h"

namespace morlinde::load {

// Keeps both name pointers uncopied for Refuse's messages, so the strings must outlive the object.
LateLibrary::LateLibrary(const char* soname, const char* kind) : soname_(soname), kind_(kind) {
  // RTLD_NOW makes unresolved symbols fail here, not mid-decode. Without a dlclose, resolved
  // functions outlive this object.
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) Refuse("is not installed");
}

void* LateLibrary::Find(const char* name) const {
  void* f = dlsym(handle_, name);
  if (!f) Refuse(std::string("has no ") + name);
  return f;
}

void LateLibrary::Refuse(const std::string& what) const {
  throw DecodeError(std::string(kind_) + " pictures need " + soname_ + ", which " + what);
}

}  // namespace morlinde::load
