// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpeg_segments.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morlinde::load {
namespace {

constexpr int kApp1 = 0xe1;
constexpr int kApp2 = 0xe2;
constexpr char kExifSignature[] = "Exif\0";                         // with its terminator: six bytes
constexpr char kIccSignature[] = "ICC_PROFILE";                     // with its terminator: twelve bytes
constexpr std::size_t kIccHeaderBytes = sizeof(kIccSignature) + 2;  // signature, number, count

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* signature, std::size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

}  // namespace

void JpegSegments::Record(int marker, const std::uint8_t* data, std::size_t size) {
  if (marker == kApp1) {
    if (exif.data == nullptr && StartsWith(data, size, kExifSignature, sizeof(kExifSignature))) exif = {data, size};
  } else if (marker == kApp2 && StartsWith(data, size, kIccSignature, sizeof(kIccSignature))) {
    if (icc_count < kMaxIccSegments) {
      icc[icc_count++] = {data, size};
    } else {
      icc_overflow = true;
    }
  }
}

std::vector<std::uint8_t> JoinIccProfile(const JpegSegments& segments) {
  // 256 or more pieces repeat a number, which breaks the rules anyway.
  if (segments.icc_overflow || segments.icc_count == 0) return {};
  int count = 0;
  std::array<const JpegSegments::Place*, kMaxIccSegments + 1> by_number{};
  std::size_t total = 0;
  for (int i = 0; i < segments.icc_count; ++i) {
    const JpegSegments::Place& piece = segments.icc[i];
    if (piece.size < kIccHeaderBytes) return {};
    const int number = piece.data[kIccHeaderBytes - 2];
    const int pieces = piece.data[kIccHeaderBytes - 1];
    if (count == 0) count = pieces;
    if (pieces == 0 || pieces != count || number == 0 || number > count || by_number[number]) return {};
    by_number[number] = &piece;
    total += piece.size - kIccHeaderBytes;
  }
  if (total == 0) return {};
  for (int n = 1; n <= count; ++n) {
    if (!by_number[n]) return {};
  }
  std::vector<std::uint8_t> profile;
  profile.reserve(total);
  for (int n = 1; n <= count; ++n) {
    profile.insert(profile.end(), by_number[n]->data + kIccHeaderBytes, by_number[n]->data + by_number[n]->size);
  }
  return profile;
}

}  // namespace morlinde::load
