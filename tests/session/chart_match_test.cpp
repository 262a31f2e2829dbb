/*
 * Tests the colour chart matcher from end to end. The fixture builds a session root, paints a
 * synthetic 6 x 4 chart photograph from the chart table's Lab values through a known camera
 * matrix, and runs TChartMatch in each mode. Parts() turns each preset section into text so a test
 * can tell which sections a match wrote, and DeltaE() compiles the preset's LUT and measures
 * CIEDE2000 against the table. The tests check the undo steps and their captions, refusals and
 * their messages, confirmation prompts, and that a cancel or an injected failure leaves the preset
 * byte for byte as it was. They also cover the headless command line, including a cube export that
 * ffmpeg applies when installed; the Argyll cases skip when the reference files or colverify are
 * absent.
 */
#include "session/pages/chart_match.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

#include "colour/channel_mixer.h"
#include "colour/log_gamma.h"
#include "engine/ab_grid.h"
#include "engine/basic_adjustments.h"
#include "engine/channel_mixer_unit.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "engine/log_decoder.h"
#include "engine/rgb_curves.h"
#include "fileio/image_save.h"
#include "platform/folders.h"
#include "lut/lut_lookup.h"
#include "lut/lut_statistics.h"
#include "session/headless_session.h"
#include "session/job_progress.h"
#include "session/session_view_colour.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

using kromel::testing::ProgramAvailable;
using kromel::testing::ReadBytes;
using kromel::testing::ReadText;
using kromel::testing::RunProgram;

// A known 3 x 3 matrix in linear light: what the camera did to the chart.
constexpr double CameraMatrix[9] = {1.10, 0.05, -0.08, -0.04, 0.92, 0.06, 0.03, -0.07, 1.15};

// Root is rebuilt for every test from settings.xml in the test's file area. S, P and C reach the
// session, its preset and the chart panel. Steps counts entries in the current undo list, so a
// test can prove that a refused or cancelled match recorded nothing. LastStep reads the list's
// undo caption, which tests compare with ChartMatchStep.
class ChartMatch : public SessionTest {
 protected:
  TSessionRoot Root;
  void SetUp() override {
    SessionTest::SetUp();
    BuildTestRoot(Root, File("settings.xml"));
  }
  TKromelSession& S() { return *Root.Session; }
  const TKromelPreset& P() { return Root.Session->Preset(); }
  TColourChartPanel& C() { return *Root.Chart; }
  int32_t Steps() { return Root.Presets->CurrentUndoList().Count(); }
  std::string LastStep() { return Root.Presets->CurrentUndoList().GetUndoCaption(); }

  // Table 0 as a photograph: 6 x 4 cells of 40 pixels, each patch's Lab
  // through the image profile, then Matrix in linear light (the profile's
  // own transfer curve), brightened by Stops.
  void Photograph(const double* Matrix = CameraMatrix, float Stops = 0) {
    TImage64& I = S().Image;
    // 240 x 160 is exactly 6 columns by 4 rows of 40-pixel cells, one cell per patch of table 0.
    I.SetSize(240, 160);
    // Lab goes to the image space in float; RGB has four zeroed slots while only three are read
    // back.
    cmsHTRANSFORM T = Root.ViewColour->LabToRGBFloatTransform();
    const TImageProfile Profile = Root.ViewColour->GetImageColorSpace();
    for (int32_t Patch = 0; Patch < 24; ++Patch) {
      const TColorCheckerPixel128& Q = C().Table.Patches[size_t(Patch)];
      const float Lab[3] = {Q.LabL, Q.LabA, Q.LabB};
      float RGB[4] = {};
      cmsDoTransform(T, Lab, RGB, 1);
      float Lin[3];
      // Out-of-gamut patches can come back outside [0, 1], so they are clipped before the
      // profile's curve linearises them.
      for (int32_t K = 0; K < 3; ++K) Lin[K] = GammaToLinearByProfile(Profile, std::clamp(RGB[K], 0.0f, 1.0f));
      uint16_t W[3];
      for (int32_t K = 0; K < 3; ++K) {
        double V = 0;
        // Output channel K is row K of Matrix dotted with the linear colour; with CameraMatrix,
        // red = 1.10 R + 0.05 G - 0.08 B.
        for (int32_t J = 0; J < 3; ++J) V += Matrix[3 * K + J] * Lin[J];
        // exp2(Stops) scales linear light: Stops 1 doubles it, the default 0 leaves it as is.
        V *= std::exp2(Stops);
        // The linear value is clipped to [0, 1], returned through the profile's curve, clipped
        // again and scaled to 16 bits with rounding, so 1.0 becomes 65535.
        W[K] = uint16_t(std::nearbyint(
            std::clamp(LinearToGammaByProfile(Profile, float(std::clamp(V, 0.0, 1.0))), 0.0f, 1.0f) *
            65535));
      }
      // Patch P fills row band P / 6 and column band P % 6; patch 7, for example, covers rows 40
      // to 79 and columns 40 to 79. Alpha is always full.
      for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 40; ++X) I.Row(Patch / 6 * 40 + Y)[Patch % 6 * 40 + X].Init(W[0], W[1], W[2], 65535);
    }
    C().SetImageSize(240, 160);
    // Each corner lands on the centre of a corner cell: x 20 and 220 centre the first and last
    // columns (0-40, 200-240), y 20 and 140 the first and last rows.
    C().SetCorners({20, 20, 220, 20, 20, 140, 220, 140});
  }

  // Each call builds a fresh matcher on the root's presets, chart panel, swatches and preferences.
  // Tests set Confirm, Shift, Progress, Checkpoint or EstimateMatrix on the copy before Run.
  TChartMatch Match(int32_t Mode) {
    TChartMatch M(*Root.Presets, C(), Root.Swatches.Items, Root.Settings.Preferences);
    M.Mode = Mode;
    return M;
  }

  // Each part of the preset a match may write, as text.
  std::map<std::string, std::string> Parts() {
    // Keys are the part names that TCase::Writes and Allowed use.
    std::map<std::string, std::string> Out;
    const auto Xml = [](const TSectionPreset* U) {
      std::string T;
      U->SaveToXML(T);
      return T;
    };
    const TKromelPreset& W = P();
    Out["Basic"] = Xml(W.Basic);
    Out["Mixer"] = Xml(W.ChannelMixer);
    // The switch value is appended so that turning curves on or off counts as a write even when
    // the curves' XML is the same.
    Out["Curves"] = Xml(W.RGBCurves) + std::to_string(P().CurvesEnabled->Value);
    Out["AB"] = Xml(W.ABGrid);
    Out["Log"] = Xml(W.LogDecoder);
    // The LUT table itself is folded into the Ext entry, so a change to its planes counts even
    // where the section's XML would match.
    const T3DLUTWithStatistics& Ext = *P().ExternalLUT->ExternalLUT;
    double Sum = 0;
    // Without planes Sum stays 0. Otherwise Size cubed entries are summed, weighted 1, 2 and 3 per
    // channel so that swapping two channels still changes the total; Size 33 gives 35937 entries.
    if (Ext.HasPlanes())
      for (int64_t I = 0; I < int64_t(Ext.Size) * Ext.Size * Ext.Size; ++I) Sum += Ext.R[I] + 2 * Ext.G[I] + 3 * Ext.B[I];
    Out["Ext"] = Xml(W.ExternalLUT) + std::to_string(P().ExternalLUTPosition->Value) + "/" +
                 std::to_string(Ext.Size) + "/" + std::to_string(Sum);
    // Sections that no mode names as a target share one entry, so a stray write to any of them
    // fails the equality check.
    Out["Others"] = Xml(W.Volume) + Xml(W.CLGrid) + Xml(W.Curves2D) + Xml(W.ModelCurves) +
                    Xml(W.Master) + Xml(W.Clipping);
    return Out;
  }

  // Mean and worst Delta E 2000 of the patches through the preset's LUT.
  std::pair<double, double> DeltaE() {
    // A 33-point LUT of the whole preset, through which every sampled patch is passed below.
    auto Lut = S().CompileLut(33, false);
    EXPECT_NE(Lut, nullptr);
    TImage128 Src, Ref;
    TBooleanArray N;
    // Src receives the colours sampled under the grid; only Src and the table's Lab values are
    // used here.
    EXPECT_TRUE(C().GetColorChartColorPairs(Src, Ref, N));
    cmsHTRANSFORM ToLab = Root.ViewColour->RGBFloatToLabTransform();
    double Sum = 0, Worst = 0;
    for (int32_t I = 0; I < 24; ++I) {
      float R = Src.Data[I].R, G = Src.Data[I].G, B = Src.Data[I].B;
      // Tetrahedral interpolation of the sample through the LUT, then conversion to Lab for
      // comparison with the patch's reference Lab.
      ProcessColorTetrahedralSingle(*Lut, R, G, B);
      const float In[4] = {R, G, B, 1};
      cmsCIELab Got{}, Want{};
      float Lab[3];
      cmsDoTransform(ToLab, In, Lab, 1);
      Got.L = Lab[0], Got.a = Lab[1], Got.b = Lab[2];
      const TColorCheckerPixel128& Q = C().Table.Patches[size_t(I)];
      Want.L = Q.LabL, Want.a = Q.LabA, Want.b = Q.LabB;
      // The weights 1, 1, 1 are the lightness, chroma and hue factors of CIEDE2000.
      const double D = cmsCIE2000DeltaE(&Got, &Want, 1, 1, 1);
      Sum += D;
      Worst = std::max(Worst, D);
    }
    return {Sum / 24, Worst};
  }
};

