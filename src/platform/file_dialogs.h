// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QFileDialog;

namespace morlinde::platform {

// The open and save dialogs.  Filters are given in the classic form
// "description|pattern; pattern;" (pairs separated by '|').  The desktop
// asks the user; tests install scripted dialogs.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or nothing when the user cancels.  fileName pre-fills
  // the name box; the folder is the dialog's own choice.
  virtual std::optional<QString> OpenFileName(const QString& filter, const QString& fileName) = 0;
  // Like OpenFileName; asks nothing about an existing file, the caller does.
  virtual std::optional<QString> SaveFileName(const QString& filter, const QString& fileName) = 0;
};

// Qt's own dialog, started in the folder last chosen in this run.
class DesktopFileDialogs : public FileDialogs {
 public:
  std::optional<QString> OpenFileName(const QString& filter, const QString& fileName) override;
  std::optional<QString> SaveFileName(const QString& filter, const QString& fileName) override;

 private:
  std::optional<QString> Run(QFileDialog& dialog);
  QString folder_;
};

// Installs the dialogs used from now on; nullptr restores the desktop ones.
// Not owned.
void SetFileDialogs(FileDialogs* dialogs);
FileDialogs& Dialogs();

// The classic filter as Qt name filters, "description (pattern pattern)".
QStringList QtNameFilters(const QString& classicFilter);

// Sets up a dialog with the filter and the name; patterns match file names
// in any letter case (PHOTO.JPG shows under *.jpg), which Linux dialogs do
// not do by themselves.
void ConfigureFileDialog(QFileDialog& dialog, const QString& classicFilter, const QString& fileName);

}  // namespace morlinde::platform
