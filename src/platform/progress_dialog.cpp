// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_dialog.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace morlinde::platform {

namespace {

// The bar counts in thousandths, whatever the work counts in: rows of up to
// 15000 pixels times seven passes would still fit an int, a byte count
// would not.
constexpr int kSteps = 1000;

// Events are let through at most this often: each round of them costs the
// work a little, and a bar moving 25 times a second looks smooth.
constexpr qint64 kEventGapMs = 40;

class DesktopProgressDialog : public ProgressDialog {
 public:
  DesktopProgressDialog(QWidget* owner, const QString& label, int showAfterMs)
      : dialog_(label, QStringLiteral("キャンセル"), 0, kSteps, owner) {
    // Application-modal: the main window and its shortcuts take no input,
    // and ModalDialogOpen() tells the slide show to let its ticks pass.
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(showAfterMs);
    // The work closes the dialog by destroying it; reaching the maximum
    // must not hide it while the file is still being finished.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    showAfter_ = showAfterMs;
    sinceOpen_.start();
  }

  bool Advance(std::int64_t done, std::int64_t total) override {
    const int value = total > 0 ? static_cast<int>(std::min(done, total) * kSteps / total) : kSteps;
    // Until it shows, the dialog is not modal yet: no event is handled then,
    // or a click on the window could start another command in the middle of
    // this one.
    if (!dialog_.isVisible()) {
      if (sinceOpen_.elapsed() < showAfter_) return true;
      dialog_.setValue(value);
      dialog_.show();
      sinceEvents_.invalidate();
    }
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventGapMs) return !dialog_.wasCanceled();
    sinceEvents_.start();
    if (value != dialog_.value()) dialog_.setValue(value);
    QCoreApplication::processEvents();
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
  QElapsedTimer sinceOpen_;
  QElapsedTimer sinceEvents_;
  int showAfter_ = 0;
};

ProgressDialogs*& Installed() {
  static ProgressDialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

std::unique_ptr<ProgressDialog> DesktopProgressDialogs::Open(QWidget* owner, const QString& label) {
  return std::make_unique<DesktopProgressDialog>(owner, label, showAfterMs_);
}

void SetProgressDialogs(ProgressDialogs* dialogs) { Installed() = dialogs; }

ProgressDialogs& Progress() {
  static DesktopProgressDialogs desktop;
  return Installed() ? *Installed() : desktop;
}

}  // namespace morlinde::platform