// Captions are the fixed prefix plus the mode's name, indexed 0 to 7 in Names' order.
TEST_F(ChartMatch, ModeNamesAndLimits) {
  const char* Names[] = {"White balance", "Color matrix", "Offsets+Matrix", "Curves",
                         "Curves+Matrix", "A/B",          "3DLUT",          "Curves+3DLUT"};
  for (int32_t M = 0; M < ChartMatchModeCount; ++M)
    EXPECT_EQ(ChartMatchStep(M), std::string("Match Color Chart with method ") + Names[M]);
  EXPECT_EQ(MatchingProgressText(40), "Matching: 40%");
  // The pinned points rise by 0.5 over the first five positions and by 1.5 over the next five,
  // each checked to within 1e-6.
  const std::pair<int32_t, float> Limits[] = {{0, 0.0f}, {5, 0.5f}, {8, 1.4f}, {10, 2.0f}};
  for (auto [Pos, Want] : Limits) EXPECT_NEAR(MatchingExtrapolationLimit(Pos), Want, 1e-6f) << Pos;
  // The low-saturation limit is 0.15 when asked with true and 0 with false.
  EXPECT_FLOAT_EQ(MatchingLowSaturationLimit(true), 0.15f);
  EXPECT_FLOAT_EQ(MatchingLowSaturationLimit(false), 0.0f);
}

// Every mode must add one step captioned with its name, change each part it names, and leave every
// part it neither names nor is allowed untouched; undo must restore the preset bytes.
TEST_F(ChartMatch, EachModeIsOneStepThatWritesOnlyItsTargets) {
  Photograph();
  struct TCase {
    int32_t Mode;
    std::vector<std::string> Writes;
  } Cases[] = {
      {ChartMatchWhiteBalance, {"Basic"}},
      {ChartMatchMatrix, {"Mixer"}},
      {ChartMatchOffsetsMatrix, {"Mixer"}},
      {ChartMatchCurves, {"Curves"}},
      {ChartMatchCurvesMatrix, {"Ext", "Mixer"}},
      {ChartMatchAB, {"AB"}},
      {ChartMatch3DLut, {"Ext"}},
      {ChartMatchCurves3DLut, {"Ext", "Curves"}},
  };
  // The snapshot is taken once: every case is undone at its end, so each starts from the same
  // preset.
  const auto Before = Parts();
  const std::string Bytes = Root.Presets->PresetBytes();
  // Parts a mode may write besides its own (the white balance knobs of a
  // log image, the input log curve switched off by Curves+Matrix).
  const std::map<int32_t, std::vector<std::string>> Allowed = {{ChartMatchCurvesMatrix, {"Basic", "Log"}}};
  for (const TCase& T : Cases) {
    // The step follows the state the match started from.
    const int32_t Count = Root.Presets->CurrentUndoList().Current + 1;
    TChartMatch M = Match(T.Mode);
    M.Confirm = [](const std::string&) { return true; };
    ASSERT_TRUE(M.Run()) << T.Mode << " " << M.Message;
    EXPECT_EQ(Root.Presets->CurrentUndoList().Current, Count) << T.Mode;
    EXPECT_EQ(LastStep(), ChartMatchStep(T.Mode));
    const auto After = Parts();
    // Three outcomes for each part: own means it must differ, allowed means it is unchecked,
    // anything else must be equal.
    for (const auto& [Name, Text] : Before) {
      const bool Own = std::find(T.Writes.begin(), T.Writes.end(), Name) != T.Writes.end();
      const auto A = Allowed.find(T.Mode);
      const bool May = Own || (A != Allowed.end() &&
                               std::find(A->second.begin(), A->second.end(), Name) != A->second.end());
      if (Own) {
        EXPECT_NE(After.at(Name), Text) << T.Mode << " leaves " << Name;
      } else if (!May) {
        EXPECT_EQ(After.at(Name), Text) << T.Mode << " writes " << Name;
      }
    }
    // Undo has to succeed and give back the exact original bytes, or the next case would start
    // from another preset.
    ASSERT_TRUE(Root.Presets->UndoStep());
    EXPECT_EQ(Root.Presets->PresetBytes(), Bytes) << T.Mode;
  }
  // Without a log curve the white balance knobs stay at 0.
  TChartMatch M = Match(ChartMatchMatrix);
  ASSERT_TRUE(M.Run());
  // After the loop the preset is back at its original, so this run starts with no log curve; both
  // knobs are checked at 0.5.
  EXPECT_FLOAT_EQ(P().Basic->Temperature->Value, 0.5f);
  EXPECT_FLOAT_EQ(P().Basic->Tint->Value, 0.5f);
}

