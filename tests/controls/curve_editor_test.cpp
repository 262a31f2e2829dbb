/*
 * Drives the curve editor through its pixel mapping, hit testing, mouse, keyboard, wheel, edit
 * fields and menu operations, and checks the dots each path leaves in the current envelope. The
 * fixture builds a 216-pixel square editor without buttons, so the graph sits at 8, 8 and is 200
 * pixels on a side, and it counts OnChange and OnChangeEnd calls. SetDots writes dots straight
 * into CurrentDots and recomputes the spline; PX and PY turn a dot into pixels through the
 * editor's own mapping, and Drag presses on a dot and moves once. The last test feeds random input
 * and checks the curve's limits after every step.
 */
#include "controls/curve_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "params/composite_parameters.h"
#include "platform/canvas.h"

namespace kromel {
namespace {

// A 216 x 216 editor without buttons: graph at (8, 8), 200 x 200.
class CurveEditorTest : public ::testing::Test {
protected:
  // Buttons are set to none before SetSize, because SetSize places the graph beside any buttons
  // (the button test gets a graph at 64 that is 144 wide).
  void SetUp() override {
    Editor.SetNumberOfButtons(0);
    Editor.SetSize(216, 216);
    Editor.OnChange = [this](void*) { ++Changes; };
    Editor.OnChangeEnd = [this](void*) { ++Ends; };
  }
  TEnvelopeDots& Curve() { return *Editor.CurrentDots; }
  // NumDots is set before the writes so that Dot(I) addresses live slots, and CalcSpline runs last
  // so the spline matches the new dots.
  void SetDots(const std::vector<std::pair<int32_t, int32_t>>& Dots) {
    Curve().NumDots = int32_t(Dots.size());
    for (size_t I = 0; I < Dots.size(); ++I)
      Curve().Dot(int32_t(I)) = {Dots[I].first, Dots[I].second, 0};
    Curve().CalcSpline();
  }
  int32_t PX(int32_t I) { return Editor.CurveToPixelX(Curve().Dot(I).X); }
  int32_t PY(int32_t I) { return Editor.CurveToPixelY(Curve().Dot(I).Y); }
  // The press lands on the dot's own pixel so that hit testing picks that dot, and the single move
  // then drags it.
  void Drag(int32_t Index, int32_t ToX, int32_t ToY, uint32_t Shift = 0) {
    Editor.MouseDown(TEditButton::Left, Shift, PX(Index), PY(Index));
    Editor.MouseMove(Shift, ToX, ToY);
  }

