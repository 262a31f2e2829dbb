// What the picked colour shows beyond the pages: the status bar's readout
// of the colours before and after the LUT, and the picker's marker on the
// grid editors that show it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "colour/cms_hook.h"

namespace kromel {

class TDotGridEditor;
struct TPickerState;

// "Before: … After: …" in readout format Format (0..14: RGB, RGB %, linear
// RGB, HSV, HSL, HSP, Lab, LCh, the working model's three pairs, XYZ, xyY,
// YUV, CMYK); fields are parted by spaces.
std::string PickerReadout(const TPickerState& Picker, int32_t Format, TCMSTransform LabTransform, float Gamma);

// Which picker coordinates a grid editor plots: the A/B plane, or the
// lightness against A or B.
enum class TPickerAxes { AB, AL, BL };

// The grid editors that show the picked colour. An editor must outlive the
// list or be removed first.
class TPickerGrids {
 public:
  void Add(TDotGridEditor& Editor, TPickerAxes Axes);
  void Remove(TDotGridEditor& Editor);
  // Each editor's marker at the picked colour (grid units are ten model
  // units), hidden off the preview or at a position that is not a number;
  // each editor is told to draw again.
  void Show(const TPickerState& Picker) const;

 private:
  std::vector<std::pair<TDotGridEditor*, TPickerAxes>> FGrids;
};

}  // namespace kromel
