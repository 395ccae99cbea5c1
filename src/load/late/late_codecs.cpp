// SPDX-License-Identifier: GPL-3.0-or-later
#include "late_codecs.h"

#include "late_library.h"

namespace morlinde::load {
namespace {

#define MORLINDE_RESOLVE(name) library.Resolve(#name, table.name);

}  // namespace

const HeifLibrary& Heif() {
  static const HeifLibrary heif = [] {
    HeifLibrary table;
    const LateLibrary library(MORLINDE_LIBHEIF_SONAME, "HEIF");
    MORLINDE_HEIF_FUNCTIONS(MORLINDE_RESOLVE)
    return table;
  }();
  return heif;
}

const AvifLibrary& Avif() {
  static const AvifLibrary avif = [] {
    AvifLibrary table;
    const LateLibrary library(MORLINDE_LIBAVIF_SONAME, "AVIF");
    MORLINDE_AVIF_FUNCTIONS(MORLINDE_RESOLVE)
    return table;
  }();
  return avif;
}

const JxlLibrary& Jxl() {
  static const JxlLibrary jxl = [] {
    JxlLibrary table;
    {
      const LateLibrary library(MORLINDE_LIBJXL_SONAME, "JPEG XL");
      MORLINDE_JXL_FUNCTIONS(MORLINDE_RESOLVE)
    }
    const LateLibrary library(MORLINDE_LIBJXL_THREADS_SONAME, "JPEG XL");
    MORLINDE_JXL_THREADS_FUNCTIONS(MORLINDE_RESOLVE)
    return table;
  }();
  return jxl;
}

}  // namespace morlinde::load
