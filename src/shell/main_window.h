// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "directory_lister.h"
#include "file_list.h"
#include "full_screen.h"
#include "load_result.h"
#include "presentation.h"
#include "screen_size.h"
#include "stepper.h"
#include "stopwatch.h"
#include "viewer_state.h"
#include "wheel.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;

namespace morlinde::platform {
class BeforeFirstPaint;
class SpinEdit;
}  // namespace morlinde::platform

namespace morlinde::pipeline {
class RunProgress;
}

namespace morlinde::shell {

class ImageView;
class PicturePrefetch;
class SlideShowTimer;
class TAboutBox;

// The filter of the open and save dialogs.
inline constexpr const char* kImageFilter =
    "画像ファイル (*.bmp *.jpg *.tif *.gif *.png)|*.bmp; *.jpg; *.tif; *.gif; *.png;";

// The open dialog's filter: kImageFilter first, then one that lists every
// spelling and kind Morlinde reads.
QString OpenDialogFilter();

// The decode of the picture named on the command line, begun before the
// window exists (main.cpp).
using StartDecode = std::future<load::LoadResult>;

// Starts the decode of the picture named on the command line, on a thread
// of its own; an invalid future when there is none or it is no kind read.
StartDecode DecodeAtStart(const std::optional<std::string>& picture);

// The main window.  It translates events into calls of the handlers below;
// every handler runs through Handle, which shows an error that ends it and
// ignores anything that arrives once the window is closing.
class TSDIAppForm : public QWidget {
  Q_OBJECT

 public:
  // `picture` is the one named on the command line, as the bytes the file
  // system knows it by (a file name need not be UTF-8), loaded once the
  // window is complete; none with no argument or with several.
  // early, when valid, is the decode of the picture, started before the
  // toolkit so that both proceed at once; the first load takes it.
  TSDIAppForm(ViewerState& state, const std::optional<std::string>& picture, QWidget* parent = nullptr,
              StartDecode early = {});
  ~TSDIAppForm() override;

  void SetAboutBox(TAboutBox* box) { AboutBox = box; }
  ViewerState& State() { return state_; }
  // Runs work on the window's thread once the window has been painted for
  // the first time and that paint is on the screen (at the next turn of the
  // event loop when it already is): for what the first picture need not
  // wait for.
  void AfterFirstPaint(std::function<void()> work);

  // Display run and caption.
  void ImgDisp();
  // The same told to `progress` as it goes (the whole-picture save's
  // dialog); false, with the picture shown left as it was, when it said stop.
  bool ImgDisp(pipeline::RunProgress& progress);
  void FormCapDisp();
  void StartTime();
  void StopTime();

  // Loading and saving.
  void ImgGet(bool fromClipboard, std::string path);
  void ImgOut(bool toClipboard, const QString& path);

  // Mode setters.
  void SpanSet();
  void HokanModeSet();
  void HokanSet();
  void EdgeSet();
  void AveSet();
  void AveNumSet();

  // Handlers, one per event of the controls.
  void FileOpen1Execute();
  void FileSave1Execute();
  void FileSave2Execute();
  void ClipinExecute();
  void ClipoutExecute();
  void ImgIncIncExecute();
  void ImgIncExecute();
  void ImgDecExecute();
  void ImgDecDecExecute();
  void OrgExecute();
  void RstExecute();
  void Button_YPClick();
  void Button_YMClick();
  void Button_VPClick();
  void Button_VMClick();
  void Button_UPClick();
  void Button_UMClick();
  void Button_EPPClick();
  void Button_EPClick();
  void Button_EMClick();
  void Button_EMMClick();
  void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  // The wheel over the picture, its angle in eighths of a degree
  // (wheel_handlers.cpp).
  void Image1Wheel(QPoint angle, Qt::KeyboardModifiers shift, int X, int Y);
  void Button_BFClick();
  void Button_FWClick();
  void Button_SPClick();
  void Button_SEClick();
  void Timer1Timer();
  void SpinEdit_EMChange();
  void SpinEdit_TChange();
  void SpinEdit_IMChange();
  void SpinEdit_ISChange();
  void SpinEdit_AMChange();
  void SpinEdit_ACChange();
  void Button_VClick();
  // F11: the picture alone on the whole screen, or back to the window;
  // Esc: back to the window (presentation_handlers.cpp).
  void PresentationToggle();
  void PresentationLeave();
  bool Presenting() const { return presentation_.Active(); }
  // Files dropped on the window, each path as the bytes the file system
  // knows it by (empty for a URL that names no local file); only a drop of
  // exactly one file loads.
  void WMDropFiles(const std::vector<std::string>& files);

