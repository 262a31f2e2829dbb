/*
 * Checks that the window's view state survives storing, saving, loading and restoring through a
 * settings file in a temporary folder. It also checks the rule that sizes the tools column against
 * the window width.
 */
#include "session/window_view_settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kromel {
namespace {

// Compares every field the tests set, the analyzer's check boxes included, so any field the
// settings drop makes the round trip fail.
bool SameView(const TWindowViewState& A, const TWindowViewState& B) {
  const TAnalyzerSettings &X = A.Analyzer, &Y = B.Analyzer;
  return X.Histogram == Y.Histogram && X.Waveform == Y.Waveform && X.Vectorscope == Y.Vectorscope &&
         X.Averages == Y.Averages && X.ColorSort == Y.ColorSort && X.LutStatistics == Y.LutStatistics &&
         X.Parade == Y.Parade && X.WindowVisible == Y.WindowVisible && A.ToolsWidth == B.ToolsWidth &&
         A.ICCMode == B.ICCMode && A.CustomICC == B.CustomICC &&
         A.DiscardImageProfiles == B.DiscardImageProfiles &&
         A.ProofingProfileFileName == B.ProofingProfileFileName && A.ColorCircle == B.ColorCircle &&
         A.LutCurves == B.LutCurves && A.Gradient == B.Gradient && A.Swatches == B.Swatches;
}

// What the window showed comes back from the settings file as it was; a
// first start (nothing stored) keeps the window's own state.
TEST(WindowViewSettings, ShownStateRoundTripsThroughTheSettingsFile) {
  testing::TTestTempDir Dir("kromel_view_settings");
  const std::string File = Dir.File("settings.xml");
  TWindowViewState Own;  // the analyzer's check boxes as built
  Own.Analyzer.Histogram = Own.Analyzer.Waveform = Own.Analyzer.Vectorscope = true;
  Own.ToolsWidth = 420;
  {
    TSessionSettings First;
    LoadSessionSettings(First, true, std::make_shared<TSettingsFile>(File));
    // A settings file that holds nothing yet must leave the window's own state untouched.
    TWindowViewState Restored = Own;
    RestoreWindowView(First.Main, Restored);
    EXPECT_TRUE(SameView(Restored, Own));
  }
  TWindowViewState Shown;
  Shown.Analyzer.Histogram = true;
  Shown.Analyzer.Averages = false;
  Shown.Analyzer.LutStatistics = true;
  Shown.Analyzer.Parade = true;
  Shown.Analyzer.WindowVisible = true;
  Shown.ColorCircle = Shown.Gradient = Shown.Swatches = true;
  Shown.ToolsWidth = 502;
  Shown.ICCMode = 2;
  Shown.CustomICC = "/icc/monitor.icc";
  Shown.DiscardImageProfiles = true;
  Shown.ProofingProfileFileName = "/icc/proof.icc";
  TSessionSettings Out;
  StoreWindowView(Shown, Out.Main);
  SaveSessionSettings(Out, std::make_shared<TSettingsFile>(File));
  TSessionSettings In;
  LoadSessionSettings(In, true, std::make_shared<TSettingsFile>(File));
  // Restoring onto Own rather than a default state matters here. A field that is not read back
  // keeps Own's differing value, such as Waveform set to true, and SameView then fails.
  TWindowViewState Back = Own;
  RestoreWindowView(In.Main, Back);
  EXPECT_TRUE(SameView(Back, Shown));
}

TEST(WindowViewSettings, ToolsColumnKeepsRoomForThePreview) {
  // A stored width that fits is kept, and 0 falls back to the default 420. A width of 1200 on a
  // 1000-wide window is cut to 850, and 50 is raised to 200.
  EXPECT_EQ(ToolsColumnWidth(500, 1280, 420), 500);
  EXPECT_EQ(ToolsColumnWidth(0, 1280, 420), 420);
  EXPECT_EQ(ToolsColumnWidth(1200, 1000, 420), 850);
  EXPECT_EQ(ToolsColumnWidth(50, 1000, 420), 200);
}

}  // namespace
}  // namespace kromel
