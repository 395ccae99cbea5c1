// SPDX-License-Identifier: GPL-3.0-or-later
// Redraw time as the user reads it: the real window shows a 1920 x 1080
// photo-like picture at 100 % in a 1720 x 900 image area (the allowance of a
// 1920 x 1080 screen) with the start-up modes, and the reset button redraws
// it again and again.  Prints the median and the range of what the time
// read-out showed.
//
//   xvfb-run -s '-screen 0 1920x1080x24' window_redraw [RUNS]
//
// Run by hand; the figures go in notes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "main_window.h"
#include "scripted_window.h"

using namespace morlinde;

namespace {

// "Time: 00:00:00.0123456" -> milliseconds.
double ShownMilliseconds(const QString& text) {
  const QString clock = text.section(QLatin1Char(' '), 1);
  const QStringList parts = clock.split(QLatin1Char(':'));
  return (parts.value(0).toDouble() * 3600 + parts.value(1).toDouble() * 60 + parts.value(2).toDouble()) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
  QTemporaryDir dir;
  bench::ScriptedDialogs scripted;
  bench::PrepareSource(scripted, dir, 1920, 1080);

  ViewerState state;
  shell::TSDIAppForm form(state, {});
  form.show();
  form.ToolButton1->click();  // open, fitted to the screen
  form.Button_O->click();     // actual size: the area is the screen allowance
  std::printf("image area %d x %d at %d %%\n", state.xsizeI, state.ysizeI, state.ratio);

  std::vector<double> shown;
  for (int i = 0; i < runs; ++i) {
    form.Button_R->click();
    app.processEvents();
    shown.push_back(ShownMilliseconds(form.Label_T->text()));
  }
  std::sort(shown.begin(), shown.end());
  std::printf("Label_T over %d redraws: median %.2f ms, min %.2f ms, max %.2f ms\n", runs, shown[shown.size() / 2],
              shown.front(), shown.back());
  return 0;
}
