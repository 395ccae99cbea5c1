// SPDX-License-Identifier: GPL-3.0-or-later
#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>

#include "path_text.h"
#include "replace_permission.h"
#include "temp_file_registry.h"

namespace morlinde::imageio {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;
// Attempts at a free temporary name before giving up with EEXIST.
constexpr int kNameAttempts = 64;

// The file a name finally stands for: saving over a link replaces the file
// it points to and keeps the link.  A link to nothing is replaced itself.
std::string FollowLinks(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// The replacement keeps the owner, group and permissions of the file it
// replaces, as far as this process may give them: only root gives a file
// away, a member keeps its group.  The owner goes first, as a change of it
// clears the set-id bits.  A file system without Unix permissions refuses
// all this, and then there are none to keep, so no failure here stops the
// save.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)fchmod(fd, old.st_mode & 07777);
}

// A hidden name with no picture extension: the folder stepping never lists
// a half-written file, even when the slide show ticks during a long save.
std::string TemporaryName(std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, sizeof(kLetters) - 2);
  std::string name = ".morlinde-save-";
  for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
  return name;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail(int err) {
  if (!error_) {
    error_ = std::error_code(err, std::generic_category());
    setErrorString(QString::fromStdString(error_.message()));
  }
  return false;
}

bool ReplacingFile::Begin() {
  target_ = FollowLinks(target_);
  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  // Caught before the encoding, which may take a long time; the rename would
  // refuse it only at the end.
  if (exists && S_ISDIR(existing.st_mode)) return Fail(EISDIR);

  const std::string folder = platform::ExtractFilePath(target_);
  // The rename would go through where writing the file in place is refused;
  // the save is refused the same way, and before the encoding.
  if (exists && !MayReplaceNow(target_.c_str(), existing, folder.empty() ? "." : folder.c_str())) return Fail(EACCES);

  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    const std::string candidate = folder + TemporaryName(random);
    // 0666 less the umask, as any new file gets.  Listed, so that a signal
    // ending the program removes it.
    int ticket = -1;
    const int fd = CreateTemporary(candidate.c_str(), O_WRONLY | O_CLOEXEC, 0666, ticket);
    if (fd >= 0) {
      fd_ = fd;
      ticket_ = ticket;
      temp_ = candidate;
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  if (fd_ < 0) return Fail(EEXIST);

  if (exists && S_ISREG(existing.st_mode)) KeepOwnerAndMode(fd_, existing);

  buffer_.reserve(kBufferBytes);
  return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool ReplacingFile::WriteAt(const char* data, qint64 len, qint64 offset) {
  // A full disk or a file size limit first cuts a write short without an
  // error; the next write then fails and tells why.
  while (len > 0) {
    const ssize_t done = pwrite(fd_, data, static_cast<std::size_t>(len), offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (done == 0) return Fail(EIO);  // no progress and no reason: not seen on regular files
    data += done;
    len -= done;
    offset += done;
  }
  return true;
}

bool ReplacingFile::Flush() {
  if (buffer_.empty()) return !error_;
  const bool ok = WriteAt(buffer_.data(), static_cast<qint64>(buffer_.size()), bufferStart_);
  buffer_.clear();
  return ok;
}

qint64 ReplacingFile::writeData(const char* data, qint64 len) {
  if (error_ || fd_ < 0) return -1;
  if (check_ && !check_()) {
    stopped_ = true;
    Fail(ECANCELED);
    return -1;
  }
  const bool follows = pos_ == bufferStart_ + static_cast<qint64>(buffer_.size());
  if (!follows || buffer_.size() + static_cast<std::size_t>(len) > kBufferBytes) {
    if (!Flush()) return -1;
    bufferStart_ = pos_;
  }
  if (static_cast<std::size_t>(len) >= kBufferBytes) {
    if (!WriteAt(data, len, pos_)) return -1;
    bufferStart_ = pos_ + len;
  } else {
    buffer_.insert(buffer_.end(), data, data + len);
  }
  pos_ += len;
  if (pos_ > size_) size_ = pos_;
  return len;
}

qint64 ReplacingFile::readData(char*, qint64) { return -1; }

// The TIFF writer goes back to fill in offsets.  A write after a seek starts
// a new buffered run; the one before goes out first.
bool ReplacingFile::seek(qint64 pos) {
  if (pos < 0 || !QIODevice::seek(pos)) return false;
  pos_ = pos;
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0 || !Flush()) {
    Discard();
    return false;
  }
  // The data must be on the disk before the name points at it, or a crash
  // soon after could leave an empty file where the old picture was.  A file
  // system that cannot sync says EINVAL, which is no reason to fail.
  if (fsync(fd_) != 0 && errno != EINVAL) {
    Fail(errno);
    Discard();
    return false;
  }
  // Network file systems report a failed write as late as the close.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  ForgetTemporary(std::exchange(ticket_, -1));
  committed_ = true;
  temp_.clear();
  QIODevice::close();
  return true;
}

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!committed_ && !temp_.empty()) {
    unlink(temp_.c_str());
    ForgetTemporary(std::exchange(ticket_, -1));
    temp_.clear();
  }
  buffer_.clear();
  if (isOpen()) QIODevice::close();
}

}  // namespace morlinde::imageio
