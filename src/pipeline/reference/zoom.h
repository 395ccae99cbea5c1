// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "block_scratch.h"
#include "methods.h"
#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// Resamples s.bmp0 (W x H) into output (width x height) at s.ratio, s.dX,
// s.dY with the method named by s.Hokan, shifting colour by the
// coefficients; pixels off the picture are grey.  This is the literal form,
// kept as the reference for every faster path.
void ImgZoom(const ViewerState& s, Raster24& output, int W, int H, int width, int height);

// Same as ImgZoom for the output rows [rowBegin, rowEnd) only.
void ImgZoomRows(const ViewerState& s, Raster24& output, int W, int H, int width, int rowBegin, int rowEnd);

// One output pixel at source position (sx, sy); Line[0..n-1] hold the block rows.
void CnvZom(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, double sx, double sy,
            Interpolation method, int n, int W);

// Gathers the n x n block around column x0 from the rows behind Line[0..n-1].
void GetBlock(BlockScratch& b, int x0, Interpolation method, int n, int W);

// The brightness and colour shift of one pixel, in place.
void ShiftColour(const ViewerState& s, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B);

inline bool HasColourShift(const ViewerState& s) { return s.CoefY != 0.0 || s.CoefU != 0.0 || s.CoefV != 0.0; }

}  // namespace morlinde::pipeline
