// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small rasters made in code and pixel comparisons that name the pixel, the
// channel and both values when they fail.

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::testing {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

using PixelFn = std::function<Rgb(int x, int y)>;

inline void SetPixel(Raster24& r, int x, int y, Rgb p) {
  std::uint8_t* row = r.ScanLine(y);
  row[3 * x] = static_cast<std::uint8_t>(p.b);
  row[3 * x + 1] = static_cast<std::uint8_t>(p.g);
  row[3 * x + 2] = static_cast<std::uint8_t>(p.r);
}

inline Rgb PixelAt(const Raster24& r, int x, int y) {
  const std::uint8_t* row = r.ScanLine(y);
  return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

inline void Fill(Raster24& r, const PixelFn& f) {
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) SetPixel(r, x, y, f(x, y));
}

inline Raster24 MakeRaster(int width, int height, const PixelFn& f) {
  Raster24 r(width, height);
  Fill(r, f);
  return r;
}

inline Raster24 MakeUniform(int width, int height, Rgb p) {
  return MakeRaster(width, height, [p](int, int) { return p; });
}

inline Rgb Grey(int v) { return {v, v, v}; }

// Compares every pixel of a raster with the expected picture; reports the
// first few differing channels with their position.
inline ::testing::AssertionResult RasterEquals(const Raster24& got, int width, int height, const PixelFn& expected) {
  if (got.Width() != width || got.Height() != height) {
    return ::testing::AssertionFailure() << "size " << got.Width() << "x" << got.Height() << ", expected " << width
                                         << "x" << height;
  }
  std::ostringstream diffs;
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb g = PixelAt(got, x, y);
      const Rgb e = expected(x, y);
      const int gv[3] = {g.r, g.g, g.b};
      const int ev[3] = {e.r, e.g, e.b};
      static constexpr const char* kChannel[3] = {"red", "green", "blue"};
      for (int c = 0; c < 3; ++c) {
        if (gv[c] == ev[c]) continue;
        if (count < 8) {
          diffs << "\n  pixel (" << x << ", " << y << ") " << kChannel[c] << ": got " << gv[c] << ", expected "
                << ev[c];
        }
        ++count;
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " channel value(s) differ:" << diffs.str();
}

inline ::testing::AssertionResult RasterEquals(const Raster24& got, const Raster24& expected) {
  return RasterEquals(got, expected.Width(), expected.Height(),
                      [&expected](int x, int y) { return PixelAt(expected, x, y); });
}

// A state that shows the whole picture at 100 % with every stage a plain
// copy; each test switches on what it looks at.
inline ViewerState PlainState() {
  ViewerState s;
  s.Hokan = "最近傍補間(1x1)";
  s.Ave = "平均化フィルタなし";
  s.AveNum = 0;
  s.Edge = "エッジ強調なし";
  return s;
}

// Rows of the case tables print as their name, not as raw bytes.  A test
// file brings this in with a using-declaration in its own namespace.
template <class Row>
requires requires(const Row& row) {
  { row.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Test names may hold only letters, digits and underscores.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.name);
}

}  // namespace morlinde::testing
