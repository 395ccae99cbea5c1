// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <map>

#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include "image_view.h"
#include "spin_edit.h"
#include "window_fixture.h"

namespace morlinde::testing {
namespace {

using F = shell::TSDIAppForm;

// What a file manager's drag holds: the URLs, and the paths once more as
// text, which an edit box would type in.
void FilesDrag(QMimeData& data, const QList<QUrl>& urls) {
  data.setUrls(urls);
  QStringList lines;
  for (const QUrl& url : urls) lines << url.toLocalFile();
  data.setText(lines.join(u'\n'));
}

struct DropResult {
  bool taken = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` onto the middle of `target` and lets go as the desktop does:
// the events go to the window, which finds the control under the pointer.
// The window itself is hit in its bottom-right corner, where no control is.
// The move is offered with Shift held, which proposes a move.
DropResult DropOn(QWidget* target, const QMimeData& data) {
  QWidget* form = target->window();
  const QPoint at =
      target == form ? QPoint(form->width() - 3, form->height() - 3) : target->mapTo(form, target->rect().center());
  QWidget* hit = form->childAt(at);
  EXPECT_EQ(hit == nullptr ? form : hit, target) << "the pointer is over another control";

  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QWindow* window = form->windowHandle();
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    return {};
  }
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &drop);
  QCoreApplication::processEvents();  // the load runs as a message of its own
  return {drop.isAccepted(), drop.dropAction()};
}

struct TargetRow {
  const char* name;
  QWidget* (*target)(F&);
};
void PrintTo(const TargetRow& row, std::ostream* os) { *os << row.name; }

const TargetRow kTargets[] = {
    {"Window", [](F& f) -> QWidget* { return &f; }},
    {"WidthEdit", [](F& f) -> QWidget* { return f.Edit_W; }},
    {"HeightEdit", [](F& f) -> QWidget* { return f.Edit_H; }},
    {"GapEdit", [](F& f) -> QWidget* { return f.Edit_S1; }},
    {"IntervalSpinEdit", [](F& f) -> QWidget* { return f.SpinEdit_T->Editor(); }},
    {"MethodSpinEdit", [](F& f) -> QWidget* { return f.SpinEdit_IM->Editor(); }},
    {"SpinEditArrow", [](F& f) -> QWidget* { return f.SpinEdit_AC->UpButton(); }},
    {"Button", [](F& f) -> QWidget* { return f.Button_YP; }},
    {"Picture", [](F& f) -> QWidget* { return f.Image1; }},
};

class DropTarget : public WindowTest, public ::testing::WithParamInterface<TargetRow> {
 protected:
  void SetUp() override {
    Make();
    for (platform::SpinEdit* spin : form->findChildren<platform::SpinEdit*>()) {
      changes.push_back(std::make_unique<QSignalSpy>(spin, &platform::SpinEdit::Changed));
    }
    ASSERT_EQ(changes.size(), 6u);
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) texts[edit] = edit->text();
    state.ComSlide = " [3/12]";
  }

  QWidget* Target() { return GetParam().target(*form); }

  int SpinChanges() const {
    int count = 0;
    for (const auto& spy : changes) count += static_cast<int>(spy->count());
    return count;
  }

  std::vector<std::unique_ptr<QSignalSpy>> changes;
  std::map<QLineEdit*, QString> texts;  // before the drop
};

TEST_P(DropTarget, OneFileLoadsAndNoEditTakesItsPath) {
  const QString path = Picture(QStringLiteral("dropped.png"), 80, 60);
  QMimeData data;
  FilesDrag(data, {QUrl::fromLocalFile(path)});
  const DropResult result = DropOn(Target(), data);

  EXPECT_TRUE(result.taken);
  EXPECT_EQ(result.action, Qt::CopyAction);  // a move would have the file manager delete the file
  EXPECT_EQ(state.CurrentFile, path.toStdString());
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") dropped.png (80x60)"));
  EXPECT_EQ(state.ComSlide, "");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(SpinChanges(), 0);
  // Only the display run rewrites the size edits; no edit holds the path.
  for (const auto& [edit, before] : texts) {
    const QString expected = edit == form->Edit_W   ? QString::number(state.xsizeI)
                             : edit == form->Edit_H ? QString::number(state.ysizeI)
                                                    : before;
    EXPECT_EQ(edit->text(), expected) << edit->objectName().toStdString();
  }
}

TEST_P(DropTarget, SeveralFilesDoNothing) {
  QMimeData data;
  FilesDrag(data, {QUrl::fromLocalFile(Picture(QStringLiteral("a.png"), 8, 8)),
                   QUrl::fromLocalFile(Picture(QStringLiteral("b.png"), 8, 8))});
  DropOn(Target(), data);

  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_TRUE(state.bmp0.Empty());
  EXPECT_EQ(state.ComSlide, " [3/12]");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(SpinChanges(), 0);
  for (const auto& [edit, before] : texts) EXPECT_EQ(edit->text(), before) << edit->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Targets, DropTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Drags that name no file stay the edit boxes' own.
struct TextDragRow {
  const char* name;
  const char* url;  // none: plain text
  const char* text;
};
void PrintTo(const TextDragRow& row, std::ostream* os) { *os << row.name; }

const TextDragRow kTextDrags[] = {
    {"PlainText", nullptr, "42"},
    {"WebLink", "https://example.org/a.png", "https://example.org/a.png"},
};

class TextDrag : public WindowTest, public ::testing::WithParamInterface<TextDragRow> {};

TEST_P(TextDrag, IsTypedIntoTheEdit) {
  const TextDragRow& row = GetParam();
  Make();
  QMimeData data;
  if (row.url != nullptr) data.setUrls({QUrl(QString::fromLatin1(row.url))});
  data.setText(QString::fromLatin1(row.text));
  form->Edit_S1->clear();
  EXPECT_TRUE(DropOn(form->Edit_S1, data).taken);
  EXPECT_EQ(form->Edit_S1->text(), QString::fromLatin1(row.text));
  EXPECT_TRUE(state.CurrentFile.empty());
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(NoFiles, TextDrag, ::testing::ValuesIn(kTextDrags),
                         [](const auto& info) { return std::string(info.param.name); });

// A name from an old archive, in Latin-1 bytes that are no UTF-8: the file
// manager sends the bytes percent-encoded, and the window must open exactly
// them (and find them again in the folder listing).
TEST_F(WindowTest, FileNameThatIsNotUtf8LoadsAndSteps) {
  Make();
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  const std::string latin1 = folder + "/caf\xE9.png";
  std::filesystem::rename(QFile::encodeName(Picture(QStringLiteral("made.png"), 30, 20)).toStdString(), latin1);
  // The toolkit cannot name the file to remove it with the folder.
  const struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{latin1};
  Picture(QStringLiteral("next.png"), 31, 20);

  QMimeData data;
  FilesDrag(data, {QUrl::fromEncoded(QByteArray("file://") + QFile::encodeName(dir.path()) + "/caf%E9.png")});
  DropOn(form.get(), data);

  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(state.CurrentFile, latin1);
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") caf\uFFFD.png (30x20)"));
  QTest::mouseClick(form->Button_FW, Qt::LeftButton);
  FinishStep();
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") next.png (31x20) [2/2]"));
}

}  // namespace
}  // namespace morlinde::testing
