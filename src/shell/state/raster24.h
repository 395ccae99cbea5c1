// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "big_buffer.h"

namespace morlinde {

// A 24-bit picture: three bytes a pixel in the order blue, green, red, rows
// reached one at a time through ScanLine.  Rows are padded to four bytes so
// that the toolkit can wrap the same memory without a copy.
class Raster24 {
 public:
  // Largest number of pixel bytes one raster may hold.  A whole-picture
  // render is at most 15000 x 15000 (675 MB); anything beyond the limit is a
  // hostile or mistaken size and is refused before any memory is touched.
  // The same bound in the 32-bit build, where it is half the address space
  // and a size within it may still find no memory.
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{2} << 30;

  Raster24() = default;
  Raster24(int width, int height) { SetSize(width, height); }

  Raster24(Raster24&&) noexcept = default;
  Raster24& operator=(Raster24&&) noexcept = default;
  Raster24(const Raster24&) = delete;
  Raster24& operator=(const Raster24&) = delete;

  // Resizes the raster; the pixel bytes are left undefined.  Keeps the memory
  // when the new size fits in what is already held, unless that memory is far
  // larger than needed: a raster reused after a whole-picture render must
  // not keep hundreds of megabytes for a window-sized picture.
  void SetSize(int width, int height);

  // Bytes of pixel memory held, which may exceed ByteCount().
  std::size_t Capacity() const noexcept { return capacity_; }

  // A deep copy of the pixels and the size.
  void CopyFrom(const Raster24& other);

  // Releases the pixels; the raster becomes empty (0 x 0).
  void Clear() noexcept;

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
  std::size_t Stride() const noexcept { return stride_; }
  std::size_t ByteCount() const noexcept { return stride_ * static_cast<std::size_t>(height_); }

  std::uint8_t* ScanLine(int y) noexcept { return data_.get() + stride_ * static_cast<std::size_t>(y); }
  const std::uint8_t* ScanLine(int y) const noexcept { return data_.get() + stride_ * static_cast<std::size_t>(y); }
  std::uint8_t* Bits() noexcept { return data_.get(); }
  const std::uint8_t* Bits() const noexcept { return data_.get(); }

  static std::size_t StrideFor(int width) noexcept {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  }

 private:
  BigArray<std::uint8_t> data_;
  std::size_t capacity_ = 0;
  std::size_t stride_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Thrown when a raster of the asked size may not or cannot be made.
class RasterSizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morlinde
