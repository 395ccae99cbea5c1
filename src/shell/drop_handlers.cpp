// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the window.  A drag of files is the window's wherever it
// is let go: the edit boxes would otherwise take the path a file manager
// also sends as text and type it in (firing a spin edit's change).
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "local_path.h"
#include "main_window.h"

namespace morlinde::shell {

namespace {

// A drag that names at least one file; a link from a browser or plain text
// stays the edit boxes' to take.
bool CarriesFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

// A viewer only reads the file: a copy, never a move, which would tell the
// file manager to delete its file.
void AcceptAsCopy(QDropEvent* event) {
  if (event->possibleActions() & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->acceptProposedAction();
  }
}

}  // namespace

void TSDIAppForm::TakeFileDropsFromControls() {
  for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      if (auto* drag = static_cast<QDragMoveEvent*>(event); CarriesFiles(drag->mimeData())) {
        AcceptAsCopy(drag);
        return true;
      }
      break;
    case QEvent::Drop:
      if (auto* drop = static_cast<QDropEvent*>(event); CarriesFiles(drop->mimeData())) {
        dropEvent(drop);
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TSDIAppForm::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFiles(event->mimeData())) AcceptAsCopy(event);
}

void TSDIAppForm::dropEvent(QDropEvent* event) {
  if (!CarriesFiles(event->mimeData())) return;
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls()) files.push_back(platform::LocalPathBytes(url));
  AcceptAsCopy(event);
  // Loaded after the drop has ended, as a message of its own, so that a
  // message box never holds up the program the file was dragged from.
  QMetaObject::invokeMethod(
      this, [this, files] { Handle([this, files] { WMDropFiles(files); }); }, Qt::QueuedConnection);
}

void TSDIAppForm::WMDropFiles(const std::vector<std::string>& files) {
  if (files.size() != 1 || files.front().empty()) return;
  state_.ComSlide.clear();
  state_.CurrentFile = files.front();
  ImgGet(false, state_.CurrentFile);
}

}  // namespace morlinde::shell
