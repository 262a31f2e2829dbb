// A page's view writes a grid it was given to show.
#include "session/pages/ab_grid_page.h"

namespace kromel {

void ViewProbe(TABGridPage& FPage) {
#ifdef KROMEL_PROBE_CONTROL
  const int32_t X = FPage.Grid(0).Dots[2][2].X;
  (void)X;
#else
  FPage.Grid(0).Dots[2][2].X += 100;
#endif
}

}  // namespace kromel
