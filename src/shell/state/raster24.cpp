// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster24.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace morlinde {
namespace {

// Memory a raster may hold beyond twice what it needs before it gives it back.
constexpr std::size_t kShrinkSlack = std::size_t{16} << 20;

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
    // Uninitialised: every stage writes all pixels it later reads.
    data_.reset(static_cast<std::uint8_t*>(AllocateBig(bytes)));
    if (!data_) {
      width_ = height_ = 0;
      stride_ = 0;
      throw RasterSizeError("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture");
    }
    capacity_ = bytes;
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
