// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line of morlinde-render, parsed without the toolkit so that it
// can be tested on its own.

#include <stdexcept>
#include <string>
#include <vector>

#include "viewer_state.h"

namespace morlinde::render {

// What the command line asks for, as ParseRenderOptions fills it in: an
// option not given takes the default its row names.  The method fields
// hold the display names of the method tables, as the viewer state does.
struct RenderOptions {
  bool help = false;
  bool version = false;
  std::string input;
  std::string output;
  int ratio = 0;
  int dX = 0;
  int dY = 0;
  bool has_size = false;  // false: the whole-picture size at the ratio
  int width = 0;
  int height = 0;
  std::string Hokan;
  std::string Ave;
  int AveNum = 0;
  std::string Edge;
  double CoefY = 0.0;
  double CoefU = 0.0;
  double CoefV = 0.0;
  double CoefE = 0.0;

  bool operator==(const RenderOptions&) const = default;
};

// A command line that cannot be followed; the text names the offending
// argument.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name.  Throws UsageError.  With
// --help (or -h) anywhere before a "--", only help is set; else with
// --version there, only version.
RenderOptions ParseRenderOptions(const std::vector<std::string>& args);

// The text --help prints, made from the same option and method tables the
// parser reads.
std::string RenderUsage();

// Largest image area the renderer makes, in each direction.
inline constexpr int kRenderMaxSide = 15000;

// The image area for a picture of the given size: the typed --size, or the
// whole picture at the ratio, min(15000, side * ratio / 100) and at least 1.
struct AreaSize {
  int width;
  int height;
};
AreaSize RenderAreaSize(const RenderOptions& options, int picture_width, int picture_height);

// Puts the modes, coefficients, ratio, offsets and image area of the options
// into the state, whose bmp0 already holds the picture.
void ApplyRenderOptions(const RenderOptions& options, ViewerState& s);

}  // namespace morlinde::render
