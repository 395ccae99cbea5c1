// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_run.h"

#include <algorithm>
#include <cstdint>

#include "fast_options.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth.h"
#include "smooth_fast.h"
#include "zoom.h"
#include "zoom_fast.h"

namespace morlinde::pipeline {

// Sizes both rasters and then runs zoom, smoothing and sharpening in that order, since each stage
// works on what the one before it left in A and B. The stages come in a literal and a fast form,
// and UseReferencePipeline picks between them; the fast ones share one DisplayPlan. The overload
// with progress spells out both flows itself, so that it can count rows and stop on the way.
void RenderDisplayReference(const ViewerState& s, Raster24& A, Raster24& B) {
  const int W = s.bmp0.Width();
  const int H = s.bmp0.Height();
  A.SetSize(s.xsizeI, s.ysizeI);
  B.SetSize(s.xsizeI, s.ysizeI);
  ImgZoom(s, A, W, H, s.xsizeI, s.ysizeI);
  ImgAve(s, A, B, W, H, s.xsizeI, s.ysizeI);
  ImgEdge(s, A, B, W, H, s.xsizeI, s.ysizeI);
}

void RenderDisplayFast(const ViewerState& s, Raster24& A, Raster24& B, int threads) {
  const int W = s.bmp0.Width();
  const int H = s.bmp0.Height();
  // SetSize keeps the memory of the last run when it is large enough.
  A.SetSize(s.xsizeI, s.ysizeI);
  B.SetSize(s.xsizeI, s.ysizeI);
  if (A.Empty()) return;  // an area without pixels has nothing to compute
  const DisplayPlan plan = PlanDisplay(s, W, H, s.xsizeI, s.ysizeI);
  ImgZoomFast(plan, s.bmp0, A, threads);
  ImgAveFast(plan, A, B, threads);
  ImgEdgeFast(plan, A, B, threads);
}

bool RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B, RunProgress& progress) {
  const std::int64_t passes = 2 + std::max(0, s.AveNum);
  // An AveNum of 3 and 400 rows make 5 passes and 2000 rows to count; a negative AveNum adds no
  // passes, and an area without pixels announces 0.
  progress.Begin(s.xsizeI > 0 && s.ysizeI > 0 ? passes * s.ysizeI : 0);
  if (UseReferencePipeline()) {
    // The literal stages run whole; they are told one stage at a time.
    const int W = s.bmp0.Width();
    const int H = s.bmp0.Height();
    A.SetSize(s.xsizeI, s.ysizeI);
    B.SetSize(s.xsizeI, s.ysizeI);
    // Asked before the first stage, so a run already unwanted costs only the sizing.
    if (!progress.Report()) return false;
    ImgZoom(s, A, W, H, s.xsizeI, s.ysizeI);
    progress.Add(s.ysizeI);
    if (!progress.Report()) return false;
    ImgAve(s, A, B, W, H, s.xsizeI, s.ysizeI);
    // The smoothing's share, 0 when AveNum is 0 or less, keeps the sum of all Adds equal to the
    // total given to Begin.
    progress.Add((passes - 2) * s.ysizeI);
    if (!progress.Report()) return false;
    ImgEdge(s, A, B, W, H, s.xsizeI, s.ysizeI);
    progress.Add(s.ysizeI);
    return progress.Report();
  }
  const int threads = FastThreads();
  const int W = s.bmp0.Width();
  const int H = s.bmp0.Height();
  A.SetSize(s.xsizeI, s.ysizeI);
  B.SetSize(s.xsizeI, s.ysizeI);
  if (A.Empty()) return progress.Report();
  try {
    const DisplayPlan plan = PlanDisplay(s, W, H, s.xsizeI, s.ysizeI);
    ImgZoomFast(plan, s.bmp0, A, threads, &progress);
    ImgAveFast(plan, A, B, threads, &progress);
    ImgEdgeFast(plan, A, B, threads, &progress);
  } catch (const RunStopped&) {
    // RunBands throws RunStopped only after both its bands have ended, so neither band is still
    // writing when the caller gets its rasters back.
    return false;
  }
  return progress.Report();
}

namespace {

void RenderOn(const ViewerState& s, Raster24& A, Raster24& B, int threads) {
  if (UseReferencePipeline()) {
    RenderDisplayReference(s, A, B);
  } else {
    RenderDisplayFast(s, A, B, threads);
  }
}

}  // namespace

void RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B) { RenderOn(s, A, B, FastThreads()); }

// The 1 reaches the fast stages only; the literal ones take no thread count.
void RenderDisplayOnOneCore(const ViewerState& s, Raster24& A, Raster24& B) { RenderOn(s, A, B, 1); }

}  // namespace morlinde::pipeline