// Photograph applies CameraMatrix in linear light, so the mixer the match writes should approach
// its inverse; each of the 9 coefficients must be within 0.03 of ChannelMixerInvert's result.
TEST_F(ChartMatch, MatrixModeRecoversTheInverseMatrix) {
  Photograph();
  TChartMatch M = Match(ChartMatchMatrix);
  ASSERT_TRUE(M.Run()) << M.Message;
  TChannelMixerParams Got;
  ChannelMixerSetDefault(Got);
  P().ChannelMixer->GetMatrix(Got);
  TChannelMixerParams Camera;
  ChannelMixerSetDefault(Camera);
  std::copy(CameraMatrix, CameraMatrix + 9, Camera.Matrix);
  TChannelMixerParams Inverse;
  ChannelMixerInvert(Inverse, Camera);
  double Worst = 0;
  for (int32_t K = 0; K < 9; ++K) Worst = std::max(Worst, std::fabs(Got.Matrix[K] - Inverse.Matrix[K]));
  // Printed for the log only; the bound below is what decides.
  std::printf("[ figures ] matrix recovery: worst coefficient error %.4f\n", Worst);
  EXPECT_LT(Worst, 0.03);
}

// Both passes must bring the mean below half the unmatched mean and lower the worst patch. Undo
// between passes makes the Shift pass start from the unmatched preset too.
TEST_F(ChartMatch, LutModeDeltaEBeforeAndAfter) {
  Photograph();
  const auto [Mean0, Worst0] = DeltaE();
  for (bool Shift : {false, true}) {
    TChartMatch M = Match(ChartMatch3DLut);
    M.Shift = Shift;
    ASSERT_TRUE(M.Run()) << M.Message;
    const auto [Mean, Worst] = DeltaE();
    std::printf("[ figures ] 3DLUT %s: mean dE2000 %.3f -> %.3f, worst %.3f -> %.3f\n",
                Shift ? "Shift+Match (no smoothing)" : "Match (smoothing)", Mean0, Mean, Worst0, Worst);
    EXPECT_LT(Mean, Mean0 / 2);
    EXPECT_LT(Worst, Worst0);
    ASSERT_TRUE(Root.Presets->UndoStep());
  }
}

// With too few swatches on either side Run fails with exactly one message naming the short side,
// and no step is recorded.
TEST_F(ChartMatch, SwatchModeNeedsTwoOfEach) {
  ASSERT_TRUE(C().SelectChartType(ChartItemSwatches, {}));
  struct TCase {
    int32_t Sources, References;
    const char* Said;
  } Cases[] = {
      {1, 1, "Not enough color pairs in the swatches panel. Please add more source and reference color pairs."},
      {2, 1, "Not enough reference color in the swatches panel. Please add more reference colors."},
      {1, 2, "Not enough source colors in the swatches panel. Please add more source colors."},
  };
  for (const TCase& T : Cases) {
    Root.Swatches.Clear();
    // Each swatch on a side is 0x10 above the one before, so no two are equal.
    for (int32_t I = 0; I < T.Sources; ++I) Root.Swatches.Add(0x203040u + uint32_t(I) * 0x10, false, nullptr);
    for (int32_t I = 0; I < T.References; ++I) Root.Swatches.Add(0x406080u + uint32_t(I) * 0x10, true, nullptr);
    ClearMessages();
    const int32_t Count = Steps();
    TChartMatch M = Match(ChartMatchMatrix);
    EXPECT_FALSE(M.Run());
    EXPECT_EQ(Messages(), std::vector<std::string>{T.Said});
    EXPECT_EQ(Steps(), Count);
  }
}

