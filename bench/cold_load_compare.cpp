// A cold load of a 24-megapixel JPEG against its decode alone, in one
// process, the rounds interleaved (the order swapped every round), medians
// of wall and processor time:
//
//   decode alone            the file read and decoded into rows, nothing else
//   load as the window does the same file through the loader with its
//                           statistics, counted on the other core while the
//                           rows below are still being decoded
//   load, statistics after  the loader without statistics, then the
//                           statistics over the finished picture on two cores
//   load on one core        as the read-ahead loads (decode, then counting)
//
//   cold_load_compare [ROUNDS [FILE.jpg]]
//
// Without a file, a photo-like 6000 x 4000 picture is saved at quality 90.
// The ratios are medians of each round's time over the same round's decode.
// Run by hand on a quiet machine (the load average is printed); on a busy
// one, `chrt -f 10` keeps other processes off both cores while it runs.  The
// figures go in notes.

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "colour.h"
#include "cpu_time.h"
#include "decoders.h"
#include "fast_options.h"
#include "file_bytes.h"
#include "loader.h"
#include "picture_kind.h"
#include "workloads.h"

using namespace morlinde;

namespace {

using morlinde::bench::CpuNow;

struct Times {
  Times(const char* n, std::function<void()> r) : name(n), run(std::move(r)) {}
  const char* name;
  std::function<void()> run;
  std::vector<double> wall, cpu;
};

void Measure(Times& t) {
  const double c0 = CpuNow();
  const auto t0 = std::chrono::steady_clock::now();
  t.run();
  t.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  t.cpu.push_back(CpuNow() - c0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

bool Same(const PictureStats& a, const PictureStats& b) {
  return a.AveY == b.AveY && a.AveU == b.AveU && a.AveV == b.AveV && a.SigmaY == b.SigmaY && a.SigmaU == b.SigmaU &&
         a.SigmaV == b.SigmaV;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  QTemporaryDir dir;
  std::string path;
  if (argc > 2) {
    path = argv[2];
  } else {
    Raster24 picture;
    bench::FillPhotoLike(picture, 6000, 4000);
    const QImage image(picture.Bits(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.Stride()),
                       QImage::Format_BGR888);
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(file, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    path = QFile::encodeName(file).toStdString();
  }
  const int threads = pipeline::FastThreads();

  PictureStats window, after, oneCore;
  int width = 0, height = 0;
  std::vector<Times> rows = {
      {"decode alone",
       [&] {
         const std::vector<std::uint8_t> file = imageio::ReadPictureFile(path);
         const QImage image = imageio::DecodeJpeg(file);
         width = image.width();
         height = image.height();
       }},
      {"load as the window does",
       [&] {
         Raster24 bmp0;
         imageio::CnvToBmp(imageio::PictureKind::Jpeg, path, bmp0, window, threads);
       }},
      {"load, statistics after",
       [&] {
         Raster24 bmp0;
         imageio::CnvToBmp(imageio::PictureKind::Jpeg, path, bmp0);
         after = pipeline::StatsOf(bmp0, threads);
       }},
      {"load on one core",
       [&] {
         Raster24 bmp0;
         imageio::CnvToBmp(imageio::PictureKind::Jpeg, path, bmp0, oneCore, 1);
       }},
  };
  const std::string loadBefore = LoadAverage();
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      for (Times& t : rows) Measure(t);
    } else {
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) Measure(*it);
    }
  }
  std::printf("Cold load of %s (%dx%d), %d threads, medians of %d interleaved rounds\n", path.c_str(), width, height,
              threads, rounds);
  std::printf("load average before %s, after %s\n", loadBefore.c_str(), LoadAverage().c_str());
  // Each round's load against the same round's decode: the machine's speed
  // drifts over a run, and the ratio of neighbours drifts less.
  std::printf("%-26s %10s %14s %14s %14s\n", "", "wall ms", "wall / decode", "processor ms", "proc / decode");
  for (const Times& t : rows) {
    std::vector<double> wallRatio, cpuRatio;
    for (int r = 0; r < rounds; ++r) {
      wallRatio.push_back(t.wall[r] / rows[0].wall[r]);
      cpuRatio.push_back(t.cpu[r] / rows[0].cpu[r]);
    }
    std::printf("%-26s %10.1f %13.3fx %14.1f %13.3fx\n", t.name, Median(t.wall), Median(wallRatio), Median(t.cpu),
                Median(cpuRatio));
  }
  const bool same = Same(window, after) && Same(window, oneCore);
  std::printf("statistics the same on every road: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
