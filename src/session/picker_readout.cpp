/*
 * Formats the picker's before and after colours for the status bar and places the picker marker on
 * registered grid editors. TPickerGrids holds editor pointers with their axes; Add replaces an
 * editor's earlier entry, and Show reads the picker's grid coordinates for each editor, then asks
 * it to redraw.
 */
#include "session/picker_readout.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_readouts.h"
#include "controls/dot_grid_editor.h"
#include "platform/translate.h"
#include "session/session_picker.h"

namespace kromel {

std::string PickerReadout(const TPickerState& Picker, int32_t Format, TCMSTransform LabTransform, float Gamma) {
  // The BGRA values as 0xRRGGBB.
  auto Text = [&](uint32_t C) {
    // Only the low 24 bits are passed, so the top byte is dropped.
    std::string T = ColorPickerText(int32_t(C & 0xFFFFFFu), Format, LabTransform, Gamma);
    std::replace(T.begin(), T.end(), '\t', ' ');
    return T;
  };
  return _("Before: ") + Text(Picker.PickerColor) + "    " + _("After: ") + Text(Picker.PickerColorAfter);
}

void TPickerGrids::Add(TDotGridEditor& Editor, TPickerAxes Axes) {
  Remove(Editor);
  FGrids.emplace_back(&Editor, Axes);
}

void TPickerGrids::Remove(TDotGridEditor& Editor) {
  FGrids.erase(std::remove_if(FGrids.begin(), FGrids.end(), [&](const auto& P) { return P.first == &Editor; }),
               FGrids.end());
}

void TPickerGrids::Show(const TPickerState& Picker) const {
  for (const auto& [Editor, Axes] : FGrids) {
    // BL plots B across while AB and AL plot A; AB plots B upward, the others L.
    const float X = Axes == TPickerAxes::BL ? Picker.GridB : Picker.GridA;
    const float Y = Axes == TPickerAxes::AB ? Picker.GridB : Picker.GridL;
    Editor->PickerVisible = Picker.PointerOverPreview && std::isfinite(X) && std::isfinite(Y);
    if (Editor->PickerVisible) {
      // Grid units are tenths of model units, so 1.5 becomes 15; clamping to plus or minus 1e6
      // keeps the value within int32_t before conversion.
      Editor->PickerX = int32_t(std::nearbyint(std::clamp(X * 10.0f, -1e6f, 1e6f)));
      Editor->PickerY = int32_t(std::nearbyint(std::clamp(Y * 10.0f, -1e6f, 1e6f)));
    }
    // Every editor is asked to redraw, including those whose marker was hidden.
    if (Editor->OnInvalidate) Editor->OnInvalidate();
  }
}

}  // namespace kromel
