// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-picture save's writing, every kind at 15000 x 15000, the
// writers the viewer used before beside the ones it uses now, in one run:
//
//   whole_save_compare [--height H] [--threads T] [--only KIND[,KIND...]] [--picture photo|flat|both]
//                      [--before yes|no]
//
// Two pictures: the photo-like 4000 x 3000 source at 500 % through the
// display run with the start-up modes (as whole_picture_bench renders it),
// and a flat one of a few colours in large areas, as a chart or a
// screenshot.  Each save goes through the same temporary file, flushed to
// the disk and renamed, as the viewer's.  The peak memory of each save is
// the process's highest resident size during it (its mark reset before),
// and "above the picture" subtracts what was resident when it began.
// --height keeps the width and renders fewer rows, for quick trials;
// --before no leaves out the writers the viewer no longer uses.  A GIF is
// loaded back after its save and its root-mean-square error against the
// picture (0 to 255, over every channel) printed beside it.
// Run by hand on a quiet machine; the figures go in notes.

#include <gif_lib.h>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "display_run.h"
#include "encoders.h"
#include "load_picture.h"
#include "replacing_file.h"
#include "workloads.h"

using namespace morlinde;

namespace {

double CpuSeconds() { return bench::CpuNow() / 1e3; }

// VmRSS or VmHWM of this process in MB.
double StatusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
  }
  return 0;
}

// The peak resident size starts again from the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void FillFlat(Raster24& r, int w, int h) {
  static const std::uint8_t kColours[6][3] = {{255, 255, 255}, {240, 240, 240}, {32, 96, 200},
                                              {20, 160, 40},   {0, 0, 0},       {200, 40, 40}};
  r.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = r.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Panels of 700 x 500 with a bar chart in each and thin grid lines.
      const int px = x % 700, py = y % 500;
      int c = ((x / 700) + (y / 500)) % 2;
      if (px > 100 && py > 100 && py < 450 && (px / 60) % 2 == 0 && 450 - py < (px * 7 + y / 500 * 13) % 330) {
        c = 2 + (px / 120) % 3;
      }
      if (px % 100 == 0 || py % 100 == 0) c = 5 - (py == 0 ? 1 : 0);
      p[3 * x] = kColours[c][0];
      p[3 * x + 1] = kColours[c][1];
      p[3 * x + 2] = kColours[c][2];
    }
  }
}

// The viewer's GIF writer until now: the picture copied into three colour
// planes for giflib's median cut (5 bits a channel), then giflib's LZW a
// row at a time.
void WriteGifBefore(const Raster24& picture, QIODevice& device) {
  const int width = picture.Width();
  const int height = picture.Height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.ScanLine(y);
    const std::size_t start = static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      blue[start + x] = row[3 * x + 0];
      green[start + x] = row[3 * x + 1];
      red[start + x] = row[3 * x + 2];
    }
  }
  GifColorType palette[256] = {};
  int colours = 256;
  if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(), green.data(),
                        blue.data(), indices.data(), palette) != GIF_OK) {
    std::_Exit(4);
  }
  ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(colours), palette);
  int error = 0;
  GifFileType* gif = EGifOpen(
      &device,
      [](GifFileType* g, const GifByteType* data, int bytes) {
        return static_cast<int>(
            static_cast<QIODevice*>(g->UserData)->write(reinterpret_cast<const char*>(data), bytes));
      },
      &error);
  if (!map || !gif || EGifPutScreenDesc(gif, width, height, map->BitsPerPixel, 0, map) != GIF_OK ||
      EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK) {
    std::_Exit(4);
  }
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) != GIF_OK) std::_Exit(4);
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) std::_Exit(4);
  GifFreeMapObject(map);
}

// Root-mean-square difference of every channel of the file loaded back.
double RmsError(const Raster24& picture, const std::string& path) {
  const Raster24 back = load::LoadPicture(imageio::PictureKind::Gif, path).raster;
  if (back.Width() != picture.Width() || back.Height() != picture.Height()) return -1;
  double sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* a = picture.ScanLine(y);
    const std::uint8_t* b = back.ScanLine(y);
    std::int64_t row = 0;
    for (int i = 0; i < 3 * picture.Width(); ++i) row += (a[i] - b[i]) * (a[i] - b[i]);
    sum += static_cast<double>(row);
  }
  return std::sqrt(sum / (3.0 * picture.Width() * picture.Height()));
}

