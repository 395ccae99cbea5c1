// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace morlinde::imageio {

// A file that is written whole or not at all.  The bytes go to a new
// temporary file in the target's folder, and Commit renames it over the
// target, so a failure at any point leaves an existing file as it was.  The
// new file keeps the old one's owner, group and permissions as far as the
// process may set them, and a file the user may not write is not replaced.
// The temporary file is listed for the signal handler of
// temp_file_registry.h, which removes it when a signal ends the program.
//
// The target is a byte path as the file system spells it: Linux names need
// not be UTF-8, and no text conversion may touch them on the way to open().
//
// Every system call that fails records its errno on the spot; Error() gives
// the first one.  Encoders report a failed write in their own words ("Unknown
// error", or nothing at all), so the caller asks Error() for the real reason.
// After a failure every further write is refused, which stops an encoder
// early instead of letting it compress the rest of the picture for nothing.
class ReplacingFile final : public QIODevice {
 public:
  explicit ReplacingFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file and opens the device for writing.  False,
  // with Error() set, when the folder does not take it, the target is a
  // folder, or the target may not be replaced ("Permission denied").
  bool Begin();

  // Writes out what is buffered, flushes it to the disk, and renames the
  // temporary file over the target.  False, with Error() set, on any failure;
  // the temporary file is then gone and the target untouched.
  bool Commit();

  // The first failure, or an empty code.
  std::error_code Error() const { return error_; }

  // Asked before every write; once it says false the write and every later
  // one fail, Stopped() is true and Error() is "Operation canceled".  An
  // encoder that takes a whole picture can thus be stopped between its
  // writes, and tell how far it is from them.
  void SetWriteCheck(std::function<bool()> check) { check_ = std::move(check); }
  bool Stopped() const { return stopped_; }

  // The temporary file's path while it exists; empty before Begin.
  const std::string& TemporaryPath() const { return temp_; }

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }
  bool seek(qint64 pos) override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 len) override;

 private:
  bool Fail(int err);
  bool Flush();
  bool WriteAt(const char* data, qint64 len, qint64 offset);
  void Discard();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int ticket_ = -1;  // the temporary file's place in the signal handler's list
  bool committed_ = false;
  bool stopped_ = false;
  std::function<bool()> check_;
  std::error_code error_;

  // Encoders hand over a few hundred bytes at a time (giflib at most 255);
  // collecting them saves a system call for each.
  std::vector<char> buffer_;
  qint64 bufferStart_ = 0;
  qint64 pos_ = 0;
  qint64 size_ = 0;
};

}  // namespace morlinde::imageio
