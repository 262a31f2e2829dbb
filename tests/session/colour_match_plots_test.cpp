// What the colour match dialog's distribution plot shows: the profile by
// the control double-clicked, hue amounts or (Command) the normalised mean
// saturations, always in a buffer of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "session/colour_match.h"
#include "session/colour_match_plots.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// Each test gets a composition root built from settings.xml; TearDown closes it before the base
// fixture tears down, since the root was built inside the fixture's setup.
class ColourMatchPlots : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
  }
  void TearDown() override {
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionRoot Root;
};

// Copies the Count floats starting at Data into a vector, so a comparison checks values rather
// than pointers and stays fixed if the sample changes later.
std::vector<float> Of(const TSample32& S) { return {S.Data, S.Data + S.Count}; }

TEST_F(ColourMatchPlots, TheTableOfControlsAndCommand) {
  TColorMatchModel M(Root);
  // Both profiles get MatchHueBins + 1 entries, the closing entry included, and the loop below
  // fills every one of them.
  M.SourceProfile.SetCount(MatchHueBins + 1);
  M.ReferenceProfile.SetCount(MatchHueBins + 1);
  for (int32_t I = 0; I <= MatchHueBins; ++I) {
    M.SourceProfile.Highlights.HueAmount[I] = float(I % 7);
    // Source saturations run from 40 to 44 and reference ones from -80 to -70, so normalisation
    // must go by absolute value: the source peaks at 44 (44 / 44 = 1) and the reference at -80
    // (-80 / 80 = -1).
    M.SourceProfile.Highlights.Saturation[I] = 40.0f + float(I % 5);
    M.ReferenceProfile.Highlights.HueAmount[I] = float(I % 3) + 10;
    M.ReferenceProfile.Highlights.Saturation[I] = -80.0f + float(I % 11);
  }
  const std::vector<float> SrcHue = Of(M.SourceProfile.Highlights.HueAmount.S);
  const std::vector<float> SrcSat = Of(M.SourceProfile.Highlights.Saturation.S);
  const std::vector<float> RefHue = Of(M.ReferenceProfile.Highlights.HueAmount.S);
  const std::vector<float> RefSat = Of(M.ReferenceProfile.Highlights.Saturation.S);
  // Builds the expected plot independently: it divides each value by the largest absolute value,
  // and the 1e-7 floor keeps an all-zero vector from dividing by zero.
  const auto Normalised = [](std::vector<float> V) {
    float Peak = 1e-7f;
    for (float X : V) Peak = std::max(Peak, std::fabs(X));
    for (float& X : V) X /= Peak;
    return V;
  };
  struct TCase {
    TMatchPlotControl Control;
    bool Command;
    std::vector<float> Expect;
    std::string Caption;
  };
  // Command picks the normalised saturations, otherwise the raw hue amounts; SourceDistribution
  // reads the source profile and Other the reference.
  const TCase Cases[] = {
      {TMatchPlotControl::SourceDistribution, false, SrcHue, "Hue amount distribution"},
      {TMatchPlotControl::SourceDistribution, true, Normalised(SrcSat), "Avg saturation distribution"},
      {TMatchPlotControl::Other, false, RefHue, "Hue amount distribution"},
      {TMatchPlotControl::Other, true, Normalised(RefSat), "Avg saturation distribution"},
  };
  for (const TCase& C : Cases) {
    TMatchDistributionPlot Plot;
    ASSERT_TRUE(MakeMatchDistributionPlot(M, C.Control, C.Command, Plot));
    EXPECT_EQ(std::string(Plot.Caption), C.Caption);
    EXPECT_FALSE(Plot.Wave.IsStereo);
    EXPECT_EQ(Plot.Wave.GetSampleRate(), 44100);
    EXPECT_EQ(Of(Plot.Wave.Mono), C.Expect);
    // The plot's buffer must differ from each of the four profile buffers, so the plot owns its
    // data.
    for (const TColorMatchingProfile* P : std::initializer_list<const TColorMatchingProfile*>{&M.SourceProfile.Highlights, &M.ReferenceProfile.Highlights})
      for (const TMatchSample* S : std::initializer_list<const TMatchSample*>{&P->HueAmount, &P->Saturation}) EXPECT_NE(Plot.Wave.Mono.Data, S->S.Data);
    if (C.Command) {
      float Peak = 0;
      for (float X : Of(Plot.Wave.Mono)) Peak = std::max(Peak, std::fabs(X));
      // For the reference the absolute peak is |-80 / 80| = 1, so the peak is exactly 1 in both
      // Command cases.
      EXPECT_EQ(Peak, 1.0f);
    }
  }
  // The dialog's own buffers are as they were.
  EXPECT_EQ(Of(M.SourceProfile.Highlights.Saturation.S), SrcSat);
  // Normalising for the plot must not write back into the dialog's profiles.
  EXPECT_EQ(Of(M.ReferenceProfile.Highlights.Saturation.S), RefSat);
  EXPECT_EQ(Of(M.SourceProfile.Highlights.HueAmount.S), SrcHue);
}

}  // namespace
}  // namespace kromel
