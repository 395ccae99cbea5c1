// SPDX-License-Identifier: GPL-3.0-or-later
// The form description of the main window: every control with its place,
// size, caption, hint and range, as laid out at 96 dpi.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "glyphs.h"
#include "image_view.h"
#include "main_window.h"
#include "slide_show_timer.h"
#include "spin_edit.h"

namespace morlinde::shell {

namespace {

// A tool bar: a strip of controls placed at fixed positions, with the edge
// the design gives it.
class ToolBarPanel : public QFrame {
 public:
  // RaisedOuter is light along the top and left and dark along the bottom and right, BottomLine is
  // one dark line at the bottom, and None leaves the plain background.
  enum class Edge { RaisedOuter, BottomLine, None };
  // paintEvent draws nothing but the edge, so Qt has to fill the background before it runs.
  ToolBarPanel(Edge edge, QWidget* parent) : QFrame(parent), edge_(edge) { setAutoFillBackground(true); }

 protected:
  // This replaces QFrame's own painting, so a frame shape set on a bar would not show.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The corners of a QRect lie inside it: for a bar 26 pixels high the bottom line is at y = 25,
    // still within the widget.
    const QRect r = rect();
    if (edge_ == Edge::RaisedOuter) {
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      // The dark lines come second and so own the two corners they share with the light ones, top
      // right and bottom left.
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
    } else if (edge_ == Edge::BottomLine) {
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
  }

