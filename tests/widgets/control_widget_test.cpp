/*
 * Tests for the control widget base and two painted controls, each driven through real Qt events
 * on widgets built inside the test. A fixture makes sure a Qt application exists before every
 * test. A recording control turns each handler call into a string, so one test can compare the
 * order and modifiers Qt delivers against an expected list. The remaining tests check several
 * things: pixels and thumb geometry in screenshots, input on a switch and a scroll bar, the
 * component message methods, the controller registry built from a widget tree, child enabling, the
 * frame and tiling helpers, and the buffer a control paints into.
 */
#include "widgets/control_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include "foundation/byte_stream.h"
#include "widgets/draw_helpers.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_switch.h"
#include "widgets/style_gui.h"
#include "support/qt_test_support.h"

namespace kromel {
namespace {

class ControlBase : public ::testing::Test {
protected:
  // Widgets can be created only once a QApplication exists, so every test makes sure one does
  // before its body runs.
  void SetUp() override { testing::EnsureQtApplication(); }
};

// Records the handler calls it receives, in order.
class TRecordingControl : public TControlWidget {
public:
  // The 60 x 40 size leaves room inside the widget for every point the mouse test uses, up to
  // 30,31.
  TRecordingControl() : TControlWidget(std::make_unique<TController>("Rec")) { resize(60, 40); }
  std::vector<std::string> Calls;

protected:
  // Encodes a shift state as letters in the fixed order S, A, M, L, R, D, so an expected string
  // such as "SL" (Shift with the left button held) compares exactly; ssCtrl has no letter here.
  static std::string Bits(TShiftState S) {
    std::string T;
    if (S & ssShift) T += "S";
    if (S & ssAlt) T += "A";
    if (S & ssMeta) T += "M";
    if (S & ssLeft) T += "L";
    if (S & ssRight) T += "R";
    if (S & ssDouble) T += "D";
    return T;
  }
  // Records "down <button as integer> <bits> x,y"; in the expected list below the left button
  // prints as 0 and the right as 1.
  void MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
    Calls.push_back("down " + std::to_string(B) + " " + Bits(S) + " " + std::to_string(X) + "," +
                    std::to_string(Y));
  }
  void MouseMove(TShiftState S, int32_t X, int32_t Y) override {
    Calls.push_back("move " + Bits(S) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
    Calls.push_back("up " + std::to_string(B) + " " + Bits(S) + " " + std::to_string(X) + "," +
                    std::to_string(Y));
  }
  // Returning true reports the wheel step as handled.
  bool MouseWheel(TShiftState S, int32_t D, int32_t, int32_t) override {
    Calls.push_back("wheel " + Bits(S) + " " + std::to_string(D));
    return true;
  }
  // Key is passed by reference and cleared after it is recorded, so the caller of KeyDown sees 0
  // afterwards.
  void KeyDown(uint16_t& Key, TShiftState S) override {
    Calls.push_back("key " + std::to_string(Key) + " " + Bits(S));
    Key = 0;
  }
  // Enter and leave are recorded, but the mouse test drops them and compares only the other calls.
  void MouseEnter() override { Calls.push_back("enter"); }
  void MouseLeave() override { Calls.push_back("leave"); }
};

// The black style is applied once by the skinner, then the bar is grabbed at positions 0 and 80;
// the two pictures may differ only in columns the thumb covered in one of them.
TEST_F(ControlBase, APaintedScrollBarShowsItsModelsPosition) {
  QWidget Form;
  Form.resize(220, 40);
  TStyleGui Skin(&Form);
  Skin.SetStyleType(stBlack);
  auto* Bar = new TGlyphScrollBar(&Form);
  Bar->setGeometry(10, 10, 200, 20);
  Bar->ScrollBar().SetMin(0);
  Bar->ScrollBar().SetMax(100);
  Skin.UpdateGui(&Form, false, SkinnerBackground);
  const QImage AtZero = testing::GrabWidget(*Bar);
  Bar->ScrollBar().SetPosition(80);
  const QImage AtEighty = testing::GrabWidget(*Bar);
  testing::SaveScreenshotImage(AtZero, "widgets", "scroll_bar_at_0");
  testing::SaveScreenshotImage(AtEighty, "widgets", "scroll_bar_at_80");
  // The 16-pixel thumb sits at 0 and then at (200 - 16) * 80 / 100 = 147.
  const int32_t T = Bar->ThumbLength();
  EXPECT_EQ(T, 16);
  EXPECT_EQ(Bar->ThumbOffset(), 147);
  // Compares all 20 rows of column X (the bar's full height) between the two grabs.
  auto ColumnDiffers = [&](int32_t X) {
    for (int32_t Y = 0; Y < 20; ++Y)
      if (AtZero.pixel(X, Y) != AtEighty.pixel(X, Y)) return true;
    return false;
  };
  EXPECT_TRUE(ColumnDiffers(T / 2));        // the thumb left
  EXPECT_TRUE(ColumnDiffers(147 + T / 2));  // and arrived
  // The thumb covers columns 0..15 at position 0 and 147..162 at position 80, so columns 40, 100
  // and 190 must be identical in both pictures.
  for (int32_t X : {40, 100, 190}) EXPECT_FALSE(ColumnDiffers(X)) << X;
  // The thumb's centre is white-ish, the rail's ground the black style's.
  EXPECT_GT(qRed(AtEighty.pixel(147 + T / 2, 10)), 0xB0);
  // Row 19 at x 100 is rail only; masking with 0xFFFFFF drops the alpha byte before comparing with
  // the style's ground colour.
  EXPECT_EQ(AtEighty.pixel(100, 19) & 0xFFFFFF, 0x0B0B0Bu);
}

// Shift+left press records "SL", because the pressed button joins the shift state; the move
// carries only L and the release only S. Ctrl+Alt on the right button records "AMR".
TEST_F(ControlBase, MouseEventsReachTheHandlersInOrderWithTheirModifiers) {
  TRecordingControl C;
  C.show();
  QTest::mousePress(&C, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseMove(&C, QPoint(20, 21));
  QTest::mouseRelease(&C, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 31));
  QTest::mousePress(&C, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(1, 2));
  QTest::mouseRelease(&C, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(1, 2));
  QWheelEvent Wheel(QPointF(3, 4), C.mapToGlobal(QPointF(3, 4)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&C, &Wheel);
  QTest::keyClick(&C, Qt::Key_Left, Qt::ShiftModifier);
  // The Shift+Left key click yields two key calls: Shift itself as 16, then Left as 37, both with
  // S.
  const std::vector<std::string> Expected = {
      "down 0 SL 5,6",   // Command is Ctrl, Option is Alt
      "move L 20,21", "up 0 S 30,31", "down 1 AMR 1,2", "up 1 AM 1,2", "wheel S -120", "key 16 S", "key 37 S"};
  // Moves are split off because only the first one is pinned down; any further moves Qt produces
  // are tolerated.
  std::vector<std::string> Got;
  for (const std::string& S : C.Calls)
    if (S != "enter" && S != "leave" && S.rfind("move", 0) != 0) Got.push_back(S);
  std::vector<std::string> Moves;
  for (const std::string& S : C.Calls)
    if (S.rfind("move", 0) == 0) Moves.push_back(S);
  ASSERT_FALSE(Moves.empty());
  EXPECT_EQ(Moves.front(), Expected[1]);
  // Expected without its move entry at index 1, in the same shape as Got.
  std::vector<std::string> ExpectedNoMove = Expected;
  ExpectedNoMove.erase(ExpectedNoMove.begin() + 1);
  EXPECT_EQ(Got, ExpectedNoMove);
  // The move came between the press and the release.
  const auto Down = std::find(C.Calls.begin(), C.Calls.end(), Expected[0]);
  const auto Move = std::find(C.Calls.begin(), C.Calls.end(), Expected[1]);
  const auto Up = std::find(C.Calls.begin(), C.Calls.end(), Expected[2]);
  // These iterators point into the same call record, so comparing them compares positions in it.
  EXPECT_TRUE(Down < Move && Move < Up);
}

// The program's one reading of Qt's modifiers and keys (the window's key
// map reads them through the same two functions).
TEST_F(ControlBase, OneReadingOfModifiersAndKeys) {
  struct TModCase {
    Qt::KeyboardModifiers Mods;
    TShiftState Shift;
  };
  // Qt's Control maps to ssCtrl together with ssMeta, Qt's Meta to ssCtrl alone, and the keypad
  // flag to no bit at all.
  for (const TModCase& C : {TModCase{Qt::ControlModifier, ssCtrl | ssMeta}, TModCase{Qt::MetaModifier, ssCtrl},
                            TModCase{Qt::AltModifier, ssAlt}, TModCase{Qt::ShiftModifier, ssShift},
                            TModCase{Qt::KeypadModifier, 0}})
    EXPECT_EQ(ShiftStateOf(C.Mods, Qt::NoButton), C.Shift) << int(C.Mods);
  // Mouse buttons fold into the same shift state as ssLeft and ssRight.
  EXPECT_EQ(ShiftStateOf(Qt::NoModifier, Qt::LeftButton | Qt::RightButton), TShiftState(ssLeft | ssRight));
  struct TKeyCase {
    int Key;
    Qt::KeyboardModifiers Mods;
    uint16_t Code;
  };
  // Letters and main-row digits map to their ASCII codes, while keypad 3 gets a code of its own.
  // The number-sign key gives '3', as does the main-row digit. Equal and shifted Plus share one
  // code, and so do Slash and shifted Question. Keypad Plus and Minus differ from the main-row
  // keys, and Meta alone gives 0.
  for (const TKeyCase& C : {TKeyCase{Qt::Key_Q, {}, 'Q'}, TKeyCase{Qt::Key_3, {}, '3'},
                            TKeyCase{Qt::Key_3, Qt::KeypadModifier, 99}, TKeyCase{Qt::Key_NumberSign, {}, '3'},
                            TKeyCase{Qt::Key_Equal, {}, 187}, TKeyCase{Qt::Key_Plus, Qt::ShiftModifier, 187},
                            TKeyCase{Qt::Key_Plus, Qt::KeypadModifier, 107}, TKeyCase{Qt::Key_Minus, {}, 189},
                            TKeyCase{Qt::Key_Minus, Qt::KeypadModifier, 109}, TKeyCase{Qt::Key_Slash, {}, 191},
                            TKeyCase{Qt::Key_Question, Qt::ShiftModifier, 191}, TKeyCase{Qt::Key_F3, {}, 114},
                            TKeyCase{Qt::Key_Enter, Qt::KeypadModifier, 13}, TKeyCase{Qt::Key_PageDown, {}, 34},
                            TKeyCase{Qt::Key_Control, Qt::ControlModifier, 17}, TKeyCase{Qt::Key_Meta, {}, 0}}) {
    // No text is passed to the event, so VirtualKeyOf has only the key and the modifiers to work
    // from.
    const QKeyEvent E(QEvent::KeyPress, C.Key, C.Mods);
    EXPECT_EQ(VirtualKeyOf(E), C.Code) << C.Key;
  }
}

TEST_F(ControlBase, ASwitchTogglesOnClickAndTheScrollBarTakesKeysAndTheWheel) {
  QWidget Form;
  auto* Switch = new TGlyphSwitch(&Form);
  Switch->setGeometry(0, 0, 60, 30);
  auto* Bar = new TGlyphScrollBar(&Form);
  Bar->setGeometry(0, 40, 100, 20);
  Bar->ScrollBar().SetPosition(50);
  Form.show();
  int Changes = 0;
  Switch->Switch().OnChange = [&](void*) { ++Changes; };
  // One click turns the switch on and fires OnChange exactly once.
  QTest::mouseClick(Switch, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(Switch->Switch().State);
  EXPECT_EQ(Changes, 1);
  // A release outside the switch does not click.
  QTest::mousePress(Switch, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseRelease(Switch, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(Switch->Switch().State);
  // Right arrow moves the bar from 50 to 51; one wheel notch down (-120) then brings it back to
  // 50.
  QTest::keyClick(Bar, Qt::Key_Right);
  EXPECT_EQ(Bar->ScrollBar().Position, 51);
  QWheelEvent Wheel(QPointF(3, 4), Bar->mapToGlobal(QPointF(3, 4)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Bar, &Wheel);
  EXPECT_EQ(Bar->ScrollBar().Position, 50);
  // A press on the rail beside the thumb pages by LargeChange; a thumb
  // dragged to the end of the track reaches the maximum.
  QTest::mousePress(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));
  QTest::mouseRelease(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));
  // The press at x 70 lies right of the thumb, so the position pages upward, from 50 to 54.
  EXPECT_EQ(Bar->ScrollBar().Position, 54);
  // The thumb's centre is taken from the bar's own geometry, so the press lands on the thumb
  // whatever its length. Dragging to x 99, the last column of the 100-wide bar, gives position
  // 100.
  const int32_t Thumb = Bar->ThumbOffset() + Bar->ThumbLength() / 2;
  QTest::mousePress(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(Thumb, 10));
  QTest::mouseMove(Bar, QPoint(99, 10));
  QTest::mouseRelease(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(99, 10));
  EXPECT_EQ(Bar->ScrollBar().Position, 100);
}

TEST_F(ControlBase, ComponentMessagesAreMethodCalls) {
  QWidget Form;
  auto* Bar = new TGlyphScrollBar(&Form);
  Bar->resize(100, 20);
  auto* Other = new TGlyphScrollBar(&Form);
  Other->setGeometry(0, 30, 100, 20);
  Form.show();
  // QApplication::focusWidget tracks focus within the active window, so the form is made active
  // before any focus change is checked.
  QApplication::setActiveWindow(&Form);
  // $401: WParam / 65535 as the normalised value.
  Bar->CMSetValueS(65535);
  EXPECT_EQ(Bar->ScrollBar().Position, 100);
  // 32768 / 65535 of the 0..100 range is about 50.0008, which lands on 50.
  Bar->CMSetValueS(32768);
  EXPECT_EQ(Bar->ScrollBar().Position, 50);
  // $402: the focus goes back to the control.
  Other->setFocus();
  Bar->CMSetFocus();
  EXPECT_EQ(QApplication::focusWidget(), Bar);
  // A base control ignores values; $403 does nothing on the base.
  TControlWidget Base(std::make_unique<TController>());
  Base.CMSetValueS(65535);
  Base.CMEditClosed();
  EXPECT_EQ(Base.Controller().GetControllerValueS(), -1.0f);
}

// RegisterControls walks the whole tree: it finds A under Panel and B two levels down, each by its
// controller number.
TEST_F(ControlBase, TheWidgetTreeRegistersSavesAndIsolatesLikeTheNodeTree) {
  QWidget Form;
  auto* Panel = new QWidget(&Form);
  auto* A = new TGlyphScrollBar(Panel);
  A->Controller().SetControllerNumber(1);
  auto* Inner = new QWidget(Panel);
  auto* B = new TGlyphScrollBar(Inner);
  B->Controller().SetControllerNumber(2);
  auto* Unnumbered = new TGlyphSwitch(&Form);
  (void)Unnumbered;
  TControllersArray Registry;
  RegisterControls(Registry, Form);
  EXPECT_EQ(Registry.At(1), &A->Controller());
  EXPECT_EQ(Registry.At(2), &B->Controller());
  // The count is 3 although only two numbers were set, because the unnumbered switch is registered
  // as well.
  EXPECT_EQ(Registry.GetUsedCount(), 3);
  // Panel is a plain QWidget, so it has no controller.
  EXPECT_EQ(ControllerOf(Panel), nullptr);

  A->ScrollBar().SetPosition(30);
  B->ScrollBar().SetPosition(70);
  // The stream holds A at 30 and B at 70; both positions are then zeroed so that each load can be
  // seen.
  TMemoryStream Stream;
  Registry.SaveValuesToStream(Stream);
  A->ScrollBar().SetPosition(0);
  B->ScrollBar().SetPosition(0);
  // Isolation reaches the direct children only; deeper levels get False.
  SetControlsIsolate(*Panel, true);
  EXPECT_TRUE(A->Controller().Isolate);
  EXPECT_FALSE(B->Controller().Isolate);
  Stream.SetPosition(0);
  // A is isolated and keeps 0; B is not isolated, so it gets its saved 70 back.
  ASSERT_TRUE(Registry.LoadValuesFromStream(Stream));
  EXPECT_EQ(A->ScrollBar().Position, 0);
  EXPECT_EQ(B->ScrollBar().Position, 70);
  // Clearing from Form resets A, which is Form's grandchild, so clearing reaches deeper than
  // setting did.
  ClearControlsIsolate(Form);
  EXPECT_FALSE(A->Controller().Isolate);
  Stream.SetPosition(0);
  ASSERT_TRUE(Registry.LoadValuesFromStream(Stream));
  EXPECT_EQ(A->ScrollBar().Position, 30);
  // Destroying a control leaves the registry.
  delete A;
  EXPECT_EQ(Registry.At(1), nullptr);
}

TEST_F(ControlBase, ChildControlsAreDisabledOneLevelDeep) {
  QWidget Form;
  auto* Panel = new QWidget(&Form);
  auto* Deep = new QWidget(Panel);
  auto* Side = new TGlyphSwitch(&Form);
  // Disables Form's direct children, Panel and Side.
  DisableChildControls(Form);
  EXPECT_FALSE(Panel->isEnabled());
  EXPECT_FALSE(Side->isEnabled());
  // The grandchild keeps its own flag (only its parent's state hides it).
  EXPECT_FALSE(Deep->testAttribute(Qt::WA_ForceDisabled));
  // Deep comes back enabled because only its parent was ever disabled.
  EnableChildControls(Form);
  EXPECT_TRUE(Panel->isEnabled());
  EXPECT_TRUE(Deep->isEnabled());
}

TEST_F(ControlBase, Frame3DAndTiling) {
  // A 4 x 3 frame at (1, 1): top and left in A, bottom and right in B.
  TRawBitmap Bitmap(6, 5, pf32bit);
  TCanvas Canvas(Bitmap);
  Canvas.Brush.Color = 0xFFFFFF;
  Canvas.FillRect(0, 0, 6, 5);
  DrawFrame3D(Canvas, TRect{1, 1, 5, 4}, 0x0000AA, 0xBB0000);
  // The rect's right and bottom are exclusive, so the frame covers x 1..4 and y 1..3. The
  // top-right and bottom-left corners go to colour A.
  const char* Expected[5] = {"......", ".AAAA.", ".A..B.", ".ABBB.", "......"};
  TImage32 Image;
  Image.Alloc(6, 5);
  Image.Fill(0xFFFFFF);
  // The same frame is drawn into a TImage32, and both targets must give identical pixels.
  DrawFrame3D(Image, TRect{1, 1, 5, 4}, 0x0000AA, 0xBB0000);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X) {
      const TColor Want = Expected[Y][X] == 'A' ? 0x0000AA : Expected[Y][X] == 'B' ? 0xBB0000 : 0xFFFFFF;
      EXPECT_EQ(Canvas.Pixel(X, Y), Want) << X << "," << Y;
      // Image pixels are stored as BGRA, so they are converted back to TColor before the
      // comparison.
      EXPECT_EQ(BGRAToColor(Image.GetPixel(X, Y)), Want) << X << "," << Y;
    }
  // Tiling a 2 x 1 image gives it four times.
  TImage32 Tile;
  Tile.Alloc(2, 1);
  Tile.Row(0)[0].Value = ColorToBGRA(0x112233);
  Tile.Row(0)[1].Value = ColorToBGRA(0x445566);
  TRawBitmap Target(5, 3, pf32bit);
  TCanvas TC(Target);
  // The expected pixels put the tile at x 0 and 2 on rows 0 and 1; column 4 and row 2 keep the
  // target's initial 0.
  TileOnCanvas(Tile, TC);
  for (auto [X, Y, C] : {std::tuple{0, 0, 0x112233u}, {1, 0, 0x445566u}, {2, 0, 0x112233u},
                         {3, 0, 0x445566u}, {0, 1, 0x112233u}, {3, 1, 0x445566u}, {4, 0, 0u}, {0, 2, 0u}})
    EXPECT_EQ(TC.Pixel(X, Y), C) << X << "," << Y;
}

TEST_F(ControlBase, TheBlitSharesTheBufferAndShowsWhatPaintDrew) {
  TControlWidget C(std::make_unique<TController>());
  C.resize(7, 5);
  C.SetColor(0x3060C0);
  // Fills the control's buffer with its colour. QImageOver then views that buffer in place, which
  // the equal pixel addresses show.
  C.PaintToBuffer();
  const QImage View = QImageOver(C.Buffer());
  EXPECT_EQ(View.constBits(), reinterpret_cast<const uchar*>(C.Buffer().Pixels));
  const QImage Shot = testing::GrabWidget(C);
  ASSERT_EQ(Shot.size(), QSize(7, 5));
  // TColor 0x3060C0 reads back with red C0, green 60 and blue 30, because TColor keeps red in its
  // low byte.
  EXPECT_EQ(Shot.pixel(3, 2), qRgb(0xC0, 0x60, 0x30));
}

}  // namespace
}  // namespace kromel
