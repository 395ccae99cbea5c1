// SPDX-License-Identifier: GPL-3.0-or-later
#include "exif_orientation.h"

#include <algorithm>
#include <cstddef>

namespace morlinde::load {
namespace {

constexpr std::uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kShortType = 3;
constexpr std::size_t kEntryBytes = 12;

// Reads the TIFF block in its own byte order.  Callers check the bounds.
class TiffBytes {
 public:
  TiffBytes(std::span<const std::uint8_t> bytes, bool little) : bytes_(bytes), little_(little) {}

  std::size_t size() const { return bytes_.size(); }
  std::uint32_t U16(std::size_t at) const {
    return little_ ? bytes_[at] | (bytes_[at + 1] << 8) : (bytes_[at] << 8) | bytes_[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    return little_ ? U16(at) | (U16(at + 2) << 16) : (U16(at) << 16) | U16(at + 2);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
};

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> app1) {
  constexpr std::size_t kSignatureBytes = sizeof(kExifSignature);
  if (app1.size() < kSignatureBytes || !std::equal(kExifSignature, kExifSignature + kSignatureBytes, app1.begin())) {
    return 0;
  }
  const std::span<const std::uint8_t> tiff = app1.subspan(kSignatureBytes);
  if (tiff.size() < 8) return 0;
  bool little = false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 0;
  }
  const TiffBytes bytes(tiff, little);
  if (bytes.U16(2) != 42) return 0;
  // The first directory may not lie inside the 8-byte header.  In 64 bits,
  // so that no offset near 4 GB wraps past the checks.
  const std::uint64_t directory = bytes.U32(4);
  if (directory < 8 || directory + 2 > bytes.size()) return 0;
  const std::uint32_t entries = bytes.U16(directory);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t at = directory + 2 + i * kEntryBytes;
    if (at + kEntryBytes > bytes.size()) return 0;
    if (bytes.U16(at) != kOrientationTag) continue;
    // A SHORT's value sits in the first two bytes of the value field.
    if (bytes.U16(at + 2) != kShortType || bytes.U32(at + 4) != 1) return 0;
    const std::uint32_t value = bytes.U16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
  }
  return 0;
}

}  // namespace morlinde::load
