// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

class QWidget;

namespace morlinde::platform {

// One long piece of work shown in a dialog with a bar and a Cancel button.
// It stays hidden for a moment, so that quick work shows nothing; once up it
// is modal, so that while the toolkit handles the events that have waited
// (repaints, the Cancel button) no other command of the program can start.
class ProgressDialog {
 public:
  virtual ~ProgressDialog() = default;
  // How far the work is, done rising to total; false once the user has
  // cancelled.  Cheap enough to call for every row.
  virtual bool Advance(std::int64_t done, std::int64_t total) = 0;
};

// Opens progress dialogs.  The desktop shows the toolkit's; tests install
// scripted ones.
class ProgressDialogs {
 public:
  virtual ~ProgressDialogs() = default;
  // A dialog over owner with the label; it goes when the result is
  // destroyed.
  virtual std::unique_ptr<ProgressDialog> Open(QWidget* owner, const QString& label) = 0;
};

// The toolkit's progress dialog, shown after `showAfterMs` (300 ms unless a
// test asks for another delay).
class DesktopProgressDialogs : public ProgressDialogs {
 public:
  explicit DesktopProgressDialogs(int showAfterMs = 300) : showAfterMs_(showAfterMs) {}
  std::unique_ptr<ProgressDialog> Open(QWidget* owner, const QString& label) override;

 private:
  int showAfterMs_;
};

// Installs the dialogs used from now on; nullptr restores the desktop ones.
// Not owned.
void SetProgressDialogs(ProgressDialogs* dialogs);
ProgressDialogs& Progress();

}  // namespace morlinde::platform
