// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster24.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morlinde {
namespace {

// Memory a raster may hold beyond twice what it needs before it gives it back.
constexpr std::size_t kShrinkSlack = std::size_t{16} << 20;

// A large raster in huge pages where the system gives them on request (Linux
// with transparent huge pages in "madvise" mode, Debian's default).  In
// small pages a 24-megapixel picture takes some 18,000 page faults as it is
// first written, a good part of the time its decode takes; in huge pages
// about 40.  Only the whole huge pages inside the buffer can be asked for;
// a refusal leaves small pages, as before.
void AskForHugePages([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 4 * kHuge) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

void Raster24::SetSize(int width, int height) {
  if (width < 0 || height < 0) {
    throw RasterSizeError("negative raster size " + std::to_string(width) + "x" + std::to_string(height));
  }
  // Counted in 64 bits: with a 32-bit size_t, 65536 x 21846 would wrap to
  // 128 KiB and a raster of that size would be handed a buffer that small.
  const std::uint64_t wideStride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
  const std::uint64_t wideBytes = wideStride * static_cast<std::uint64_t>(height);
  if (wideBytes > kMaxBytes) {
    throw RasterSizeError("picture too large: " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  const std::size_t stride = static_cast<std::size_t>(wideStride);
  const std::size_t bytes = static_cast<std::size_t>(wideBytes);
  const bool tooSmall = bytes > capacity_;
  const bool farTooLarge = capacity_ > kShrinkSlack && capacity_ / 2 > bytes;
  if (tooSmall || farTooLarge) {
    data_.reset();
    capacity_ = 0;
    // Default-initialised: every stage writes all pixels it later reads.
    data_.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!data_) {
      width_ = height_ = 0;
      stride_ = 0;
      throw RasterSizeError("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture");
    }
    capacity_ = bytes;
    AskForHugePages(data_.get(), bytes);
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void Raster24::CopyFrom(const Raster24& other) {
  if (&other == this) return;
  SetSize(other.width_, other.height_);
  if (other.ByteCount() != 0) std::memcpy(data_.get(), other.data_.get(), other.ByteCount());
}

void Raster24::Clear() noexcept {
  data_.reset();
  capacity_ = 0;
  stride_ = 0;
  width_ = height_ = 0;
}

}  // namespace morlinde
