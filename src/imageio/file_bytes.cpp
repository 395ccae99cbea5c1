#include "file_bytes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "decode_limits.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

// The largest picture file read: the largest picture at 16 bits in four
// channels, uncompressed, with room for its header and metadata.
constexpr long long kMaxFileBytes = kMaxPicturePixels * 8 + 64LL * 1024 * 1024;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw platform::PlatformError("Cannot open \"" + QFile::decodeName(path.c_str()).toStdString() + "\": " + reason);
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

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<std::uint8_t> ReadPictureFile(const std::string& path) {
  // Looked at before opening, since opening some devices already acts.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Fail(path, std::strerror(errno));
  CheckRegular(path, info);

  // Non-blocking, so a file swapped for a pipe after the look above still
  // cannot hold the open; fstat then sees what was really opened.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) Fail(path, std::strerror(errno));
  if (::fstat(fd.get(), &info) != 0) Fail(path, std::strerror(errno));
  CheckRegular(path, info);
  const long long size = info.st_size;
  if (size > kMaxFileBytes || static_cast<unsigned long long>(size) > std::numeric_limits<std::size_t>::max() / 2) {
    Fail(path, "the file is too large (" + std::to_string(size) + " bytes)");
  }

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, std::strerror(errno));
    }
    if (got == 0) break;  // shortened while we read: take what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace morlinde::imageio
