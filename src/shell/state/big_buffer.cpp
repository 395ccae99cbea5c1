// SPDX-License-Identifier: GPL-3.0-or-later
#include "big_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morlinde {

void* AllocateBig(std::size_t bytes) noexcept {
  if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
  void* data = nullptr;
  if (posix_memalign(&data, kHugePage, bytes) != 0) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // The tail short of a whole huge page stays in small pages: a huge page
  // there would hold memory the buffer never uses.
  const std::size_t whole = bytes & ~(kHugePage - 1);
  madvise(data, whole, MADV_HUGEPAGE);
#endif
  return data;
}

}  // namespace morlinde
