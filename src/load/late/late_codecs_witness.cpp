// SPDX-License-Identifier: GPL-3.0-or-later
// Never run.  The viewer opens the HEIF, AVIF and JPEG XL libraries only
// when a picture needs them, so nothing it links names them; this program
// links them as the viewer once did and takes the address of every function
// the decoders call from them, so that the package's dependencies on them,
// with the versions those functions need, come from dpkg-shlibdeps as the
// others do.

#include "late_codecs.h"

int main() {
#define MORLINDE_ADDRESS(name) reinterpret_cast<const void*>(&::name),
  const void* used[] = {MORLINDE_HEIF_FUNCTIONS(MORLINDE_ADDRESS) MORLINDE_AVIF_FUNCTIONS(MORLINDE_ADDRESS)
                            MORLINDE_JXL_FUNCTIONS(MORLINDE_ADDRESS) MORLINDE_JXL_THREADS_FUNCTIONS(MORLINDE_ADDRESS)};
#undef MORLINDE_ADDRESS
  int missing = 0;
  for (const void* f : used) missing += f == nullptr;
  return missing;
}
