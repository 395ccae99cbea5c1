// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_box.h"

#include <cmath>

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace morlinde::shell {

namespace {

// The box was laid out at 120 dpi; the main window's 96 dpi is the scale
// everything here is shown at.
int At96(int designPixels) { return static_cast<int>(std::lround(designPixels * 96.0 / 120.0)); }

// Rounds each of the four numbers on its own: 10, 10, 346, 198 becomes 8, 8, 277, 158.
QRect Design(int left, int top, int width, int height) {
  return QRect(At96(left), At96(top), At96(width), At96(height));
}

// Only the position comes from the design; the size follows the caption in the font inherited from
// the parent.
QLabel* AutoSizedLabel(const char* caption, int left, int top, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->move(At96(left), At96(top));
  label->adjustSize();
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("バージョン情報"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
  // 14 design pixels give 11. The font is set before the labels are made, because AutoSizedLabel
  // measures with it.
  font.setPixelSize(At96(14));
  setFont(font);
  setFixedSize(At96(367), At96(268));

  // The children belong to the box or to this panel, so Qt deletes them with it. Positions inside
  // the panel count from its corner.
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setGeometry(Design(10, 10, 346, 198));
  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setGeometry(Design(10, 10, 80, 70));
  ProductName = AutoSizedLabel("製品名: ", 108, 20, Panel1);
  Version = AutoSizedLabel("バージョン", 108, 49, Panel1);
  Comments = AutoSizedLabel("コメント", 10, 128, Panel1);
  Comments->setWordWrap(true);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setGeometry(Design(148, 219, 80, 41));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Esc does not close the box.
  if (event->key() == Qt::Key_Escape) {
    // QDialog's own handler would reject the dialog on Esc, so the event must not reach it.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The frame includes the title bar, and move() places the frame's corner, so the whole window
    // is centred.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
  // The box is reused, so the focus is put back on OK at each showing.
  OKButton->setFocus();
}

}  // namespace morlinde::shell
