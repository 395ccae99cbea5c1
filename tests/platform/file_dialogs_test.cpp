// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include "file_dialogs.h"

namespace {

// Checks that a classic filter string, made of label and pattern fields separated by bars, becomes
// Qt name filters, and that a dialog configured with it lists files whatever the case of their
// extension. The listing test creates real files in a temporary folder, configures a QFileDialog
// with this same filter and reads the names back through Listed, which waits for the dialog's file
// system model.
const QString kFilter =
    QStringLiteral("画像ファイル (*.bmp *.jpg *.tif *.gif *.png)|*.bmp; *.jpg; *.tif; *.gif; *.png;");

TEST(FileDialogs, ClassicFilterBecomesOneQtFilter) {
  EXPECT_EQ(
      morlinde::platform::QtNameFilters(kFilter),
      QStringList{QStringLiteral("画像ファイル (*.bmp *.jpg *.tif *.gif *.png) (*.bmp *.jpg *.tif *.gif *.png)")});
  // Two pairs give two filters, and the semicolon after *.a leaves no empty pattern behind.
  EXPECT_EQ(morlinde::platform::QtNameFilters(QStringLiteral("A|*.a;|B|*.b")),
            (QStringList{QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")}));
}

// The names a configured dialog lists in a folder.
QStringList Listed(QFileDialog& dialog, const QString& folder) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  // Without a model the list comes back empty, which fails the caller's comparison instead of
  // crashing.
  if (model == nullptr) return {};
  // The spy must exist before the folder is set, or a signal sent early would be missed and the
  // wait would run its full five seconds.
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  dialog.setDirectory(folder);
  loaded.wait(5000);
  QTest::qWait(50);
  // The filter hides by disabling or by dropping rows, depending on the
  // option; ask the proxy-free model for each file, as the list shows it.
  const QModelIndex root = model->index(folder);
  QStringList names;
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    if (model->flags(index) & Qt::ItemIsEnabled) names << model->fileName(index);
  }
  // The sort is by character code, so capitals come first: PHOTO.JPG sorts before Photo.Png
  // because H precedes h.
  names.sort();
  return names;
}

TEST(FileDialogs, UpperAndMixedCaseNamesAreListed) {
  QTemporaryDir dir;
  // Three names match a pattern when case is ignored; scan.tiff does not match *.tif, and
  // notes.txt matches none.
  for (const char* name : {"PHOTO.JPG", "Photo.Png", "small.gif", "scan.tiff", "notes.txt"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog;
  morlinde::platform::ConfigureFileDialog(dialog, kFilter, QString());
  EXPECT_EQ(Listed(dialog, dir.path()),
            (QStringList{QStringLiteral("PHOTO.JPG"), QStringLiteral("Photo.Png"), QStringLiteral("small.gif")}));
}

}  // namespace
