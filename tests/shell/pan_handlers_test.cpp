// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLineEdit>
#include <QPushButton>

#include "handler_fixture.h"

namespace morlinde::testing {
namespace {

using Kind = ScriptedMessages::Kind;

// Mouse positions are in Image1's own coordinates. Press and Release are separate so that a test
// can look at the state between them.
class PanTest : public HandlerTest {
 protected:
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(form->Image1, button, {}, at); }
  void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(form->Image1, button, {}, at);
  }
  // Sends no move events in between, so the pan has to come from the press and release points
  // alone.
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    Press(from, button);
    Release(to, button);
  }
  void TypeSize(const QString& w, const QString& h) {
    form->Edit_W->setText(w);
    form->Edit_H->setText(h);
  }
};

// At 200 % the pressed point (100, 50) is source pixel (50, 25). The press stores that text in
// ComPos, but the redraw and the new caption wait for the release; releasing at the same point
// leaves the offsets at 0.
TEST_F(PanTest, APressShowsTheSourcePixelAfterTheRelease) {
  Make();
  Load(640, 480);
  state.ratio = 200;
  const QString caption = Caption();
  Press({100, 50});
  EXPECT_EQ(state.ComPos, " (X:50 Y:25)");
  EXPECT_TRUE(state.mouse_down);
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(Caption(), caption);
  Release({100, 50});
  EXPECT_TRUE(Redrawn());
  EXPECT_FALSE(state.mouse_down);
  EXPECT_EQ(state.dX, 0);
  EXPECT_EQ(state.dY, 0);
  EXPECT_EQ(Caption(), QStringLiteral("Morlinde(") + Os() + QStringLiteral(") picture.png (640x480) (X:50 Y:25)"));
}

struct DragRow {
  const char* name;
  int ratio;
  QPoint from, to;
  int dX, dY;  // after the drag, from 0
  Qt::MouseButton button;
};
void PrintTo(const DragRow& row, std::ostream* os) { *os << row.name; }

// The expected offsets are the screen distance times 100 / ratio, cut toward zero: 150 pixels at
// 187 % are 80.2, so 80, and -150 gives -80, where rounding down would give -81.
const DragRow kDrags[] = {
    {"RightAndUpAt200", 200, {300, 300}, {400, 260}, 50, -20, Qt::LeftButton},
    {"LeftAt187TowardZero", 187, {400, 300}, {250, 300}, -80, 0, Qt::LeftButton},
    {"DownAt187TowardZero", 187, {10, 10}, {10, 160}, 0, 80, Qt::LeftButton},
    {"AnyButtonPans", 100, {300, 300}, {280, 310}, -20, 10, Qt::RightButton},
};

class DragTable : public PanTest, public ::testing::WithParamInterface<DragRow> {};

TEST_P(DragTable, TheOffsetsMoveByTheDragInSourcePixels) {
  const DragRow& row = GetParam();
  Make();
  Load(640, 480);
  state.ratio = row.ratio;
  Drag(row.from, row.to, row.button);
  EXPECT_EQ(state.dX, row.dX);
  EXPECT_EQ(state.dY, row.dY);
  EXPECT_FALSE(state.mouse_down);
  EXPECT_TRUE(Redrawn());
  EXPECT_TRUE(ShowsState());
}

INSTANTIATE_TEST_SUITE_P(Drags, DragTable, ::testing::ValuesIn(kDrags),
                         [](const auto& info) { return std::string(info.param.name); });

// w and h are the typed texts, area is the resulting size of Image1 and window the outer size. In
// the rows the window is 138 higher than the area, as 40 gives 178, until it stops at 1038; its
// width lies between 710 and 1750.
struct SizeRow {
  const char* name;
  const char* w;
  const char* h;
  QSize area;
  QSize window;
};
void PrintTo(const SizeRow& row, std::ostream* os) { *os << row.name; }

