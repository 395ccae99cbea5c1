// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster24.h"
#include "run_progress.h"
#include "viewer_state.h"

namespace morlinde::pipeline {

// The pixel flow of one display run: sizes A and B to the image area
// (s.xsizeI x s.ysizeI), resamples s.bmp0 into A, smooths A into B s.AveNum
// times, sharpens A into B.  B then holds the picture to show.
void RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B);

// The same on one core, for a run that has the machine beside other work
// the user waits for (the window's thread showing the window).
void RenderDisplayOnOneCore(const ViewerState& s, Raster24& A, Raster24& B);

// The same run told as it goes: `progress` counts the image area's rows once
// for the resampling, once for each smoothing pass and once for the
// sharpening, and reports them as they finish.  False when a report said
// stop; A and B then hold a part of the picture only.  A run that goes to
// the end leaves the bytes RenderDisplay leaves.
bool RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B, RunProgress& progress);

// The same flow through the literal stage implementations only.
void RenderDisplayReference(const ViewerState& s, Raster24& A, Raster24& B);

// The same flow through the fast stages on `threads` bands (1 or 2); the
// same bytes in B and A.  RenderDisplay takes this path unless
// MORLINDE_REFERENCE=1 is set (see fast_options.h).
void RenderDisplayFast(const ViewerState& s, Raster24& A, Raster24& B, int threads);

}  // namespace morlinde::pipeline
