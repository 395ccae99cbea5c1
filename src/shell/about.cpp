// SPDX-License-Identifier: GPL-3.0-or-later
// The version button.
#include <QLabel>

#include "about_box.h"
#include "main_window.h"

namespace morlinde::shell {

void TSDIAppForm::Button_VClick() {
  if (AboutBox == nullptr) return;
  AboutBox->ProductName->setText(QString::fromStdString("製品名：Morlinde(" + state_.OS + ")"));
  AboutBox->ProductName->adjustSize();
  AboutBox->Version->setText(QStringLiteral("バージョン 1.00"));
  AboutBox->Version->adjustSize();
  AboutBox->Comments->setText(QStringLiteral("Rorazi_Rarud_Azadur(Slide)"));
  AboutBox->Comments->adjustSize();
  // Modal to the whole program, without a nested event loop: the window
  // takes no input until the box is closed.
  AboutBox->setWindowModality(Qt::ApplicationModal);
  AboutBox->show();
  AboutBox->raise();
  AboutBox->activateWindow();
}

}  // namespace morlinde::shell
