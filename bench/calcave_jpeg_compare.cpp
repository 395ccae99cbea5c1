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
#include <functional>
#include <vector>

#include "colour.h"
#include "colour_fast.h"
#include "workloads.h"

using namespace morlinde;

namespace {

double Millis(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Raster24 picture;
  morlinde::bench::FillPhotoLike(picture, 6000, 4000);
  QImage image(picture.Bits(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.Stride()),
               QImage::Format_BGR888);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
  }
  ViewerState ref, fast1, fast2;
  std::vector<double> decode, reference, one, two;
  for (int r = 0; r < rounds; ++r) {
    decode.push_back(Millis([&] {
      QImage decoded;
      decoded.loadFromData(jpeg, "JPG");
      if (decoded.isNull()) std::fprintf(stderr, "decode failed\n");
    }));
    reference.push_back(Millis([&] { pipeline::CalcAveReference(picture, ref); }));
    one.push_back(Millis([&] { pipeline::CalcAveFast(picture, fast1, 1); }));
    two.push_back(Millis([&] { pipeline::CalcAveFast(picture, fast2, 2); }));
  }
  const bool same = std::memcmp(&ref.AveY, &fast1.AveY, sizeof(double)) == 0 && ref.SigmaY == fast1.SigmaY &&
                    ref.SigmaU == fast1.SigmaU && ref.SigmaV == fast1.SigmaV && ref.SigmaY == fast2.SigmaY &&
                    ref.SigmaU == fast2.SigmaU && ref.SigmaV == fast2.SigmaV;
  const double d = Median(decode);
  std::printf("CalcAve over 6000x4000 against Qt's JPEG decode (quality 90, %.1f MB), medians of %d rounds\n",
              jpeg.size() / 1e6, rounds);
  std::printf("%-28s %9.1f ms\n", "Qt JPEG decode", d);
  std::printf("%-28s %9.1f ms %8.2fx of decode\n", "CalcAve reference", Median(reference), Median(reference) / d);
  std::printf("%-28s %9.1f ms %8.2fx of decode\n", "CalcAve fast 1T", Median(one), Median(one) / d);
  std::printf("%-28s %9.1f ms %8.2fx of decode\n", "CalcAve fast 2T", Median(two), Median(two) / d);
  std::printf("statistics identical to the reference: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
