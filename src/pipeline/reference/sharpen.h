// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "block_scratch.h"
#include "methods.h"
#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// Sharpens input into output with the kernel named by s.Edge at strength
// s.CoefE; input is left unchanged.  Literal reference form.
void ImgEdge(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height);

void ImgEdgeRows(const ViewerState& s, const Raster24& input, Raster24& output, int W, int H, int width, int height,
                 int rowBegin, int rowEnd);

void CnvEdge(BlockScratch& b, std::uint8_t* R, std::uint8_t* G, std::uint8_t* B, int x, double c, Sharpening method,
             int size, int width);

double CalcW2(double c, Sharpening method, int size, int J, int I);

}  // namespace morlinde::pipeline
