// SPDX-License-Identifier: GPL-3.0-or-later
#include "late_codecs.h"

#include "late_library.h"

namespace morlinde::load {
namespace {

// The table Open fills, made on the first call and kept; a call that throws
// leaves it unmade, so the next one tries again.
template <class Table, void (*Open)(Table&)>
const Table& Once() {
  static const Table table = [] {
    Table t;
    Open(t);
    return t;
  }();
  return table;
}

#define MORLINDE_RESOLVE(name) library.Resolve(#name, table.name);

void OpenHeif(HeifLibrary& table) {
  const LateLibrary library(MORLINDE_LIBHEIF_SONAME, "HEIF");
  MORLINDE_HEIF_FUNCTIONS(MORLINDE_RESOLVE)
}

void OpenAvif(AvifLibrary& table) {
  const LateLibrary library(MORLINDE_LIBAVIF_SONAME, "AVIF");
  MORLINDE_AVIF_FUNCTIONS(MORLINDE_RESOLVE)
}

void OpenJxl(JxlLibrary& table) {
  {
    const LateLibrary library(MORLINDE_LIBJXL_SONAME, "JPEG XL");
    MORLINDE_JXL_FUNCTIONS(MORLINDE_RESOLVE)
  }
  const LateLibrary library(MORLINDE_LIBJXL_THREADS_SONAME, "JPEG XL");
  MORLINDE_JXL_THREADS_FUNCTIONS(MORLINDE_RESOLVE)
}

#undef MORLINDE_RESOLVE

}  // namespace

const HeifLibrary& Heif() { return Once<HeifLibrary, OpenHeif>(); }
const AvifLibrary& Avif() { return Once<AvifLibrary, OpenAvif>(); }
const JxlLibrary& Jxl() { return Once<JxlLibrary, OpenJxl>(); }

}  // namespace morlinde::load
