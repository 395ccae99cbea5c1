// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace morlinde::platform {

namespace {
// The one slot that SetFileDialogs writes and Dialogs reads; null selects the desktop dialogs.
FileDialogs*& Installed() {
  static FileDialogs* dialogs = nullptr;
  return dialogs;
}
}  // namespace

void SetFileDialogs(FileDialogs* dialogs) { Installed() = dialogs; }

FileDialogs& Dialogs() {
  // Static so that the folder last chosen survives from call to call, even while other dialogs are
  // installed.
  static DesktopFileDialogs desktop;
  return Installed() ? *Installed() : desktop;
}

QStringList QtNameFilters(const QString& classicFilter) {
  const QStringList parts = classicFilter.split(u'|');
  QStringList filters;
  // Parts are taken in pairs, and a last description without a pattern part is dropped.
  // "JPEG|*.jpg; *.jpeg|All|*" gives "JPEG (*.jpg *.jpeg)" and "All (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';')) {
      if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

void ConfigureFileDialog(QFileDialog& dialog, const QString& classicFilter, const QString& fileName) {
  // Qt's own dialog, not the desktop's: its filter can be told to ignore
  // letter case, and it behaves the same under every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The description already lists the patterns; do not show them twice.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // Clears this one flag and keeps the rest of the dialog's filter.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setNameFilters(QtNameFilters(classicFilter));
  dialog.selectFile(fileName);
}

std::optional<QString> DesktopFileDialogs::Run(QFileDialog& dialog) {
  // Empty until a first file is chosen; the dialog then keeps its own starting folder.
  if (!folder_.isEmpty()) dialog.setDirectory(folder_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  // Reached only when a file was accepted, so cancelling keeps the earlier folder. Opening and
  // saving share it.
  folder_ = QFileInfo(chosen).absolutePath();
  return chosen;
}

std::optional<QString> DesktopFileDialogs::OpenFileName(const QString& filter, const QString& fileName) {
  QFileDialog dialog;
  ConfigureFileDialog(dialog, filter, fileName);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(dialog);
}

std::optional<QString> DesktopFileDialogs::SaveFileName(const QString& filter, const QString& fileName) {
  QFileDialog dialog;
  ConfigureFileDialog(dialog, filter, fileName);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user enter a name that does not exist yet.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  return Run(dialog);
}

}  // namespace morlinde::platform