  // Runs one handler under the error guard, unless the window is closing.
  void Handle(const std::function<void()>& handler);

  // The window's outer size, frame included as far as the window manager
  // tells it, from the sizing rules' xsizeF, ysizeF (which count the
  // picture in device pixels).  OuterSize is in logical pixels.
  void SetOuterSize(int width, int height);
  QSize OuterSize() const;

  geometry::ScreenSize Screen() const;
  // The whole of the screen the window is on, in device pixels as the
  // sizing rules count the picture: what a presentation covers.
  geometry::ScreenSize WholeScreen() const;
  // The standard sizing of the image area and the window after a zoom step
  // or the actual size: against the screen allowance in the window, against
  // the whole screen while presenting.
  void StandardSizing();
  // The folder as the stepping buttons and the slide show see it; the real
  // file system unless replaced.
  void SetDirectoryLister(std::unique_ptr<slideshow::DirectoryLister> lister);
  // Decoding the neighbours of the shown picture ahead (folder_handlers.cpp).
  PicturePrefetch& Prefetch();
  bool Closing() const { return closing_; }

  // Controls, by their names.
  QFrame* ToolBar1;
  QToolButton* ToolButton1;
  QToolButton* ToolButton2;
  QToolButton* ToolButton3;
  QPushButton* Button_Ci;
  QPushButton* Button_Co;
  QPushButton* Button_R;
  QLabel* Label_W;
  QLineEdit* Edit_W;
  QLabel* Label_H;
  QLineEdit* Edit_H;
  QLineEdit* Edit_S1;
  QLabel* Label_T;

  QFrame* ToolBar2;
  QCheckBox* CheckBox_A;
  QLabel* Label_Z;
  QPushButton* Button_PP;
  QPushButton* Button_P;
  QPushButton* Button_M;
  QPushButton* Button_MM;
  QPushButton* Button_O;
  QLabel* Label_P;
  QPushButton* Button_YP;
  QPushButton* Button_YM;
  QLabel* Label_YC;
  QPushButton* Button_VP;
  QPushButton* Button_VM;
  QLabel* Label_VC;
  QPushButton* Button_UP;
  QPushButton* Button_UM;
  QLabel* Label_UC;
  QPushButton* Button_V;

  QFrame* ToolBar3;
  QLabel* Label_E;
  platform::SpinEdit* SpinEdit_EM;
  QPushButton* Button_EPP;
  QPushButton* Button_EP;
  QPushButton* Button_EM;
  QPushButton* Button_EMM;
  QLabel* Label_EC;
  QWidget* Splitter1;
  QLabel* Label_R;
  QPushButton* Button_BF;
  QPushButton* Button_FW;
  QPushButton* Button_SP;
  QPushButton* Button_SE;
  QLabel* Label_RI;
  platform::SpinEdit* SpinEdit_T;
  QWidget* Splitter2;
  QLabel* Label_IM;
  platform::SpinEdit* SpinEdit_IM;
  QLabel* Label_IS;
  platform::SpinEdit* SpinEdit_IS;
  QWidget* Splitter3;
  QLabel* Label_AM;
  platform::SpinEdit* SpinEdit_AM;
  QLabel* Label_AC;
  platform::SpinEdit* SpinEdit_AC;

  ImageView* Image1;