// The picture is 100 x 80 at 100 %, so the area starts at 100 x 80.
const SizeRow kSizes[] = {
    {"BelowTheSmallest", "5", "40", {10, 40}, {710, 178}},
    {"AboveTheLargest", "20000", "60", {15000, 60}, {1750, 198}},
    {"LargerThanTheScreen", "3000", "2000", {3000, 2000}, {1750, 1038}},
    {"EmptyHeightKeepsBoth", "300", "", {100, 80}, {710, 218}},
};

class TypedSize : public PanTest, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(TypedSize, AClickAppliesTheTypedSize) {
  const SizeRow& row = GetParam();
  Make();
  LoadUnfitted(100, 80);
  TypeSize(QString::fromLatin1(row.w), QString::fromLatin1(row.h));
  Drag({5, 5}, {5, 5});
  EXPECT_EQ(form->Image1->size(), row.area);
  EXPECT_EQ(form->OuterSize(), row.window);
  EXPECT_EQ(state.ratio, 100);
  // The box ends up with the width in use, not the one typed: 5 turns into 10, and 300 goes back
  // to 100 when the height is empty.
  EXPECT_EQ(form->Edit_W->text(), QString::number(row.area.width()));
  EXPECT_TRUE(ShowsState());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TypedSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The release moves the offset first and reads the boxes after that. With 12a it stops there,
// before mouse_down is cleared and the picture redrawn.
TEST_F(PanTest, ASizeBoxWithoutANumberIsReportedAndThePressStaysPending) {
  Make();
  LoadUnfitted(100, 80);
  TypeSize(QStringLiteral("12a"), QStringLiteral("50"));
  Drag({50, 40}, {30, 40});
  ASSERT_EQ(messages.Texts(Kind::Error).size(), 1u);
  EXPECT_EQ(state.dX, -20);  // moved before the size was read
  EXPECT_TRUE(state.mouse_down);
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(form->Image1->size(), QSize(100, 80));

  // The next release, even without a new press, ends the drag from the
  // old press point.
  form->Edit_W->setText(QStringLiteral("120"));
  // The press at x = 50 still counts, so this adds -10 to the -20 already applied. The height
  // comes from the 50 left in Edit_H.
  Release({40, 40});
  EXPECT_EQ(state.dX, -30);
  EXPECT_FALSE(state.mouse_down);
  EXPECT_EQ(form->Image1->size(), QSize(120, 50));
  EXPECT_TRUE(Redrawn());
}

TEST_F(PanTest, APictureDraggedAwayLeavesGreyAndActualSizeBringsItBack) {
  Make();
  LoadUnfitted(100, 80);
  // (QTest reads the point (0, 0) as "the middle of the widget".)
  Drag({91, 71}, {1, 1});
  // One drag of (-90, -70) still leaves a 10 x 10 corner of the 100 x 80 picture in view; the
  // second pushes it fully out.
  Drag({91, 71}, {1, 1});
  ASSERT_EQ(state.dX, -180);
  ASSERT_EQ(state.dY, -140);
  const Raster24& shown = form->Image1->Picture();
  for (int y = 0; y < shown.Height(); ++y)
    for (int i = 0; i < 3 * shown.Width(); ++i) ASSERT_EQ(shown.ScanLine(y)[i], 128) << "row " << y;
  QTest::mouseClick(form->Button_O, Qt::LeftButton);
  EXPECT_EQ(state.dX, 0);
  EXPECT_TRUE(ShowsState());
}

// With nothing loaded the press starts no drag, so the release has nothing to apply and ComPos
// stays empty.
TEST_F(PanTest, WithoutPictureTheMouseDoesNothing) {
  Make();
  Drag({10, 10}, {50, 50});
  EXPECT_FALSE(state.mouse_down);
  EXPECT_EQ(state.dX, 0);
  EXPECT_EQ(state.ComPos, "");
  EXPECT_FALSE(Redrawn());
}

}  // namespace
}  // namespace morlinde::testing
