// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <string>
#include <tuple>

#include <QApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include "about_box.h"
#include "handler_fixture.h"
#include "manual_clock.h"
#include "slide_show_timer.h"
#include "spin_edit.h"
#include "view.h"

namespace morlinde::testing {
namespace {

using geometry::View;

class PresentationTest : public HandlerTest {
 protected:
  // A key as the user presses it: to the focused control, or to the window
  // when none has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : form.get(), key, modifiers);
    FinishStep();
  }

  void Wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(QPointF(at), QPointF(form->Image1->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->Image1, &wheel);
  }

  bool BarsVisible() const {
    return form->ToolBar1->isVisible() && form->ToolBar2->isVisible() && form->ToolBar3->isVisible();
  }
  bool BarsHidden() const {
    return !form->ToolBar1->isVisible() && !form->ToolBar2->isVisible() && !form->ToolBar3->isVisible();
  }

  // The whole presentation as the user sees it: the window over the screen,
  // no tool bars, the image control at `image` showing the display run of
  // the state.
  void ExpectPresented(QRect image) {
    EXPECT_TRUE(form->Presenting());
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_TRUE(BarsHidden());
    EXPECT_EQ(form->Image1->geometry(), image);
    EXPECT_EQ(QSize(state.xsizeI, state.ysizeI), image.size());
    EXPECT_TRUE(ShowsState());
  }
};

// A 640 x 480 picture on the 1920 x 1080 screen: 225 %, 1440 x 1080, with
// 240 black columns each side.
TEST_F(PresentationTest, F11ShowsTheDisplayRunAtTheScreenFitCentredOnBlack) {
  Make();
  Load(640, 480);
  ASSERT_EQ(state.ratio, 187);
  state.CoefY = 0.6;  // a shifted brightness and the default filters
  Press(Qt::Key_F11);
  EXPECT_EQ(state.ratio, 225);
  EXPECT_EQ(state.dX, 0);
  EXPECT_EQ(state.dY, 0);
  ExpectPresented(QRect(240, 0, 1440, 1080));
  EXPECT_TRUE(Redrawn());

  // On screen: black around the picture, and the picture's own bytes.
  const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(shown.width(), 260);
  const Raster24& picture = form->Image1->Picture();
  for (int y : {0, 17, shown.height() - 1}) {
    for (int x : {0, 239}) EXPECT_EQ(shown.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    for (int x : {240, 259}) {
      const std::uint8_t* bgr = picture.ScanLine(y) + 3 * (x - 240);
      EXPECT_EQ(shown.pixel(x, y), qRgb(bgr[2], bgr[1], bgr[0])) << x << "," << y;
    }
  }
}

TEST_F(PresentationTest, NothingIsPresentedWithoutAPicture) {
  Make();
  Press(Qt::Key_F11);
  EXPECT_FALSE(form->Presenting());
  EXPECT_FALSE(form->isFullScreen());
  EXPECT_TRUE(BarsVisible());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Redrawn());
  EXPECT_TRUE(messages.shown.empty());
}

// Where the focus is when F11 is pressed; it is there again afterwards.
enum class Focus { Window, Edit, SpinEdit, Button };

struct LeaveRow {
  const char* name;
  Focus focus;
  Qt::Key leave;
};
void PrintTo(const LeaveRow& row, std::ostream* os) { *os << row.name; }

const LeaveRow kLeaves[] = {
    {"FromTheWindowByEsc", Focus::Window, Qt::Key_Escape}, {"FromTheWindowByF11", Focus::Window, Qt::Key_F11},
    {"FromAnEditByEsc", Focus::Edit, Qt::Key_Escape},      {"FromASpinEditByF11", Focus::SpinEdit, Qt::Key_F11},
    {"FromAButtonByEsc", Focus::Button, Qt::Key_Escape},
};

class Leaving : public PresentationTest, public ::testing::WithParamInterface<LeaveRow> {
 protected:
  QWidget* FocusOn(Focus focus) {
    switch (focus) {
      case Focus::Window:
        return form.get();
      case Focus::Edit:
        return form->Edit_H;
      case Focus::SpinEdit:
        return form->SpinEdit_AC->Editor();
      case Focus::Button:
        return form->Button_UM;
    }
    return nullptr;
  }
};

// The window had modes, adjustments, a zoom, a drag, a typed size, a place
// of its own and a running show; the presentation zooms and pans.  Leaving
// gives every one of them back.
TEST_P(Leaving, GivesTheWindowBackExactlyAsItWas) {
  const LeaveRow& row = GetParam();
  Make();
  form->Timer1->SetClock(std::make_unique<ManualClock>());
  Load(640, 480);
  QTest::keyClick(form->SpinEdit_IM->Editor(), Qt::Key_Up);
  QTest::mouseClick(form->Button_YP, Qt::LeftButton);
  QTest::mouseClick(form->Button_PP, Qt::LeftButton);
  form->Edit_W->setText(QStringLiteral("500"));
  form->Edit_H->setText(QStringLiteral("400"));
  QTest::mousePress(form->Image1, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(60, 130));
  QTest::mouseClick(form->Button_SP, Qt::LeftButton);
  form->move(300, 20);
  ASSERT_EQ(state.xsizeI, 500);
  ASSERT_EQ(state.HokanMode, 2);

  const View view = View::Of(state);
  struct Modes {
    int hokanMode, aveNum;
    std::string hokan, ave, edge;
    double coefY, coefU, coefV, coefE;
    bool operator==(const Modes&) const = default;
  };
  const auto modesOf = [](const ViewerState& s) {
    return Modes{s.HokanMode, s.AveNum, s.Hokan, s.Ave, s.Edge, s.CoefY, s.CoefU, s.CoefV, s.CoefE};
  };
  const Modes modes = modesOf(state);
  const QRect frame = form->frameGeometry();
  const QRect image = form->Image1->geometry();
  Raster24 picture;
  picture.CopyFrom(form->Image1->Picture());
  const QString caption = Caption();
  const QString editW = form->Edit_W->text();
  const QString ratioText = form->Label_P->text();
  QWidget* focused = FocusOn(row.focus);
  focused->setFocus();
  const QString focusedText = form->Edit_H->text() + u'|' + form->SpinEdit_AC->Text();

  Press(Qt::Key_F11);
  ASSERT_TRUE(form->Presenting());
  Press(Qt::Key_Plus, Qt::ControlModifier);
  Wheel({30, 30}, {0, -240}, Qt::NoModifier);
  ASSERT_NE(View::Of(state), view);
  Press(row.leave);

  EXPECT_FALSE(form->Presenting());
  EXPECT_FALSE(form->isFullScreen());
  EXPECT_TRUE(BarsVisible());
  EXPECT_EQ(View::Of(state), view);
  EXPECT_EQ(form->frameGeometry(), frame);
  EXPECT_EQ(form->Image1->geometry(), image);
  EXPECT_TRUE(SamePixels(form->Image1->Picture(), picture));
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(form->Edit_W->text(), editW);
  EXPECT_EQ(form->Label_P->text(), ratioText);
  EXPECT_EQ(QApplication::focusWidget(), focused);
  EXPECT_EQ(form->Edit_H->text() + u'|' + form->SpinEdit_AC->Text(), focusedText);
  EXPECT_TRUE(modesOf(state) == modes);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, Leaving, ::testing::ValuesIn(kLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentationTest, AMaximisedWindowComesBackMaximised) {
  Make();
  Load(640, 480);
  form->showMaximized();
  ASSERT_TRUE(form->isMaximized());
  Press(Qt::Key_F11);
  ASSERT_TRUE(form->isFullScreen());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(form->isMaximized());
  EXPECT_FALSE(form->isFullScreen());
}

// Esc belongs to the window only while the picture is alone on the screen:
// before, it stays with the focused control; meanwhile, with an open dialog.
TEST_F(PresentationTest, EscIsLeftToControlsAndDialogs) {
  Make();
  const auto about = std::make_unique<shell::TAboutBox>();
  form->SetAboutBox(about.get());
  Load(640, 480);
  for (QWidget* control : std::initializer_list<QWidget*>{form->Edit_W, form->SpinEdit_T->Editor()}) {
    control->setFocus();
    form->Edit_W->setText(QStringLiteral("12"));
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_EQ(form->Edit_W->text(), QStringLiteral("12"));
    EXPECT_EQ(form->SpinEdit_T->Text(), QStringLiteral("3"));
  }
  EXPECT_FALSE(Redrawn());

  Press(Qt::Key_F11);
  form->Button_V->click();  // the About box over the presentation
  ASSERT_TRUE(QTest::qWaitForWindowActive(about.get()));
  QTest::keyClick(about.get(), Qt::Key_Escape);
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(form->Presenting());
  QTest::mouseClick(about->OKButton, Qt::LeftButton);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form->Presenting());
}

// Inputs while presenting, from 640 x 480 at 225 %: the standard sizing is
// against the whole screen and the picture stays centred.
struct InputRow {
  const char* name;
  std::function<void(PresentationTest&)> input;
  int ratio, dX, dY;
  QRect image;
};
void PrintTo(const InputRow& row, std::ostream* os) { *os << row.name; }

class Inputs : public PresentationTest, public ::testing::WithParamInterface<InputRow> {
 public:
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { Press(key, modifiers); }
  void Turn(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers) { Wheel(at, angle, modifiers); }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(form->Image1, Qt::LeftButton, {}, from);
    QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, to);
  }
};

