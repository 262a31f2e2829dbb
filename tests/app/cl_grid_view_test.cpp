// The C/L grid page in the main window on the photograph: a dot dragged on
// a grid changes the preview as one undo step, and undo puts it back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include "controls/scroll_bar_controls.h"
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/ab_grid_shots.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/cl_grid_view.h"
#include "session/pages/ab_grid_page.h"
#include "widgets/image_with_zoom.h"
#include "app/test_photo.h"
#include "params/dot_grid.h"
#include "session/session_presets.h"
#include "widgets/dot_grid_editor_widget.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_root.h"

namespace kromel {
namespace {

constexpr TPageId CLPage = TCLGridPage::Id;

// (R + G + B) of every pixel of the rendered preview.
std::vector<int32_t> Brightness(const TImage32& I) {
  std::vector<int32_t> B(size_t(int64_t(I.Width) * I.Height));
  for (size_t K = 0; K < B.size(); ++K) {
    const TBGRAPixel32& P = I.Pixels[K].BGRA;
    B[K] = P.R + P.G + P.B;
  }
  return B;
}

// How many pixels got brighter and darker by more than Step.
struct TChange {
  int64_t Brighter = 0, Darker = 0;
};
TChange Compare(const std::vector<int32_t>& Before, const std::vector<int32_t>& After, int32_t Step) {
  TChange C;
  if (Before.size() != After.size()) return {-1, -1};
  for (size_t K = 0; K < Before.size(); ++K) {
    C.Brighter += After[K] - Before[K] > Step;
    C.Darker += Before[K] - After[K] > Step;
  }
  return C;
}

class CLGridView : public testing::TPhotoWindowTest {
 protected:
  CLGridView() : TPhotoWindowTest("kromel_cl_grid_view") {}
  TCLGridView& View(TKromelMainForm& F) {
    F.SelectPage(CLPage);
    auto* V = dynamic_cast<TCLGridView*>(F.PageView(CLPage));
    EXPECT_NE(V, nullptr);
    return *V;
  }
  // The preview's brightness once a render of the preset as it is now has
  // been shown.
  std::vector<int32_t> Rendered(TKromelMainForm& F) { return Brightness(Shown(F)); }
  // Drags dot (Col, Row) of grid Index by (DX, DY) pixels.
  static void DragDot(TCLGridView& V, int32_t Index, int32_t Col, int32_t Row, int32_t DX, int32_t DY) {
    TDotGridEditorWidget& G = V.GridBox(Index);
    const TPoint At = G.Model.CalibrateDot(G.Model.Grid->Dots[size_t(Col)][size_t(Row)], true);
    const QPoint From(At.X, At.Y);
    testing::SendMouse(G, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    for (int32_t S = 1; S <= 4; ++S)
      testing::SendMouse(G, QEvent::MouseMove, From + QPoint(DX * S / 4, DY * S / 4), Qt::NoButton,
                         Qt::LeftButton);
    testing::SendMouse(G, QEvent::MouseButtonRelease, From + QPoint(DX, DY), Qt::LeftButton, Qt::NoButton);
  }
};

TEST_F(CLGridView, DraggingADotUpBrightensThePreviewAsOneStepAndUndoRestores) {
  auto F = Open();
  TCLGridView& V = View(*F);
  const std::vector<int32_t> Before = Rendered(*F);
  TSessionPresets& P = *F->Root().Presets;
  const int32_t Steps = P.CurrentUndoList().Count();

  // The neutral column's middle dot: mid-grey lifted.
  T2DEnvelopeDots& Grid = *V.GridBox(0).Model.Grid;
  const int32_t Mid = (Grid.Cols() - 1) / 2;
  DragDot(V, 0, Mid, Mid, 0, -40);
  EXPECT_GT(Grid.Dots[size_t(Mid)][size_t(Mid)].Y, Grid.DefaultDots[size_t(Mid)][size_t(Mid)].Y + 40);
  // The greys and pale colours round the middle lightness brighten, nothing
  // darkens.
  const TChange Lifted = Compare(Before, Rendered(*F), 6);
  EXPECT_GT(Lifted.Brighter, int64_t(Before.size() / 100));
  EXPECT_EQ(Lifted.Darker, 0);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(P.UndoCaption.find("Transform AL Grid Move"), std::string::npos) << P.UndoCaption;
  EXPECT_TRUE(F->PageSwitch(CLPage));
  testing::SaveScreenshot(*F, "cl_grid", "cl_grid_page_dragged");

  F->Undo();
  const TChange Undone = Compare(Before, Rendered(*F), 3);
  EXPECT_EQ(Undone.Brighter + Undone.Darker, 0);
  EXPECT_EQ(Grid.Dots[size_t(Mid)][size_t(Mid)].Y, Grid.DefaultDots[size_t(Mid)][size_t(Mid)].Y);
}

// The density is drawn through the stage before the grids, so a C/L drag,
// whose runs leave that stage as it was, draws it no more (it would share
// the cores with the drag's runs); an A/B edit draws it again.
TEST_F(CLGridView, TheDensityIsDrawnAgainOnlyForAnEditBeforeTheGrids) {
  auto F = Open();
  TCLGridView& V = View(*F);
  // What was asked once the runs are shown and the page checked its
  // pictures twice more.
  const auto Settled = [&] {
    Shown(*F);
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    EXPECT_TRUE(testing::WaitUntil([&] {
      return std::chrono::steady_clock::now() > Until &&
             V.Distribution().Delivered() == V.Distribution().Latest();
    }));
    return V.Distribution().Latest();
  };
  const uint64_t Drawn = Settled();
  T2DEnvelopeDots& Grid = *V.GridBox(0).Model.Grid;
  const int32_t Mid = (Grid.Cols() - 1) / 2;
  DragDot(V, 0, Mid, Mid, 0, -40);
  DragDot(V, 1, Mid, Mid - 1, 0, 30);
  EXPECT_EQ(Settled(), Drawn);

  F->SelectPage(TABGridPage::Id);
  TDotGridEditorWidget& Box = testing::ABGridViewOf(*F).Box(0);
  const T2DEnvelopeDots& AB = *Box.Model.Grid;
  const TPoint Dot = Box.Model.CalibrateDot(AB.Dots[AB.Dots.size() / 2][AB.Dots[0].size() / 2], true);
  const QPoint At(Dot.X, Dot.Y);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  testing::SendMouse(Box, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(Box, QEvent::MouseMove, At + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
  testing::SendMouse(Box, QEvent::MouseButtonRelease, At + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  View(*F);
  // Asked on the page's next check, however late a loaded machine runs it.
  EXPECT_TRUE(testing::WaitUntil([&] { return V.Distribution().Latest() > Drawn; }));
  EXPECT_GT(Settled(), Drawn);
}

TEST_F(CLGridView, MenuAndGridSizeWorkFromTheWindow) {
  auto F = Open();
  TCLGridView& V = View(*F);
  TSessionPresets& P = *F->Root().Presets;
  // Grid 2's chroma pulled sideways, then "Reset Grid 2 Chroma" from the menu.
  const int32_t Mid = (V.GridBox(1).Model.Grid->Cols() - 1) / 2;
  DragDot(V, 1, Mid + 2, Mid, 30, 0);
  EXPECT_NE(P.UndoCaption.find("Transform BL Grid Move"), std::string::npos) << P.UndoCaption;
  QAction* Reset = nullptr;
  for (QAction* A : V.PopupMenu().actions())
    if (A->text() == "Reset Grid 2 Chroma") Reset = A;
  ASSERT_NE(Reset, nullptr);
  Reset->trigger();
  EXPECT_NE(P.UndoCaption.find("Reset C/L grid 2 chroma"), std::string::npos) << P.UndoCaption;
  const T2DEnvelopeDots& G2 = *V.GridBox(1).Model.Grid;
  EXPECT_EQ(G2.Dots[size_t(Mid + 2)][size_t(Mid)].X, G2.DefaultDots[size_t(Mid + 2)][size_t(Mid)].X);

  QWidget* Axis = V.findChild<QWidget*>("CLGridRotationGlyphScrollBar");
  ASSERT_NE(Axis, nullptr);
  EXPECT_GT(Axis->height(), 10);
  auto* Size = V.findChild<QComboBox*>("GridCLSizeComboBox");
  ASSERT_NE(Size, nullptr);
  Size->setCurrentIndex(6);
  emit Size->activated(6);
  EXPECT_EQ(V.GridBox(0).Model.Grid->ColCount, 33);
  EXPECT_EQ(V.GridBox(1).Model.Grid->RowCount, 33);
  Settle(*F);
  testing::SaveScreenshot(V, "cl_grid", "cl_grid_page_33");
}

// At 1280 x 800 the grids stand one above the other at full width with the
// tools below; "P" and a press on the photograph set the axis angle as the
// bar's one step, and undo puts the preview back.
TEST_F(CLGridView, FullSizeGridsAxisPictureAndPicker) {
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("full.xml")), 1280, 800);
  TCLGridView& V = View(*F);
  QCoreApplication::processEvents();
  const QRect G1 = V.GridBox(0).geometry(), G2 = V.GridBox(1).geometry();
  // The grids stack while their panel is taller than wide (how tall the
  // page is left depends on the tools column's width).
  const QWidget& Panel = *V.GridBox(0).parentWidget();
  if (Panel.width() < Panel.height()) {
    EXPECT_GT(G2.top(), G1.bottom());
    EXPECT_GT(G1.width(), V.width() * 8 / 10);
  } else {
    EXPECT_GT(G2.left(), G1.right());
  }
  EXPECT_GT(G1.height(), 150);
  QWidget* Axis = V.findChild<QWidget*>("CLAxisPositionImage");
  ASSERT_NE(Axis, nullptr);
  EXPECT_TRUE(Axis->isVisible());
  EXPECT_GT(Axis->geometry().top(), G2.bottom() > G1.bottom() ? G2.top() : G1.top());
  testing::SaveScreenshot(*F, "cl_grid", "cl_grid_page_1280x800");

  auto* Picker = V.findChild<QToolButton*>("CLGridRotationPickerGSwitch");
  ASSERT_NE(Picker, nullptr);
  EXPECT_EQ(Picker->text(), "P");
  const TImage32 Before = Shown(*F);
  Picker->click();
  EXPECT_TRUE(F->Root().PageContext->Tools.CLRotationPicker);
  const QPoint Warm = testing::WarmDiscPoint(*F);
  ASSERT_GE(Warm.x(), 0);
  TSessionPresets& P = *F->Root().Presets;
  const std::string Bytes = P.PresetBytes();
  testing::SendMouse(F->Preview(), QEvent::MouseButtonPress, Warm, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(F->Preview(), QEvent::MouseButtonRelease, Warm, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(P.PresetBytes() != Bytes);
  EXPECT_NE(P.UndoCaption.find("Change Axis angle to"), std::string::npos) << P.UndoCaption;
  auto* Bar = F->Session().Controls.Get<TCaptionedScrollBarControl>("CLGridRotationGlyphScrollBar");
  ASSERT_NE(Bar, nullptr);
  EXPECT_NE(Bar->GetValue(), 0);
  testing::SaveScreenshot(V, "cl_grid", "cl_grid_axis_picked");
  F->Undo();
  EXPECT_EQ(Bar->GetValue(), 0);
  const TImage32 Undone = Shown(*F);
  ASSERT_EQ(Undone.Size, Before.Size);
  int32_t Max = 0;
  for (int32_t K = 0; K < Before.Size; ++K)
    Max = std::max(Max, int32_t(Before.Pixels[K].Value != Undone.Pixels[K].Value));
  EXPECT_EQ(Max, 0);
  Picker->click();
  EXPECT_FALSE(F->Root().PageContext->Tools.CLRotationPicker);
  testing::CloseWithoutPrompt(*F);
}

// The axis picture keeps its colour plane through a drag on a grid (its
// cross follows the pointer, the plane stays) and draws it again for a new
// border setting.
TEST_F(CLGridView, AxisPictureKeepsItsPlaneThroughADrag) {
  auto F = Open();
  TCLGridView& V = View(*F);
  QWidget* Axis = V.findChild<QWidget*>("CLAxisPositionImage");
  ASSERT_NE(Axis, nullptr);
  Settle(*F);
  Axis->repaint();
  const int64_t Fills = V.AxisPlaneFills();
  EXPECT_GE(Fills, 1);
  const int32_t Mid = (V.GridBox(0).Model.Grid->Cols() - 1) / 2;
  DragDot(V, 0, Mid, Mid, 12, -20);
  Settle(*F);
  QCoreApplication::processEvents();
  Axis->repaint();
  EXPECT_EQ(V.AxisPlaneFills(), Fills);
  bool& Border = F->Session().Preferences().BorderColorPlanes;
  Border = !Border;
  V.Refresh();
  QCoreApplication::processEvents();
  Axis->repaint();
  EXPECT_EQ(V.AxisPlaneFills(), Fills + 1);
  Border = !Border;
}

TEST(CLAxisAngle, PickedColourGivesTheAngleFoldedIntoTheBar) {
  const struct {
    float A, B;
    int32_t Angle;
  } Cases[] = {{0, 10, 0}, {10, 10, 45}, {10, 0, 90}, {10, -10, -45}, {-10, -10, 45}, {-10, 10, -45}, {0, -10, 0}};
  for (const auto& C : Cases) EXPECT_EQ(CLAxisAngleOf(C.A, C.B), C.Angle) << C.A << "," << C.B;
}

// The axis labels show whole at every angle in the picture's own font, at
// their place on the axis wherever that leaves them whole ("1+" at 0 degrees
// would pass the right edge).
TEST_F(CLGridView, AxisLabelsShowWholeAtEveryAngle) {
  auto F = Open();
  TCLGridView& V = View(*F);
  QWidget* Axis = V.findChild<QWidget*>("CLAxisPositionImage");
  ASSERT_NE(Axis, nullptr);
  const QFontMetrics Metrics(Axis->font());
  const QRect Picture(QPoint(0, 0), Axis->size());
  bool Moved = false;
  for (int32_t Degrees = -180; Degrees <= 180; Degrees += 3) {
    const double A = Degrees * M_PI / 180;
    const std::array<QRect, 2> Labels = CLAxisLabelRects(Metrics, A, Axis->size());
    const QPoint At[2] = {{50 + int(std::nearbyint(35 * std::cos(A))), 50 + int(std::nearbyint(35 * std::sin(A)))},
                          {50 + int(std::nearbyint(35 * std::sin(A))), 50 - int(std::nearbyint(35 * std::cos(A)))}};
    for (int32_t I = 0; I < 2; ++I) {
      SCOPED_TRACE(std::to_string(Degrees) + " degrees, label " + std::to_string(I + 1));
      EXPECT_TRUE(Picture.contains(Labels[size_t(I)])) << Labels[size_t(I)].x() << "," << Labels[size_t(I)].y();
      EXPECT_GE(Labels[size_t(I)].width(), Metrics.horizontalAdvance("1+"));
      const QRect There(At[I], Labels[size_t(I)].size());
      if (Picture.contains(There))
        EXPECT_EQ(Labels[size_t(I)].topLeft(), At[I]);
      else
        Moved = true;
    }
  }
  EXPECT_TRUE(Moved);
  // At the page's first angle, 0.
  testing::SaveScreenshot(*Axis, "cl_grid", "cl_axis_picture");
  testing::CloseWithoutPrompt(*F);
}

// The backgrounds come from their worker: the photograph's colours spread
// across both grids; a grid hover moves the picked colour and its arrow.
TEST_F(CLGridView, BackgroundsArriveAndHoverMovesThePickedColour) {
  auto F = Open();
  TCLGridView& V = View(*F);
  V.RequestDistribution();
  ASSERT_TRUE(testing::WaitUntil([&] { return V.Distribution().Delivered() == V.Distribution().Latest(); }));
  // Both pictures take grid 1's size (the boxes differ by a pixel at most).
  for (int32_t I = 0; I < 2; ++I) {
    const TRawBitmap& Bg = V.GridBox(I).Model.Background;
    ASSERT_EQ(Bg.Width(), V.GridBox(0).width());
    ASSERT_EQ(Bg.Height(), V.GridBox(0).height());
    EXPECT_LE(std::abs(Bg.Width() - V.GridBox(I).width()), 1);
  }
  // Density off: the planes alone differ from the pictures with it.
  const TImage32 Density = [&] {
    TImage32 I;
    I.Alloc(V.GridBox(0).Model.Background.Width(), V.GridBox(0).Model.Background.Height());
    I.CopyFrom(V.GridBox(0).Model.Background);
    return I;
  }();
  V.ColourDistribution = false;
  V.RequestDistribution();
  ASSERT_TRUE(testing::WaitUntil([&] { return V.Distribution().Delivered() == V.Distribution().Latest(); }));
  TImage32 Without;
  Without.Alloc(Density.Width, Density.Height);
  Without.CopyFrom(V.GridBox(0).Model.Background);
  int64_t Differ = 0;
  for (int64_t K = 0; K < int64_t(Density.Width) * Density.Height; ++K)
    Differ += (Density.Pixels[K].Value & 0xFFFFFFu) != (Without.Pixels[K].Value & 0xFFFFFFu);
  EXPECT_GT(Differ, 200);
  V.ColourDistribution = true;

  TDotGridEditorWidget& G = V.GridBox(1);
  const TPoint To = G.Model.Calibrate(400, 700, true);
  testing::SendMouse(G, QEvent::MouseMove, QPoint(To.X, To.Y), Qt::NoButton, Qt::NoButton);
  const TPickerState& Pk = F->Root().PageContext->Picker;
  EXPECT_NEAR(Pk.GridL, 70, 1);
  auto& Page = static_cast<TCLGridPage&>(*F->Root().Pages->Find(CLPage));
  const TGridOverlay O = Page.Overlay(1);
  EXPECT_NEAR(O.Picked.X, 400, 12);
  EXPECT_NEAR(O.Picked.Y, 700, 12);
  testing::SaveScreenshot(V, "cl_grid", "cl_grid_hover_overlay");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
