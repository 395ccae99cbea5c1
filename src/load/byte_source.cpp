// SPDX-License-Identifier: GPL-3.0-or-later
#include "byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "decode_error.h"
#include "errors.h"
#include "readable_name.h"

namespace morlinde::load {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw platform::PlatformError("Cannot open \"" + ReadableName(path) + "\": " + reason);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

void CheckRegular(const std::string& path, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) Fail(path, std::string("it is ") + KindOf(info.st_mode) + ", not a picture file");
}

}  // namespace

std::size_t MemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset >= bytes_.size() || out.empty()) return 0;
  const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
  std::memcpy(out.data(), bytes_.data() + offset, n);
  return n;
}

FileSource::FileSource(const std::string& path) {
  // Looked at before opening, since opening some devices already acts.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Fail(path, std::strerror(errno));
  CheckRegular(path, info);
  // Non-blocking, so a file swapped for a pipe after the look above still
  // cannot hold the open; fstat then sees what was really opened.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) Fail(path, std::strerror(errno));
  if (::fstat(fd_, &info) != 0) {
    const int err = errno;
    ::close(fd_);
    Fail(path, std::strerror(err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    CheckRegular(path, info);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw DecodeError(std::string("the file cannot be read (") + std::strerror(errno) + ")");
    }
    if (got == 0) break;  // the end, or the file was shortened while we read
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t SourceCursor::Read(std::span<std::uint8_t> out) {
  const std::size_t got = source_.Read(offset_, out);
  offset_ += got;
  return got;
}

}  // namespace morlinde::load
