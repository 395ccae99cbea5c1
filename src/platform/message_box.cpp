// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include <QMessageBox>

namespace morlinde::platform {

namespace {

// Passes the program's message boxes to one replaceable responder. The free functions fetch it
// through Responder() at each call, so a change made by SetMessageResponder() holds from the next
// box on.
const QString kConfirmTitle = QStringLiteral("確認");
const QString kErrorTitle = QStringLiteral("Morlinde");

// Getter and setter in one, because both need the same static pointer. A plain Responder() leaves
// it alone; only with `set` does the nullptr count, and bring the desktop boxes back.
MessageResponder& Responder(MessageResponder* installed = nullptr, bool set = false) {
  static DesktopMessageResponder desktop;
  static MessageResponder* current = nullptr;
  if (set) current = installed;
  return current ? *current : desktop;
}

}  // namespace

void DesktopMessageResponder::Inform(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kConfirmTitle, text, QMessageBox::Ok);
  box.exec();
}

bool DesktopMessageResponder::AskYesNo(const QString& text) {
  QMessageBox box(QMessageBox::Question, kConfirmTitle, text, QMessageBox::Yes | QMessageBox::No);
  // Escape gives No here, so dismissing the question is a refusal.
  return box.exec() == QMessageBox::Yes;
}

void DesktopMessageResponder::ReportError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, kErrorTitle, text, QMessageBox::Ok);
  box.exec();
}

void SetMessageResponder(MessageResponder* responder) { Responder(responder, true); }

void MessageBoxOk(const QString& text) { Responder().Inform(text); }
bool MessageBoxYesNo(const QString& text) { return Responder().AskYesNo(text); }
void MessageBoxError(const QString& text) { Responder().ReportError(text); }

}  // namespace morlinde::platform
