#include "session/pages/curves2d_page.h"

#include "foundation/platform_helpers.h"

namespace kromel {

void TCurves2DPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  if (Code != ToolPullIn && Code != ToolPushOut) return;
  const uint32_t C5 = Press.FromReference ? Press.Colour : Context.Stage(5, Press.Colour);
  Curves2DPullPushClick(Context.Presets, 0, C5, (Code != ToolPullIn) != (Press.Alt() || IsAltKeyDown()));
}

std::unique_ptr<TPageModel> MakeCurves2DPage(TPageContext& Context) {
  return std::make_unique<TCurves2DPage>(Context);
}

}  // namespace kromel