TEST_F(ChartMatch, LutNeedsFourPointsAndDropsDuplicates) {
  ASSERT_TRUE(C().SelectChartType(ChartItemSwatches, {}));
  const uint32_t Sources[] = {0x202020, 0x808080, 0x2040C0, 0x30A040};
  const uint32_t Targets[] = {0x181818, 0x909090, 0x3050B0, 0x40B050};
  const auto Fill = [&](int32_t N) {
    Root.Swatches.Clear();
    for (int32_t I = 0; I < N; ++I) Root.Swatches.Add(Sources[I], false, nullptr);
    for (int32_t I = 0; I < N; ++I) Root.Swatches.Add(Targets[I], true, nullptr);
  };
  // Three pairs are refused with a message and no step; four are accepted, and the LUT is placed
  // at position 3 and switched on.
  Fill(3);
  ClearMessages();
  int32_t Count = Steps();
  EXPECT_FALSE(Match(ChartMatch3DLut).Run());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Not enough color points for creating the LUT"});
  EXPECT_EQ(Steps(), Count);
  Fill(4);
  ClearMessages();
  EXPECT_TRUE(Match(ChartMatch3DLut).Run());
  EXPECT_EQ(LastStep(), ChartMatchStep(ChartMatch3DLut));
  EXPECT_EQ(P().ExternalLUTPosition->Value, 3);
  EXPECT_EQ(P().ExternalLUT->ExtLUTSwitch->Value, 1);

  // Two sources of one colour: both are named; OK drops the second.
  Root.Swatches.Clear();
  // The source at index 1 and at index 4 share a colour. The prompt numbers pairs from 0, hence
  // "(1)" and "(4)" below.
  const uint32_t Src[] = {0x202020, 0x808080, 0x2040C0, 0x30A040, 0x808080};
  const uint32_t Dst[] = {0x181818, 0x909090, 0x3050B0, 0x40B050, 0x2020F0};
  for (uint32_t C : Src) Root.Swatches.Add(C, false, nullptr);
  for (uint32_t C : Dst) Root.Swatches.Add(C, true, nullptr);
  std::vector<std::string> Asked;
  // Whatever the answer the question comes exactly once. Declining makes Run fail without a step;
  // accepting drops the second pair and records one step.
  for (bool Ok : {false, true}) {
    Asked.clear();
    Count = Steps();
    TChartMatch M = Match(ChartMatch3DLut);
    M.Confirm = [&](const std::string& Text) {
      Asked.push_back(Text);
      return Ok;
    };
    EXPECT_EQ(M.Run(), Ok);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find("Source image has duplicate colors"), std::string::npos);
    EXPECT_NE(Asked[0].find("\n(1) (0.502, 0.502, 0.502) -> "), std::string::npos) << Asked[0];
    EXPECT_NE(Asked[0].find(" and \n(4) (0.502, 0.502, 0.502) -> "), std::string::npos) << Asked[0];
    EXPECT_NE(Asked[0].find("Second color will be ignored"), std::string::npos);
    EXPECT_EQ(Steps(), Count + (Ok ? 1 : 0));
  }
}

// No photograph is painted, so every sample under the grid is black.
TEST_F(ChartMatch, BlackSamplesStopBeforeAnyQuestion) {
  // No image under the grid: every sample is black.
  C().SetImageSize(240, 160);
  C().SetCorners({20, 20, 220, 20, 20, 140, 220, 140});
  // Log input and the external LUT are switched on, yet the all-zero refusal must come before any
  // Confirm call, so Asked stays 0.
  testing::EditPreset(*Root.Presets, [](TKromelPreset& Q) {
    Q.LogDecoder->InputLog->SetValue(1);
    Q.ExternalLUT->ExtLUTSwitch->SetValue(1);
  });
  int32_t Asked = 0;
  TChartMatch M = Match(ChartMatch3DLut);
  M.Confirm = [&](const std::string&) { return ++Asked, true; };
  ClearMessages();
  EXPECT_FALSE(M.Run());
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"All source data is zero. Can not continue."});
}

// With log input and an external LUT already on at position 0, both LUT modes must warn first.
// Declining gives Cancelled, the same bytes and no new step.
TEST_F(ChartMatch, ExternalLutAtInputOfALogImageAsksFirst) {
  Photograph();
  testing::ComposePreset(*Root.Presets, [](TKromelPreset& Q) {
    Q.LogDecoder->InputLog->SetValue(1);
    Q.ExternalLUTPosition->SetValue(0);
    Q.ExternalLUT->ExtLUTSwitch->SetValue(1);
  });
  // The composed state becomes its own step, so the byte and step baselines below include it.
  Root.Presets->AddUndoStep("setup");
  const std::string Bytes = Root.Presets->PresetBytes();
  const int32_t Count = Steps();
  for (int32_t Mode : {ChartMatch3DLut, ChartMatchCurves3DLut}) {
    std::vector<std::string> Asked;
    TChartMatch M = Match(Mode);
    M.Confirm = [&](const std::string& Text) {
      Asked.push_back(Text);
      return false;
    };
    EXPECT_FALSE(M.Run());
    ASSERT_FALSE(Asked.empty());
    // rfind at position 0 is a starts-with test: the warning must open the first question.
    EXPECT_EQ(Asked[0].rfind("Warning! Ext. LUT is already used.", 0), 0u);
    EXPECT_EQ(M.Outcome, TChartMatchOutcome::Cancelled);
    EXPECT_EQ(Root.Presets->PresetBytes(), Bytes);
    EXPECT_EQ(Steps(), Count);
  }
}

// Mode 7 on a preset whose LUT already sits at position 3 and is on keeps that position and
// switch, and switches the RGB curves on.
TEST_F(ChartMatch, ModeSevenKeepsAnOutputLutOn) {
  Photograph();
  testing::EditPreset(*Root.Presets, [](TKromelPreset& Q) {
    Q.ExternalLUTPosition->SetValue(3);
    Q.ExternalLUT->ExtLUTSwitch->SetValue(1);
  });
  TChartMatch M = Match(ChartMatchCurves3DLut);
  ASSERT_TRUE(M.Run()) << M.Message;
  EXPECT_EQ(P().ExternalLUTPosition->Value, 3);
  EXPECT_EQ(P().ExternalLUT->ExtLUTSwitch->Value, 1);
  EXPECT_EQ(P().RGBCurves->RGBEnabled->Value, 1);
}

// A progress that cancels the job the first time it is told of a step.
class TCancelAtStep : public TJobProgress {
 public:
  // Cancel is called on the first progress report, so the match stops at its first reported step.
  void Step(double) override { Cancel(); }
};

// Cancels, through the progress, and failures, through an exception thrown at a named checkpoint,
// must both leave bytes, the Ext part and the step count as they were. A cancel says nothing; a
// failure gives exactly one message.
TEST_F(ChartMatch, CancelOrFailureLeavesEverythingAsItWas) {
  Photograph();
  testing::ComposePreset(*Root.Presets, [](TKromelPreset& Q) {
    Q.ExternalLUTPosition->SetValue(0);
    Q.ExternalLUT->ExtLUTSwitch->SetValue(0);
  });
  Root.Presets->AddUndoStep("setup");
  const std::string Bytes = Root.Presets->PresetBytes();
  // Ext is compared on its own because its text carries the LUT plane checksum as well as the
  // section's XML.
  const auto Ext = Parts().at("Ext");
  const int32_t Count = Steps();
  struct TCase {
    int32_t Mode;
    bool Cancel;  // else a failure inside the fit
    const char* Point;
  } Cases[] = {{ChartMatchOffsetsMatrix, true, nullptr}, {ChartMatch3DLut, true, nullptr},
               {ChartMatchCurvesMatrix, false, "mode4"},  {ChartMatch3DLut, false, "lut"}};
  for (const TCase& T : Cases) {
    TCancelAtStep Cancel;
    TChartMatch M = Match(T.Mode);
    // Progress is set only for cancel cases; Checkpoint is set always but throws only at the point
    // a failure case names.
    if (T.Cancel) M.Progress = &Cancel;
    M.Checkpoint = [&](const std::string& Point) {
      if (T.Point != nullptr && Point == T.Point) throw std::runtime_error("injected");
    };
    ClearMessages();
    EXPECT_FALSE(M.Run()) << T.Mode;
    EXPECT_EQ(M.Outcome, T.Cancel ? TChartMatchOutcome::Cancelled : TChartMatchOutcome::Failed);
    EXPECT_EQ(Messages().size(), T.Cancel ? 0u : 1u) << T.Mode;
    EXPECT_EQ(Root.Presets->PresetBytes(), Bytes) << T.Mode;
    EXPECT_EQ(Parts().at("Ext"), Ext) << T.Mode;
    EXPECT_EQ(Steps(), Count) << T.Mode;
  }
}

