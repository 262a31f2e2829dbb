#include "session/pages/cl_grid_page.h"

#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

void TCLGridPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  const uint32_t C2 = Context.Stage(2, Press.Colour);
  if (Code == ToolPullIn || Code == ToolPushOut)
    CLGridPullPushClick(Context.Presets, C2, Code == ToolPushOut, Press.ShiftKey());
  else if (Code == ToolMovePoint || Code == ToolMarquee || Code == ToolMoveFour)
    FDrag.StartCL(Context.Presets, C2, Code == ToolMoveFour, Press.ShiftKey(), Press.X, Press.Y);
  else if (Code < 0)
    PlatformShowMessage(_("No tool selected"));
}

std::unique_ptr<TPageModel> MakeCLGridPage(TPageContext& Context) {
  return std::make_unique<TCLGridPage>(Context);
}

}  // namespace kromel
