// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace morlinde {

// Frees what AllocateBig returned.
struct FreeBig {
  void operator()(void* data) const noexcept { std::free(data); }
};

// Uninitialised memory for a buffer the size of a picture or a window, or
// nullptr when there is none.  From kHugePage bytes on it starts on a huge
// page boundary and the whole huge pages within it are asked for as such,
// where the system gives them on request (Linux with transparent huge
// pages in "madvise" mode, Debian's default).  In small pages every 4 KiB
// is a page fault when first written, some 1,000 for a window-sized
// raster; on a virtual machine each costs tens of microseconds, a good part
// of the time of the first run that writes the buffer.  A refusal leaves
// small pages.
void* AllocateBig(std::size_t bytes) noexcept;

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

template <typename T>
using BigArray = std::unique_ptr<T[], FreeBig>;

}  // namespace morlinde
