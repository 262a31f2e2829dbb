#include "session/pages/mask_page.h"

#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "foundation/platform_helpers.h"
#include "session/session_core.h"

namespace kromel {

int32_t TMaskPage::Selector() const {
  return Context.Session.ReadPreset([](const TKromelPreset& P) {
    const TMaskAdjustments* M = P.MaskUnit();
    return M != nullptr ? M->MaskType->Value : -1;
  });
}

void TMaskPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  const int32_t Item = Selector();
  if (Context.Tools.MaskPicker)
    MaskReferencePickClick(Context.Presets, Context.Stage(6, Press.Colour));
  else if (Item == 20 || Item == 21)
    MaskPickClick(Context.Presets, Item, Context.Stage(6, Press.Colour), Press.ShiftKey(), Press.Alt());
  else if (Item == 22)
    FPaint.Start(Context.Presets, Press.Colour, Code == ToolMoveFour, Press.Alt() || IsAltKeyDown());
  else if (Item >= 0)
    MaskCurvePickClick(Context.Presets,
                       MaskPickerMarkers(Item, Press.Colour, Context.Stage(7, Press.Colour))[0]);
}

void TMaskPage::ColourDrag(const TColourPress& Drag) {
  if (FPaint.Active()) FPaint.Move(Drag.Colour, Drag.Alt() || IsAltKeyDown());
}

void TMaskPage::PickerMoved() {
  const TPickerState& P = Context.Picker;
  Context.MaskMarkers = MaskPickerMarkers(Selector(), P.PickerColor, Context.Stage(7, P.PickerColor));
}

std::unique_ptr<TPageModel> MakeMaskPage(TPageContext& Context) {
  return std::make_unique<TMaskPage>(Context);
}

}  // namespace kromel
