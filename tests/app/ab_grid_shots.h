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
#include "session/pages/page_model.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "widgets/image_with_zoom.h"
#include "session/pages/ab_grid_page.h"
#include "support/qt_test_support.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel::testing {

inline TABGridView& ABGridViewOf(TKromelMainForm& F) {
  return *static_cast<TABGridView*>(F.PageView(TPageId::ABGrid));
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
  F.SelectPage(TPageId::ABGrid);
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

// The overlays over the photograph: the pointer on the warm disc of the
// preview, a grid dot near its colour moved, the chart pairs shown; the
// A/B page and then the C/L page with its backgrounds.
inline void ShootGridOverlays(TKromelMainForm& F, const std::string& Suite) {
  F.SelectPage(TPageId::ABGrid);
  TABGridView& V = ABGridViewOf(F);
  ShowTestChart(F);
  const QPoint At = WarmDiscPoint(F);
  SendMouse(F.Preview(), QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  TPickerState& Pk = F.Root().PageContext->Picker;
  int32_t Col = -1, Row = -1;
  T2DEnvelopeDots& G = V.Page().Grid(0);
  G.GetDotAt(int32_t(Pk.GridA * 10), int32_t(Pk.GridB * 10), Col, Row);
  if (Col >= 0) {
    F.Presets().Apply("Move", TSessionPresets::NoInvalidation, [&](TKromelPreset&) {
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
  F.SelectPage(TPageId::CLGrid);
  auto* CL = dynamic_cast<TCLGridView*>(F.PageView(TPageId::CLGrid));
  if (CL == nullptr) return;
  SendMouse(F.Preview(), QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  CL->RequestDistribution();
  WaitUntil([&] { return CL->Distribution().Delivered() == CL->Distribution().Latest(); });
  SaveScreenshot(*CL, Suite, "cl_overlay_distribution");
}

}  // namespace kromel::testing