// A photograph without a chart, or the grid beside the image, gives nothing
// to fit: every mode says why, changes nothing and records nothing. The
// clean chart still matches in every mode.
TEST_F(ChartMatch, HopelessSamplesAreRefusedInEveryMode) {
  // Blank paints a uniform grey image under the grid; Beside puts all four corners outside the 240
  // x 160 image (x 300 to 500, y 200 to 320).
  const auto Blank = [&] {
    S().Image.SetSize(240, 160);
    for (int32_t Y = 0; Y < 160; ++Y)
      for (int32_t X = 0; X < 240; ++X) S().Image.Row(Y)[X].Init(32768, 32768, 32768, 65535);
    C().SetImageSize(240, 160);
    C().SetCorners({20, 20, 220, 20, 20, 140, 220, 140});
  };
  const auto Beside = [&] {
    Photograph();
    C().SetCorners({300, 200, 500, 200, 300, 320, 500, 320});
  };
  // The setup step gives each mode a fixed step count to compare against.
  Root.Presets->AddUndoStep("setup");
  for (const auto& [What, Prepare] :
       {std::pair<const char*, std::function<void()>>{"blank grey photograph", Blank}, {"grid beside the image", Beside}}) {
    Prepare();
    const std::string Bytes = Root.Presets->PresetBytes();
    const int32_t Count = Steps();
    for (int32_t Mode = 0; Mode < ChartMatchModeCount; ++Mode) {
      SCOPED_TRACE(std::string(What) + ", mode " + ChartMatchStepName(Mode));
      TChartMatch M = Match(Mode);
      int32_t Asked = 0;
      M.Confirm = [&](const std::string&) { return ++Asked, true; };
      ClearMessages();
      EXPECT_FALSE(M.Run());
      EXPECT_EQ(M.Outcome == TChartMatchOutcome::Done, false);
      EXPECT_EQ(Asked, 0) << "nothing to ask about";
      // Exactly one message, and it is the matcher's own Message.
      EXPECT_EQ(Messages(), std::vector<std::string>{M.Message});
      EXPECT_FALSE(M.Message.empty());
      EXPECT_TRUE(Root.Presets->PresetBytes() == Bytes) << "the preset changed";
      EXPECT_EQ(Steps(), Count);
    }
  }
  // Photograph also puts the corners back on the chart after Beside moved them off the image.
  Photograph();
  const auto [Mean0, Worst0] = DeltaE();
  for (int32_t Mode = 0; Mode < ChartMatchModeCount; ++Mode) {
    TChartMatch M = Match(Mode);
    ClearMessages();
    ASSERT_TRUE(M.Run()) << ChartMatchStepName(Mode) << ": " << M.Message;
    // Each clean run must lower the mean dE2000 and is undone before the next mode.
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    const auto [Mean, Worst] = DeltaE();
    std::printf("[ figures ] clean chart, %s: mean dE2000 %.2f -> %.2f, worst %.2f -> %.2f\n",
                ChartMatchStepName(Mode), Mean0, Mean, Worst0, Worst);
    EXPECT_LT(Mean, Mean0) << ChartMatchStepName(Mode);
    ASSERT_TRUE(Root.Presets->UndoStep());
  }
}

// With EstimateMatrix off only gains are fitted: the off-diagonal entries 1, 2, 3, 5, 6 and 7 of
// the row-major 3 x 3 must stay within 0.01 of 0.
TEST_F(ChartMatch, DiagonalGainsOnlyAndDarkOrGreyPairs) {
  Photograph();
  TChartMatch M = Match(ChartMatchMatrix);
  M.EstimateMatrix = false;
  ASSERT_TRUE(M.Run());
  TChannelMixerParams Got;
  ChannelMixerSetDefault(Got);
  P().ChannelMixer->GetMatrix(Got);
  for (int32_t K : {1, 2, 3, 5, 6, 7}) EXPECT_NEAR(Got.Matrix[K], 0, 0.01) << K;
  // CameraMatrix scales red by 1.10 and blue by 1.15, so the gains on entries 0 and 8 must move
  // from 1 by more than 0.02 together.
  EXPECT_GT(std::fabs(Got.Matrix[0] - 1) + std::fabs(Got.Matrix[8] - 1), 0.02);
}

// Argyll's reference of the chart through "Load...", matched, "Save..." and
// read back through our reader.
TEST_F(ChartMatch, ArgyllChartLoadedMatchedSavedAndReadBack) {
  const std::string Reference = "/usr/share/color/argyll/ref/ColorChecker.cie";
  // Skips when the reference file is absent at this path.
  if (!std::filesystem::exists(Reference)) GTEST_SKIP() << "argyll reference files not installed";
  ASSERT_TRUE(C().LoadColorChart(Reference));
  ASSERT_EQ(C().Table.Columns, 6);
  ASSERT_EQ(C().Table.Rows, 4);
  Photograph();
  TChartMatch M = Match(ChartMatch3DLut);
  ASSERT_TRUE(M.Run()) << M.Message;
  const auto [Mean, Worst] = DeltaE();
  std::printf("[ figures ] Argyll ColorChecker.cie matched (3DLUT): mean dE2000 %.3f, worst %.3f\n", Mean,
              Worst);
  // The Argyll chart matched by the LUT must reach a mean dE2000 below 1.5.
  EXPECT_LT(Mean, 1.5);
  const std::string Out = File("matched.cie");
  ASSERT_TRUE(C().SaveColorChart(Out, false));
  const std::vector<TColorCheckerPixel128> Written = C().Table.Patches;
  ASSERT_TRUE(C().LoadColorChart(Out));
  ASSERT_EQ(C().Table.Count, 24);
  // The file goes column by column named by column letter; the reader
  // makes each letter a row: the chart comes back turned, 4 x 6.
  ASSERT_EQ(C().Table.Columns, 4);
  for (size_t I = 0; I < 24; ++I) {
    const size_t Row = I / 6, Column = I % 6;
    const TColorCheckerPixel128 &A = Written[I], &B = C().Table.Patches[Column * 4 + Row];
    // About half a step of the written precision plus slack: L with three decimals (0.0005), a and
    // b with two (0.005).
    EXPECT_NEAR(A.LabL, B.LabL, 0.0006) << I;
    EXPECT_NEAR(A.LabA, B.LabA, 0.006) << I;
    EXPECT_NEAR(A.LabB, B.LabB, 0.006) << I;
  }
}

