// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "main_window.h"
#include "platform_fakes.h"
#include "viewer_command_line.h"
#include "viewer_state.h"

namespace morlinde::testing {

// A real main window on a 1920 x 1080 screen, with scripted message boxes
// and dialogs, and a folder for pictures made by the test.
class WindowTest : public ::testing::Test {
 protected:
  // The command-line arguments as the system passes them: bytes, read as
  // the program's entry reads them, the picture's decode begun before the
  // window as the entry begins it.
  void Make(const std::vector<std::string>& arguments) {
    const std::optional<std::string> picture = cli::ParseViewerCommandLine(arguments).picture;
    form = std::make_unique<shell::TSDIAppForm>(state, picture, nullptr, shell::DecodeAtStart(picture));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Exposed, the window has painted once, and the picture's display run,
    // which goes on beside the showing, is in the control.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Names made by the test as text go as their UTF-8 bytes.
  void Make(const QStringList& arguments = {}) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument).toStdString());
    Make(bytes);
  }

  // Writes a w x h picture with a colour ramp and returns its path.
  QString Picture(const QString& name, int w, int h, const char* format = nullptr) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
  }

  // Chooses the path in the open dialog, through the tool button.
  void OpenByDialog(const QString& path);

  // Lets a step that waits for its picture to be decoded on a worker load
  // it; at once when none does.
  void FinishStep();

  QString Caption() const { return form->windowTitle(); }
  static QString Os() { return QString::fromLatin1(kOsBits); }

  ScriptedMessages messages;
  ScriptedFileDialogs dialogs;
  ScreenSizeOverride screen{QSize(1920, 1080)};
  QTemporaryDir dir;
  ViewerState state;
  std::unique_ptr<shell::TSDIAppForm> form;
};

}  // namespace morlinde::testing
