// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes of a picture file, read in pieces where a decoder asks for
// them.  A file is never read whole: it may be far larger than the picture
// it holds, and the decoders stop once the first picture is complete.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace morlinde::load {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The file's length when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Copies up to out.size() bytes from offset into out: the count copied,
  // short only at the end of the data.  Throws DecodeError when the system
  // refuses the read.
  virtual std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Bytes already in memory (the fuzzers, the tests).
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A regular file, opened without blocking; a pipe, a device or a folder
// named like a picture is refused before anything is read from it.
class FileSource final : public ByteSource {
 public:
  // Throws platform::PlatformError "Cannot open "<name>": <reason>".
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Reads forward through a source in pieces of a fixed size, for decoders
// whose library pulls bytes through a callback.  The piece bounds what one
// read costs, so a library never holds more of the file than it works on.
class SourceCursor {
 public:
  static constexpr std::size_t kPieceBytes = 64 * 1024;

  explicit SourceCursor(ByteSource& source) : source_(source) {}
  ByteSource& Source() const { return source_; }
  std::uint64_t Offset() const { return offset_; }
  void Seek(std::uint64_t offset) { offset_ = offset; }
  // Reads up to out.size() bytes at the cursor and moves past them.
  std::size_t Read(std::span<std::uint8_t> out);

 private:
  ByteSource& source_;
  std::uint64_t offset_ = 0;
};

}  // namespace morlinde::load