struct Writer {
  const char* kind;
  const char* name;
  const char* file;
  bool before;  // the viewer's writer until now, no longer used
  std::function<void(const Raster24&, QIODevice&)> write;
};

}  // namespace

int main(int argc, char** argv) {
  int height = 15000;
  int threads = 0;
  std::vector<std::string> only;
  std::string pictures = "both";
  bool before = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--height") height = std::atoi(argv[i + 1]);
    if (arg == "--threads") threads = std::atoi(argv[i + 1]);
    if (arg == "--only") {
      std::stringstream kinds(argv[i + 1]);
      for (std::string kind; std::getline(kinds, kind, ',');) only.push_back(kind);
    }
    if (arg == "--picture") pictures = argv[i + 1];
    if (arg == "--before") before = std::string(argv[i + 1]) != "no";
  }
  const int t = threads;
  const std::vector<Writer> writers = {
      {"bmp", "direct (today)", "w.bmp", false, [](const Raster24& p, QIODevice& d) { imageio::WriteBmp(p, d); }},
      {"png", "toolkit zlib 4 (before)", "old.png", true,
       [](const Raster24& p, QIODevice& d) { imageio::WriteWithToolkit(p, d, "png"); }},
      {"png", "stripes, 1 thread", "one.png", false,
       [](const Raster24& p, QIODevice& d) { imageio::WritePng(p, d, {}, 1); }},
      {"png", "stripes (now)", "new.png", false,
       [t](const Raster24& p, QIODevice& d) { imageio::WritePng(p, d, {}, t); }},
      {"jpeg", "toolkit q100 (today)", "w.jpg", false,
       [](const Raster24& p, QIODevice& d) { imageio::WriteWithToolkit(p, d, "jpeg"); }},
      {"tiff", "toolkit (before)", "old.tif", true,
       [](const Raster24& p, QIODevice& d) { imageio::WriteWithToolkit(p, d, "tiff"); }},
      {"tiff", "libtiff rows (now)", "w.tif", false, [](const Raster24& p, QIODevice& d) { imageio::WriteTiff(p, d); }},
      {"gif", "giflib median cut (before)", "old.gif", true,
       [](const Raster24& p, QIODevice& d) { WriteGifBefore(p, d); }},
      {"gif", "histogram cut, 1 thread", "one.gif", false,
       [](const Raster24& p, QIODevice& d) { imageio::WriteGif(p, d, {}, 1); }},
      {"gif", "histogram cut (now)", "new.gif", false,
       [t](const Raster24& p, QIODevice& d) { imageio::WriteGif(p, d, {}, t); }},
  };

  QTemporaryDir dir;
  std::printf("%-6s %-6s %-26s %8s %8s %12s %9s %9s %8s\n", "kind", "pict", "writer", "wall s", "cpu s", "file bytes",
              "peak MB", "above MB", "rms err");
  for (const char* picture : {"photo", "flat"}) {
    if (pictures != "both" && pictures != picture) continue;
    Raster24 shown;
    {
      Raster24 A;
      if (std::string(picture) == "photo") {
        ViewerState s;
        bench::FillPhotoLike(s.bmp0, 4000, 3000);
        bench::Apply(s, {"whole", 4000, 3000, 500, 15000, height}, bench::kStartup);
        pipeline::RenderDisplayFast(s, A, shown, 2);
      } else {
        FillFlat(shown, 15000, height);
      }
    }
    for (const Writer& w : writers) {
      if (!only.empty() && std::find(only.begin(), only.end(), w.kind) == only.end()) continue;
      if (w.before && !before) continue;
      const std::string path = (dir.path() + "/" + picture + "-" + w.file).toStdString();
      const double before = StatusMb("VmRSS");
      ResetPeak();
      const auto start = std::chrono::steady_clock::now();
      const double cpu = CpuSeconds();
      imageio::ReplacingFile file(path);
      if (!file.Begin()) return 1;
      w.write(shown, file);
      if (!file.Commit()) return 1;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double peak = StatusMb("VmHWM");
      std::ifstream written(path, std::ios::binary | std::ios::ate);
      const double seconds = CpuSeconds() - cpu;
      const double rms = std::string(w.kind) == "gif" ? RmsError(shown, path) : 0;
      std::printf("%-6s %-6s %-26s %8.2f %8.2f %12lld %9.0f %9.0f %8.2f\n", w.kind, picture, w.name, wall, seconds,
                  static_cast<long long>(written.tellg()), peak, peak - before, rms);
      std::fflush(stdout);
      std::remove(path.c_str());
    }
  }
  return 0;
}
