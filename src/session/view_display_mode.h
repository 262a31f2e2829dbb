// The View menu's display modes of the preview: the items of "Show separate
// channels" with the "Show clip warnings" tick, and the mode they select.
#pragma once
#include <array>
#include <cstdint>

namespace kromel {

struct TSeparateChannelItem {
  const char* Name;      // the menu item's name
  const char* Caption;   // English caption (translated when shown)
  const char* Shortcut;  // key sequence text
  uint8_t Mode;          // display mode (the composite gives 0 or 1)
};

// The view modes of the preview: one picture, or two compared.
enum class TViewMode { Result, Before, Reference, CompareSideBySide, CompareStacked, CompareSplit };

bool IsCompareMode(TViewMode Mode);

// The View menu's mode items and the "Show Reference" tick as one state.
// In one picture the tick is the Reference item; in a comparison it puts
// the reference in the second pane instead of the before image.
class TViewModeState {
 public:
  TViewMode Mode() const { return FMode; }
  bool ShowReference() const { return FShowReference; }
  bool ShowBefore() const { return FMode == TViewMode::Before; }
  bool Compare() const { return IsCompareMode(FMode); }
  // While comparing, the graded pane shows the image before the grade.
  bool GradedBefore() const { return Compare() && FGradedBefore; }
  void SetGradedBefore(bool Before) { FGradedBefore = Before && Compare(); }
  // A mode item chosen: Result and Before clear the tick, Reference sets
  // it, a comparison keeps it. One picture puts the graded pane back.
  void Select(TViewMode Mode);
  // The tick set or cleared: in one picture Reference or Result follows.
  void SetShowReference(bool Show);

 private:
  TViewMode FMode = TViewMode::Result;
  bool FShowReference = false;
  bool FGradedBefore = false;
};

// In menu order: RGB Composite, Red, Green, Blue, Alpha channel,
// Grayscale, Blacks / Whites, CMYK Black, False colors.
const std::array<TSeparateChannelItem, 9>& SeparateChannelItems();

// The display mode of the ticked item (index into SeparateChannelItems;
// out of range counts as the composite): the composite gives 1 with clip
// warnings ticked, else 0.
uint8_t DisplayModeOf(int32_t Item, bool ClipWarnings);

}  // namespace kromel
