// What the main window shows that the settings keep between runs: the
// analyzer's panels and visibility, the tools column's width and the view's
// colour management, moved between the window's state and TMainSettings.
#pragma once
#include <cstdint>
#include <string>

#include "session/session_analyzer.h"
#include "session/session_settings.h"

namespace kromel {

struct TWindowViewState {
  TAnalyzerSettings Analyzer;  // the panels' ticks and WindowVisible
  // The panels TAnalyzerSettings does not carry.
  bool ColorCircle = false, LutCurves = false, Gradient = false, Swatches = false;
  int32_t ToolsWidth = 0;      // the tools column; 0: none stored
  int32_t ICCMode = 0;
  std::string CustomICC;
  bool DiscardImageProfiles = false;
  std::string ProofingProfileFileName;
};

class TViewColourManagement;

// The view's colour management as the settings keep it, into State.
void StoreViewColour(const TViewColourManagement& Colour, TWindowViewState& State);
// State into the stored values (the rest of M is kept).
void StoreWindowView(const TWindowViewState& State, TMainSettings& M);
// The stored values over State; the view values only when the store held
// them (a first start keeps the window's own).
void RestoreWindowView(const TMainSettings& M, TWindowViewState& State);

// The tools column's width for a window Width wide: Stored within the
// room the preview leaves (at least MinTools, the preview at least
// MinPreview); Stored <= 0 gives Otherwise.
int32_t ToolsColumnWidth(int32_t Stored, int32_t Width, int32_t Otherwise, int32_t MinTools = 200,
                         int32_t MinPreview = 150);

}  // namespace kromel
