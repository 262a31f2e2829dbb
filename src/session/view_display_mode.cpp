/*
 * Holds the fixed table of "Show separate channels" items and maps a ticked item to its display
 * mode, with the composite depending on the clip-warnings tick. TViewModeState keeps the view
 * mode, the Reference tick and the graded-before flag consistent. Select and SetShowReference each
 * update the other's value in one picture, and leave the tick alone during a comparison.
 */
#include "session/view_display_mode.h"

#include <cstddef>

#include "images/image32_display_mode.h"
#include "platform/translate.h"

namespace kromel {

const std::array<TSeparateChannelItem, 9>& SeparateChannelItems() {
  // A function-local static, built on the first call and shared by every caller afterwards.
  static const std::array<TSeparateChannelItem, 9> Items = {{
      {"SingleChannelRGB", N_("RGB Composite"), "Ctrl+2", dmComposite},
      {"SingleChannelRed", N_("Red"), "Ctrl+3", dmRed},
      {"SingleChannelGreen", N_("Green"), "Ctrl+4", dmGreen},
      {"SingleChannelBlue", N_("Blue"), "Ctrl+5", dmBlue},
      {"SingleChannelAlpha", N_("Alpha channel"), "Ctrl+6", dmAlpha},
      {"SingleChannelGrayscale", N_("Grayscale"), "Ctrl+7", dmLuminance},
      {"SingleChannelBlacksWhites", N_("Blacks / Whites"), "Ctrl+8", dmExtremes},
      {"SingleChannelCMYKBlack", N_("CMYK Black"), "Ctrl+Shift+9", dmMaxChannel},
      {"SingleChannelFalsecolors", N_("False colors"), "Ctrl+9", dmFalseColor},
  }};
  return Items;
}

uint8_t DisplayModeOf(int32_t Item, bool ClipWarnings) {
  const auto& Items = SeparateChannelItems();
  // Index 0, the composite, also takes this branch, so its own Mode field is never read. Item 3
  // gives dmBlue, while 0, -1 or 9 give dmClipWarning or dmComposite.
  if (Item <= 0 || Item >= int32_t(Items.size())) return ClipWarnings ? dmClipWarning : dmComposite;
  return Items[std::size_t(Item)].Mode;
}

bool IsCompareMode(TViewMode Mode) {
  return Mode == TViewMode::CompareSideBySide || Mode == TViewMode::CompareStacked ||
         Mode == TViewMode::CompareSplit;
}

void TViewModeState::Select(TViewMode Mode) {
  FMode = Mode;
  if (!IsCompareMode(Mode)) {
    // A comparison keeps both the tick and FGradedBefore, so a later comparison shows the same
    // second pane.
    FShowReference = Mode == TViewMode::Reference;
    FGradedBefore = false;
  }
}

void TViewModeState::SetShowReference(bool Show) {
  FShowReference = Show;
  // While comparing, only the tick changes: the mode and the graded-before flag stay.
  if (Compare()) return;
  FGradedBefore = false;
  // Clearing the tick moves only Reference back to Result; Before stays Before.
  if (Show)
    FMode = TViewMode::Reference;
  else if (FMode == TViewMode::Reference)
    FMode = TViewMode::Result;
}

}  // namespace kromel