  TCurveEditor Editor;
  int Changes = 0;
  int Ends = 0;
};

// X spans 16384 units over 200 pixels, and unipolar Y spans 32768 units over the same 200 rows, so
// Y 16384 lands at 208 - 100 = 108.
TEST_F(CurveEditorTest, MappingUnipolarAndBipolar) {
  EXPECT_EQ(Editor.GraphLeft, 8);
  EXPECT_EQ(Editor.GraphTop, 8);
  EXPECT_EQ(Editor.GraphWidth, 200);
  EXPECT_EQ(Editor.GraphHeight, 200);
  struct TCase {
    bool Bipolar;
    int32_t Y, Row;
  };
  const TCase Cases[] = {
      {false, 32767, 9}, {false, 0, 208},  {false, 16384, 108},
      {true, 0, 108},    {true, 32767, 9}, {true, -32767, 207},
  };
  for (const TCase& C : Cases) {
    Editor.SetBipolar(C.Bipolar);
    EXPECT_EQ(Editor.Scale(), C.Bipolar ? 65536 : 32768);
    EXPECT_EQ(Editor.CurveToPixelY(C.Y), C.Row) << C.Bipolar << " " << C.Y;
  }
  Editor.SetBipolar(false);
  EXPECT_EQ(Editor.CurveToPixelX(0), 8);
  EXPECT_EQ(Editor.CurveToPixelX(16384), 208);
  EXPECT_EQ(Editor.PixelToCurveX(108), 8192);
  // Pixel 0 lies 8 pixels left of the graph, and the reverse mapping does not clamp: -8 * 16384 /
  // 200 = -655.36, giving -655.
  EXPECT_EQ(Editor.PixelToCurveX(0), -655);
  EXPECT_EQ(Editor.PixelToCurveY(108), 16384);
  EXPECT_EQ(Editor.PixelToCurveY(8), 32768);
  Editor.SetBipolar(true);
  EXPECT_EQ(Editor.PixelToCurveY(208), -32768);
  // In bipolar mode one row below the centre row 108 is 65536 / 200 = 327.68 units, so pixel 109
  // gives -327.
  EXPECT_EQ(Editor.PixelToCurveY(109), -327);
}

TEST_F(CurveEditorTest, DotsAreDrawnOneRowBelowTheirHitRow) {
  Editor.SetBipolar(false);
  Editor.BoldLines = false;
  // A flat curve at 20000 with Smooth 0 gives straight segments, so rows 86 and 87 can be compared
  // at a column away from any dot.
  SetDots({{0, 20000}, {5000, 20000}, {16384, 20000}});
  Curve().Smooth = 0;
  ASSERT_EQ(PY(1), 86);
  TRawBitmap Bitmap(216, 216, pf32bit);
  TCanvas Canvas(Bitmap);
  Editor.DrawGraph(Canvas);
  const int32_t X = PX(1);
  ASSERT_EQ(X, 69);
  // The dot square spans rows 84..89 around row 87, not 83..88 around 86.
  EXPECT_EQ(Canvas.Pixel(X, 89), 0xFFFFFFu);
  EXPECT_EQ(Canvas.Pixel(X, 83), Editor.Color);
  // Straight segments are drawn on the dot rows too.
  EXPECT_EQ(Canvas.Pixel(20, 87), 0u);
  EXPECT_EQ(Canvas.Pixel(20, 86), Editor.Color);
}

// No dots, one dot, and two dots sharing an X all break the curve's usual shape; drawing, even
// while focused, must not correct them or fire OnChange.
TEST_F(CurveEditorTest, PaintNeverChangesACurve) {
  TRawBitmap Bitmap(216, 216, pf32bit);
  TCanvas Canvas(Bitmap);
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> Odd = {
      {}, {{500, 700}}, {{0, 100}, {0, 200}}};
  for (const auto& Dots : Odd) {
    SetDots(Dots);
    Changes = 0;
    Editor.Focused = true;
    Editor.DrawGraph(Canvas);
    EXPECT_EQ(Curve().NumDots, int32_t(Dots.size()));
    for (size_t I = 0; I < Dots.size(); ++I) EXPECT_EQ(Curve().Dot(int32_t(I)).Y, Dots[I].second);
    EXPECT_EQ(Changes, 0);
  }
}

// The dots sit 4 pixels apart at 60 and 64, so 62 is a tie and goes to the later dot while 61
// stays with dot 1. A point 11 pixels off along the row still hits, while 6 across and 6 down
// already misses, so diagonal reach is shorter than 11.
TEST_F(CurveEditorTest, HitTestTiesGoToTheLaterDotWithinElevenPixels) {
  Editor.SetBipolar(false);
  SetDots({{0, 0}, {4260, 16384}, {4588, 16384}, {16384, 0}});
  ASSERT_EQ(PX(1), 60);
  ASSERT_EQ(PX(2), 64);
  EXPECT_EQ(Editor.FindDotAt(62, PY(1)), 2);
  EXPECT_EQ(Editor.FindDotAt(61, PY(1)), 1);
  EXPECT_EQ(Editor.FindDotAt(60 - 11, PY(1)), 1);
  EXPECT_EQ(Editor.FindDotAt(60 - 6, PY(1) + 6), -1);
  EXPECT_EQ(Editor.FindDotAt(60 - 12, PY(1)), -1);
}

TEST_F(CurveEditorTest, DragLimitsDeletionAndZeroSnap) {
  Editor.SetBipolar(false);
  SetDots({{0, 0}, {4000, 10000}, {8000, 12000}, {16384, 32767}});
  // An inner dot stops one unit short of its neighbours.
  Drag(1, 190, 50);
  EXPECT_EQ(Curve().Dot(1).X, 7999);
  Editor.MouseMove(0, 0, 50);
  EXPECT_EQ(Curve().Dot(1).X, 1);
  Editor.MouseUp(TEditButton::Left, 0, 0, 50);
  // An end dot dragged far out stays, limited to the range.
  Drag(3, 2000, -3000);
  EXPECT_EQ(Curve().NumDots, 4);
  EXPECT_EQ(Curve().Dot(3).X, 16384);
  EXPECT_EQ(Curve().Dot(3).Y, 32767);
  Editor.MouseUp(TEditButton::Left, 0, 0, 0);
  // Past the thresholds an inner dot is deleted, once.
  struct TCase {
    int32_t X, Y;
    bool Deleted;
  };
  // One pixel is 16384 / 200 = 81.92 X units or 32768 / 200 = 163.84 Y units, so 101 pixels past
  // the left edge is -8274 and 106 rows above the top is about 50135, each past its limit, while
  // 99 and 104 stay within.
  const TCase Cases[] = {
      {8 - 101, 100, true},     // x < -8192
      {8 - 99, 100, false},     //
      {208 + 101, 100, true},   // x > 24576
      {100, 8 - 106, true},     // y > 50000
      {100, 8 - 104, false},    //
      {100, 208 + 306, true},   // y < -50000
      {100, 208 + 304, false},  //
  };
  for (const TCase& C : Cases) {
    SetDots({{0, 0}, {4000, 10000}, {8000, 12000}, {16384, 32767}});
    Changes = Ends = 0;
    Drag(1, C.X, C.Y);
    EXPECT_EQ(Curve().NumDots, C.Deleted ? 3 : 4) << C.X << "," << C.Y;
    // A deletion also ends the drag: OnChangeEnd fires once, the selection clears, and further
    // moves add no dots back.
    if (C.Deleted) {
      EXPECT_EQ(Ends, 1);
      EXPECT_EQ(Curve().SelectedDot, -1);
      Editor.MouseMove(0, 100, 100);
      EXPECT_EQ(Curve().NumDots, 3);
    }
    Editor.MouseUp(TEditButton::Left, 0, 0, 0);
  }
  // Release 3 pixels above the zero line snaps (131072 / 200 = 655); 5 does not.
  for (int32_t Above : {3, 5}) {
    // Three rows above the zero line is about 491 units, inside the snap, and five rows is 819,
    // which stays as it is.
    SetDots({{0, 0}, {4000, 10000}, {16384, 32767}});
    Drag(1, PX(1), 208 - Above);
    Editor.MouseUp(TEditButton::Left, 0, PX(1), 208 - Above);
    EXPECT_EQ(Curve().Dot(1).Y, Above == 3 ? 0 : 819) << Above;
  }
}

TEST_F(CurveEditorTest, PressAddsADotUnlessTheCurveIsFull) {
  Editor.SetBipolar(false);
  SetDots({{0, 0}, {16384, 32767}});
  Ends = 0;
  // A press on empty graph space inserts a dot between its neighbours, selects it and starts
  // dragging it.
  Editor.MouseDown(TEditButton::Left, 0, 108, 108);
  EXPECT_EQ(Curve().NumDots, 3);
  EXPECT_EQ(Curve().SelectedDot, 1);
  EXPECT_TRUE(Editor.Dragging());
  Editor.MouseUp(TEditButton::Left, 0, 108, 108);
  std::vector<std::pair<int32_t, int32_t>> Full;
  for (int32_t I = 0; I < EnvelopeMaxDots; ++I) Full.push_back({I * 126, 100});
  SetDots(Full);
  // A curve already holding EnvelopeMaxDots ignores a press that would add one.
  Editor.MouseDown(TEditButton::Left, 0, 200, 30);
  EXPECT_EQ(Curve().NumDots, EnvelopeMaxDots);
  // Right-click deletes only while more than two dots remain.
  SetDots({{0, 0}, {16384, 32767}});
  // With only two dots a right click selects but does not delete, and a right click on empty space
  // clears the selection.
  Editor.MouseDown(TEditButton::Right, 0, PX(0), PY(0));
  EXPECT_EQ(Curve().NumDots, 2);
  EXPECT_EQ(Curve().SelectedDot, 0);
  Editor.MouseDown(TEditButton::Right, 0, 100, 30);
  EXPECT_EQ(Curve().SelectedDot, -1);
  // With three dots a right click on the first deletes it, and the old second dot at 8000 becomes
  // the first without being moved to 0.
  SetDots({{0, 0}, {8000, 100}, {16384, 32767}});
  Editor.MouseDown(TEditButton::Right, 0, PX(0), PY(0));
  EXPECT_EQ(Curve().NumDots, 2);
  EXPECT_EQ(Curve().Dot(0).X, 8000);
}

TEST_F(CurveEditorTest, TheSixOperations) {
  struct TCase {
    TCurveOperation Operation;
    std::vector<std::pair<int32_t, int32_t>> Before, After;
  };
  // Reset leaves two zero dots; Invert negates Y; Reverse mirrors X as 16384 - X and reverses the
  // order, so 16000 becomes 384. FadeIn scales Y by X / 16384 and FadeOut by (16384 - X) / 16384,
  // so the middle dot halves.
  const TCase Cases[] = {
      {TCurveOperation::Reset, {{0, 5}, {100, 6}, {16384, 7}}, {{0, 0}, {16384, 0}}},
      {TCurveOperation::Invert,
       {{0, 5}, {100, -6}, {16384, 32767}},
       {{0, -5}, {100, 6}, {16384, -32767}}},
      {TCurveOperation::Reverse,
       {{0, 5}, {100, 6}, {16000, 7}},
       {{384, 7}, {16284, 6}, {16384, 5}}},
      {TCurveOperation::FadeIn,
       {{0, 16384}, {8192, 16384}, {16384, 16384}},
       {{0, 0}, {8192, 8192}, {16384, 16384}}},
      {TCurveOperation::FadeOut,
       {{0, 16384}, {8192, 16384}, {16384, 16384}},
       {{0, 16384}, {8192, 8192}, {16384, 0}}},
      // The halves meet at 8192: the second one starts a unit later.
      {TCurveOperation::Double, {{0, 1}, {16384, 2}}, {{0, 1}, {8192, 2}, {8193, 1}, {16384, 2}}},
      {TCurveOperation::Double,
       {{0, 1}, {101, 2}, {102, 3}, {16384, 4}},
       {{0, 1}, {50, 2}, {51, 3}, {8192, 4}, {8193, 1}, {8242, 2}, {8243, 3}, {16384, 4}}},
  };
  // Bipolar mode lets Invert produce negative values; every operation must fire OnChange exactly
  // once.
  Editor.SetBipolar(true);
  for (const TCase& C : Cases) {
    SetDots(C.Before);
    Changes = 0;
    Editor.PopupMenuClick(int32_t(C.Operation));
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(Curve().NumDots, int32_t(C.After.size())) << int(C.Operation);
    for (size_t I = 0; I < C.After.size(); ++I) {
      EXPECT_EQ(Curve().Dot(int32_t(I)).X, C.After[I].first) << int(C.Operation) << " " << I;
      EXPECT_EQ(Curve().Dot(int32_t(I)).Y, C.After[I].second) << int(C.Operation) << " " << I;
    }
  }
  // Double stops at the model's capacity: 65 dots double, 66 do not.
  for (int32_t N : {65, 66}) {
    // 65 dots double to 130, which fits; 66 would need 132, so the curve is left as it was.
    std::vector<std::pair<int32_t, int32_t>> Dots;
    for (int32_t I = 0; I < N; ++I) Dots.push_back({I * 16384 / (N - 1), I});
    SetDots(Dots);
    Editor.Operate(TCurveOperation::Double);
    EXPECT_EQ(Curve().NumDots, N == 65 ? 130 : 66);
  }
  // A unipolar curve keeps inverted values at 0 or above.
  Editor.SetBipolar(false);
  // A unipolar Invert turns 7 into -7, which is clamped to 0.
  SetDots({{0, 5}, {16384, 7}});
  Editor.Operate(TCurveOperation::Invert);
  EXPECT_EQ(Curve().Dot(1).Y, 0);
}

// Three buttons asked for in unipolar mode give only Reset and Reverse, 24 pixels apart from row
// 8; six bipolar buttons put the sixth at 8 + 5 * 24 = 128.
TEST_F(CurveEditorTest, ButtonsFollowTheirCountAndPolarity) {
  Editor.SetNumberOfButtons(3);
  Editor.SetBipolar(false);
  ASSERT_EQ(Editor.Buttons().size(), 2u);
  EXPECT_EQ(Editor.Buttons()[0].Caption, "Reset");
  EXPECT_EQ(Editor.Buttons()[0].Top, 8);
  EXPECT_EQ(Editor.Buttons()[1].Caption, "Reverse");
  EXPECT_EQ(Editor.Buttons()[1].Top, 32);
  Editor.SetNumberOfButtons(6);
  Editor.SetBipolar(true);
  ASSERT_EQ(Editor.Buttons().size(), 6u);
  EXPECT_EQ(Editor.Buttons()[5].Caption, "Double!");
  EXPECT_EQ(Editor.Buttons()[5].Top, 128);
  Editor.SetSize(216, 216);
  EXPECT_EQ(Editor.GraphLeft, 64);
  EXPECT_EQ(Editor.GraphWidth, 144);
}

TEST_F(CurveEditorTest, KeysAndWheelKeepTheCurveRange) {
  struct TCase {
    bool Bipolar;
    uint16_t Key;
    int32_t Y, ExpectedY;
  };
  // Up and Down clamp to the curve's range: 32740 rises to 32767, 30 falls to 0. In bipolar mode
  // each press moves Y by 50.
  const TCase Cases[] = {
      {false, vk::Up, 32740, 32767},    {false, vk::Down, 30, 0},
      {true, vk::Down, -32740, -32767}, {true, vk::Down, -100, -150},
      {true, vk::Up, -100, -50},
  };
  for (const TCase& C : Cases) {
    Editor.SetBipolar(C.Bipolar);
    SetDots({{0, 0}, {8000, C.Y}, {16384, 0}});
    Curve().SelectedDot = 1;
    uint16_t Key = C.Key;
    // A handled key returns true and is zeroed, so the caller does not pass it on.
    EXPECT_TRUE(Editor.KeyDown(Key, 0));
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Curve().Dot(1).Y, C.ExpectedY) << C.Bipolar << " " << C.Y;
  }
  // Left stops 10 units right of the previous dot.
  SetDots({{100, 0}, {130, 5}, {16384, 0}});
  Curve().SelectedDot = 1;
  uint16_t Key = vk::Left;
  Editor.KeyDown(Key, 0);
  EXPECT_EQ(Curve().Dot(1).X, 110);
  // Neighbours closer than twice the gap: the dot stays between them.
  SetDots({{100, 0}, {105, 5}, {108, 0}});
  // The neighbours here are only 8 units apart, less than the 10-unit gap on each side, yet the
  // dot must stay strictly between them.
  Curve().SelectedDot = 1;
  Key = vk::Right;
  Editor.KeyDown(Key, 0);
  EXPECT_GT(Curve().Dot(1).X, 100);
  EXPECT_LT(Curve().Dot(1).X, 108);
  // Keypad + and - walk the selection inside the curve.
  Key = vk::Add;
  // Starting from dot 1, the second Add stops at dot 2, the last dot, instead of leaving the
  // curve.
  Editor.KeyDown(Key, 0);
  Key = vk::Add;
  Editor.KeyDown(Key, 0);
  EXPECT_EQ(Curve().SelectedDot, 2);
  Key = 'A';
  EXPECT_FALSE(Editor.KeyDown(Key, 0));
  // The wheel: by the curve's range as well.
  for (bool Bipolar : {false, true}) {
    // The wheel delta is applied in curve units: 100 - 500 gives -400 in bipolar mode, is clamped
    // to 0 in unipolar mode, and 40000 is clamped to 32767 in both.
    Editor.SetBipolar(Bipolar);
    SetDots({{0, 0}, {8000, 100}, {16384, 0}});
    Editor.MouseWheel(0, -500, PX(1), PY(1));
    EXPECT_EQ(Curve().Dot(1).Y, Bipolar ? -400 : 0);
    Editor.MouseWheel(0, 40000, PX(1), PY(1));
    EXPECT_EQ(Curve().Dot(1).Y, 32767);
  }
}

TEST_F(CurveEditorTest, ValueEditsShowAndSetTheSelectedDot) {
  Editor.SetBipolar(false);
  SetDots({{0, 0}, {8192, 16384}, {10000, 20000}, {16384, 32767}});
  Curve().SelectedDot = 1;
  uint16_t Key = vk::Return;
  Editor.KeyDown(Key, 0);
  EXPECT_TRUE(Editor.PositionEdit.Visible);
  EXPECT_TRUE(Editor.ValueEdit.Enabled);
  // The edits show 0..255: X 8192 and Y 16384 are each about half their full range and round to
  // 128.
  EXPECT_EQ(Editor.PositionEdit.Text, "128");
  EXPECT_EQ(Editor.ValueEdit.Text, "128");
  // Position 200 would pass dot 2 at 10000: it stops a unit short.
  Editor.SetEditText(true, "200");
  // Position 200 is 200 * 16384 / 255, about 12850, which would pass dot 2, so the dot stops at
  // 9999.
  EXPECT_EQ(Curve().Dot(1).X, 9999);
  // Position 40 is 40 * 16384 / 255 = 2570.0, which lies between the neighbours and is taken as it
  // is.
  Editor.SetEditText(true, "40");
  EXPECT_EQ(Curve().Dot(1).X, 2570);
  Editor.SetEditText(false, "999");
  EXPECT_EQ(Curve().Dot(1).Y, 32767);
  Editor.SetEditText(false, "200");
  // Down in the value edit lowers the shown number by one and sets Y from it with rounding.
  Key = vk::Down;
  Editor.EditKeyDown(false, Key);
  EXPECT_EQ(Key, 0);
  EXPECT_EQ(Editor.ValueEdit.Text, "199");
  EXPECT_EQ(Curve().Dot(1).Y, (199 * 32767 + 127) / 255);
  // The last dot reaches 16384.
  Curve().SelectedDot = 3;
  // Position 255 puts the last dot at exactly 16384, the top of the X range.
  Editor.SetEditText(true, "255");
  EXPECT_EQ(Curve().Dot(3).X, 16384);
  Key = vk::Return;
  Editor.EditKeyDown(true, Key);
  EXPECT_FALSE(Editor.PositionEdit.Visible);
  // Nothing selected: empty, disabled edits that change nothing.
  Curve().SelectedDot = -1;
  Editor.UpdateValueEdits();
  EXPECT_EQ(Editor.PositionEdit.Text, "");
  EXPECT_FALSE(Editor.PositionEdit.Enabled);
}

// An index of 7 on a three-dot curve ends with the last dot, 2, selected. For dot 1 at pixel 108,
// 108 the drag keeps the offset between the dot and the pointer, so moving the pointer by 10, -20
// puts the dot at pixel 118, 88 with one change.
TEST_F(CurveEditorTest, StartDragDotKeepsTheDotUnderThePointersTravel) {
  Editor.SetBipolar(false);
  SetDots({{0, 0}, {8192, 16384}, {16384, 32767}});
  Editor.StartDragDot(7, 500, 600);
  EXPECT_EQ(Curve().SelectedDot, 2);
  Editor.StartDragDot(1, 500, 600);
  EXPECT_TRUE(Editor.Dragging());
  EXPECT_EQ(Editor.DragOffsetX(), 108 - 500);
  EXPECT_EQ(Editor.DragOffsetY(), 108 - 600);
  Changes = 0;
  Editor.MouseMove(0, 510, 580);
  EXPECT_EQ(Curve().Dot(1).X, Editor.PixelToCurveX(118));
  EXPECT_EQ(Curve().Dot(1).Y, Editor.PixelToCurveY(88));
  EXPECT_EQ(Changes, 1);
}

TEST(CurveEditor, ShowsCopiesAndProposesWithoutTouchingTheCurve) {
  TControlledParameterCurve Parameter(nullptr, "Red", cdtDiagonal);
  Parameter.Curve.AllowNegative = false;
  Parameter.Curve.Attenuation = 12;
  Parameter.Curve.SetPickerPosition(5000);
  const TCurveDotPoint Top = Parameter.Curve.Dot(1);
  ASSERT_GT(Top.Y, 0);
  TCurveEditor Editor;
  // The colour is set for envelope 0 before showing, and ShowCurve must carry it into the copy.
  Editor.SetCurveColor(0, 0x123456);
  int Repaints = 0;
  Editor.OnInvalidate = [&] { ++Repaints; };
  Editor.ShowCurve(0, Parameter.Curve);
  // A copy: the curve's dots, range, attenuation and marker, the editor's colour.
  ASSERT_NE(Editor.CurrentDots, &Parameter.Curve);
  EXPECT_EQ(Editor.CurrentDots->NumDots, Parameter.Curve.NumDots);
  EXPECT_EQ(Editor.CurrentDots->Dot(1), Top);
  EXPECT_FALSE(Editor.Bipolar());
  EXPECT_EQ(Editor.CurrentDots->Attenuation, 12);
  EXPECT_EQ(Editor.CurrentDots->PickerPosition, 5000);
  EXPECT_EQ(Editor.LineColor(), TColor(0x123456));
  EXPECT_GT(Repaints, 0);
  Repaints = 0;
  Editor.ShowCurve(0, Parameter.Curve);
  EXPECT_EQ(Repaints, 0);  // the same curve again repaints nothing
  // An edit is proposed; the curve shown stays as it is, and showing it
  // while the editor tells of its change leaves the proposal alone.
  int Proposals = 0;
  Editor.OnChange = [&](void*) {
    ++Proposals;
    Editor.ShowCurve(0, Parameter.Curve);
    EXPECT_EQ(Editor.Proposal().Dot(1).Y, 0);
  };
  // FadeOut sets dot 1 to 0 only in the proposal; the parameter's curve keeps its dot.
  Editor.Operate(TCurveOperation::FadeOut);
  EXPECT_EQ(Proposals, 1);
  EXPECT_EQ(Editor.Proposal().Dot(1).Y, 0);
  EXPECT_EQ(Parameter.Curve.Dot(1), Top);
  // The page declined: the curve shown again, the selection kept while it
  // names a dot.
  Editor.OnChange = nullptr;
  Editor.CurrentDots->SelectedDot = 1;
  Editor.ShowCurve(0, Parameter.Curve);
  EXPECT_EQ(Editor.CurrentDots->Dot(1), Top);
  EXPECT_EQ(Editor.CurrentDots->SelectedDot, 1);
  // Once the parameter's curve differs, showing it again drops a selection of 5, which names no
  // dot of this curve, to -1.
  Parameter.Curve.Dot(1).Y = Top.Y / 2;
  Editor.CurrentDots->SelectedDot = 5;
  Editor.ShowCurve(0, Parameter.Curve);
  EXPECT_EQ(Editor.CurrentDots->SelectedDot, -1);
  // An envelope index of 7 is not taken, so the current envelope stays 0.
  Editor.SetCurrentEnvelope(7);
  EXPECT_EQ(Editor.CurrentEnvelope(), 0);
}

// Random presses, drags, releases, wheel steps, keys, edits and operations
// never break the curve: 2..131 dots, strictly ascending X in 0..16384, Y in
// the curve's range.
TEST_F(CurveEditorTest, RandomInputKeepsTheCurveSound) {
  for (bool Bipolar : {false, true}) {
    Editor.SetBipolar(Bipolar);
    // Fixed seeds make any failing step reproducible, and the step number is attached to each
    // assertion.
    std::mt19937 Random(Bipolar ? 4811 : 4812);
    const auto Uniform = [&](int32_t Lo, int32_t Hi) {
      return std::uniform_int_distribution<int32_t>(Lo, Hi)(Random);
    };
    const uint16_t Keys[] = {vk::Up,  vk::Down,     vk::Left,  vk::Right,
                             vk::Add, vk::Subtract, vk::Return};
    const uint32_t Shifts[] = {
        0, 0, 0, modAlt, modShift, modShift | modCtrl};
    const int32_t Floor = Bipolar ? -EnvelopeMaxY : 0;
    for (int32_t Step = 0; Step < 10000; ++Step) {
      // Presses and wheel steps use halved coordinates to land near the graph more often, while
      // moves use the full span to reach the deletion thresholds.
      const int32_t X = Uniform(-400, 600), Y = Uniform(-500, 700);
      const uint32_t Shift = Shifts[Uniform(0, 5)];
      switch (Uniform(0, 11)) {
        case 0:
        case 1:
          Editor.MouseDown(Uniform(0, 4) == 0 ? TEditButton::Right : TEditButton::Left, Shift,
                           X / 2, Y / 2);
          break;
        case 2:
        case 3:
        case 4: Editor.MouseMove(Shift, X, Y); break;
        case 5: Editor.MouseUp(TEditButton::Left, Shift, X, Y); break;
        case 6:
          Editor.MouseWheel(Shift, Uniform(-3, 3) * 120 * Uniform(1, 100), X / 2, Y / 2);
          break;
        case 7: {
          uint16_t Key = Keys[Uniform(0, 6)];
          Editor.KeyDown(Key, Shift);
          break;
        }
        // Item 9 is beyond the six operations and must leave the curve alone.
        case 8: Editor.PopupMenuClick(Uniform(0, 12) == 0 ? 9 : Uniform(0, 5)); break;
        // Edit texts run from -20 to 300, past both ends of 0..255.
        case 9: Editor.SetEditText(Uniform(0, 1) == 0, std::to_string(Uniform(-20, 300))); break;
        // Indices from -2 to 140 cover negative values and values past any dot count.
        case 10: Editor.StartDragDot(Uniform(-2, 140), X, Y); break;
        default: {
          uint16_t Key = Keys[Uniform(0, 6)];
          Editor.EditKeyDown(Uniform(0, 1) == 0, Key);
          break;
        }
      }
      // After every step the curve must keep 2..EnvelopeMaxDots dots, X within 0..EnvelopeMaxX and
      // strictly ascending, and Y between the polarity's floor and EnvelopeMaxY.
      const TEnvelopeDots& C = Curve();
      ASSERT_GE(C.NumDots, 2) << Step;
      ASSERT_LE(C.NumDots, EnvelopeMaxDots) << Step;
      for (int32_t I = 0; I < C.NumDots; ++I) {
        ASSERT_GE(C.Dot(I).X, 0) << Step;
        ASSERT_LE(C.Dot(I).X, EnvelopeMaxX) << Step;
        ASSERT_GE(C.Dot(I).Y, Floor) << Step;
        ASSERT_LE(C.Dot(I).Y, EnvelopeMaxY) << Step;
        if (I > 0) ASSERT_LT(C.Dot(I - 1).X, C.Dot(I).X) << Step << " dot " << I;
      }
    }
  }
}

}  // namespace
}  // namespace kromel