 private:
  Edge edge_;
};

// Controls are placed at y = 0 of their bar with a fixed size, and the bar owns them as their Qt
// parent. No layout moves them later.
QPushButton* Button(QWidget* bar, int left, int width, int height, const char* caption, const char* hint) {
  auto* button = new QPushButton(QString::fromUtf8(caption), bar);
  button->setGeometry(left, 0, width, height);
  button->setToolTip(QString::fromUtf8(hint));
  button->setAutoDefault(false);
  return button;
}

QLabel* Label(QWidget* bar, int left, int width, int height, const char* caption, const char* hint = "") {
  auto* label = new QLabel(QString::fromUtf8(caption), bar);
  label->setGeometry(left, 0, width, height);
  // Text starts at the label's left edge; the leading space in captions such as " 100%" is what
  // keeps it off the control before it.
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setToolTip(QString::fromUtf8(hint));
  return label;
}

QLineEdit* Edit(QWidget* bar, int left, int width, int height, const char* hint) {
  auto* edit = new QLineEdit(bar);
  edit->setGeometry(left, 0, width, height);
  edit->setToolTip(QString::fromUtf8(hint));
  return edit;
}

// The range and the first value go in together at construction, so the box does not pass through
// another value while the form is built.
platform::SpinEdit* Spin(QWidget* bar, int left, int width, int height, platform::SpinRange range, int value,
                         const char* hint) {
  auto* spin = new platform::SpinEdit(range, value, bar);
  spin->setGeometry(left, 0, width, height);
  spin->setToolTip(QString::fromUtf8(hint));
  return spin;
}

// glyph is an index for ToolGlyph, the same numbering that the rows in BuildActions use.
QToolButton* ToolButton(QWidget* bar, int left, int glyph, const char* hint) {
  auto* button = new QToolButton(bar);
  button->setGeometry(left, 0, 23, 26);
  button->setIcon(ToolGlyph(glyph));
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  // A click leaves the focus where it was, and Tab skips the button, which is why SetTabOrder does
  // not list the tool buttons.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(QString::fromUtf8(hint));
  return button;
}

// An empty widget that holds the space between two groups of controls.
QWidget* Gap(QWidget* bar, int left, int width, int height) {
  auto* gap = new QWidget(bar);
  gap->setGeometry(left, 0, width, height);
  return gap;
}

}  // namespace

// Has to run before anything uses the control pointers, which have no initial value. On each bar a
// control's left is the previous left plus the previous width: Button_Ci at 74 is 60 wide, so
// Button_Co starts at 134. Widening one control means shifting all those to its right on that bar.
void TSDIAppForm::BuildControls() {
  QFont font;
  // Qt tries the families in order; the captions need one with Japanese glyphs, half-width kana
  // included.
  font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAGothic"),
                    QStringLiteral("sans-serif")});
  // The size is in pixels, as the control widths are, so a different font dpi does not make
  // captions outgrow their buttons.
  font.setPixelSize(13);
  setFont(font);
  setWindowTitle(QStringLiteral("Morlinde"));
  // Child widgets without a role of their own inherit this one, so the bars are filled with the
  // same colour as the window.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  // ToolBar1: files, clipboard, reset, the size boxes and the time.
  ToolBar1 = new ToolBarPanel(ToolBarPanel::Edge::RaisedOuter, this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // The bars stack without gaps: 0 to 26, 26 to 52 and 52 to 87. A change of one height moves the
  // bars below it and the image area.
  ToolBar1->setGeometry(0, 0, 694, 26);
  ToolButton1 = ToolButton(ToolBar1, 5, 7, "画像を開く");
  ToolButton2 = ToolButton(ToolBar1, 28, 8, "表示画像を保存");
  ToolButton3 = ToolButton(ToolBar1, 51, 9, "全体画像を保存");
  Button_Ci = Button(ToolBar1, 74, 60, 26, "ｸﾘｯﾌﾟｲﾝ", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから取得");
  Button_Co = Button(ToolBar1, 134, 70, 26, "ｸﾘｯﾌﾟｱｳﾄ", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞへ転送");
  Button_R = Button(ToolBar1, 204, 40, 26, "ﾘｾｯﾄ", "明度、色、強調係数をリセット");
  Label_W = Label(ToolBar1, 244, 25, 26, " 幅");
  Edit_W = Edit(ToolBar1, 269, 60, 26, "表示画像幅");
  Label_H = Label(ToolBar1, 329, 25, 26, " 高");
  Edit_H = Edit(ToolBar1, 354, 60, 26, "表示画像高");
  // A line edit used as a ten-pixel gap; it still takes the focus, as the last stop in
  // SetTabOrder.
  Edit_S1 = Edit(ToolBar1, 414, 10, 26, "");
  Edit_S1->setFrame(false);
  Edit_S1->setBackgroundRole(QPalette::Button);
  {
    QPalette gap = Edit_S1->palette();
    // A line edit fills its text area with the Base colour, so the background role alone would
    // leave a visible box; Base is set to the button colour as well.
    gap.setColor(QPalette::Base, gap.color(QPalette::Button));
    Edit_S1->setPalette(gap);
  }
  // Last on the bar, so it can be widened up to x = 694 without covering another control.
  Label_T = Label(ToolBar1, 424, 6, 26, "");

  // ToolBar2: fit, zoom and colour adjustment, version.
  ToolBar2 = new ToolBarPanel(ToolBarPanel::Edge::BottomLine, this);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setGeometry(0, 26, 694, 26);
  CheckBox_A = new QCheckBox(QStringLiteral("全面"), ToolBar2);
  CheckBox_A->setGeometry(0, 0, 52, 26);
  CheckBox_A->setChecked(true);
  CheckBox_A->setToolTip(QStringLiteral("全面表示選択 (全画面表示: F11)"));
  Label_Z = Label(ToolBar2, 52, 40, 26, " 拡縮");
  Button_PP = Button(ToolBar2, 92, 25, 26, "++", "拡大");
  // The keys named in these tooltips are only text and bind nothing; a change of key has to be
  // made both here and where it is bound.
  Button_P = Button(ToolBar2, 117, 20, 26, "+", "微拡大 (Ctrl++)");
  Button_M = Button(ToolBar2, 137, 20, 26, "-", "微縮小 (Ctrl+-)");
  Button_MM = Button(ToolBar2, 157, 25, 26, "--", "縮小");
  Button_O = Button(ToolBar2, 182, 40, 26, "原寸", "原サイズに設定 (Ctrl+0)");
  // The starting read-outs are literals, not taken from state_: 100% here, 0 for the colours and 1
  // for Label_EC. A change of the starting state has to be repeated in them.
  Label_P = Label(ToolBar2, 222, 60, 26, " 100%", "拡大縮小率");
  Button_YP = Button(ToolBar2, 282, 35, 26, "明+", "明るく");
  Button_YM = Button(ToolBar2, 317, 35, 26, "明-", "暗く");
  Label_YC = Label(ToolBar2, 352, 40, 26, " 0", "明るさ");
  Button_VP = Button(ToolBar2, 392, 35, 26, "赤+", "赤み増");
  Button_VM = Button(ToolBar2, 427, 35, 26, "赤-", "赤み減");
  Label_VC = Label(ToolBar2, 462, 40, 26, " 0", "赤み");
  Button_UP = Button(ToolBar2, 502, 35, 26, "青+", "青み増");
  Button_UM = Button(ToolBar2, 537, 35, 26, "青-", "青み減");
  Label_UC = Label(ToolBar2, 572, 40, 26, " 0", "青み");
  Button_V = Button(ToolBar2, 612, 60, 26, "ﾊﾞｰｼﾞｮﾝ", "バージョン表示");

  // ToolBar3: sharpening, slide show, interpolation and smoothing modes.
  ToolBar3 = new ToolBarPanel(ToolBarPanel::Edge::None, this);
  ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
  ToolBar3->setGeometry(0, 52, 694, 35);
  Label_E = Label(ToolBar3, 0, 32, 35, "");
  // The values 1 to 3 are the ones for which EdgeFor has a sharpening method; a wider range here
  // needs new cases there.
  SpinEdit_EM = Spin(ToolBar3, 32, 32, 35, {1, 3, 1}, 1, "鮮鋭モード");
  Button_EPP = Button(ToolBar3, 64, 25, 35, "++", "鮮鋭度増(大)");
  Button_EP = Button(ToolBar3, 89, 20, 35, "+", "鮮鋭度増(小)");
  Button_EM = Button(ToolBar3, 109, 20, 35, "-", "鮮鋭度減(小)");
  Button_EMM = Button(ToolBar3, 129, 25, 35, "--", "鮮鋭度減(大)");
  Label_EC = Label(ToolBar3, 154, 40, 35, " 1", "鮮鋭度係数");
  Splitter1 = Gap(ToolBar3, 194, 10, 35);
  Label_R = Label(ToolBar3, 204, 40, 35, "");
  Button_BF = Button(ToolBar3, 244, 20, 35, "＜", "前画像 (Page Up)");
  Button_FW = Button(ToolBar3, 264, 20, 35, "＞", "次画像 (Page Down)");
  Button_SP = Button(ToolBar3, 284, 20, 35, "▲", "スライドショー開始");
  Button_SE = Button(ToolBar3, 304, 20, 35, "■", "スライドショー停止");
  Label_RI = Label(ToolBar3, 324, 32, 35, "");
  SpinEdit_T = Spin(ToolBar3, 356, 40, 35, {2, 60, 1}, 3, "スライドショー間隔");
  Splitter2 = Gap(ToolBar3, 396, 10, 35);
  Label_IM = Label(ToolBar3, 406, 32, 35, "");
  SpinEdit_IM = Spin(ToolBar3, 438, 32, 35, {1, 3, 1}, 1, "補間モード");
  Label_IS = Label(ToolBar3, 470, 32, 35, "");
  // Works with SpinEdit_IM, since HokanFor takes both values: the starting pair 4 and 1 selects
  // "bicubic4". At 0 and 2 the family box has no effect on the method.
  SpinEdit_IS = Spin(ToolBar3, 502, 32, 35, {0, 6, 2}, 4, "窓枠サイズ");
  Splitter3 = Gap(ToolBar3, 534, 10, 35);
  Label_AM = Label(ToolBar3, 544, 32, 35, "");
  // AveFor has a filter for each of 1 to 4; the number of passes comes separately from
  // SpinEdit_AC.
  SpinEdit_AM = Spin(ToolBar3, 576, 32, 35, {1, 4, 1}, 1, "平滑モード");
  Label_AC = Label(ToolBar3, 608, 32, 35, "");
  SpinEdit_AC = Spin(ToolBar3, 640, 32, 35, {0, 5, 1}, 1, "平滑回数");

  // The image area.
  Image1 = new ImageView(this);
  // The top is the end of the bars at 87 plus a margin of 5. The size is only a start, as a
  // display run sizes the control to its picture.
  Image1->setGeometry(6, 92, 203, 148);

  Timer1 = new SlideShowTimer(this);
  // Set apart from SpinEdit_T, which starts at 3: a change of that box goes through SpanSet, which
  // updates the tooltip and leaves the timer alone.
  Timer1->SetInterval(5000);

  // Last: the window is created when it is shown, and the icon's pictures
  // are read on another thread until here (WindowIconAhead).
  setWindowIcon(WindowIcon());
}

// Creates the actions from one table; none is connected to its handler here.
void TSDIAppForm::BuildActions() {
  struct ActionRow {
    // A reference to the window's own pointer, so the loop's assignment fills the member. Binding
    // it does not read the pointer, which has no value yet.
    QAction*& action;
    const char* caption;
    const char* hint;  // tooltip, then the long hint after a bar
    QKeySequence shortcut;
    // An index for ToolGlyph; a negative one means no icon.
    int glyph;
  };
  // Ctrl+A, X, C and V are also editing keys of the size boxes, so a change to these shortcuts
  // touches typing there too.
  const ActionRow rows[] = {
      {FileOpen1, "開く(&O)", "開く|ファイルを開く", QKeySequence(Qt::CTRL | Qt::Key_O), 7},
      {FileSave1, "表示画像保存(&S)", "表示画像を保存", QKeySequence(Qt::CTRL | Qt::Key_S), 8},
      {FileSave2, "全体画像保存(&A)", "全体画像を保存", QKeySequence(Qt::CTRL | Qt::Key_A), 8},
      {Clipin, "Clipin", "", {}, -1},
      {Clipout, "Clipout", "", {}, -1},
      {ImgIncInc, "ImgIncInc", "", {}, -1},
      {ImgInc, "ImgInc", "", {}, -1},
      {ImgDec, "ImgDec", "", {}, -1},
      {ImgDecDec, "ImgDecDec", "", {}, -1},
      {Org, "Org", "", {}, -1},
      {Rst, "Rst", "", {}, -1},
      {EditCut1, "切り取り(&T)", "切り取り|選択部分を切り取り，クリップボードに送る",
       QKeySequence(Qt::CTRL | Qt::Key_X), 0},
      {EditCopy1, "コピー(&C)", "コピー|選択範囲をクリップボードにコピー", QKeySequence(Qt::CTRL | Qt::Key_C), 1},
      {EditPaste1, "貼り付け(&P)", "貼り付け|クリップボードの内容を貼り付ける", QKeySequence(Qt::CTRL | Qt::Key_V), 2},
  };
  for (const ActionRow& row : rows) {
    row.action = new QAction(QString::fromUtf8(row.caption), this);
    // "開く|ファイルを開く" gives two parts, a hint without a bar just one.
    const QStringList hint = QString::fromUtf8(row.hint).split(u'|');
    row.action->setToolTip(hint.value(0));
    // value returns its second argument when the index is out of range, so a hint without a bar
    // serves as both tooltip and status tip.
    row.action->setStatusTip(hint.value(1, hint.value(0)));
    if (!row.shortcut.isEmpty()) {
      row.action->setShortcut(row.shortcut);
      row.action->setShortcutContext(Qt::WindowShortcut);
    }
    if (row.glyph >= 0) row.action->setIcon(ToolGlyph(row.glyph));
    // Being the action's parent is not enough: a shortcut works only once the action is added to a
    // widget.
    addAction(row.action);
  }
}

// Needs every control built. The order follows the bars from the bottom one up, and is not
// strictly left to right: Button_EPP comes before SpinEdit_EM, which stands to its left.
void TSDIAppForm::SetTabOrder() {
  QWidget* const order[] = {// ToolBar3
                            Button_EPP, SpinEdit_EM, Button_EP, Button_EM, Button_EMM, Button_BF, Button_FW, Button_SP,
                            Button_SE, SpinEdit_T, SpinEdit_IM, SpinEdit_IS, SpinEdit_AM, SpinEdit_AC,
                            // ToolBar2
                            CheckBox_A, Button_PP, Button_P, Button_M, Button_MM, Button_O, Button_YP, Button_YM,
                            Button_VP, Button_VM, Button_UP, Button_UM, Button_V,
                            // ToolBar1
                            Button_Ci, Button_Co, Button_R, Edit_W, Edit_H, Edit_S1};
  // setTabOrder places its second widget right after its first, so the pairs have to be linked
  // from front to back for the chain to hold.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // The list type is spelled out because the elements are of different widget classes. With Image1
  // in it, a click on the picture does not take the focus from a control.
  for (QWidget* label : std::initializer_list<QWidget*>{
           Label_W, Label_H,  Label_T,  Label_Z,  Label_P,  Label_YC, Label_VC, Label_UC,  Label_E,   Label_EC,
           Label_R, Label_RI, Label_IM, Label_IS, Label_AM, Label_AC, Image1,   Splitter1, Splitter2, Splitter3}) {
    label->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace morlinde::shell
