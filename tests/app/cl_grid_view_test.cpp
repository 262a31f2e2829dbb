// The C/L grid page in the main window on the photograph: a dot dragged on
// a grid changes the preview as one undo step, and undo puts it back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <vector>

#include "app/pages/cl_grid_view.h"
#include "widgets/image_with_zoom.h"
#include "app/test_photo.h"
#include "params/dot_grid.h"
#include "session/session_presets.h"
#include "widgets/dot_grid_editor_widget.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_root.h"

namespace kromel {
namespace {

constexpr TPageId CLPage = TPageId::CLGrid;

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
