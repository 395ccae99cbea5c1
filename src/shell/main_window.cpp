// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

#include "before_paint.h"
#include "filesystem_lister.h"
#include "guard.h"
#include "image_view.h"
#include "keep_on_screen.h"
#include "scaled_screen.h"
#include "screen.h"
#include "sizing.h"
#include "slide_show_timer.h"
#include "spin_edit.h"
#include "unchanged_folder_lister.h"

namespace morlinde::shell {

namespace {

// Lets the window's shortcuts win over an edit box's own use of the same
// keys (Ctrl+A saves the whole picture instead of selecting the text).
class WindowShortcutsFirst : public QObject {
 public:
  WindowShortcutsFirst(QList<QAction*> actions, QObject* parent) : QObject(parent), actions_(std::move(actions)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
      for (const QAction* action : actions_) {
        if (action->shortcut() == pressed) {
          event->ignore();  // not taken by the edit: the shortcut runs
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QList<QAction*> actions_;
};

QString TwoLines(const char* first, const char* second) {
  return QString::fromUtf8(first) + u'\n' + QString::fromUtf8(second);
}

}  // namespace

TSDIAppForm::TSDIAppForm(ViewerState& state, const std::optional<std::string>& picture, QWidget* parent,
                         StartDecode early)
    : QWidget(parent),
      state_(state),
      lister_(std::make_unique<slideshow::UnchangedFolderLister>(std::make_unique<slideshow::FilesystemLister>())) {
  if (picture && early.valid()) {
    startPath_ = *picture;
    startDecode_ = std::move(early);
  }
  // 1. The form description.
  BuildControls();
  BuildActions();
  BindHandlers();
  SetTabOrder();
  KeepShortcutsInEdits();
  BindKeys();
  move(197, 111);
  SetOuterSize(state_.xsizeF, state_.ysizeF);

  // 2. First caption.
  setWindowTitle(QString::fromStdString("Morlinde(" + state_.OS + ")"));

  // 3. Two-line labels.
  Label_R->setText(TwoLines("ｽﾗｲﾄﾞ", "調整"));
  Label_RI->setText(TwoLines("間隔", "(秒)"));
  Label_IM->setText(TwoLines("補間", "ﾓｰﾄﾞ"));
  Label_IS->setText(TwoLines("窓枠", "ｻｲｽﾞ"));
  Label_AM->setText(TwoLines("平滑", "ﾓｰﾄﾞ"));
  Label_AC->setText(TwoLines("平滑", "回数"));

  // 4. Modes from the spin edits' design values, without any test.
  SpanSet();
  HokanModeSet();
  HokanSet();
  EdgeSet();
  AveSet();
  AveNumSet();

  // 5. The rest of the arrangement and the caption.
  Label_E->setText(TwoLines("鮮鋭", "ﾓｰﾄﾞ"));
  FormCapDisp();
  ToolBar3->update();

  // 6. Dropped files are welcome from now on, on every control too.
  setAcceptDrops(true);
  TakeFileDropsFromControls();
  Button_EPP->setFocus();

  // 7. The one picture named on the command line.  A failure is reported
  // like any other and start-up goes on.
  if (picture) {
    state_.ComSlide.clear();
    state_.CurrentFile = *picture;
    Handle([this] { ImgGet(false, state_.CurrentFile); });
  }
}

TSDIAppForm::~TSDIAppForm() {
  // The controls go after this object; nothing they signal on the way
  // (a spin edit losing the focus) may reach the handlers any more.
  closing_ = true;
  DropFirstRun();
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void TSDIAppForm::Handle(const std::function<void()>& handler) {
  if (closing_) return;
  platform::RunGuarded([this, &handler] {
    // Every handler finds the first picture's run ended and shown.
    TakeFirstRun();
    handler();
  });
}

// The slot for one handler: it runs under Handle.
std::function<void()> TSDIAppForm::Runs(void (TSDIAppForm::*handler)()) {
  return [this, handler] { Handle([this, handler] { (this->*handler)(); }); };
}

void TSDIAppForm::BindHandlers() {
  using Handler = void (TSDIAppForm::*)();
  for (const auto& [action, handler] : {
           std::pair<QAction*, Handler>{FileOpen1, &TSDIAppForm::FileOpen1Execute},
           {FileSave1, &TSDIAppForm::FileSave1Execute},
           {FileSave2, &TSDIAppForm::FileSave2Execute},
           {Clipin, &TSDIAppForm::ClipinExecute},
           {Clipout, &TSDIAppForm::ClipoutExecute},
           {ImgIncInc, &TSDIAppForm::ImgIncIncExecute},
           {ImgInc, &TSDIAppForm::ImgIncExecute},
           {ImgDec, &TSDIAppForm::ImgDecExecute},
           {ImgDecDec, &TSDIAppForm::ImgDecDecExecute},
           {Org, &TSDIAppForm::OrgExecute},
           {Rst, &TSDIAppForm::RstExecute},
       }) {
    connect(action, &QAction::triggered, this, Runs(handler));
  }

  // The standard edit actions act on the focused edit box.
  for (const auto& [action, operation] : {
           std::pair<QAction*, void (*)(QLineEdit*)>{EditCut1, [](QLineEdit* edit) { edit->cut(); }},
           {EditCopy1, [](QLineEdit* edit) { edit->copy(); }},
           {EditPaste1, [](QLineEdit* edit) { edit->paste(); }},
       }) {
    connect(action, &QAction::triggered, this, [operation] {
      if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) operation(edit);
    });
  }

  // Controls bound to an action run the action.
  for (const auto& [button, action] : {
           std::pair<QAbstractButton*, QAction*>{ToolButton1, FileOpen1},
           {ToolButton2, FileSave1},
           {ToolButton3, FileSave2},
           {Button_Ci, Clipin},
           {Button_Co, Clipout},
           {Button_R, Rst},
           {Button_PP, ImgIncInc},
           {Button_P, ImgInc},
           {Button_M, ImgDec},
           {Button_MM, ImgDecDec},
           {Button_O, Org},
       }) {
    connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  }

  for (const auto& [button, handler] : {
           std::pair<QAbstractButton*, Handler>{Button_YP, &TSDIAppForm::Button_YPClick},
           {Button_YM, &TSDIAppForm::Button_YMClick},
           {Button_VP, &TSDIAppForm::Button_VPClick},
           {Button_VM, &TSDIAppForm::Button_VMClick},
           {Button_UP, &TSDIAppForm::Button_UPClick},
           {Button_UM, &TSDIAppForm::Button_UMClick},
           {Button_V, &TSDIAppForm::Button_VClick},
           {Button_EPP, &TSDIAppForm::Button_EPPClick},
           {Button_EP, &TSDIAppForm::Button_EPClick},
           {Button_EM, &TSDIAppForm::Button_EMClick},
           {Button_EMM, &TSDIAppForm::Button_EMMClick},
           {Button_BF, &TSDIAppForm::Button_BFClick},
           {Button_FW, &TSDIAppForm::Button_FWClick},
           {Button_SP, &TSDIAppForm::Button_SPClick},
           {Button_SE, &TSDIAppForm::Button_SEClick},
       }) {
    connect(button, &QAbstractButton::clicked, this, Runs(handler));
  }

  for (const auto& [spin, handler] : {
           std::pair<platform::SpinEdit*, Handler>{SpinEdit_EM, &TSDIAppForm::SpinEdit_EMChange},
           {SpinEdit_T, &TSDIAppForm::SpinEdit_TChange},
           {SpinEdit_IM, &TSDIAppForm::SpinEdit_IMChange},
           {SpinEdit_IS, &TSDIAppForm::SpinEdit_ISChange},
           {SpinEdit_AM, &TSDIAppForm::SpinEdit_AMChange},
           {SpinEdit_AC, &TSDIAppForm::SpinEdit_ACChange},
       }) {
    connect(spin, &platform::SpinEdit::Changed, this, Runs(handler));
  }
  connect(Timer1, &SlideShowTimer::Timeout, this, Runs(&TSDIAppForm::Timer1Timer));

  connect(Image1, &ImageView::MousePressed, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Handle([=, this] { Image1MouseDown(b, m, x, y); });
  });
  connect(Image1, &ImageView::MouseReleased, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Handle([=, this] { Image1MouseUp(b, m, x, y); });
  });
  connect(Image1, &ImageView::WheelTurned, this, [this](QPoint angle, Qt::KeyboardModifiers m, int x, int y) {
    Handle([=, this] { Image1Wheel(angle, m, x, y); });
  });
}

void TSDIAppForm::KeepShortcutsInEdits() {
  auto* filter = new WindowShortcutsFirst({FileOpen1, FileSave1, FileSave2}, this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(filter);
}

// The sizing rules count the picture in device pixels (scaled_screen.h).
geometry::ScreenSize TSDIAppForm::Screen() const {
  const QSize size = platform::PrimaryScreenSize();
  return geometry::RuleScreen({size.width(), size.height()}, devicePixelRatioF());
}

geometry::ScreenSize TSDIAppForm::WholeScreen() const {
  const QSize size = platform::WholeScreenSize(*this);
  return geometry::DeviceScreen({size.width(), size.height()}, devicePixelRatioF());
}

void TSDIAppForm::StandardSizing() {
  if (presentation_.Active()) {
    geometry::SizeToWholeScreen(state_, WholeScreen());
  } else {
    geometry::FrmSizMod1(state_, Screen());
  }
}

// The outer size counts the frame the window manager draws; it is known only
// once the window is shown, so the size is applied again when it changes.
void TSDIAppForm::SetOuterSize(int width, int height) {
  outerSize_ = QSize(width, height);
  const geometry::ScreenSize outer = geometry::LogicalOuterSize(width, height, devicePixelRatioF());
  appliedFrame_ = platform::FrameMargins(*this);
  const QSize before = frameGeometry().size();
  resize(std::max(1, outer.width - appliedFrame_.left() - appliedFrame_.right()),
         std::max(1, outer.height - appliedFrame_.top() - appliedFrame_.bottom()));
  if (frameGeometry().size() != before) KeepFrameOnScreen();
}

// The sizing rules keep the image area within the screen size but leave the
// window where it is; a window that grew past an edge would hide the bottom
// of the picture.  Only a change of size moves it, so a window the user put
// partly off the screen stays there until it grows or shrinks.
void TSDIAppForm::KeepFrameOnScreen() {
  const QRect area = platform::AvailableArea(*this);
  if (area.isEmpty() || isMaximized() || isFullScreen()) return;
  const QRect frame = frameGeometry();
  const geometry::ScreenPoint at = geometry::KeepOnScreen({area.x(), area.y(), area.width(), area.height()},
                                                          {frame.x(), frame.y(), frame.width(), frame.height()});
  if (at != geometry::ScreenPoint{frame.x(), frame.y()}) move(at.x, at.y);
}

QSize TSDIAppForm::OuterSize() const { return frameGeometry().size(); }

void TSDIAppForm::AfterFirstPaint(std::function<void()> work) {
  if (painted_) {
    QTimer::singleShot(0, this, std::move(work));
  } else {
    afterFirstPaint_.push_back(std::move(work));
  }
}

bool TSDIAppForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Paint && !painted_) {
    painted_ = true;
    // Queued: the controls are painted after the window, and the whole is
    // put on the screen before the event loop turns again.
    for (std::function<void()>& work : std::exchange(afterFirstPaint_, {})) {
      QTimer::singleShot(0, this, std::move(work));
    }
  }
  if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && !isMaximized() && !isFullScreen() &&
      outerSize_.isValid() && platform::FrameMargins(*this) != appliedFrame_) {
    SetOuterSize(outerSize_.width(), outerSize_.height());
  }
  return handled;
}

void TSDIAppForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The tool bars span the client width.
  for (QFrame* bar : {ToolBar1, ToolBar2, ToolBar3}) bar->resize(width(), bar->height());
}

void TSDIAppForm::closeEvent(QCloseEvent* event) {
  // The source picture goes with the close; whatever is still queued (a
  // drop, a slide-show tick) is ignored from now on.
  closing_ = true;
  DropFirstRun();
  Timer1->SetEnabled(false);
  state_.bmp0.Clear();
  workA_.Clear();
  workB_.Clear();
  event->accept();
}

}  // namespace morlinde::shell