// One headless line loads the PNG, picks chart 0, matches with mode 6 on the given corners and
// exports a cube that must exist with exit status 0. Two refused lines follow, then an ffmpeg
// check of the cube.
TEST_F(ChartMatch, OneCommandLineMatchesAndExportsACubeThatFfmpegApplies) {
  Photograph();
  const std::string Picture = File("chart.png"), Cube = File("matched.cube");
  ASSERT_TRUE(SaveImage64ToFileNoProfile(S().Image, Picture));
  const std::string Corners = "/CHARTXY:20,20,220,20,20,140,220,140";
  {
    THeadlessSession Run;
    Run.SettingsFile = std::make_shared<TSettingsFile>(File("run.xml"));
    EXPECT_EQ(Run.Run({"kromel", Picture, "-ACTION:EXPORTLUT:" + Cube, "/CHART:0", "/CHARTMATCHMODE:6",
                       Corners, "-QUIT"}),
              0);
  }
  ASSERT_TRUE(FileExists(Cube));
  // A mode out of range and a chart of three patches: exit 1, nothing written.
  C().MakeCustomChart(3, 1);
  for (int32_t I = 0; I < 3; ++I) C().Table.Patches[size_t(I)].LabL = 30.0f + 20 * float(I);
  const std::string Three = File("three.cie");
  ASSERT_TRUE(C().Table.SaveColorChart(Three, "sRGB"));
  for (const std::vector<std::string>& Line :
       {std::vector<std::string>{"/CHART:0", "/CHARTMATCHMODE:9"}, std::vector<std::string>{"/CHARTMATCHMODE:6", "/CHART:" + Three}}) {
    const std::string Out = File("refused" + std::to_string(Line.size()) + ".cube");
    THeadlessSession Run;
    Run.SettingsFile = std::make_shared<TSettingsFile>(File("run.xml"));
    std::vector<std::string> Args = {"kromel", Picture, "-ACTION:EXPORTLUT:" + Out};
    Args.insert(Args.end(), Line.begin(), Line.end());
    // The second line ends with the chart file, which marks the three-patch case.
    const bool ThreePatches = Line.back() != "/CHARTMATCHMODE:9";
    // The three dots on three patches whichever way the chart file reads
    // (3 x 1 or 1 x 3); on one spot they would be refused as one colour.
    Args.push_back(ThreePatches ? "/CHARTXY:20,20,220,20,220,20,220,20" : Corners);
    Args.push_back("-QUIT");
    ::testing::internal::CaptureStderr();
    const int Exit = Run.Run(Args);
    const std::string Said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Exit, 1) << Line.back() << "\n" << Said;
    EXPECT_FALSE(FileExists(Out)) << Line.back();
    if (ThreePatches) {
      EXPECT_NE(Said.find("Not enough color points for creating the LUT"), std::string::npos) << Said;
    }
  }

  // ffmpeg applies the cube with tetrahedral interpolation and writes raw 16-bit little-endian
  // RGB.
  if (!ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const std::string Raw = File("out.rgb"), Log = File("ffmpeg.txt");
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", Picture, "-vf",
                        "lut3d=file=" + Cube + ":interp=tetrahedral", "-frames:v", "1", "-f", "rawvideo",
                        "-pix_fmt", "rgb48le", Raw},
                       Log),
            0)
      << ReadText(Log);
  const auto Bytes = ReadBytes(Raw);
  // 6 bytes per pixel: 240 * 160 * 6 = 230400 bytes.
  ASSERT_EQ(Bytes.size(), size_t(240 * 160 * 6));
  SetStartupColorChart(C().Table);
  cmsHTRANSFORM ToLab = Root.ViewColour->RGBFloatToLabTransform();
  double Sum = 0, Worst = 0;
  for (int32_t Patch = 0; Patch < 24; ++Patch) {
    // The centre pixel of each cell: patch 7 is read at y 60, x 60, byte (60 * 240 + 60) * 6 =
    // 86760.
    const size_t At = (size_t(Patch / 6 * 40 + 20) * 240 + size_t(Patch % 6 * 40 + 20)) * 6;
    float In[4] = {0, 0, 0, 1};
    // Low byte first, then the high byte shifted by 8, scaled to [0, 1].
    for (int32_t K = 0; K < 3; ++K) In[K] = float(Bytes[At + 2 * K] | Bytes[At + 2 * K + 1] << 8) / 65535.0f;
    float Lab[3];
    cmsDoTransform(ToLab, In, Lab, 1);
    const TColorCheckerPixel128& Q = C().Table.Patches[size_t(Patch)];
    const cmsCIELab Got{Lab[0], Lab[1], Lab[2]}, Want{Q.LabL, Q.LabA, Q.LabB};
    const double D = cmsCIE2000DeltaE(&Got, &Want, 1, 1, 1);
    Sum += D;
    Worst = std::max(Worst, D);
  }
  std::printf("[ figures ] ffmpeg lut3d of the exported cube: mean dE2000 %.3f, worst %.3f\n", Sum / 24, Worst);
  // The cube as ffmpeg applies it must keep the mean dE2000 below 2.
  EXPECT_LT(Sum / 24, 2.0);
}

