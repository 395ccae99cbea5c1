// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QSize>
#include <QString>

#include "file_dialogs.h"
#include "message_box.h"
#include "progress_dialog.h"

namespace morlinde::testing {

// Records every message box and answers questions from a script, so a test
// never waits for a user.  Installed for its lifetime.
class ScriptedMessages : public platform::MessageResponder {
 public:
  enum class Kind { Ok, YesNo, Error };
  struct Shown {
    Kind kind;
    QString text;
  };

  ScriptedMessages();
  ~ScriptedMessages() override;

  void Inform(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void ReportError(const QString& text) override;

  // Answers for the coming questions, in order; an unscripted question is
  // answered No.
  std::deque<bool> answers;
  std::vector<Shown> shown;

  std::vector<QString> Texts(Kind kind) const;
};

// Answers the open and save dialogs from a script and records what they
// were asked with.  Installed for its lifetime.
class ScriptedFileDialogs : public platform::FileDialogs {
 public:
  struct Asked {
    QString filter;
    QString fileName;
  };

  ScriptedFileDialogs();
  ~ScriptedFileDialogs() override;

  std::optional<QString> OpenFileName(const QString& filter, const QString& fileName) override;
  std::optional<QString> SaveFileName(const QString& filter, const QString& fileName) override;

  // The coming choices, in order; nothing scripted means Cancel.
  std::deque<std::optional<QString>> openChoices;
  std::deque<std::optional<QString>> saveChoices;
  std::vector<Asked> openAsked;
  std::vector<Asked> saveAsked;
};

// Progress dialogs that record what they were told and cancel where the
// test says, with no clock and no event handled.  Installed for its
// lifetime.
class ScriptedProgress : public platform::ProgressDialogs {
 public:
  struct Step {
    std::int64_t done, total;
  };
  struct Opened {
    QString label;
    std::vector<Step> steps;
    bool closed = false;
  };

  ScriptedProgress();
  ~ScriptedProgress() override;

  std::unique_ptr<platform::ProgressDialog> Open(QWidget* owner, const QString& label) override;

  // Asked at every step; true cancels, as a click on Cancel would, and
  // every later step of that dialog is cancelled too.  Unset: never.
  std::function<bool(const Step&)> cancelWhen;
  // Run at every step, as the events a real dialog lets through would be.
  std::function<void()> duringStep;
  std::vector<Opened> opened;
};

// Makes the primary screen report `size` for its lifetime.
class ScreenSizeOverride {
 public:
  explicit ScreenSizeOverride(QSize size);
  ~ScreenSizeOverride();
};

}  // namespace morlinde::testing

// Readable QString values in test failure messages.
#include <ostream>
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
