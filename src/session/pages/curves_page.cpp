#include "session/pages/curves_page.h"

#include "foundation/platform_helpers.h"

namespace kromel {

void TCurvesPage::ColourPress(const TColourPress& Press) {
  if (Press.Alt()) {
    Context.SetBrushColor(BGRAToColor(Press.Colour));
    return;
  }
  const uint32_t C3 = Context.Stage(3, Press.Colour);
  const int32_t Type = Context.Tools.CurvesTatType;
  if (Type >= 0) {
    // Shift with Hue, Sat or Lum edits the picked colour itself.
    if (Press.ShiftKey() && Type >= 3)
      FDrag.Start(Context.Presets, C3, Type, Press.Y);
    else
      FDrag.StartTowards(Context.Presets, C3, Type, Context.BrushColor);
    if (Context.OnCursorChanged) Context.OnCursorChanged();
  } else if ((Press.ShiftKey() && Press.Command()) || (IsShiftKeyDown() && IsCommandKeyDown())) {
    CurvesAddToRGBClick(Context.Presets, C3);
  }
}

void TCurvesPage::ColourDrag(const TColourPress& Drag) {
  // The colour under the pointer leads the drag towards the reference
  // colour.
  if (FDrag.SameColour())
    FDrag.Move(Drag.Y);
  else if (FDrag.Active())
    FDrag.MoveTowards(Context.Stage(3, Drag.Colour));
}

bool TCurvesPage::ColourRelease() {
  const bool Was = FDrag.Active();
  const bool Changed = FDrag.End();
  // The targeted adjustment's drag cursor gives way.
  if (Was && Context.OnCursorChanged) Context.OnCursorChanged();
  return Changed;
}

void TCurvesPage::PickerMoved() {
  const TPickerState& P = Context.Picker;
  TCurvesPickerInput In;
  In.Stage2Colour = P.PickerUnprocessed ? P.PickerColor : Context.Stage(2, P.PickerColor);
  In.Stage3Colour = P.PickerUnprocessed ? P.PickerColor : Context.Stage(3, P.PickerColor);
  Context.CurvesMarkers = CurvesPickerMarkers(In);
}

std::unique_ptr<TPageModel> MakeCurvesPage(TPageContext& Context) {
  return std::make_unique<TCurvesPage>(Context);
}

}  // namespace kromel
