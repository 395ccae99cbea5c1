// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The metadata segments a JPEG decode keeps: where the first EXIF block and
// the colour profile's pieces lie in the file; and the two places a decode
// on two cores looks up in the file itself.  Toolkit-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "byte_source.h"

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

// Where the frame header's two bytes of height lie, found by walking the
// segments from just after the start marker up to `end` (where the first
// scan's coded data begins).  nullopt unless the segments lie back to back,
// each a marker and a length, as libjpeg reads them without a warning.
std::optional<std::uint64_t> FrameHeightAt(ByteSource& file, std::uint64_t end);

// Just past the count-th restart marker (count >= 1) of the coded data
// that begins at `from`, when the markers up to it are RST0, RST1, ... in
// turn and nothing else: no other marker, and not the end of the file.
// Otherwise nullopt.  Reads the bytes once, a piece at a time.
std::optional<std::uint64_t> AfterRestartMarker(ByteSource& file, std::uint64_t from, long long count);

}  // namespace morlinde::load
