// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace morlinde::platform {

// Answers the program's message boxes.  The desktop answers by asking the
// user; tests install a scripted responder so that nothing ever blocks.
class MessageResponder {
 public:
  virtual ~MessageResponder() = default;
  // A notice with an OK button, titled "確認".
  virtual void Inform(const QString& text) = 0;
  // A question with Yes and No, titled "確認"; true for Yes.
  virtual bool AskYesNo(const QString& text) = 0;
  // The text of an error that ended an event handler.
  virtual void ReportError(const QString& text) = 0;
};

// The modal boxes of the desktop, owned by no window.
class DesktopMessageResponder : public MessageResponder {
 public:
  void Inform(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void ReportError(const QString& text) override;
};

// Installs the responder used from now on; nullptr restores the desktop
// boxes.  The responder is not owned.
void SetMessageResponder(MessageResponder* responder);

// The program's own message boxes.
void MessageBoxOk(const QString& text);
bool MessageBoxYesNo(const QString& text);
void MessageBoxError(const QString& text);

}  // namespace morlinde::platform
