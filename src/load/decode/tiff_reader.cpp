// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include "decode_limits.h"

namespace morlinde::load {
namespace {

constexpr std::size_t kMessagesKept = 3;

using Source = TiffReader::Source;

Source& SourceOf(thandle_t handle) { return *static_cast<Source*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  Source& source = SourceOf(handle);
  if (size <= 0 || !source.read_failure.empty()) return 0;
  try {
    const std::size_t count =
        source.file.Read(source.position, {static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(size)});
    source.position += count;
    return static_cast<tmsize_t>(count);
  } catch (const DecodeError& e) {
    source.read_failure = e.what();
  } catch (const std::exception&) {
    source.read_failure = "the file cannot be read";
  }
  return 0;
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// libtiff passes a backward offset as a huge unsigned number; reading it as
// signed brings it back.  A position past the end is allowed (reads there
// find nothing), one before the start is not.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  Source& source = SourceOf(handle);
  constexpr auto kFailed = static_cast<toff_t>(-1);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      if (offset > kLargest) return kFailed;
      source.position = offset;
      return source.position;
    case SEEK_CUR:
      base = source.position;
      break;
    case SEEK_END:
      base = source.file.Size();
      break;
    default:
      return kFailed;
  }
  if (static_cast<std::int64_t>(offset) < 0) {
    const std::uint64_t back = 0 - offset;  // the offset's magnitude
    if (back > base) return kFailed;
    source.position = base - back;
  } else {
    if (offset > kLargest - base) return kFailed;
    source.position = base + offset;
  }
  return source.position;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return SourceOf(handle).file.Size(); }

// The file is never mapped (libtiff is opened with "m"): it is read in the
// pieces libtiff asks for, one strip or tile at a time.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Called from inside libtiff, so nothing may leave it as an exception: a
// message that cannot be kept is dropped.
int Collect(bool error, void* user_data, const char* format, va_list arguments) noexcept {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  try {
    static_cast<TiffMessages*>(user_data)->Add(error, text);
  } catch (...) {
  }
  return 1;  // handled: libtiff's global handlers print nothing
}

int CollectError(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
  return Collect(true, user_data, format, arguments);
}

int CollectWarning(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
  return Collect(false, user_data, format, arguments);
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += "; ";
    joined += text;
  }
  return joined;
}

}  // namespace

void TiffMessages::Add(bool error, std::string text) {
  std::vector<std::string>& kept = error ? errors_ : warnings_;
  if (kept.size() < kMessagesKept) kept.push_back(std::move(text));
}

std::string TiffMessages::Summary() const { return Joined(errors_.empty() ? warnings_ : errors_); }

TiffReader::TiffReader(ByteSource& file) : source_{file, 0, {}} {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw DecodeError("out of memory");
  // The largest single block libtiff may ask for: one strip holding the
  // whole of the largest allowed picture at 8 bytes a pixel.  Anything
  // larger comes only from a hostile directory.
  // tmsize_t is 32 bits in the 32-bit build, where 2 GiB would wrap
  // negative and lift the cap altogether: there the cap is its largest value.
  constexpr long long kMaxSingleAlloc = kMaxPicturePixels * 8;
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      options, static_cast<tmsize_t>(std::min<long long>(kMaxSingleAlloc, std::numeric_limits<tmsize_t>::max())));
  TIFFOpenOptionsSetErrorHandlerExtR(options, CollectError, &messages_);
  TIFFOpenOptionsSetWarningHandlerExtR(options, CollectWarning, &messages_);
  tif_ = TIFFClientOpenExt("picture", "rm", &source_, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                           UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif_) Fail("not a readable TIFF file");
}

TiffReader::~TiffReader() {
  if (tif_) TIFFClose(tif_);
}

void TiffReader::Fail(const std::string& reason) const {
  const std::string said = source_.read_failure.empty() ? messages_.Summary() : source_.read_failure;
  throw DecodeError(said.empty() ? reason : reason + " (" + said + ")");
}

}  // namespace morlinde::load
