// Pictures of the A/B page on the photograph: single square and circular
// grids, double grids stacked and side by side, the colour plane alone and
// the distribution alone. Shared by the tests at ratio 1 and 2.
#pragma once
#include <QCoreApplication>
#include <QSplitter>

#include "app/main_form.h"
#include "app/pages/ab_grid_view.h"
#include "session/pages/ab_grid_page.h"
#include "support/qt_test_support.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel::testing {

inline TABGridView& ABGridViewOf(TKromelMainForm& F) {
  return *static_cast<TABGridView*>(F.PageView(2));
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

}  // namespace kromel::testing
