// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include "spin_value.h"

class QLineEdit;
class QToolButton;

namespace morlinde::platform {

// An edit box with an up and a down arrow that keeps the classic desktop
// spin-edit rules (QSpinBox does not): the value is the integer in the text,
// or the minimum when there is none; whatever is typed reaches the change
// signal unchanged, also outside the range; the arrows and the Up and Down
// keys step within the range; leaving the control replaces an out-of-range
// text by the nearer bound, which signals a change once more.
class SpinEdit : public QWidget {
  Q_OBJECT

 public:
  SpinEdit(SpinRange range, int value, QWidget* parent = nullptr);

  int Value() const;
  // Writes the value, limited to the range; signals only when the text changes.
  void SetValue(int value);
  QString Text() const;
  // Writes the text as given (as typing or pasting would).
  void SetText(const QString& text);

  const SpinRange& Range() const { return range_; }
  QLineEdit* Editor() const { return editor_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

  // One press of an arrow: +1 up, -1 down.
  void Step(int direction);

 signals:
  // The text changed, by typing, an arrow or the correction on leaving.
  void Changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ArrangeParts();

  SpinRange range_;
  QLineEdit* editor_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace morlinde::platform
