#include "display_run.h"

#include "sharpen.h"
#include "smooth.h"
#include "zoom.h"

namespace morlinde::pipeline {

void RenderDisplayReference(const ViewerState& s, Raster24& A, Raster24& B) {
  const int W = s.bmp0.Width();
  const int H = s.bmp0.Height();
  A.SetSize(s.xsizeI, s.ysizeI);
  B.SetSize(s.xsizeI, s.ysizeI);
  ImgZoom(s, A, W, H, s.xsizeI, s.ysizeI);
  ImgAve(s, A, B, W, H, s.xsizeI, s.ysizeI);
  ImgEdge(s, A, B, W, H, s.xsizeI, s.ysizeI);
}

void RenderDisplay(const ViewerState& s, Raster24& A, Raster24& B) { RenderDisplayReference(s, A, B); }

}  // namespace morlinde::pipeline
