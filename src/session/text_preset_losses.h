// What a text preset (.lux) reads into a preset, and what it leaves out of
// the grade it was saved from: the LUTs it does not carry and anything else
// a read-back of the saved text does not give again.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/kromel_preset.h"

namespace kromel {

class TControlledParameterGrid;

// What a text preset brings that its reading depends on or leaves out.
struct TTextPresetState {
  // The colour model a preset has once the text is read into it: the one
  // the text states, else its own.
  int32_t ColorModel = 0;
  // The text switches the external LUT on (it never carries the LUT).
  bool ExternalLutOn = false;
  // The text chooses the custom input log curve (it never carries the curve).
  bool CustomLogOn = false;
};

// The state of the text file FileName read over Preset; Preset's own model
// and nothing switched on when the file is no preset.
TTextPresetState TextPresetState(const TKromelPreset& Preset, const std::string& FileName);

// While it lives, the A/B and C/L grids read a text's shape afresh, the
// A/B grids at the ranges of their layout under colour model Model.
class TTextGridLayouts {
 public:
  TTextGridLayouts(TKromelPreset& Preset, int32_t Model);
  ~TTextGridLayouts();
  TTextGridLayouts(const TTextGridLayouts&) = delete;
  TTextGridLayouts& operator=(const TTextGridLayouts&) = delete;

 private:
  std::array<TControlledParameterGrid*, 2> AB, CL;
};

// The text file into Preset as the window reads it: its state, then the
// text with the grid layouts it states. False when the file does not load.
bool ReadTextPreset(TKromelPreset& Preset, const std::string& FileName, TTextPresetState& State);

// After Preset was saved as the text FileName: one message for each LUT in
// use the text does not keep, and one when the text read back gives another
// grade for any other reason. Each names the file and says to save as .luc.
void SayWhatTextPresetLeavesOut(const TKromelPreset& Preset, const std::string& FileName);

// After the text FileName of State was read into Preset: one message for
// each LUT the text switches on that it does not carry and Preset lacks.
void SayWhatTextPresetLacks(const TTextPresetState& State, const TKromelPreset& Preset,
                            const std::string& FileName);

}  // namespace kromel
