/*
 * Copies the view settings both ways between the window's state and TMainSettings, and sizes the
 * tools column. StoreWindowView marks the store as holding view values, and RestoreWindowView
 * copies the panels and width back only when that mark is set; colour management goes both ways
 * every time.
 */
#include "session/window_view_settings.h"

#include <algorithm>

#include "session/session_view_colour.h"

namespace kromel {

void StoreViewColour(const TViewColourManagement& Colour, TWindowViewState& State) {
  State.ICCMode = Colour.ICCMode;
  State.CustomICC = Colour.CustomICC;
  State.DiscardImageProfiles = Colour.DiscardImageProfiles;
  State.ProofingProfileFileName = Colour.ProofingProfileFileName;
}

void StoreWindowView(const TWindowViewState& S, TMainSettings& M) {
  M.AnalyzerHistogram = S.Analyzer.Histogram;
  M.AnalyzerWaveform = S.Analyzer.Waveform;
  M.AnalyzerVectorscope = S.Analyzer.Vectorscope;
  M.AnalyzerAverages = S.Analyzer.Averages;
  M.AnalyzerColorSort = S.Analyzer.ColorSort;
  M.AnalyzerLUTStatistics = S.Analyzer.LutStatistics;
  M.AnalyzerWaveformX2 = S.Analyzer.Parade;
  M.AnalyzerWindowVisible = S.Analyzer.WindowVisible;
  M.AnalyzerColorCircle = S.ColorCircle;
  M.AnalyzerLUTCurves = S.LutCurves;
  M.AnalyzerGradient = S.Gradient;
  M.AnalyzerSwatches = S.Swatches;
  // A width of 0 keeps the stored splitter position.
  if (S.ToolsWidth > 0) M.SplitterLeft = S.ToolsWidth;
  M.ViewStateStored = true;
  M.ICCMode = S.ICCMode;
  M.CustomICC = S.CustomICC;
  M.DiscardImageProfile = S.DiscardImageProfiles;
  M.ProofingProfileFileName = S.ProofingProfileFileName;
}

void RestoreWindowView(const TMainSettings& M, TWindowViewState& S) {
  // Out-of-range modes are pulled into 0..3, so a stored 7 becomes 3.
  S.ICCMode = std::clamp(M.ICCMode, 0, 3);
  S.CustomICC = M.CustomICC;
  S.DiscardImageProfiles = M.DiscardImageProfile;
  S.ProofingProfileFileName = M.ProofingProfileFileName;
  if (!M.ViewStateStored) return;
  S.Analyzer.Histogram = M.AnalyzerHistogram;
  S.Analyzer.Waveform = M.AnalyzerWaveform;
  S.Analyzer.Vectorscope = M.AnalyzerVectorscope;
  S.Analyzer.Averages = M.AnalyzerAverages;
  S.Analyzer.ColorSort = M.AnalyzerColorSort;
  S.Analyzer.LutStatistics = M.AnalyzerLUTStatistics;
  S.Analyzer.Parade = M.AnalyzerWaveformX2;
  S.Analyzer.WindowVisible = M.AnalyzerWindowVisible;
  S.ColorCircle = M.AnalyzerColorCircle;
  S.LutCurves = M.AnalyzerLUTCurves;
  S.Gradient = M.AnalyzerGradient;
  S.Swatches = M.AnalyzerSwatches;
  S.ToolsWidth = M.SplitterLeft;
}

int32_t ToolsColumnWidth(int32_t Stored, int32_t Width, int32_t Otherwise, int32_t MinTools,
                         int32_t MinPreview) {
  const int32_t Wanted = Stored > 0 ? Stored : Otherwise;
  // MinTools wins over MinPreview: Otherwise 300 in a 400-wide window gives 250, and in a 300-wide
  // window gives 200.
  return std::max(MinTools, std::min(Wanted, Width - MinPreview));
}

}  // namespace kromel
