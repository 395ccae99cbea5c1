#pragma once

#include "raster24.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The pixel flow of one display run: sizes A and B to the image area
// (s.xsizeI x s.ysizeI), resamples s.bmp0 into A, smooths A into B s.AveNum
// times, sharpens A into B.  B then holds the picture to show.
void RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B);

// The same flow through the literal stage implementations only.
void RenderDisplayReference(const ViewerState& s, Raster24& A, Raster24& B);

// The same flow through the fast stages on `threads` bands (1 or 2); the
// same bytes in B and A.  RenderDisplay takes this path unless
// MORLINDE_REFERENCE=1 is set (see fast_options.h).
void RenderDisplayFast(const ViewerState& s, Raster24& A, Raster24& B, int threads);

}  // namespace morlinde::pipeline