// A line that places the chart without "/CHARTMATCHMODE:" matches as the
// selector starts: with a 3D LUT, the cube of an explicit "/CHARTMATCHMODE:6",
// not the white balance of mode 0.
TEST_F(ChartMatch, CommandLineWithoutAModeMatchesWithTheLut) {
  // The panel starts in LUT mode, which the bare line must follow.
  EXPECT_EQ(C().MatchMode, ChartMatch3DLut);
  Photograph();
  const std::string Picture = File("chart.png");
  ASSERT_TRUE(SaveImage64ToFileNoProfile(S().Image, Picture));
  // Each run gets its own settings file and cube named after it, and the cube text is returned for
  // comparison.
  const auto Cube = [&](const std::string& Name, const std::vector<std::string>& Mode) {
    THeadlessSession Run;
    Run.SettingsFile = std::make_shared<TSettingsFile>(File(Name + ".xml"));
    std::vector<std::string> Args = {"kromel", Picture, "/CHART:0"};
    Args.insert(Args.end(), Mode.begin(), Mode.end());
    Args.insert(Args.end(), {"/CHARTXY:20,20,220,20,20,140,220,140", "-ACTION:EXPORTLUT:" + File(Name + ".cube"),
                             "-QUIT"});
    EXPECT_EQ(Run.Run(Args), 0) << Name;
    return ReadText(File(Name + ".cube"));
  };
  const std::string Default = Cube("default", {}), Lut = Cube("lut", {"/CHARTMATCHMODE:6"}),
                    Balance = Cube("balance", {"/CHARTMATCHMODE:0"});
  ASSERT_FALSE(Default.empty());
  // The bare line's cube must equal mode 6's and differ from mode 0's.
  EXPECT_EQ(Default, Lut);
  EXPECT_NE(Default, Balance);
}

// A chart the line cannot choose (a number out of range, a missing or
// unreadable chart file) stops the line's match and every output, each
// saying so, as a file that fails to load does; the status is 1. Before,
// the match ran with the chart chosen before and its cube was written.
TEST_F(ChartMatch, CommandLineChartThatFailsSkipsTheMatchAndTheOutputs) {
  Photograph();
  const std::string Picture = File("chart.png"), Damaged = File("damaged.cie");
  ASSERT_TRUE(SaveImage64ToFileNoProfile(S().Image, Picture));
  // A damaged chart: it declares 24 sets, but its data holds a single short row.
  kromel::testing::WriteText(Damaged, "CTI3\nNUMBER_OF_SETS 24\nBEGIN_DATA\n1 2\n");
  const std::string Corners = "/CHARTXY:20,20,220,20,20,140,220,140";
  const struct {
    const char* What;
    std::vector<std::string> Line;
    const char* Said;
  } Cases[] = {
      {"number out of range", {"/CHART:0", "/CHART:16", Corners}, "Invalid chart number: 16"},
      {"missing file", {"/CHART:" + File("none.cie"), Corners}, "File not found: "},
      {"damaged file", {"/CHART:0", "/CHART:" + Damaged, Corners}, ""},
      {"no match on the line", {"/CHART:16"}, "Invalid chart number: 16"},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.What);
    const std::string Cube = File(std::string(T.What) + ".cube"), Saved = File(std::string(T.What) + ".png");
    THeadlessSession Run;
    Run.SettingsFile = std::make_shared<TSettingsFile>(File("run.xml"));
    std::vector<std::string> Args = {"kromel", Picture};
    Args.insert(Args.end(), T.Line.begin(), T.Line.end());
    Args.insert(Args.end(), {"-ACTION:EXPORTLUT:" + Cube, "/SAVE:" + Saved, "-QUIT"});
    ::testing::internal::CaptureStderr();
    const int Exit = Run.Run(Args);
    const std::string Said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Exit, 1) << Said;
    EXPECT_FALSE(FileExists(Cube)) << Said;
    EXPECT_FALSE(FileExists(Saved)) << Said;
    EXPECT_NE(Said.find(T.Said), std::string::npos) << Said;
    EXPECT_NE(Said.find(Cube), std::string::npos) << "the export says it was skipped\n" << Said;
    EXPECT_NE(Said.find(Saved), std::string::npos) << "the save says it was skipped\n" << Said;
    // Only a line that places the chart asks for a match, so only then must the skip be reported;
    // the last case has no corners.
    if (T.Line.back() == Corners) {
      EXPECT_NE(Said.find("Chart match skipped"), std::string::npos) << Said;
    }
  }
}

// Pairs the fit must not hear: a source too dark to measure (below 0.005 in
// linear light in every channel) whatever its reference, and a reference
// without saturation, which the gains cannot take (white) and the full
// matrix must not. Each added to the swatches leaves the match exactly as
// it was; a pair that is neither does move it.
TEST_F(ChartMatch, DarkSourcesAndGreyReferencesSteerNothing) {
  // Eight base pairs are matched in matrix mode, each extra pair is added to them, and the preset
  // bytes are compared with the base run's.
  ASSERT_TRUE(C().SelectChartType(ChartItemSwatches, {}));
  using TPairs = std::vector<std::pair<uint32_t, uint32_t>>;  // source -> reference
  const TPairs Base = {{0x303030, 0x303030}, {0xA0A0A0, 0xA0A0A0}, {0x2040C0, 0x3050B0}, {0x30A040, 0x40B050},
                       {0xC04020, 0xB05030}, {0x20A0C0, 0x30B0B0}, {0x8030A0, 0x9040A8}, {0x60C0E0, 0x68B8F0}};
  const auto Matched = [&](const TPairs& Extra) {
    Root.Swatches.Clear();
    TPairs All = Base;
    All.insert(All.end(), Extra.begin(), Extra.end());
    // All sources, then all references in the same order, so the I-th source pairs with the I-th
    // reference.
    for (const auto& [Source, Reference] : All) Root.Swatches.Add(Source, false, nullptr);
    for (const auto& [Source, Reference] : All) Root.Swatches.Add(Reference, true, nullptr);
    TChartMatch M = Match(ChartMatchMatrix);
    EXPECT_TRUE(M.Run()) << M.Message;
    const std::string Bytes = Root.Presets->PresetBytes();
    // Undoing after each run makes every call start from the setup step.
    EXPECT_TRUE(Root.Presets->UndoStep());
    return Bytes;
  };
  // Power-law linearisation keeps white at exactly 1, where the gains
  // take no part: only the full matrix could hear a white reference.
  testing::ComposePreset(*Root.Presets, [](TKromelPreset& Q) { Q.ChannelMixer->AutoGamma->SetValue(0); });
  Root.Presets->AddUndoStep("setup");
  const std::string Alone = Matched({});
  const struct {
    const char* What;
    std::pair<uint32_t, uint32_t> Pair;
    bool Steers;
  } Cases[] = {
      {"dark source, grey reference", {0x181818, 0x808080}, false},
      {"dark source, coloured reference", {0x1A1817, 0x20C040}, false},
      {"white reference", {0xC0E0F0, 0xFFFFFF}, false},
      {"measurable source", {0x402010, 0x20C040}, true},
      {"nearly white reference", {0xC0E0F0, 0xFFF0FF}, true},
  };
  for (const auto& T : Cases) {
    // A pair that must be ignored leaves the bytes equal to Alone; a pair that steers must change
    // them.
    EXPECT_EQ(Matched({T.Pair}) != Alone, T.Steers) << T.What;
  }
}