const InputRow kInputs[] = {
    // 1446 x 1084, cut to the screen's height.
    {"CtrlPlusZoomsIn", [](PresentationTest& t) { static_cast<Inputs&>(t).Key(Qt::Key_Plus, Qt::ControlModifier); },
     226, 0, 0, QRect(237, 0, 1446, 1080)},
    {"CtrlMinusZoomsOut", [](PresentationTest& t) { static_cast<Inputs&>(t).Key(Qt::Key_Minus, Qt::ControlModifier); },
     224, 0, 0, QRect(243, 2, 1433, 1075)},
    {"CtrlZeroIsTheActualSize",
     [](PresentationTest& t) { static_cast<Inputs&>(t).Key(Qt::Key_0, Qt::ControlModifier); }, 100, 0, 0,
     QRect(640, 300, 640, 480)},
    // A tenth of 1080 screen rows is 108, 48 source rows at 225 %.
    {"WheelPans",
     [](PresentationTest& t) {
       static_cast<Inputs&>(t).Turn({700, 500}, {0, -120}, Qt::NoModifier);
     },
     225, 0, -48, QRect(240, 0, 1440, 1080)},
    // Pixel 450 showed 200; at 226 % it shows 199.11 - dX.
    {"CtrlWheelZoomsAboutThePointer",
     [](PresentationTest& t) {
       static_cast<Inputs&>(t).Turn({450, 0}, {0, 120}, Qt::ControlModifier);
     },
     226, -1, 0, QRect(237, 0, 1446, 1080)},
    // 100 screen pixels are 44 source pixels; the size boxes hold the
    // presentation's area, so it stays.
    {"DragPans",
     [](PresentationTest& t) {
       static_cast<Inputs&>(t).Drag({100, 100}, {200, 100});
     },
     225, 44, 0, QRect(240, 0, 1440, 1080)},
};

