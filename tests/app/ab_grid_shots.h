// Pictures of the A/B page on the photograph: single square and circular
// grids, double grids stacked and side by side, the colour plane alone and
// the distribution alone. Shared by the tests at ratio 1 and 2.
#pragma once
#include <QCoreApplication>
#include <QSplitter>

#include "app/main_form.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/test_photo.h"
#include "engine/kromel_preset.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/page_model.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "widgets/image_with_zoom.h"
#include "session/pages/ab_grid_page.h"
#include "support/qt_test_support.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel::testing {

inline TABGridView& ABGridViewOf(TKromelMainForm& F) {
  return *static_cast<TABGridView*>(F.PageView(TABGridPage::Id));
}

// Waits until the backgrounds of the latest request are on the boxes.
inline bool WaitForABBackgrounds(TABGridView& V) {
  V.RequestDistribution();
  return WaitUntil([&] { return V.Distribution().Delivered() == V.Distribution().Latest(); });
}

inline void ShootABGridPage(TKromelMainForm& F, const std::string& Suite) {
  TABGridView& V = ABGridViewOf(F);
  TABGridPage& Page = V.Page();
  auto* Splitter = F.findChild<QSplitter*>();
  auto Shot = [&](const char* Name) {
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
    WaitForABBackgrounds(V);
    SaveScreenshot(V, Suite, Name);
  };
  Page.SwitchGridSize(1, false);
  Shot("single_square");
  Page.SwitchGridSize(4, true);
  Shot("single_circular");
  V.ColourDistribution = false;
  Shot("circular_colour_plane_only");
  V.ColourDistribution = true;
  V.ColourPlane = false;
  Shot("circular_distribution_only");
  V.ColourPlane = true;
  Page.SwitchGridSize(1, false);
  F.Presets().Session.Controls.Get<TSwitchControl>("DoubleCheckBox")->SetState(true);
  Shot("double_stacked");
  if (Splitter != nullptr) Splitter->setSizes({760, 440});
  F.resize(1200, 560);
  Shot("double_side_by_side");
  Page.SwitchGridSize(3, true);
  Shot("double_side_by_side_circular");
}

// Three chart patches, their samples a little off, shown on the grids.
inline void ShowTestChart(TKromelMainForm& F) {
  TPageContext& C = *F.Root().PageContext;
  C.Chart.Reference = {{0.75f, 0.3f, 0.2f}, {0.25f, 0.45f, 0.75f}, {0.35f, 0.6f, 0.3f}};
  C.Chart.Source = {{0.65f, 0.35f, 0.3f}, {0.3f, 0.45f, 0.6f}, {0.4f, 0.55f, 0.35f}};
  C.Chart.Active = {true, true, true};
  C.GridView.ChartPoints = true;
}

// Global swatches crossed on the upper grid, a chart patch that is not
// active crossed as well, and the pointer over the grid read out in the
// status bar; the window shot as Name.
inline void ShootSwatchCrossesAndGridReadout(TKromelMainForm& F, const std::string& Suite,
                                             const std::string& Name) {
  F.SelectPage(TABGridPage::Id);
  TABGridView& V = ABGridViewOf(F);
  ShowTestChart(F);
  F.Root().PageContext->Chart.Active[2] = false;
  for (uint32_t C : {0x40C0C0u, 0xC0C040u, 0xC040C0u}) F.Root().Swatches.Add(C, true, nullptr);
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  WaitForABBackgrounds(V);
  const TPoint P = V.Box(0).Model.Calibrate(250, 150, true);
  SendMouse(V.Box(0), QEvent::MouseMove, QPoint(P.X, P.Y), Qt::NoButton, Qt::NoButton);
  SaveScreenshot(F, Suite, Name);
}

// The width and height of the black marks on a box's background, in
// device pixels (0 x 0 without any).
inline std::pair<int32_t, int32_t> BlackMarksSize(const TRawBitmap& B) {
  int32_t X0 = B.Width(), X1 = -1, Y0 = B.Height(), Y1 = -1;
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    const uint8_t* Row = B.ScanLine(Y);  // A, R, G, B
    for (int32_t X = 0; X < B.Width(); ++X)
      if ((Row[4 * X + 1] | Row[4 * X + 2] | Row[4 * X + 3]) == 0) X0 = std::min(X0, X), X1 = std::max(X1, X), Y0 = std::min(Y0, Y), Y1 = std::max(Y1, Y);
  }
  if (X1 < 0) return {0, 0};
  return {X1 - X0 + 1, Y1 - Y0 + 1};
}

