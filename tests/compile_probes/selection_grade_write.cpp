// A selection moves a dot of the grid it selects in: the grade, with no step.
#include "session/pages/ab_grid_page.h"
#include "session/session_presets.h"

namespace kromel {

void Probe(TSessionPresets& Presets, const TABGridPage& Page) {
  Presets.Select([&](TPresetSelection& Selection) {
    TGridSelection Grid = Selection.Of(Page.Grid(0));
#ifdef KROMEL_PROBE_CONTROL
    Grid.SetSelected(0, 0, true);
    (void)Grid.Grid()->Dots[0][0].X;
#else
    Grid.Grid()->Dots[0][0].X = 5;
#endif
  });
}

}  // namespace kromel
