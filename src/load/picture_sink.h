// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where every decoder puts its rows: straight into the 24-bit raster, each
// row brought into sRGB, laid onto white and turned upright while it is in
// cache, and counted for the statistics as soon as it is final.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "colour_conversion.h"
#include "load_result.h"
#include "pixel_layout.h"
#include "raster24.h"
#include "row_stats.h"

namespace morlinde::load {

// What a decoder knows once it has read the header.
struct PictureFormat {
  int width = 0;  // as stored, before turning
  int height = 0;
  PixelLayout layout = PixelLayout::Bgr8;
  // The EXIF orientation 1..8; anything else is taken as 1.
  int orientation = 1;
  ColourDescription colour;
  // Rows come from the top down, each once, and are final when written;
  // otherwise the statistics wait for the last row.
  bool topDown = true;
};

// What the decode is for: how many cores it may use and whether it is
// still wanted.
struct LoadControl {
  int threads = 1;
  // Asked between rows; may wait before it answers; false stops the decode.
  std::function<bool()> carryOn;
};

class PictureSink {
 public:
  explicit PictureSink(const LoadControl& control);
  ~PictureSink();
  PictureSink(const PictureSink&) = delete;
  PictureSink& operator=(const PictureSink&) = delete;

  // Checks the size against the pixel limit, makes the raster (turned) and
  // the colour conversion.  Throws DecodeError, or RasterSizeError when the
  // raster cannot be held.
  void Begin(const PictureFormat& format);
  bool Begun() const { return begun_; }
  const PictureFormat& Format() const { return format_; }

  // Where row y goes, in the declared layout: the raster's own row when it
  // needs nothing more, a scratch row otherwise.  Valid until RowDone(y).
  std::uint8_t* Row(int y) noexcept;
  // The raster's row y, for a decoder that writes straight into the raster
  // (Direct) from more than one thread; only RowDone counts a row as done.
  std::uint8_t* RowAt(int y) noexcept { return raster_.ScanLine(y); }
  // Row y is written.  Never throws: decoders call it from within libraries
  // that cannot unwind.
  void RowDone(int y) noexcept;
  // Whether rows go straight into the raster (Row(y) is the raster's row).
  bool Direct() const { return direct_; }

  // A Direct decode on two cores: from now on the rows from `first` down
  // are written by a second thread, which reports them with RowsBelowDone,
  // and RowDone stands for the rows above.  Called before any row is done.
  // Each thread counts its own rows for the statistics.
  void SplitRows(int first);
  // The second thread's rows [first, rows) are written.  Only that thread
  // calls it, and it has ended before Finish.  Never throws.
  void RowsBelowDone(int rows) noexcept;

  // How many cores the decode may use.
  int Threads() const { return std::max(1, control_.threads); }

  // Whoever wants the picture no longer does: the decoder stops between
  // rows and the load fails.
  bool Abandoned() const noexcept {
    if (!abandoned_ && control_.carryOn && !control_.carryOn()) abandoned_ = true;
    return abandoned_;
  }

  // Every row has been written: the picture and its statistics.
  LoadResult Finish();

 private:
  void PlaceRow(int y, const std::uint8_t* bgr) noexcept;

  LoadControl control_;
  PictureFormat format_;
  bool begun_ = false;
  mutable bool abandoned_ = false;  // once told no, never asked again
  bool direct_ = false;
  bool countsAsRowsCome_ = false;
  Raster24 raster_;
  std::vector<std::uint8_t> scratch_;    // one row in the declared layout
  std::vector<std::uint8_t> converted_;  // one row as blue, green, red (and alpha)
  std::unique_ptr<ColourConversion> conversion_;
  pipeline::RowStats stats_;
};

}  // namespace morlinde::load
