/*
 * Applies each tools-bar choice to the shared TToolState, and every entry point calls FollowPage
 * first so the state's Page matches the page shown. Choosing an A/B replace or curves
 * targeted-adjustment type parks the selected tool item through ParkedIndex. Clearing the type
 * hands the parked item back through SelectTool. Only SelectTool with a non-negative code and
 * PageChanged call ToolChanged.
 */
#include "session/tool_selection.h"

#include "session/pages/curves_page.h"
#include "session/pages/page_model.h"
#include "session/session_tools.h"
#include "session/window_commands.h"

namespace kromel {

void TToolSelection::FollowPage() {
  if (FPages.Current() != nullptr) FTools.Page = FPages.CurrentId();
}

void TToolSelection::SelectTool(int32_t Code) {
  FollowPage();
  if (Code < 0) {
    // A negative code parks only an item that is selected; an item already parked stays as it is,
    // and ToolChanged is not called.
    if (FTools.ToolItem >= 0) FTools.ToolItem = ParkedIndex(FTools.ToolItem);
    return;
  }
  // Code is non-negative here, so both parts are too: code 66 gives item 2 and sub-tool 2.
  FTools.ToolItem = Code % 32;
  FTools.ToolSubTool = Code / 32;
  FTools.ToolChanged();
}

void TToolSelection::SelectToolKey(int32_t Item, bool NextSubTool) {
  SelectTool(ToolKeyCode(FTools.Code(), Item, NextSubTool));
}

void TToolSelection::SetMaskPicker(bool Down) {
  FollowPage();
  if (Down) {
    FTools.DeactivateTools();
    FTools.MaskPicker = true;
  } else {
    // Releasing the picker resets all pickers rather than clearing only MaskPicker.
    FTools.ResetPickers();
  }
}

void TToolSelection::SetABReplaceType(int32_t Type) {
  FollowPage();
  if (Type >= 0) {
    // Pickers go off before the type is set, so a picker and a replace type are never active
    // together.
    FTools.PickersOff();
    FTools.ABTatType = Type;
    if (FTools.ToolItem >= 0) FTools.ToolItem = ParkedIndex(FTools.ToolItem);
    return;
  }
  if (FTools.ABTatType >= 0) FTools.ABTatType = ParkedIndex(FTools.ABTatType);
  // Only a parked item (negative) is handed back; a tool chosen meanwhile is kept.
  if (FTools.ToolItem < 0) SelectTool(ParkedIndex(FTools.ToolItem));
}

void TToolSelection::SetCurvesTatType(int32_t Type) {
  FollowPage();
  if (Type >= 0) {
    FTools.PickersOff();
    FTools.CurvesTatType = Type;
    // ModelCurvesTatType is cleared to -1 whenever a curves type is chosen.
    FTools.ModelCurvesTatType = -1;
    // The type adjusts the RGB curves: the selector leaves Master for them.
    if (auto* Curves = dynamic_cast<TCurvesPage*>(FPages.Find(TCurvesPage::Id)))
      if (Curves->MRGBItemIndex == 0) Curves->MRGBItemIndex = 1;
    if (FTools.ToolItem >= 0) FTools.ToolItem = ParkedIndex(FTools.ToolItem);
    if (FTools.ABTatType >= 0) FTools.ABTatType = ParkedIndex(FTools.ABTatType);
    return;
  }
  if (FTools.CurvesTatType >= 0) FTools.CurvesTatType = ParkedIndex(FTools.CurvesTatType);
  if (FTools.ToolItem < 0) SelectTool(ParkedIndex(FTools.ToolItem));
}

void TToolSelection::PageChanged(bool ByUser) {
  FollowPage();
  // Only a user's page change resets the pickers; a programmatic change keeps them.
  if (ByUser) FTools.ResetPickers();
  FTools.ToolChanged();
}

}  // namespace kromel
