// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "block_scratch.h"
#include "methods.h"
#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// Smooths input into output s.AveNum times with the method named by s.Ave,
// copying output back into input after each pass, so that both hold the
// result.  With no pass neither raster is touched.  Literal reference form.
void ImgAve(const ViewerState& s, Raster24& input, Raster24& output, int W, int H, int width, int height);

// One smoothing pass over the output rows [rowBegin, rowEnd), no copy back.
void ImgAvePassRows(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                    int rowBegin, int rowEnd);

// The size x size block centred on column x from the rows behind Line[0..size-1].
void GetBlock2(BlockScratch& b, int x, int size, int width);

void CnvAve(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, int x, Smoothing method, int size,
            int width);

double CalcW3(Smoothing method, int size, int J, int I);

// Points Line[0..n-1] at the input rows r - n/2 .. r - n/2 + n - 1, clamped
// to the raster: the edge rows repeat.
void SetFilterRows(BlockScratch& b, const Raster24& input, int r, int n, int height);

}  // namespace morlinde::pipeline