TEST_P(Inputs, WorkAsInTheWindowSizedToTheScreen) {
  const InputRow& row = GetParam();
  Make();
  Load(640, 480);
  Press(Qt::Key_F11);
  ASSERT_EQ(form->Image1->geometry(), QRect(240, 0, 1440, 1080));
  Redrawn();
  row.input(*this);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(state.ratio, row.ratio);
  EXPECT_EQ(state.dX, row.dX);
  EXPECT_EQ(state.dY, row.dY);
  ExpectPresented(row.image);
}

INSTANTIATE_TEST_SUITE_P(Table, Inputs, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// With the fit box unticked the zoom chosen while presenting stays from one
// picture to the next of the same size, and a picture of another size is
// fitted anew; the step keys and the slide show step alike.  Leaving shows
// the picture reached as a load in the window would.
TEST_F(PresentationTest, SteppingOntoAnotherSizeRefitsToTheScreen) {
  Make();
  auto owned = std::make_unique<ManualClock>();
  ManualClock* clock = owned.get();
  form->Timer1->SetClock(std::move(owned));
  Picture(QStringLiteral("b.png"), 640, 480);
  Picture(QStringLiteral("c.png"), 400, 1000);
  QTest::mouseClick(form->CheckBox_A, Qt::LeftButton);
  Load(640, 480, QStringLiteral("a.png"));
  ASSERT_EQ(state.ratio, 100);
  Press(Qt::Key_F11);
  Press(Qt::Key_Plus, Qt::ControlModifier);
  ASSERT_EQ(state.ratio, 226);

  Press(Qt::Key_PageDown);
  EXPECT_EQ(state.ShownFile, dir.filePath(QStringLiteral("b.png")).toStdString());
  EXPECT_EQ(state.ratio, 226);
  ExpectPresented(QRect(237, 0, 1446, 1080));

  // 400 x 1000: 108 %, 432 x 1080.
  Press(Qt::Key_PageDown);
  EXPECT_EQ(state.ShownFile, dir.filePath(QStringLiteral("c.png")).toStdString());
  EXPECT_EQ(state.ratio, 108);
  ExpectPresented(QRect(744, 0, 432, 1080));
  EXPECT_TRUE(Caption().endsWith(QStringLiteral("(400x1000) [3/3]")));

  QTest::mouseClick(form->Button_SP, Qt::LeftButton);
  clock->Fire();
  EXPECT_EQ(state.ShownFile, dir.filePath(QStringLiteral("a.png")).toStdString());
  EXPECT_EQ(state.ratio, 225);
  ExpectPresented(QRect(240, 0, 1440, 1080));
  Press(Qt::Key_PageUp);
  ExpectPresented(QRect(744, 0, 432, 1080));

  // The window's 100 % and standard sizing for the 400 x 1000 picture.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form->isFullScreen());
  EXPECT_EQ(state.ratio, 100);
  EXPECT_EQ(QSize(state.xsizeI, state.ysizeI), QSize(400, 900));
  EXPECT_EQ(form->Image1->geometry(), QRect(6, 92, 400, 900));
  // The platform gives the frame back once its events are handled.
  for (int i = 0; i < 200 && form->frameGeometry().size() != QSize(710, 1038); ++i) QTest::qWait(10);
  EXPECT_EQ(form->frameGeometry().size(), QSize(710, 1038));
  EXPECT_TRUE(ShowsState());
}

// The whole-picture save borrows the presentation's view and gives it back,
// and the window stays over the screen.
TEST_F(PresentationTest, AWholePictureSaveGivesThePresentationBack) {
  Make();
  ScriptedProgress progress;
  Load(640, 480);
  Press(Qt::Key_F11);
  Press(Qt::Key_Minus, Qt::ControlModifier);
  const View view = View::Of(state);
  const QString path = dir.filePath(QStringLiteral("whole.png"));
  dialogs.saveChoices.push_back(path);
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(QImageReader(path).size(), QSize(1433, 1075));
  EXPECT_EQ(View::Of(state), view);
  ExpectPresented(QRect(243, 2, 1433, 1075));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace morlinde::testing