  QAction* FileOpen1;
  QAction* FileSave1;
  QAction* FileSave2;
  QAction* Clipin;
  QAction* Clipout;
  QAction* ImgIncInc;
  QAction* ImgInc;
  QAction* ImgDec;
  QAction* ImgDecDec;
  QAction* Org;
  QAction* Rst;
  QAction* EditCut1;
  QAction* EditCopy1;
  QAction* EditPaste1;

  SlideShowTimer* Timer1;
  TAboutBox* AboutBox = nullptr;

  // The name last chosen in the open and save dialogs.
  QString OpenDialogFileName;
  QString SaveDialogFileName;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Drags of files over any control go to the window's own drop.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The decode begun before the window, for the picture it names; taken by
  // the first load of that picture.
  std::string startPath_;
  StartDecode startDecode_;

  // Form description: creates and places every control (main_window_layout.cpp).
  void BuildControls();
  void BuildActions();
  // The end of a display run: the control takes B, then the sizes and the
  // read-outs (display.cpp).
  void ShowRendered();
  // The sizes of the control and the window, and the read-outs of the
  // state: all of the end of a run but the picture and its time.
  void ShowSizes();
  // The display run of the picture the window opens with, begun on a thread
  // of its own so that it overlaps the showing of the window, and its end,
  // taken before the window first draws or handles an event (display.cpp).
  void ImgDispWhileShowing();
  void TakeFirstRun();
  // Waits for it without showing it: the window is going.
  void DropFirstRun() noexcept;
  void BindHandlers();
  // A slot that runs the handler through Handle.
  std::function<void()> Runs(void (TSDIAppForm::*handler)());
  void SetTabOrder();
  void KeepShortcutsInEdits();
  // Keys that stand for buttons, and Enter on buttons (key_handlers.cpp).
  void BindKeys();
  // After a change of size, moves the window just enough to have all of it
  // on its screen.
  void KeepFrameOnScreen();
  // Watches every control for drags of files (drop_handlers.cpp).
  void TakeFileDropsFromControls();
  // One place forward or back in the picture's folder, and its load: now,
  // or once a worker has decoded the picture when it is not decoded yet.
  enum class StepLoad { Now, WhenDecoded };
  void StepFolderAndLoad(slideshow::Direction direction, StepLoad load);
  void LoadLanded(const std::string& path);
  // The ratio and sizes of a picture just decoded: the load's fit and the
  // standard sizing, or their presentation counterparts.
  void SizeLoadedPicture();
  // Gives the image control the display run's size, and the window its
  // outer size; while presenting the window is the screen, and the control
  // is centred on it instead (presentation_handlers.cpp).
  void SizeImageAndWindow();

  ViewerState& state_;
  std::unique_ptr<slideshow::DirectoryLister> lister_;
  slideshow::Stepper stepper_;
  // Made at first use; shared only so that this header need not know it.
  std::shared_ptr<PicturePrefetch> prefetch_;
  platform::Stopwatch sw_;
  // Work rasters of the display run, kept from one run to the next so that a
  // redraw reuses their memory; Image1 holds the picture shown.
  Raster24 workA_;
  Raster24 workB_;
  bool closing_ = false;
  bool painted_ = false;
  std::vector<std::function<void()>> afterFirstPaint_;
  // Reads state_ and writes workA_ and workB_ until taken; nothing else
  // touches them meanwhile.
  std::future<void> firstRun_;
  std::unique_ptr<platform::BeforeFirstPaint> firstRunGate_;
  QSize outerSize_;
  QMargins appliedFrame_;
  // Parts of wheel notches not yet spent, per use of the wheel.
  geometry::WheelNotches wheelZoom_;
  geometry::WheelNotches wheelAcross_;
  geometry::WheelNotches wheelDown_;
  // The presentation, how the window was shown before it and which control
  // had the focus; Esc is the window's key only while it lasts.
  geometry::Presentation presentation_;
  platform::WindowPlacement placementBefore_{};
  QPointer<QWidget> focusBefore_;
  QPoint imagePlace_;
  QShortcut* leaveKey_ = nullptr;
};

}  // namespace morlinde::shell