// Mode 3 with Shift fits the curves without the neutral guess and its
// smoothing: the red curve holds one dot per neutral patch, at the patch's
// reference. Without Shift the dots are smoothed.
TEST_F(ChartMatch, CurvesWithShiftKeepTheNeutralPatchesAsMeasured) {
  Photograph();
  TImage128 Source, Reference;
  TBooleanArray Neutral;
  ASSERT_TRUE(C().GetColorChartColorPairs(Source, Reference, Neutral));
  std::vector<int32_t> Want;
  // Want holds each neutral patch's red reference on the curve scale, rounded; R 0.5 would give
  // 16384.
  for (int32_t I = 0; I < 24; ++I)
    if (Neutral[size_t(I)]) Want.push_back(int32_t(std::nearbyint(Reference.Data[I].R * 32768)));
  std::sort(Want.begin(), Want.end());
  // Table 0 must yield six neutral patches.
  ASSERT_EQ(Want.size(), 6u);
  for (bool Shift : {true, false}) {
    TChartMatch M = Match(ChartMatchCurves);
    M.Shift = Shift;
    ASSERT_TRUE(M.Run()) << M.Message;
    const TEnvelopeDots& Red = P().RGBCurves->Red->Curve;
    std::vector<int32_t> Got;
    // The red curve's dot heights, sorted: with Shift they must equal Want exactly, without Shift
    // they must not.
    for (int32_t I = 0; I < Red.NumDots; ++I) Got.push_back(Red.Dot(I).Y);
    std::sort(Got.begin(), Got.end());
    if (Shift) {
      EXPECT_EQ(Got, Want);
    } else {
      EXPECT_NE(Got, Want);
    }
    ASSERT_TRUE(Root.Presets->UndoStep());
  }
}

// Argyll's colverify -k (CIEDE2000) of the chart's reference table against
// the matched chart, both written by our chart writer (signed "CTI3" for
// Argyll's reader), agrees with the panel's AvgDE00. The peaks are printed only
// (they were 0.05 apart here).
TEST_F(ChartMatch, ArgyllColverifyAgreesWithThePanel) {
  // Skips when colverify is absent. After a matrix match the image is updated so that the panel's
  // readouts measure the matched result.
  if (!ProgramAvailable("colverify")) GTEST_SKIP() << "colverify not installed";
  Photograph();
  S().Show();
  TChartMatch M = Match(ChartMatchMatrix);
  ASSERT_TRUE(M.Run()) << M.Message;
  S().InvalidateLutStages(0);
  S().UpdateImage(true, true);
  T3DLut Lut;
  ASSERT_TRUE(S().CopyMainLut(Lut));
  // F3 (cyan) lies outside the image's gamut: the panel measures it
  // against its clipped colour, a file against its Lab. As an Empty patch
  // it leaves the panel's figures and is equal in both files.
  C().Table.Patches[17].Empty = true;
  // With formula 2 the readouts must read AvgDE00 and MaxDE, as asserted below.
  C().DeltaEFormula = 2;
  C().CalculateDeltaE();
  const std::string Label = C().Readouts.DeltaE, MaxLabel = C().Readouts.MaxDeltaE;
  ASSERT_EQ(Label.rfind("AvgDE00: ", 0), 0u) << Label;
  ASSERT_EQ(MaxLabel.rfind("MaxDE: ", 0), 0u) << MaxLabel;
  // The numbers follow the prefixes: "AvgDE00: " is 9 characters and "MaxDE: " 7.
  const double Panel = std::stod(Label.substr(9)), PanelMax = std::stod(MaxLabel.substr(7));
  const auto Signed = [&](const std::string& Name) {
    // Each file is copied with "CTI3" prepended, and the copy's path is returned.
    kromel::testing::WriteText(File(Name + ".signed.cie"), "CTI3\n" + ReadText(File(Name + ".cie")));
    return File(Name + ".signed.cie");
  };
  ASSERT_TRUE(C().Table.SaveColorChart(File("reference.cie"), "reference"));
  ASSERT_TRUE(C().SaveColorChart(File("measured.cie"), false));
  const std::string Log = File("colverify.txt");
  // colverify -k compares the reference table with the measured chart and must exit 0; its report
  // goes to Log.
  ASSERT_EQ(RunProgram({"colverify", "-k", Signed("reference"), Signed("measured")}, Log), 0) << ReadText(Log);
  const std::string Out = ReadText(Log);
  const size_t At = Out.find("Total errors (CIEDE2000):");
  ASSERT_NE(At, std::string::npos) << Out;
  // Peak and avg are searched only after the CIEDE2000 totals line, so figures from earlier in the
  // report are not picked up.
  const size_t Peak = Out.find("peak = ", At), Avg = Out.find("avg = ", At);
  ASSERT_NE(Avg, std::string::npos) << Out;
  ASSERT_NE(Peak, std::string::npos) << Out;
  // Argyll averages over all 24 patches, the empty one at 0.
  const double Argyll = std::stod(Out.substr(Avg + 6)) * 24 / 23, ArgyllPeak = std::stod(Out.substr(Peak + 7));
  // The peaks are printed for the log only; only the averages are compared below.
  std::printf("[ figures ] matrix match, 23 patches: panel AvgDE00 %.2f MaxDE %.2f, colverify -k avg %.4f peak %.4f\n",
              Panel, PanelMax, Argyll, ArgyllPeak);
  // The match must leave some error, or the agreement check below would prove nothing.
  EXPECT_GT(Panel, 0.05);
  // The labels' two decimals and the writer's (L three, a and b two).
  EXPECT_NEAR(Argyll, Panel, 0.02) << Out;
}

}  // namespace
}  // namespace kromel::session_test
