// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-picture save as the user runs it, in the real window on the
// offscreen platform: a 4000 x 3000 picture at 500 % written as a
// 15000 x 15000 file.  Prints the time of the save (both display runs, the
// encoding and the write) and the peak resident memory of the process.
//
//   whole_save_window [out.bmp|out.png|out.jpg|out.tif|out.gif]
//
// Run by hand, e.g. under /usr/bin/time -v; the figures go in notes.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include "image_view.h"
#include "main_window.h"
#include "scripted_window.h"

using namespace morlinde;

namespace {

double PeakMiB() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("whole.bmp"));

  bench::ScriptedDialogs scripted;
  bench::PrepareSource(scripted, dir, 4000, 3000);

  ViewerState state;
  shell::TSDIAppForm form(state, {});
  form.show();
  form.CheckBox_A->setChecked(false);
  form.ToolButton1->click();  // opens source.bmp at 100 %
  state.ratio = 500;
  const double beforeMiB = PeakMiB();

  scripted.path = out;
  const auto start = std::chrono::steady_clock::now();
  form.ToolButton3->click();  // the whole picture
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  std::printf("file %s: %lld bytes\n", qPrintable(out), static_cast<long long>(QFileInfo(out).size()));
  std::printf("whole-picture save: %.2f s\n", took.count());
  std::printf("peak resident memory: %.0f MiB (%.0f MiB before the save)\n", PeakMiB(), beforeMiB);
  std::printf("view afterwards: %d x %d\n", form.Image1->width(), form.Image1->height());
  return 0;
}
