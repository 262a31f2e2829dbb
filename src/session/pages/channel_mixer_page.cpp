#include "session/pages/channel_mixer_page.h"

#include "foundation/platform_helpers.h"

namespace kromel {

void TChannelMixerPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  float R, G, B;
  MixerLinearColour(Context.Presets, Context.ImageColorSpace ? Context.ImageColorSpace() : 0,
                    Press.Colour, R, G, B);
  if (Code == ToolMovePoint)
    FDrag.Start(Context.Presets, R, G, B, Press.ShiftKey(), Press.X, Press.Y);
  else
    ChannelMixerToolClick(Context.Presets, Code, R, G, B, Press.Alt() || IsAltKeyDown(),
                          Context.Tools.MixerRules);
}

std::unique_ptr<TPageModel> MakeChannelMixerPage(TPageContext& Context) {
  return std::make_unique<TChannelMixerPage>(Context);
}

}  // namespace kromel
