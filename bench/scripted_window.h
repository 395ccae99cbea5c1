// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window benchmarks share: dialogs and message boxes answered by
// script, and a photo-like source picture written where the open dialog
// will pick it up.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QString>
#include <QTemporaryDir>

#include "file_dialogs.h"
#include "message_box.h"
#include "workloads.h"
#include "writer.h"

namespace morlinde::bench {

// Chooses the one path it holds in every file dialog and answers every
// question Yes; an error ends the benchmark.
class ScriptedDialogs final : public platform::FileDialogs, public platform::MessageResponder {
 public:
  ScriptedDialogs() {
    platform::SetFileDialogs(this);
    platform::SetMessageResponder(this);
  }

  QString path;
  std::optional<QString> OpenFileName(const QString&, const QString&) override { return path; }
  std::optional<QString> SaveFileName(const QString&, const QString&) override { return path; }
  void Inform(const QString& text) override { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); }
  bool AskYesNo(const QString&) override { return true; }
  void ReportError(const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
    std::exit(1);
  }
};

// Writes a width x height photo-like BMP into dir and points the dialogs at it.
inline void PrepareSource(ScriptedDialogs& dialogs, const QTemporaryDir& dir, int width, int height) {
  Raster24 source;
  FillPhotoLike(source, width, height);
  dialogs.path = dir.filePath(QStringLiteral("source.bmp"));
  imageio::WritePicture(source, dialogs.path);
}

}  // namespace morlinde::bench
