// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_fakes.h"

#include "screen.h"

namespace morlinde::testing {

// Stands in for the message boxes, file dialogs, progress dialogs and screen size that a test
// cannot operate by hand. Each object installs itself through a platform setter when built,
// records what the code under test asks for, and replies from what the test has queued or set. Its
// destructor passes null, or nullopt for the screen size, and not the earlier value, so two
// objects of one kind must not overlap.
ScriptedMessages::ScriptedMessages() { platform::SetMessageResponder(this); }
ScriptedMessages::~ScriptedMessages() { platform::SetMessageResponder(nullptr); }

void ScriptedMessages::Inform(const QString& text) { shown.push_back({Kind::Ok, text}); }

// The question is recorded even when no answer is queued; it then counts as answered with no.
bool ScriptedMessages::AskYesNo(const QString& text) {
  shown.push_back({Kind::YesNo, text});
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedMessages::ReportError(const QString& text) { shown.push_back({Kind::Error, text}); }

std::vector<QString> ScriptedMessages::Texts(Kind kind) const {
  std::vector<QString> texts;
  for (const Shown& s : shown) {
    if (s.kind == kind) texts.push_back(s.text);
  }
  return texts;
}

ScriptedFileDialogs::ScriptedFileDialogs() { platform::SetFileDialogs(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() { platform::SetFileDialogs(nullptr); }

namespace {
// An empty queue and a queued nullopt look the same to the caller. The choice is swapped out first
// because pop_front destroys the front element.
std::optional<QString> Next(std::deque<std::optional<QString>>& choices) {
  std::optional<QString> choice;
  if (!choices.empty()) {
    choice.swap(choices.front());
    choices.pop_front();
  }
  return choice;
}
}  // namespace

std::optional<QString> ScriptedFileDialogs::OpenFileName(const QString& filter, const QString& fileName) {
  openAsked.push_back({filter, fileName});
  return Next(openChoices);
}

std::optional<QString> ScriptedFileDialogs::SaveFileName(const QString& filter, const QString& fileName) {
  saveAsked.push_back({filter, fileName});
  return Next(saveChoices);
}

namespace {

// One dialog of ScriptedProgress; it writes into the record by index, since
// the record may grow while the dialog is open.
class ScriptedProgressDialog : public platform::ProgressDialog {
 public:
  // The owner must outlive the dialog, whose destructor still writes to the record.
  ScriptedProgressDialog(ScriptedProgress& owner, std::size_t index) : owner_(owner), index_(index) {}
  ~ScriptedProgressDialog() override { owner_.opened[index_].closed = true; }

  // duringStep may open another dialog and so move the records, hence no reference to one is held
  // across it. Once cancelWhen has said yes it is not asked again, and each later call returns
  // false too.
  bool Advance(std::int64_t done, std::int64_t total) override {
    const ScriptedProgress::Step step{done, total};
    owner_.opened[index_].steps.push_back(step);
    if (owner_.duringStep) owner_.duringStep();
    if (!cancelled_ && owner_.cancelWhen) cancelled_ = owner_.cancelWhen(step);
    return !cancelled_;
  }

 private:
  ScriptedProgress& owner_;
  std::size_t index_;
  bool cancelled_ = false;
};

}  // namespace

ScriptedProgress::ScriptedProgress() { platform::SetProgressDialogs(this); }
ScriptedProgress::~ScriptedProgress() { platform::SetProgressDialogs(nullptr); }

std::unique_ptr<platform::ProgressDialog> ScriptedProgress::Open(QWidget*, const QString& label) {
  // Added before the dialog is made, so that size() - 1 is the index of its own record.
  opened.push_back({label, {}, false});
  return std::make_unique<ScriptedProgressDialog>(*this, opened.size() - 1);
}

ScreenSizeOverride::ScreenSizeOverride(QSize size) { platform::SetScreenSizeOverride(size); }
ScreenSizeOverride::~ScreenSizeOverride() { platform::SetScreenSizeOverride(std::nullopt); }

}  // namespace morlinde::testing
