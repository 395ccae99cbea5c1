// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of a load (CalcAve) against the decode that precedes it:
// Qt's JPEG reader on a 6000 x 4000 picture saved at quality 90, in one
// process, interleaved, medians.  Built when Qt 6 Gui is available; run
// through bench/run_comparison.sh.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "colour.h"
#include "colour_fast.h"
#include "cpu_time.h"
#include "workloads.h"

using namespace morlinde;

namespace {

using morlinde::bench::CpuNow;

struct Times {
  std::vector<double> wall, cpu;
};

// The processor clock is read outside the wall clock, so its interval covers the two wall readings
// as well. It counts all threads, so a call that keeps two cores busy can show more processor than
// wall time.
void Measure(Times& t, const std::function<void()>& f) {
  const double c0 = CpuNow();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  t.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  t.cpu.push_back(CpuNow() - c0);
}

// Takes its own copy, so sorting leaves the recorded order alone. An even count gives the upper
// middle value: of 4 rounds, index 2, the third smallest. The vector must not be empty, which main
// ensures with at least one round.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and max lifts that to one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Raster24 picture;
  morlinde::bench::FillPhotoLike(picture, 6000, 4000);
  // QImage wraps the raster's memory without copying it, so picture must stay alive and unchanged
  // while image is in use.
  QImage image(picture.Bits(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.Stride()),
               QImage::Format_BGR888);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
  }
  ViewerState ref, fast1, fast2;
  Times decode, reference, one, two;
  for (int r = 0; r < rounds; ++r) {
    Measure(decode, [&] {
      // Declared inside the call, so allocating and freeing the decoded picture are part of the
      // decode's time.
      QImage decoded;
      decoded.loadFromData(jpeg, "JPG");
      if (decoded.isNull()) std::fprintf(stderr, "decode failed\n");
    });
    Measure(reference, [&] { pipeline::CalcAveReference(picture, ref); });
    Measure(one, [&] { pipeline::CalcAveFast(picture, fast1, 1); });
    Measure(two, [&] { pipeline::CalcAveFast(picture, fast2, 2); });
  }
  const bool same = std::memcmp(&ref.AveY, &fast1.AveY, sizeof(double)) == 0 && ref.SigmaY == fast1.SigmaY &&
                    ref.SigmaU == fast1.SigmaU && ref.SigmaV == fast1.SigmaV && ref.SigmaY == fast2.SigmaY &&
                    ref.SigmaU == fast2.SigmaU && ref.SigmaV == fast2.SigmaV;
  // The decode's medians are the divisors for every row, so its own row reads 1.00x and a 120 ms
  // run against an 80 ms decode reads 1.50x.
  const double d = Median(decode.wall), dc = Median(decode.cpu);
  std::printf("CalcAve over 6000x4000 against Qt's JPEG decode (quality 90, %.1f MB), medians of %d rounds\n",
              jpeg.size() / 1e6, rounds);
  std::printf("%-20s %10s %12s %14s %14s\n", "", "wall ms", "of decode", "processor ms", "of decode");
  auto row = [&](const char* name, const Times& t) {
    std::printf("%-20s %10.1f %11.2fx %14.1f %13.2fx\n", name, Median(t.wall), Median(t.wall) / d, Median(t.cpu),
                Median(t.cpu) / dc);
  };
  row("Qt JPEG decode", decode);
  row("CalcAve reference", reference);
  row("CalcAve fast 1T", one);
  row("CalcAve fast 2T", two);
  std::printf("statistics identical to the reference: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
