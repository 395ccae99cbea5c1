// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A TIFF read through libtiff from the file in pieces, with its first
// directory open.  libtiff's complaints are kept for the error text instead
// of going to the standard error stream, and its allocations are bounded.

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoders.h"

namespace morlinde::load {

// What libtiff said during one decode.  Only the first few messages are
// kept: a hostile file can make it complain once per tag or per strip.
class TiffMessages {
 public:
  void Add(bool error, std::string text);

  // The errors joined, or the warnings when there was no error; empty when
  // libtiff said nothing.
  std::string Summary() const;

 private:
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
};

class TiffReader {
 public:
  // Opens the file's header and first directory; throws DecodeError with
  // libtiff's reason when it cannot.  The file must outlive the reader.
  explicit TiffReader(ByteSource& file);
  ~TiffReader();
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  TIFF* Get() const { return tif_; }

  // Throws DecodeError: the reason, then why the file could not be read or
  // what libtiff said about it.
  [[noreturn]] void Fail(const std::string& reason) const;

  // Where libtiff reads from: the file, a position in it, and the system's
  // reason when a read failed (libtiff cannot carry an exception).  libtiff
  // keeps a pointer to it, so it lives as long as the reader and never moves.
  struct Source {
    ByteSource& file;
    std::uint64_t position = 0;
    std::string read_failure;
  };

 private:
  Source source_;
  TiffMessages messages_;
  TIFF* tif_ = nullptr;
};

}  // namespace morlinde::load
