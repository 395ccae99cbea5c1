// SPDX-License-Identifier: GPL-3.0-or-later
// Writing what is shown: the displayed picture or the whole picture to a
// file, and the displayed picture to the clipboard.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdint>
#include <memory>

#include "fast_options.h"
#include "file_dialogs.h"
#include "image_view.h"
#include "main_window.h"
#include "message_box.h"
#include "path_text.h"
#include "picture_kind.h"
#include "progress_dialog.h"
#include "raster_image.h"
#include "run_progress.h"
#include "sizing.h"
#include "view.h"
#include "writer.h"

namespace morlinde::shell {

namespace {

// The save dialog opens with the name last chosen, its folder left to the
// dialog and no extension added.  A name that exists is replaced only when
// the user says so (the dialog itself does not ask).
std::optional<QString> ChooseSavePath(QString& lastName) {
  lastName = QString::fromStdString(platform::ExtractFileName(lastName.toStdString()));
  std::optional<QString> chosen = platform::Dialogs().SaveFileName(QString::fromUtf8(kImageFilter), lastName);
  if (!chosen) return std::nullopt;
  lastName = *chosen;
  if (QFileInfo::exists(*chosen) &&
      !platform::MessageBoxYesNo(QStringLiteral("同じ名前のファイルがすでにあります。上書きしますか？"))) {
    return std::nullopt;
  }
  return chosen;
}

// A name of none of the five kinds is refused before anything is written
// or rendered.
bool SavableName(const QString& path) {
  if (imageio::IsSavedKind(imageio::KindForPath(path.toStdString()))) return true;
  platform::MessageBoxOk(QStringLiteral("保存画像がbmp,jpg,tif,gif,pngではありません。"));
  return false;
}

// The half of the save dialog's bar that the render or the writing fills.
constexpr int kHalfBar = 500;

}  // namespace

// Writes straight from the picture the image control holds: at the
// whole-picture size that is 675 MB, and no copy of it is made here.
void TSDIAppForm::ImgOut(bool toClipboard, const QString& path) {
  if (toClipboard) {
    // Nothing shown (a refused first load) leaves the clipboard as it was.
    // The control's picture is borrowed memory; the clipboard keeps its own.
    if (!Image1->Picture().Empty()) {
      QGuiApplication::clipboard()->setImage(imageio::RasterToImage(Image1->Picture()).copy());
    }
    return;
  }
  if (!SavableName(path)) return;
  // The dialog's name is text; the file system gets its UTF-8 bytes.
  imageio::WritePicture(Image1->Picture(), QFile::encodeName(path).toStdString(), pipeline::FastThreads());
}

void TSDIAppForm::FileSave1Execute() {
  if (!state_.HasPicture()) return;
  const std::optional<QString> path = ChooseSavePath(SaveDialogFileName);
  if (path) ImgOut(false, *path);
}

// The whole picture at the current ratio from its corner, then the view as
// it was, also when writing fails: the error is reported after the view is
// back.  A refused name is told before the long render, not after it.
// The render and the writing take seconds at the largest sizes, so a
// dialog shows how far they are and lets the user cancel; the render fills
// the first half of its bar, the writing the second.
void TSDIAppForm::FileSave2Execute() {
  if (!state_.HasPicture()) return;
  const std::optional<QString> path = ChooseSavePath(SaveDialogFileName);
  if (!path || !SavableName(*path)) return;
  // The ratio stays as it is; the sizes and offsets are borrowed.
  const geometry::View view = geometry::View::Of(state_);
  // Showing the whole picture may move the window onto the screen; it goes
  // back with the view.  A window covering the screen moves nowhere.
  const QPoint place = pos();
  const auto viewBack = [this, &view, place] {
    view.RestoreTo(state_);
    ImgDisp();
    if (!Presenting()) move(place);
  };
  geometry::FrmSizMod3(state_, Screen());
  try {
    // Closed before the view comes back and before an error is shown.
    const std::unique_ptr<platform::ProgressDialog> dialog =
        platform::Progress().Open(this, QStringLiteral("全体画像を保存しています…"));
    const auto half = [&dialog](int first, std::int64_t done, std::int64_t total) {
      return dialog->Advance(first + (total > 0 ? kHalfBar * done / total : kHalfBar), 2 * kHalfBar);
    };
    pipeline::RunProgress rendering([&half](std::int64_t done, std::int64_t total) { return half(0, done, total); });
    if (ImgDisp(rendering)) {
      // Written or cancelled, the view comes back the same way below.
      static_cast<void>(imageio::WritePicture(
          Image1->Picture(), *path,
          [&half](std::int64_t done, std::int64_t total) { return half(kHalfBar, done, total); },
          pipeline::FastThreads()));
    }
  } catch (...) {
    viewBack();
    throw;
  }
  // A cancel is no failure: the render or the file was given up at the
  // user's word, the writer has left no file and kept an existing one, and
  // there is nothing to report.  The view comes back as after a failure.
  viewBack();
}

void TSDIAppForm::ClipoutExecute() {
  if (!state_.HasPicture()) return;
  ImgOut(true, QString());
}

}  // namespace morlinde::shell
