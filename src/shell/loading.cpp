// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing a picture in: the loader and its entry points (open dialog,
// clipboard; the drop is in drop_handlers.cpp, the command line in
// main_window.cpp).
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

#include "colour.h"
#include "fast_options.h"
#include "file_dialogs.h"
#include "load_picture.h"
#include "main_window.h"
#include "message_box.h"
#include "number_text.h"
#include "path_text.h"
#include "picture_kind.h"
#include "picture_prefetch.h"
#include "raster_image.h"
#include "sizing.h"

namespace morlinde::shell {

StartDecode DecodeAtStart(const std::optional<std::string>& picture) {
  if (!picture || !imageio::IsFileKind(imageio::KindForPath(*picture))) return {};
  return std::async(std::launch::async, [path = *picture] {
    return load::LoadPicture(imageio::KindForPath(path), path, {pipeline::FastThreads(), {}});
  });
}

QString OpenDialogFilter() {
  QString every;
  for (const QString& pattern : QString::fromStdString(imageio::OpenedPatterns()).split(u' ')) {
    every += pattern + QStringLiteral("; ");
  }
  every.chop(1);
  return QString::fromUtf8(kImageFilter) + QStringLiteral("|画像ファイル (すべての対応形式)|") + every;
}

void TSDIAppForm::ImgGet(bool fromClipboard, std::string path) {
  const imageio::PictureKind code = fromClipboard ? imageio::PictureKind::Clipboard : imageio::KindForPath(path);
  if (code == imageio::PictureKind::Refused) {
    platform::MessageBoxOk(QStringLiteral("入力画像がbmp,jpg,tif,gif,pngではありません。"));
    return;
  }
  state_.ComPos.clear();
  // A decoder error leaves here: bmp0, ComSize, the display and the name the
  // caption shows stay those of the previous picture; only CurrentFile has
  // moved on, so that the next step goes on from the file that failed.
  PictureStats stats;
  if (code == imageio::PictureKind::Clipboard) {
    Prefetch().NewPicture();
    load::LoadResult loaded = imageio::ImageToRaster(QGuiApplication::clipboard()->image(), pipeline::FastThreads());
    state_.bmp0 = std::move(loaded.raster);
    stats = loaded.stats;
    state_.ShownFile = kClipBoardMarker;
  } else {
    // A step may land on a picture decoded ahead by the same decoder; every
    // other load decodes here, the statistics counted while it decodes.
    std::optional<slideshow::DecodedPicture> ahead = Prefetch().TakeForLoad(path);
    if (startDecode_.valid() && path == startPath_) {
      // Begun before the window: waits for the rest of it, or throws its failure.
      load::LoadResult loaded = std::exchange(startDecode_, {}).get();
      state_.bmp0 = std::move(loaded.raster);
      stats = loaded.stats;
    } else if (ahead) {
      state_.bmp0 = std::move(ahead->raster);
      stats = ahead->stats;
    } else {
      load::LoadResult loaded = load::LoadPicture(code, path, {pipeline::FastThreads(), {}});
      state_.bmp0 = std::move(loaded.raster);
      stats = loaded.stats;
    }
    state_.ShownFile = path;
  }
  state_.ComSize =
      " (" + platform::IntToStr(state_.bmp0.Width()) + "x" + platform::IntToStr(state_.bmp0.Height()) + ")";
  SizeLoadedPicture();
  pipeline::InitAve(state_);
  // CalcAve's values, computed along with the decode.
  pipeline::SetAve(state_, stats);
  if (painted_) {
    ImgDisp();
  } else {
    ImgDispWhileShowing();
  }
  // The neighbours of the picture the window opens with wait until it is on
  // the screen: their decodes, and the listing of a large folder, would
  // otherwise take the cores from its first paint.
  if (painted_) {
    Prefetch().IdleAfterShown();
  } else {
    AfterFirstPaint([this] { Prefetch().IdleAfterShown(); });
  }
}

void TSDIAppForm::SizeLoadedPicture() {
  if (presentation_.Active()) {
    presentation_.Loaded(state_, WholeScreen(), CheckBox_A->isChecked());
    return;
  }
  const geometry::ScreenSize screen = Screen();
  if (CheckBox_A->isChecked()) geometry::FitRatioToScreen(state_, screen);
  geometry::FrmSizMod1(state_, screen);
}

void TSDIAppForm::FileOpen1Execute() {
  // The dialog opens with the last chosen name and its own folder.
  OpenDialogFileName = QString::fromStdString(platform::ExtractFileName(OpenDialogFileName.toStdString()));
  const std::optional<QString> chosen = platform::Dialogs().OpenFileName(OpenDialogFilter(), OpenDialogFileName);
  if (!chosen) return;
  OpenDialogFileName = *chosen;
  state_.ComSlide.clear();
  // The name as the system spells it, which need not be UTF-8.
  state_.CurrentFile = QFile::encodeName(*chosen).toStdString();
  ImgGet(false, state_.CurrentFile);
}

void TSDIAppForm::ClipinExecute() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) return;
  state_.ComSlide.clear();
  state_.CurrentFile = kClipBoardMarker;
  ImgGet(true, state_.CurrentFile);
}

}  // namespace morlinde::shell
