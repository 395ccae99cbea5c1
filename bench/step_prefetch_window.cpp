// SPDX-License-Identifier: GPL-3.0-or-later
// Step time as the user sees it: the real window steps through a folder of
// photo-like 6000 x 4000 JPEGs with the next button, after a rest of two
// seconds on each picture (the read-ahead has finished) and with the
// read-ahead switched off (every step decodes cold); then four steps 150 ms
// apart, from the first click to the fourth picture shown.  Also the decode
// alone and the statistics alone, for the cold load's share.
//
//   QT_QPA_PLATFORM=offscreen step_prefetch_window [ROUNDS [REST_MS]]
//
// On a busy machine the low-priority worker may need more than the default
// two seconds of rest to finish both neighbours.
//
// Run by hand; the figures go in notes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "colour.h"
#include "load_picture.h"
#include "main_window.h"
#include "picture_kind.h"
#include "picture_prefetch.h"
#include "scripted_window.h"

using namespace morlinde;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Rest(QApplication& app, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) app.processEvents(QEventLoop::AllEvents, 5);
}

// "Time: 00:00:00.0123456" -> milliseconds.
double ShownMilliseconds(const QString& text) {
  const QString clock = text.section(QLatin1Char(' '), 1);
  const QStringList parts = clock.split(QLatin1Char(':'));
  return (parts.value(0).toDouble() * 3600 + parts.value(1).toDouble() * 60 + parts.value(2).toDouble()) * 1000.0;
}

double ClickMs(QApplication& app, QPushButton* button) {
  QElapsedTimer t;
  t.start();
  button->click();
  app.processEvents();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int restMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000;
  const int width = 6000, height = 4000, pictures = 6;
  QTemporaryDir dir;
  bench::ScriptedDialogs scripted;
  Raster24 source;
  bench::FillPhotoLike(source, width, height);
  for (int i = 0; i < pictures; ++i) {
    // Each picture its own: a shifted first row is enough to tell them apart.
    std::fill_n(source.ScanLine(0), 3 * width, static_cast<std::uint8_t>(i * 40));
    imageio::WritePicture(source, dir.filePath(QStringLiteral("p%1.jpg").arg(i)));
  }
  scripted.path = dir.filePath(QStringLiteral("p0.jpg"));

  std::vector<double> decode, stats;
  for (int i = 0; i < rounds; ++i) {
    ViewerState s;
    auto t0 = std::chrono::steady_clock::now();
    s.bmp0 = morlinde::load::LoadPicture(imageio::PictureKind::Jpeg, scripted.path.toStdString()).raster;
    auto t1 = std::chrono::steady_clock::now();
    pipeline::CalcAve(s);
    auto t2 = std::chrono::steady_clock::now();
    decode.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    stats.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("after a rest of %d ms\n", restMs);
  std::printf("decode alone %.1f ms, CalcAve alone %.1f ms (medians of %d)\n", Median(decode), Median(stats), rounds);

  ViewerState state;
  shell::TSDIAppForm form(state, {});
  form.show();
  form.ToolButton1->click();
  Rest(app, restMs);

  for (const bool ahead : {true, false}) {
    form.Prefetch().SetEnabled(ahead);
    std::vector<double> steps, runs;
    for (int i = 0; i < rounds; ++i) {
      steps.push_back(ClickMs(app, form.Button_FW));
      runs.push_back(ShownMilliseconds(form.Label_T->text()));
      Rest(app, restMs);
    }
    std::printf("%s: next after a rest, median %.1f ms (min %.1f, max %.1f)\n", ahead ? "read-ahead" : "cold",
                Median(steps), *std::min_element(steps.begin(), steps.end()),
                *std::max_element(steps.begin(), steps.end()));
    std::printf("%s: of which the display run (the time read-out), median %.1f ms\n", ahead ? "read-ahead" : "cold",
                Median(runs));

    std::vector<double> flips;
    for (int i = 0; i < std::max(3, rounds / 2); ++i) {
      QElapsedTimer t;
      t.start();
      for (int click = 0; click < 4; ++click) {
        while (t.elapsed() < 150 * click) app.processEvents(QEventLoop::AllEvents, 5);
        form.Button_FW->click();
      }
      app.processEvents();
      flips.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      Rest(app, restMs);
    }
    std::printf("%s: four steps 150 ms apart, median %.0f ms to the fourth picture\n", ahead ? "read-ahead" : "cold",
                Median(flips));
  }
  return 0;
}
