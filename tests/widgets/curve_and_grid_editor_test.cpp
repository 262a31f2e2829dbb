/*
 * Tests for the curve editor and dot grid editor widgets, driven through real Qt events. One test
 * wires a curve editor to a session's master curve, so that a drag changes the session's 3D LUT
 * and adds exactly one undo step. Others render both editors and check single pixels, and check
 * which gestures Ctrl, Meta and Shift run. One pushes ten thousand random events through each
 * editor while checking after every event that the models stay in range. The last checks where a
 * second caption on a shared dot is placed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <random>

#include "engine/rgb_curves.h"
#include "params/composite_parameters.h"
#include "session/pages/page_model.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "support/preset_edit.h"
#include "support/qt_test_support.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel {
namespace {

class Editors : public ::testing::Test {
protected:
  void SetUp() override { testing::EnsureQtApplication(); }
};

// Reads the green value at LUT node (Level, Level, Level), where all three inputs are equal; N
// nodes per axis give the flat index Level + N*(Level + N*Level), computed in int64_t.
float GreyNode(const T3DLut& Lut, int32_t Level) {
  const int64_t N = Lut.Size;
  return Lut.G[Level + N * (Level + N * Level)];
}

TEST_F(Editors, DraggingACurveDotChangesTheSessionLutAndAddsOneUndoStep) {
  TKromelSession S;
  TSessionPresets P(S);
  TPreferences Prefs;
  P.Preferences = &Prefs;
  P.InitDefaultPreset();
  S.Show();
  // The curves page and its master curve switched on.
  testing::EditPreset(P, [](TKromelPreset& Preset) {
    Preset.CurvesEnabled->SetValue(1);
    Preset.RGBCurves->MasterEnabled->SetValue(1);
  });
  // Builds the LUT once with the curve on, so that Before shows the undragged curve.
  S.UpdateImage(true, true);
  T3DLut Before;
  ASSERT_TRUE(S.CopyMainLut(Before));
  const TControlledParameterCurve* Master = S.Preset().RGBCurves->Master;

  // The master curve box as the curves page has it.
  TCurveEditorWidget W;
  W.Model.SetNumberOfButtons(0);
  W.Model.SetBipolar(false);
  W.UpdateButtons();
  W.Model.ShowCurve(0, Master->Curve);
  W.Model.SetLineColor(0xFFFFFF);
  W.SetColor(0x303030);
  W.SetRulerColor(0x505050);
  // The editor proposes; here the proposal goes into the curve at once.
  W.Model.OnChange = [&](void*) {
    testing::ComposePreset(P, [&](TKromelPreset& Preset) {
      TakeCurveProposal(Preset.RGBCurves->Master->Curve, W.Model.Proposal());
    });
    S.InvalidateLutStages(0);
  };
  // Adds a single undo step when the gesture ends, so a whole drag counts as one step.
  W.Model.OnChangeEnd = [&](void*) { P.AddUndoStep("Curves"); };
  W.resize(300, 300);
  W.show();
  // 16 of the 300 pixels are not graph area.
  ASSERT_EQ(W.Model.GraphWidth, 284);
  const int32_t Steps = P.CurrentUndoList().Count();
  // 8192 is the middle of the curve's 0..16384 X range.
  const int32_t Mid = Master->Curve.GetValue(8192);

  // Press on the curve's middle (a new dot under the mouse), drag it up.
  const QPoint On(W.Model.CurveToPixelX(8192), W.Model.CurveToPixelY(Mid));
  QTest::mousePress(&W, Qt::LeftButton, {}, On);
  // The press alone has already reached the session curve (three dots), because OnChange writes
  // the proposal at once.
  EXPECT_EQ(Master->Curve.NumDots, 3);
  // Two moves of 30 pixels each raise the new dot by 60 pixels in all.
  QTest::mouseMove(&W, On - QPoint(0, 30));
  QTest::mouseMove(&W, On - QPoint(0, 60));
  QTest::mouseRelease(&W, Qt::LeftButton, {}, On - QPoint(0, 60));
  testing::SaveScreenshot(W, "curve_editor", "master_dragged");

  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Curves");
  EXPECT_EQ(Master->Curve.Dot(1).X, 8192);
  EXPECT_GT(Master->Curve.GetValue(8192), Mid + 6000);
  S.UpdateImage(true, true);
  T3DLut After;
  ASSERT_TRUE(S.CopyMainLut(After));
  const int32_t Half = After.Size / 2;
  // The mid-grey node rises by more than 0.1, while the black and white end nodes stay within
  // 1e-3, since the end dots did not move.
  EXPECT_GT(GreyNode(After, Half), GreyNode(Before, Half) + 0.1f);
  EXPECT_NEAR(GreyNode(After, 0), GreyNode(Before, 0), 1e-3f);
  EXPECT_NEAR(GreyNode(After, After.Size - 1), GreyNode(Before, After.Size - 1), 1e-3f);
}

TEST_F(Editors, CurveEditorPictures) {
  TCurveEditorWidget W;
  W.Model.NumberOfEnvelopes = 4;
  W.UpdateButtons();
  W.SetColor(0x303030);
  W.SetRulerColor(0x505050);
  const TColor Colours[] = {0xFFFFFF, 0x4040FF, 0x40FF40, 0xFF4040};
  for (int32_t I = 0; I < 4; ++I) {
    TEnvelopeDots& C = *W.Model.GetEnvelope(I);
    C.Color = int32_t(Colours[I]);
    C.NumDots = 3;
    // Each curve runs from X 0 to 16384 through a middle dot that shifts with I, so the four
    // curves are drawn apart.
    C.Dot(0) = {0, -8000 + 4000 * I, 0};
    C.Dot(1) = {6000 + 1000 * I, 12000 - 5000 * I, 0};
    C.Dot(2) = {16384, 30000 - 3000 * I, 0};
    C.CalcSpline();
  }
  W.Model.GetEnvelope(2)->SetPickerPosition(11000);
  W.Model.SetCurrentEnvelope(1);
  W.resize(360, 260);
  W.show();
  W.setFocus();
  // The focus flag is also set on the model directly, so the selected dot is drawn as focused in
  // this grab.
  W.Model.Focused = true;
  W.Model.CurrentDots->SelectedDot = 1;
  const QImage Shot = testing::GrabWidget(W);
  testing::SaveScreenshotImage(Shot, "curve_editor", "four_curves_bipolar");
  // The selected dot of the current (red) curve is drawn in white one row
  // below its hit row.
  const TCurveDotPoint& D = W.Model.CurrentDots->Dot(1);
  const QRgb Dot = Shot.pixel(W.Model.CurveToPixelX(D.X), W.Model.CurveToPixelY(D.Y) + 1);
  EXPECT_EQ(Dot & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Editors, DotGridPictures) {
  for (bool Circular : {false, true}) {
    TDotGridEditorWidget W;
    W.Model.Grid->Circular = Circular;
    W.Model.SetMinX(-1000);
    W.Model.SetMaxX(1000);
    W.Model.SetMinY(-1000);
    W.Model.SetMaxY(1000);
    W.Model.SetMargin(3);
    // The circular grid is 12 x 5 dots and the rectangular one 8 x 8.
    W.Model.SetGridSize(Circular ? 12 : 8, Circular ? 5 : 8);
    W.Model.CreateGrid();
    W.resize(260, 260);
    W.show();
    // Drag one dot a little and brighten another.
    TDotPoint& A = W.Model.Grid->Dots[3][2];
    // CalibrateDot gives the dot's pixel position, where the press must land to pick the dot.
    const TPoint P = W.Model.CalibrateDot(A, true);
    QTest::mousePress(&W, Qt::LeftButton, {}, QPoint(P.X, P.Y));
    QTest::mouseMove(&W, QPoint(P.X + 20, P.Y - 14));
    QTest::mouseRelease(&W, Qt::LeftButton, {}, QPoint(P.X + 20, P.Y - 14));
    EXPECT_TRUE(A.Pinned);
    // A 20-pixel drag moves the dot more than 100 units away from its default position in the
    // -1000..1000 range.
    EXPECT_GT(A.X, W.Model.Grid->DefaultDots[3][2].X + 100);
    W.Model.Grid->Dots[5][3].Z = 100;
    W.Model.Grid->Labels[1][1] = "A1";
    const QImage Shot = testing::GrabWidget(W);
    testing::SaveScreenshotImage(Shot, "dot_grid_editor", Circular ? "circular" : "rectangular");
    // The picked dot is selected: white frame 4 pixels out (the box has the focus).
    const TPoint Q = W.Model.CalibrateDot(A, true);
    // Samples 9 pixels left of the dot's centre, on the same row.
    EXPECT_EQ(Shot.pixel(Q.X - 5 - 4, Q.Y) & 0xFFFFFF, 0xFFFFFFu);
  }
}

// The Ctrl key is the Control key of the editors' gestures (and the Command
// key): Ctrl-click toggles a grid dot's selection, Ctrl+arrows step by 1,
// Shift+Ctrl-click switches a curve's spline kind. Super is Control alone.
TEST_F(Editors, CtrlRunsTheEditorsControlGestures) {
  QWidget Window;
  auto* Grid = new TDotGridEditorWidget(&Window);
  auto* Other = new QWidget(&Window);
  // Other can take focus, so Ctrl+Page Up can also be tried away from the editor.
  Other->setFocusPolicy(Qt::StrongFocus);
  Other->setGeometry(220, 0, 40, 40);
  TDotGridEditor& M = Grid->Model;
  M.SetMinX(-1000);
  M.SetMaxX(1000);
  M.SetMinY(-1000);
  M.SetMaxY(1000);
  M.SetMargin(4);
  M.SetGridSize(5, 5);
  M.CreateGrid();
  Grid->setGeometry(0, 0, 208, 208);
  // The window's own Ctrl+Page Up (the page switch).
  int32_t Switched = 0;
  auto* PageUp = new QAction(&Window);
  PageUp->setShortcut(QKeySequence("Ctrl+PgUp"));
  QObject::connect(PageUp, &QAction::triggered, [&] { ++Switched; });
  Window.addAction(PageUp);
  Window.resize(260, 210);
  Window.show();
  // The window must be active for the shortcut and the focus changes below to take effect.
  ASSERT_TRUE(testing::ActivateAndWait(Window));

  TDotPoint& D = M.Grid->Dots[2][2];
  const TPoint P = M.CalibrateDot(D, true);
  // The drag picks the dot, selects it and moves it up and to the right.
  QTest::mousePress(Grid, Qt::LeftButton, {}, QPoint(P.X, P.Y));
  QTest::mouseMove(Grid, QPoint(P.X + 15, P.Y - 10));
  QTest::mouseRelease(Grid, Qt::LeftButton, {}, QPoint(P.X + 15, P.Y - 10));
  const int32_t X = D.X, Y = D.Y;
  ASSERT_GT(X, 100);
  ASSERT_GT(Y, 50);
  ASSERT_TRUE(D.Selected);
  const TPoint Q = M.CalibrateDot(D, true);
  // Ctrl-click only toggles the selection; the dot's position stays where the drag left it.
  QTest::mouseClick(Grid, Qt::LeftButton, Qt::ControlModifier, QPoint(Q.X, Q.Y));
  EXPECT_FALSE(D.Selected);
  EXPECT_EQ(D.X, X);  // not reset to its default
  EXPECT_EQ(D.Y, Y);
  // A Meta click toggles the selection too, because Meta reads as Control alone.
  QTest::mouseClick(Grid, Qt::LeftButton, Qt::MetaModifier, QPoint(Q.X, Q.Y));
  EXPECT_TRUE(D.Selected);
  EXPECT_EQ(D.X, X);
  // Keys: Ctrl steps by 1; the main keyboard's = / + key is the pad's +;
  // Ctrl+Page Up belongs to the focused editor, elsewhere to the window.
  Grid->setFocus();
  // Ctrl+Right moves the dot by 1 and plain Right by 10.
  QTest::keyClick(Grid, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(D.X, X + 1);
  QTest::keyClick(Grid, Qt::Key_Right);
  EXPECT_EQ(D.X, X + 11);
  // Both Equal and keypad Plus raise Z by 10.
  QTest::keyClick(Grid, Qt::Key_Equal);
  EXPECT_EQ(D.Z, 10);
  QTest::keyClick(Grid, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(D.Z, 20);
  // With the editor focused, Ctrl+Page Up raises Z by 1 and the window's shortcut does not fire.
  QTest::keyClick(Grid, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(D.Z, 21);
  EXPECT_EQ(Switched, 0);
  Other->setFocus();
  // With focus elsewhere the shortcut fires once, and Z is unchanged.
  QTest::keyClick(Other, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Switched, 1);
  EXPECT_EQ(D.Z, 21);

  TCurveEditorWidget Curve;
  Curve.Model.SetBipolar(false);
  Curve.resize(260, 220);
  Curve.show();
  TEnvelopeDots& C = *Curve.Model.CurrentDots;
  C.NumDots = 3;
  C.Dot(0) = {0, 0, 0};
  C.Dot(1) = {8192, 20000, 0};
  C.Dot(2) = {16384, 32767, 0};
  C.CalcSpline();
  const TSplineType Kind = C.SplineType;
  // Curve X 4000 at Y 1000 lies well below the curve, which passes 20000 at X 8192, so the click
  // hits no dot.
  const QPoint Between(Curve.Model.CurveToPixelX(4000), Curve.Model.CurveToPixelY(1000));
  // Shift+Ctrl-click changes the spline kind and leaves dot 0's flags alone. A plain Shift-click
  // then sets bit 0 of dot 0's flags and keeps the new kind.
  QTest::mouseClick(&Curve, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, Between);
  EXPECT_NE(C.SplineType, Kind);
  EXPECT_EQ(C.Dot(0).Flags, 0);
  QTest::mouseClick(&Curve, Qt::LeftButton, Qt::ShiftModifier, Between);
  EXPECT_EQ(C.Dot(0).Flags & 1, 1);
  EXPECT_NE(C.SplineType, Kind);
}

// Random presses, drags, releases, wheel steps and keys through Qt on both
// real editors: the curve and the grid stay sound throughout.
TEST_F(Editors, RandomEventsKeepBothModelsSound) {
  // The fixed seed makes the event sequence the same on every run, so a failing step number can be
  // reproduced.
  std::mt19937 Random(4848);
  const auto Uniform = [&](int32_t Lo, int32_t Hi) {
    return std::uniform_int_distribution<int32_t>(Lo, Hi)(Random);
  };
  const Qt::KeyboardModifier Mods[] = {Qt::ShiftModifier, Qt::AltModifier, Qt::ControlModifier,
                                       Qt::MetaModifier};
  const Qt::Key Keys[] = {Qt::Key_Left,     Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,
                          Qt::Key_Plus,     Qt::Key_Minus,     Qt::Key_Return, Qt::Key_PageUp,
                          Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete};
  const auto RandomEvents = [&](QWidget& W, const std::function<void(int32_t)>& Check) {
    for (int32_t Step = 0; Step < 10000; ++Step) {
      Qt::KeyboardModifiers M;
      for (Qt::KeyboardModifier K : Mods)
        if (Uniform(0, 5) == 0) M |= K;
      // Points reach up to 40 pixels outside the widget, so presses, drags and releases also
      // happen out of bounds.
      const QPoint P(Uniform(-40, W.width() + 40), Uniform(-40, W.height() + 40));
      // Moves are twice as likely as the other cases (1 and 2); choice 6 sends a key.
      switch (Uniform(0, 6)) {
        case 0:
          // One press in five uses the right button.
          QTest::mousePress(&W, Uniform(0, 4) == 0 ? Qt::RightButton : Qt::LeftButton, M, P);
          break;
        case 1:
        case 2: QTest::mouseMove(&W, P); break;
        case 3: QTest::mouseRelease(&W, Qt::LeftButton, M, P); break;
        case 4: QTest::mouseDClick(&W, Qt::LeftButton, M, P); break;
        case 5: {
          // Wheel deltas are whole notches from -3 to 3, including zero.
          QWheelEvent E(P, W.mapToGlobal(P), {}, QPoint(0, 120 * Uniform(-3, 3)), Qt::NoButton, M,
                        Qt::NoScrollPhase, false);
          QApplication::sendEvent(&W, &E);
          break;
        }
        default: QTest::keyClick(&W, Keys[Uniform(0, 10)], M); break;
      }
      Check(Step);
      // A failed ASSERT inside Check leaves only the lambda, so the loop stops here after the
      // first fatal failure.
      if (::testing::Test::HasFatalFailure()) return;
    }
  };

  TCurveEditorWidget Curve;
  Curve.Model.SetBipolar(false);
  Curve.UpdateButtons();
  Curve.resize(260, 220);
  Curve.show();
  // After every event the current curve has between 2 and EnvelopeMaxDots dots, each inside the
  // envelope's range, with strictly increasing X.
  RandomEvents(Curve, [&](int32_t Step) {
    const TEnvelopeDots& C = *Curve.Model.CurrentDots;
    ASSERT_GE(C.NumDots, 2) << Step;
    ASSERT_LE(C.NumDots, EnvelopeMaxDots) << Step;
    for (int32_t I = 0; I < C.NumDots; ++I) {
      ASSERT_GE(C.Dot(I).X, 0) << Step;
      ASSERT_LE(C.Dot(I).X, EnvelopeMaxX) << Step;
      ASSERT_GE(C.Dot(I).Y, 0) << Step;
      ASSERT_LE(C.Dot(I).Y, EnvelopeMaxY) << Step;
      if (I > 0) ASSERT_LT(C.Dot(I - 1).X, C.Dot(I).X) << Step;
    }
  });

  TDotGridEditorWidget Grid;
  Grid.Model.SetMinX(0);
  Grid.Model.SetMaxX(1000);
  Grid.Model.SetMinY(0);
  Grid.Model.SetMaxY(1000);
  Grid.Model.SetGridSize(6, 6);
  Grid.Model.CreateGrid();
  Grid.resize(240, 240);
  Grid.show();
  // The grid keeps its 6 x 6 shape, every dot stays inside 0..1000, and Z stays within -128..128.
  RandomEvents(Grid, [&](int32_t Step) {
    const T2DEnvelopeDots& G = *Grid.Model.Grid;
    ASSERT_EQ(G.Dots.size(), 6u);
    for (const auto& Column : G.Dots) {
      ASSERT_EQ(Column.size(), 6u);
      for (const TDotPoint& D : Column) {
        ASSERT_TRUE(D.X >= 0 && D.X <= 1000 && D.Y >= 0 && D.Y <= 1000) << Step;
        ASSERT_TRUE(D.Z >= -128 && D.Z <= 128) << Step;
      }
    }
  });
}

// Two captioned dots in one place: the second caption goes above its dot
// instead of over the first one.
TEST_F(Editors, ACaptionThatWouldCoverAnotherGoesAboveItsDot) {
  TDotGridEditorWidget W;
  W.Model.SetMinX(-1000);
  W.Model.SetMaxX(1000);
  W.Model.SetMinY(-1000);
  W.Model.SetMaxY(1000);
  W.Model.SetMargin(3);
  W.Model.SetGridSize(2, 1);
  W.Model.CreateGrid();
  T2DEnvelopeDots& G = *W.Model.Grid;
  // Puts both dots at 0,0, so they map to the same pixel.
  for (auto& Column : G.Dots) Column[0].X = Column[0].Y = 0;
  W.resize(240, 200);
  W.show();
  const TPoint P = W.Model.CalibrateDot(G.Dots[0][0], true);
  // Sizes the labels to match the 2 x 1 grid before any caption is set.
  G.Labels.assign(2, std::vector<std::string>(1));
  G.Labels[0][0] = "Highlights";
  // Repaints, then grabs an 80 x 22 region just above the shared dot.
  auto Above = [&] {
    W.update();
    const QImage Shot = testing::GrabWidget(W);
    return Shot.copy(P.X - 40, P.Y - 30, 80, 22);
  };
  const QImage One = Above();
  G.Labels[1][0] = "Shadows";
  const QImage Two = Above();
  // Adding the second caption changes the region above the dot.
  EXPECT_NE(One, Two);
  testing::SaveScreenshot(W, "dot_grid_editor", "captions_in_one_place");
}

}  // namespace
}  // namespace kromel
