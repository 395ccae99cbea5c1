// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpeg_segments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

constexpr int kRst0 = 0xd0;

// The file's bytes one at a time from an offset, read a piece at a time.
class PieceReader {
 public:
  PieceReader(ByteSource& file, std::uint64_t at) : file_(file), next_(at), piece_(SourceCursor::kPieceBytes) {}

  // The offset of the byte Next gives next.
  std::uint64_t Offset() const { return next_ - (size_ - used_); }

  // The next byte, or -1 at the end of the file.
  int Next() {
    if (used_ == size_ && !Fill()) return -1;
    return piece_[used_++];
  }

  void Skip(std::uint64_t count) {
    const std::uint64_t here = Offset();
    if (count <= size_ - used_) {
      used_ += static_cast<std::size_t>(count);
      return;
    }
    next_ = here + count;
    used_ = size_ = 0;
  }

  // Moves to the next 0xff byte; false at the end of the file.
  bool ToNextFf() {
    for (;;) {
      const auto* at = static_cast<const std::uint8_t*>(std::memchr(piece_.data() + used_, 0xff, size_ - used_));
      if (at) {
        used_ = static_cast<std::size_t>(at - piece_.data());
        return true;
      }
      used_ = size_;
      if (!Fill()) return false;
    }
  }

 private:
  bool Fill() {
    size_ = file_.Read(next_, piece_);
    used_ = 0;
    next_ += size_;
    return size_ > 0;
  }

  ByteSource& file_;
  std::uint64_t next_;  // the offset just past the piece
  std::vector<std::uint8_t> piece_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// The code of the marker whose first 0xff the reader has just given: any
// further 0xff bytes are fill.  0 for a stuffed data byte, -1 at the end.
int MarkerCode(PieceReader& reader) {
  int code = reader.Next();
  while (code == 0xff) code = reader.Next();
  return code;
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

std::optional<std::uint64_t> FrameHeightAt(ByteSource& file, std::uint64_t end) {
  PieceReader reader(file, 2);
  while (reader.Offset() < end) {
    if (reader.Next() != 0xff) return std::nullopt;
    const int code = MarkerCode(reader);
    const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
    // Length (2 bytes), precision (1), then the height.
    if (frame) return reader.Offset() + 3;
    // A marker without a length (or the end) has no place here.
    if (code <= 0x01 || (code >= kRst0 && code <= 0xd9)) return std::nullopt;
    const int high = reader.Next();
    const int low = reader.Next();
    if (low < 0) return std::nullopt;
    const int length = (high << 8) | low;
    if (length < 2) return std::nullopt;
    reader.Skip(static_cast<std::uint64_t>(length - 2));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> AfterRestartMarker(ByteSource& file, std::uint64_t from, long long count) {
  if (count < 1) return std::nullopt;
  PieceReader reader(file, from);
  long long seen = 0;
  while (seen < count) {
    if (!reader.ToNextFf()) return std::nullopt;
    reader.Next();
    const int code = MarkerCode(reader);
    if (code == 0) continue;  // an 0xff of the data
    if (code != kRst0 + static_cast<int>(seen % 8)) return std::nullopt;
    ++seen;
  }
  return reader.Offset();
}

}  // namespace morlinde::load