// One chart patch on the grid pages with "Color Chart points" on, the
// backgrounds without plane and density: the size of its cross on the A/B
// box and on each C/L grid, in device pixels. The pages are shot as
// Suite's "chart_cross_ab" and "chart_cross_cl".
struct TChartCrossSizes {
  std::pair<int32_t, int32_t> AB, CL1, CL2;
  double Ratio = 1;
};
inline TChartCrossSizes ChartCrossSizes(TKromelMainForm& F, const std::string& Suite) {
  TChartCrossSizes Sizes;
  TPageContext& C = *F.Root().PageContext;
  C.Chart.Reference = {{0.25f, 0.45f, 0.75f}};
  C.Chart.Source = {{0.3f, 0.45f, 0.6f}};
  C.Chart.Active = {true};
  C.GridView.ChartPoints = true;
  F.SelectPage(TABGridPage::Id);
  TABGridView& V = ABGridViewOf(F);
  V.ColourPlane = V.ColourDistribution = false;
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  WaitForABBackgrounds(V);
  Sizes.Ratio = V.Box(0).devicePixelRatioF();
  Sizes.AB = BlackMarksSize(V.Box(0).Model.Background);
  SaveScreenshot(V, Suite, "chart_cross_ab");
  V.ColourPlane = V.ColourDistribution = true;
  F.SelectPage(TCLGridPage::Id);
  auto* CL = dynamic_cast<TCLGridView*>(F.PageView(TCLGridPage::Id));
  if (CL == nullptr) return Sizes;
  CL->ColourPlane = CL->ColourDistribution = false;
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  CL->RequestDistribution();
  WaitUntil([&] { return CL->Distribution().Delivered() == CL->Distribution().Latest(); });
  Sizes.CL1 = BlackMarksSize(CL->GridBox(0).Model.Background);
  Sizes.CL2 = BlackMarksSize(CL->GridBox(1).Model.Background);
  SaveScreenshot(*CL, Suite, "chart_cross_cl");
  CL->ColourPlane = CL->ColourDistribution = true;
  return Sizes;
}

// The overlays over the photograph: the pointer on the warm disc of the
// preview, a grid dot near its colour moved, the chart pairs shown; the
// A/B page and then the C/L page with its backgrounds.
inline void ShootGridOverlays(TKromelMainForm& F, const std::string& Suite) {
  F.SelectPage(TABGridPage::Id);
  TABGridView& V = ABGridViewOf(F);
  ShowTestChart(F);
  const QPoint At = WarmDiscPoint(F);
  SendMouse(F.Preview(), QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  TPickerState& Pk = F.Root().PageContext->Picker;
  int32_t Col = -1, Row = -1;
  V.Page().Grid(0).GetDotAt(int32_t(Pk.GridA * 10), int32_t(Pk.GridB * 10), Col, Row);
  if (Col >= 0) {
    F.Presets().Apply("Move", TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
      T2DEnvelopeDots& G = TABGridPage::Grid(P, 0);
      G.Dots[size_t(Col)][size_t(Row)].X -= 160;
      G.Dots[size_t(Col)][size_t(Row)].Y += 220;
      G.Dots[size_t(Col)][size_t(Row)].Pinned = true;
      G.InterpolateUntouchedDots();
      return true;
    });
  }
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  WaitForABBackgrounds(V);
  SaveScreenshot(V, Suite, "overlay_arrow_frame_chart");
  F.SelectPage(TCLGridPage::Id);
  auto* CL = dynamic_cast<TCLGridView*>(F.PageView(TCLGridPage::Id));
  if (CL == nullptr) return;
  SendMouse(F.Preview(), QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  CL->RequestDistribution();
  WaitUntil([&] { return CL->Distribution().Delivered() == CL->Distribution().Latest(); });
  SaveScreenshot(*CL, Suite, "cl_overlay_distribution");
}

}  // namespace kromel::testing
