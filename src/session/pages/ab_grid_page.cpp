#include "session/pages/ab_grid_page.h"

namespace kromel {

void TABGridPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  const uint32_t C1 = Context.Stage(1, Press.Colour);
  if (Code == ToolPullIn || Code == ToolPushOut)
    ABGridPullPushClick(Context.Presets, C1, Code == ToolPushOut, Press.ShiftKey());
  else if (Code == ToolMovePoint || Code == ToolMarquee || Code == ToolMoveFour)
    FDrag.Start(Context.Presets, C1, Code == ToolMoveFour, Press.ShiftKey(), Press.X, Press.Y);
  else if (Code < 0)
    // Without a replace type this says "No tool selected".
    ABColourReplaceClick(Context.Presets, C1, Context.BrushColor, Context.Tools.ABTatType);
}

std::unique_ptr<TPageModel> MakeABGridPage(TPageContext& Context) {
  return std::make_unique<TABGridPage>(Context);
}

}  // namespace kromel
