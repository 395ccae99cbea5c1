// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "picture_stats.h"
#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// Full-range BT.601 with three-decimal coefficients, in the exact grouping
// the pictures depend on.
void RgbToYuv(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V);
void YuvToRgb(std::uint8_t Y, std::uint8_t U, std::uint8_t V, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B);

// Zeroes the six statistics of the state.
void InitAve(ViewerState& s);

// Means and population deviations of Y, U, V over bmp0.  A raster without
// pixels gives zero for all six, so no stale deviation of an earlier picture
// lives on.
void CalcAve(ViewerState& s);

// The six statistics of bmp as CalcAve computes them, on up to `threads`
// cores (the literal form when the reference pipeline is chosen).
PictureStats StatsOf(const Raster24& bmp, int threads);

// The six statistics into the state, and out of it.
void SetAve(ViewerState& s, const PictureStats& st);
PictureStats AveOf(const ViewerState& s);

// The literal two-pass form over any raster, kept as the reference.
void CalcAveReference(const Raster24& bmp, ViewerState& s);

}  // namespace morlinde::pipeline
