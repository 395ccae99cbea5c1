// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "raster24.h"

namespace morlinde {

// Sizing constants of the image area and the main window.
inline constexpr int WSUB = 200;    // screen width minus this: widest image area after a load or zoom
inline constexpr int HSUB = 180;    // screen height minus this: tallest image area after a load or zoom
inline constexpr int WMIN = 710;    // narrowest window
inline constexpr int WADD = 30;     // window width beyond the image area
inline constexpr int HADD = 138;    // window height beyond the image area
inline constexpr int WMAX = 15000;  // widest typed or whole-picture image area
inline constexpr int HMAX = 15000;  // tallest typed or whole-picture image area
inline constexpr int IMIN = 10;     // smallest typed image-area width and height

// Marker held by CurrentFile while the picture came from the clipboard.
inline constexpr const char* kClipBoardMarker = "ClipBoard";

// The bitness text shown in the caption and the About box.
inline constexpr const char* kOsBits = sizeof(void*) == 8 ? "64" : "32";

// Everything the viewer knows about the picture, the modes, the zoom and the
// window.  Handlers and stages read and write these fields directly; texts
// are UTF-8.  The scratch rows and blocks of the stages are local to each
// stage call, and the stopwatch belongs to the window.
struct ViewerState {
  // Source picture and current file.
  Raster24 bmp0;
  // The picture the steps go on from: set by every entry point before the
  // load, so it also names a file that was refused or failed to decode.
  std::string CurrentFile;
  // The picture bmp0 holds, which the caption names: set only by a load
  // that succeeded (the clipboard marker for a clipboard picture).
  std::string ShownFile;

  // Caption parts.
  std::string OS = kOsBits;
  std::string ComSize;
  std::string ComPos;
  std::string ComSlide;

  // Processing modes (display names, compared as texts by the stages).
  int HokanMode = 0;
  std::string Hokan;
  std::string Ave;
  int AveNum = 0;
  std::string Edge;

  // Zoom and geometry.
  int ratio = 100;
  int dX = 0;
  int dY = 0;
  int xsizeI = 203;
  int ysizeI = 148;
  int xsizeF = 710;
  int ysizeF = 330;

  // Mouse.
  int sX = 0;
  int sY = 0;
  bool mouse_down = false;

  // Colour adjustment and picture statistics.
  double CoefY = 0.0;
  double CoefU = 0.0;
  double CoefV = 0.0;
  double CoefE = 1.0;
  double AveY = 0.0;
  double AveU = 0.0;
  double AveV = 0.0;
  double SigmaY = 0.0;
  double SigmaU = 0.0;
  double SigmaV = 0.0;

  bool HasPicture() const { return !CurrentFile.empty(); }
  bool IsClipboardPicture() const { return CurrentFile == kClipBoardMarker; }
};

}  // namespace morlinde
