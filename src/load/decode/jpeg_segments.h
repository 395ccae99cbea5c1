// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The metadata segments a JPEG decode keeps: where the first EXIF block and
// the colour profile's pieces lie in the file.  Toolkit-free.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morlinde::load {

// A colour profile's pieces are numbered by one byte, so a whole profile has
// at most 255 of them.
inline constexpr int kMaxIccSegments = 255;

// Places in the file bytes, never copies, so a file of a million segments
// costs no memory.  Trivially destructible: it is filled from libjpeg's
// callbacks, which may be left by longjmp.
struct JpegSegments {
  struct Place {
    const std::uint8_t* data;
    std::size_t size;
  };
  Place exif{nullptr, 0};        // payload of the first APP1 starting "Exif\0\0"
  Place icc[kMaxIccSegments]{};  // payloads of APP2 segments starting "ICC_PROFILE\0"
  int icc_count = 0;
  bool icc_overflow = false;  // more pieces than a profile can have

  // Records the payload of an APP1 or APP2 segment (marker 0xe1 or 0xe2);
  // others are ignored.
  void Record(int marker, const std::uint8_t* data, std::size_t size);
};

// The profile joined from its pieces by libjpeg's rules
// (jpeg_read_icc_profile): each piece after the 14-byte "ICC_PROFILE\0",
// sequence number and count; all pieces agree on the count; every number
// from 1 to the count is there once; joined in number order.  Empty when
// there is no profile, the pieces break a rule, or it has no bytes.
std::vector<std::uint8_t> JoinIccProfile(const JpegSegments& segments);

}  // namespace morlinde::load
