// Morlinde's display run side by side with OpenCV's closest chain, in one
// process, interleaved round by round, reporting medians and the ratio
// Morlinde / OpenCV.  Built only with -DMORLINDE_BENCH_OPENCV=ON; run through
// bench/run_comparison.sh.
//
// OpenCV's chain for the start-up modes: warpAffine INTER_CUBIC,
// GaussianBlur 3x3, filter2D with the 3x3 all-direction kernel; for the
// heaviest: warpAffine INTER_LANCZOS4, GaussianBlur 5x5 five times, filter2D
// with the weighted 5x5 kernel.  OpenCV computes in fixed point and float,
// so it is the speed to beat, not a source of the same bytes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cpu_time.h"
#include "display_run.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth_fast.h"
#include "workloads.h"
#include "zoom_fast.h"

using namespace morlinde;
using namespace morlinde::pipeline;
using morlinde::bench::Mode;
using morlinde::bench::Workload;

namespace {

using morlinde::bench::CpuNow;

// Wall time of one call, and the processor time all threads spent in it.
std::pair<double, double> Millis(const std::function<void()>& f) {
  const double c0 = CpuNow();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), CpuNow() - c0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

cv::Mat Wrap(Raster24& r) { return cv::Mat(r.Height(), r.Width(), CV_8UC3, r.Bits(), r.Stride()); }

cv::Mat SharpenKernel(const ViewerState& s) {
  const MethodChoice m = LookupEdge(s.Edge, s.CoefE);
  cv::Mat k(m.n, m.n, CV_32F);
  for (int I = 0; I < m.n; ++I)
    for (int J = 0; J < m.n; ++J) k.at<float>(I, J) = static_cast<float>(CalcW2(s.CoefE, m.method, m.n, J, I));
  return k;
}

struct Contender {
  std::string name;
  std::function<void()> run;
  std::vector<double> times;
  std::vector<double> cpu;
};

struct Row {
  std::string label;
  double m1, m2, o1, o2;  // wall medians
  double c1, p1;          // processor-time medians, one thread: Morlinde, OpenCV
};

void Print(const Row& r) {
  std::printf("%-24s %8.2f %8.2f %8.2f %8.2f %7.2fx %7.2fx %7.2fx | %8.2f %8.2f %7.2fx\n", r.label.c_str(), r.m1, r.m2,
              r.o1, r.o2, r.m1 / r.o1, r.m2 / r.o1, r.m2 / r.o2, r.c1, r.p1, r.c1 / r.p1);
}

// Runs every contender once per round, in turn, and keeps the medians (wall
// times, then processor times).
std::vector<double> Interleave(std::vector<Contender>& cs, int rounds) {
  for (Contender& c : cs) c.run();  // warm caches, the helper thread and OpenCV's pools
  for (int r = 0; r < rounds; ++r) {
    for (Contender& c : cs) {
      const auto [wall, cpu] = Millis(c.run);
      c.times.push_back(wall);
      c.cpu.push_back(cpu);
      // OpenCV's TBB workers spin a while after a parallel call; let them
      // fall asleep so they do not eat into the next contender's time.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::vector<double> medians;
  for (Contender& c : cs) medians.push_back(Median(c.times));
  for (Contender& c : cs) medians.push_back(Median(c.cpu));
  return medians;
}

void Compare(const Workload& w, const Mode& mode, int rounds) {
  ViewerState s;
  morlinde::bench::FillPhotoLike(s.bmp0, w.srcW, w.srcH);
  morlinde::bench::Apply(s, w, mode);
  const int W = w.srcW, H = w.srcH;
  Raster24 A(w.width, w.height), B(w.width, w.height);
  const bool heavy = std::string(mode.name) == "heaviest";

  cv::Mat src = Wrap(s.bmp0);
  cv::Mat warped(w.height, w.width, CV_8UC3), blurred, shown;
  const double scale = 100.0 / w.ratio;
  const cv::Mat M = (cv::Mat_<double>(2, 3) << scale, 0, -s.dX, 0, scale, -s.dY);
  const int interp = heavy ? cv::INTER_LANCZOS4 : cv::INTER_CUBIC;
  const int blurSize = heavy ? 5 : 3;
  const cv::Mat kernel = SharpenKernel(s);
  auto cvZoom = [&] {
    cv::warpAffine(src, warped, M, warped.size(), interp | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  };
  auto cvSmooth = [&] {
    cv::GaussianBlur(warped, blurred, cv::Size(blurSize, blurSize), 0, 0, cv::BORDER_REPLICATE);
    for (int p = 1; p < mode.aveNum; ++p)
      cv::GaussianBlur(blurred, blurred, cv::Size(blurSize, blurSize), 0, 0, cv::BORDER_REPLICATE);
  };
  auto cvSharpen = [&] { cv::filter2D(blurred, shown, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); };
  auto cvWhole = [&] {
    cvZoom();
    cvSmooth();
    cvSharpen();
  };
  auto withCvThreads = [](int t, std::function<void()> f) {
    return [t, f] {
      cv::setNumThreads(t);
      f();
    };
  };

  // Stage inputs for the stage rows: the resampled picture.
  RenderDisplayFast(s, A, B, 2);
  Raster24 zoomed(w.width, w.height);
  // The stage rows time the stages alone; the whole run plans its redraw.
  const DisplayPlan plan = PlanDisplay(s, W, H, w.width, w.height);
  ImgZoomFast(plan, s.bmp0, zoomed, 2);
  Raster24 SA, SB(w.width, w.height);

  const std::string prefix = std::string(w.name) + " " + mode.name;
  struct Stage {
    const char* name;
    std::function<void(int)> morlinde;
    std::function<void()> opencv;
  };
  const Stage stages[] = {
      {"whole", [&](int t) { RenderDisplayFast(s, A, B, t); }, cvWhole},
      {"zoom", [&](int t) { ImgZoomFast(plan, s.bmp0, A, t); }, cvZoom},
      {"smooth",
       [&](int t) {
         SA.CopyFrom(zoomed);
         ImgAveFast(plan, SA, SB, t);
       },
       [&] {
         warped.copyTo(blurred);  // the same copy the Morlinde row pays
         cvSmooth();
       }},
      {"sharpen", [&](int t) { ImgEdgeFast(plan, zoomed, B, t); }, cvSharpen},
  };
  cvWhole();  // OpenCV's stage inputs
  for (const Stage& st : stages) {
    std::vector<Contender> cs = {
        {"morlinde 1T", [&] { st.morlinde(1); }, {}, {}},
        {"morlinde 2T", [&] { st.morlinde(2); }, {}, {}},
        {"opencv 1T", withCvThreads(1, st.opencv), {}, {}},
        {"opencv 2T", withCvThreads(2, st.opencv), {}, {}},
    };
    const std::vector<double> m = Interleave(cs, rounds);
    Print({prefix + " " + st.name, m[0], m[1], m[2], m[3], m[4], m[6]});
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  if (rounds < 1) rounds = 1;
  std::printf("Medians of %d interleaved rounds, milliseconds; OpenCV %s\n", rounds, CV_VERSION);
  std::printf("Wall time, then processor time of the one-thread runs (steadier on a busy machine)\n");
  std::printf("%-24s %8s %8s %8s %8s %8s %8s %8s | %8s %8s %8s\n", "workload mode stage", "Mor 1T", "Mor 2T", "OCV 1T",
              "OCV 2T", "M1/O1", "M2/O1", "M2/O2", "Mor cpu", "OCV cpu", "ratio");
  for (const Workload& w : morlinde::bench::kWorkloads) {
    Compare(w, morlinde::bench::kStartup, rounds);
    if (std::string(w.name) == "W2") Compare(w, morlinde::bench::kHeaviest, rounds);
    if (std::string(w.name) == "W1") Compare(w, morlinde::bench::kColour, rounds);
  }
  return 0;
}
