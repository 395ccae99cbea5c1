// Writing what is shown: the displayed picture or the whole picture to a
// file, and the displayed picture to the clipboard.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "file_dialogs.h"
#include "image_view.h"
#include "loader.h"
#include "main_window.h"
#include "message_box.h"
#include "path_text.h"
#include "picture_kind.h"
#include "sizing.h"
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
  if (imageio::KindCodeForPath(path.toStdString()) != imageio::kRefused) return true;
  platform::MessageBoxOk(QStringLiteral("保存画像がbmp,jpg,tif,gif,pngではありません。"));
  return false;
}

// The view that the whole-picture save borrows and gives back.
struct View {
  int xsizeI, ysizeI, xsizeF, ysizeF, dX, dY;

  static View Of(const ViewerState& s) { return {s.xsizeI, s.ysizeI, s.xsizeF, s.ysizeF, s.dX, s.dY}; }
  void RestoreTo(ViewerState& s) const {
    s.xsizeI = xsizeI;
    s.ysizeI = ysizeI;
    s.xsizeF = xsizeF;
    s.ysizeF = ysizeF;
    s.dX = dX;
    s.dY = dY;
  }
};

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
  imageio::WritePicture(Image1->Picture(), QFile::encodeName(path).toStdString());
}

void TSDIAppForm::FileSave1Execute() {
  if (!state_.HasPicture()) return;
  const std::optional<QString> path = ChooseSavePath(SaveDialogFileName);
  if (path) ImgOut(false, *path);
}

// The whole picture at the current ratio from its corner, then the view as
// it was, also when writing fails: the error is reported after the view is
// back.  A refused name is told before the long render, not after it.
void TSDIAppForm::FileSave2Execute() {
  if (!state_.HasPicture()) return;
  const std::optional<QString> path = ChooseSavePath(SaveDialogFileName);
  if (!path || !SavableName(*path)) return;
  const View view = View::Of(state_);
  geometry::FrmSizMod3(state_, Screen());
  try {
    ImgDisp();
    ImgOut(false, *path);
  } catch (...) {
    view.RestoreTo(state_);
    ImgDisp();
    throw;
  }
  view.RestoreTo(state_);
  ImgDisp();
}

void TSDIAppForm::ClipoutExecute() {
  if (!state_.HasPicture()) return;
  ImgOut(true, QString());
}

}  // namespace morlinde::shell
