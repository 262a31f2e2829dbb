// The basic corrections panel, the channel mixer page and the volume page
// without a window: white balance, the matrix commands, the ".cha" files,
// the colour-space transform and the volume's numeric entry and luminance
// curve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "colour/channel_mixer.h"
#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "colour/rgb_lab_xyz.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/log_decoder.h"
#include "engine/preview_modes.h"
#include "engine/volume_unit.h"
#include "fileio/image_save.h"
#include "images/owned_image.h"
#include "lut/lut1d.h"
#include "lut/lut_apply.h"
#include "controls/multi_value_controls.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "platform/main_thread.h"
#include "platform/ui_state.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/basic_corrections.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/volume_page.h"
#include "session/session_root.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel {
namespace {

using session_test::SessionTest;

class MixerVolumePages : public session_test::RootWithPagesTest {
 protected:
  TKromelSession& S() { return *Root.Session; }
  TSessionPresets& P() { return *Root.Presets; }
  TBasicCorrections& Basic() { return *Root.Basic; }
  TChannelMixerPage& Mixer() { return dynamic_cast<TChannelMixerPage&>(*Root.Pages->Find(TChannelMixerPage::Id)); }
  TVolumePage& Volume() { return dynamic_cast<TVolumePage&>(*Root.Pages->Find(TVolumePage::Id)); }
  int32_t Steps() { return P().CurrentUndoList().Count(); }
  std::string LastStep() { return P().CurrentUndoList().GetUndoCaption(); }
  float Knob(const char* Name) { return S().Controls.Find(Name)->GetControllerValueS(); }
  bool Switch(int32_t Button) {
    return S().Controls.FindGroup("PagesRadioGroup")->GetButtonSwitchState(Button);
  }
  void SetMatrix(const double (&M)[9]) {
    TChannelMixerParams Params;
    std::copy(M, M + 9, Params.Matrix);
    testing::EditPreset(S(), [&](TKromelPreset& P) { P.ChannelMixer->SetMatrix(Params); });
  }
  void ExpectMatrix(const double (&M)[9], double Tolerance) {
    const TChannelMixerParams Now = Mixer().Matrix();
    for (int I = 0; I < 9; ++I) EXPECT_NEAR(Now.Matrix[I], M[I], Tolerance) << "coefficient " << I;
  }
};

// ---------------------------------------------------------------- basic

TEST_F(MixerVolumePages, KnobPositionsGiveTheBasicUnitsGains) {
  const struct {
    float P, Temperature, Tint, Exposure;
  } Cases[] = {{0.5f, 1, 1, 1},
               {1.0f, std::exp2(2.3f), std::exp2(1.2f), 32},
               {0.0f, std::exp2(-2.3f), std::exp2(-1.2f), 1.0f / 32},
               {0.75f, std::exp2(1.15f), std::exp2(0.6f), std::exp2(2.5f)}};
  for (const auto& C : Cases) {
    EXPECT_FLOAT_EQ(TemperatureGainOf(C.P), C.Temperature) << C.P;
    EXPECT_FLOAT_EQ(TintGainOf(C.P), C.Tint) << C.P;
    EXPECT_FLOAT_EQ(ExposureGainOf(C.P), C.Exposure) << C.P;
  }
}

TEST_F(MixerVolumePages, WhiteBalanceFromAColourSetsTheKnobsThatMakeItNeutral) {
  // R = G = B: both knobs neutral (from a warm grade, so the pick changes it).
  testing::EditPreset(S(), [&](TKromelPreset& P) { P.Basic->Temperature->SetValue(0.7f); });
  P().AddUndoStep("Warm");
  ASSERT_TRUE(Basic().SetWhiteBalanceFromSource(0.4f, 0.4f, 0.4f));
  EXPECT_FLOAT_EQ(Knob("TransformWhiteBalanceKnob"), 0.5f);
  EXPECT_FLOAT_EQ(Knob("TransformTintKnob"), 0.5f);
  EXPECT_EQ(LastStep(), "White balance pick");
  // B = 4 R, G = R: t = 2.
  ASSERT_TRUE(Basic().SetWhiteBalanceFromSource(0.1f, 0.1f, 0.4f));
  // (The knobs hold whole steps of 1/2000.)
  EXPECT_NEAR(Knob("TransformWhiteBalanceKnob"), 1 / 4.6f + 0.5f, 2.5e-4f);
  EXPECT_NEAR(Knob("TransformTintKnob"), -0.5f / 2.4f + 0.5f, 2.5e-4f);
  // Any colour: the knobs' gains make it grey.
  ASSERT_TRUE(Basic().SetWhiteBalanceFromSource(0.3f, 0.5f, 0.2f));
  float GR, GG, GB;
  CalcWhiteBalanceGains(TemperatureGainOf(Knob("TransformWhiteBalanceKnob")),
                        TintGainOf(Knob("TransformTintKnob")), GR, GG, GB);
  EXPECT_NEAR(0.3f * GR / (0.5f * GG), 1, 2e-3f);
  EXPECT_NEAR(0.2f * GB / (0.5f * GG), 1, 2e-3f);
  // The exposure knob is left alone.
  EXPECT_FLOAT_EQ(Knob("TransformExposureKnob"), 0.5f);
}

TEST_F(MixerVolumePages, WhiteBalanceRefusesDarkSaturatedAndUnmeasurableColours) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const int32_t Before = Steps();
  struct TCase {
    bool FromColour;
    uint32_t Colour;
    float R, G, B;
    const char* Message;
  };
  const TCase Cases[] = {
      {true, 0xFF04C8C8u, 0, 0, 0,
       "Can't calculate white balance for this point: color is too saturated for white balance"},
      {true, 0xFF040404u, 0, 0, 0,
       "Can't calculate white balance for this point: color is too dark for white balance: "},
      {false, 0, NaN, 0.5f, 0.5f, "Point is too saturated for white balance"},
      {false, 0, 0.5f, Inf, 0.5f, "Point is too saturated for white balance"},
      {false, 0, NaN, NaN, NaN, "Point is too dark for white balance"},
      {false, 0, 0, 0.5f, 0.5f, "Point is too saturated for white balance"},
  };
  for (const TCase& C : Cases) {
    ClearMessages();
    EXPECT_FALSE(C.FromColour ? Basic().SetWhiteBalanceFromColor(C.Colour, true)
                              : Basic().SetWhiteBalanceFromSource(C.R, C.G, C.B));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(C.Message, 0), 0u) << Messages()[0];
    EXPECT_FLOAT_EQ(Knob("TransformWhiteBalanceKnob"), 0.5f);
    EXPECT_FLOAT_EQ(Knob("TransformTintKnob"), 0.5f);
  }
  EXPECT_EQ(Steps(), Before);
  // The dark colour's readout follows its message.
  ClearMessages();
  Basic().SetWhiteBalanceFromColor(0xFF040404u, true);
  EXPECT_NE(Messages()[0].find("4"), std::string::npos);
  EXPECT_GT(Messages()[0].size(), std::string("Can't calculate white balance for this point: "
                                               "color is too dark for white balance: ")
                                       .size());
}

TEST_F(MixerVolumePages, TheWhiteBalancePickerTakesThePressesWhileItIsOn) {
  Basic().SetPicker(true);
  TColourPress Press;
  Press.Colour = 0xFF806040u;  // red 0x80, green 0x60, blue 0x40
  Root.Pages->Select(TABGridPage::Id);
  Root.Pages->ColourPress(Press);
  EXPECT_EQ(LastStep(), "White balance pick");
  // The colour comes out grey.
  const auto Grade = S().CompileLut(33, false);
  ASSERT_TRUE(Grade);
  const uint32_t Out = ProcessColorBGRA32(*Grade, Press.Colour);
  const int32_t R = int32_t(Out >> 16 & 255), G = int32_t(Out >> 8 & 255), B = int32_t(Out & 255);
  EXPECT_LE(std::max({R, G, B}) - std::min({R, G, B}), 1) << R << "," << G << "," << B;
  Basic().SetPicker(false);
  EXPECT_FALSE(Root.Tools.WhiteBalancePicker);
}

// A grey whose brightest channel is the 8-bit level V under a light that
// scales the linear channels by K, as 0..1 sRGB values.
void UnderLight(int32_t V, const double (&K)[3], float (&C)[3]) {
  const double L = GammaSRGBToLinear(float(V) / 255) / std::max({K[0], K[1], K[2]});
  for (int32_t I = 0; I < 3; ++I) C[I] = LinearToGammaSRGB(float(L * K[I]));
}

uint32_t Pixel(int32_t R, int32_t G, int32_t B) {
  return 0xFF000000u | uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

// Natural log of red's and blue's ratios to green, in linear light.
void CastOf(float R, float G, float B, double (&C)[2]) {
  const double LG = GammaSRGBToLinear(G);
  C[0] = std::log(GammaSRGBToLinear(R) / LG);
  C[1] = std::log(GammaSRGBToLinear(B) / LG);
}

// What an 8-bit pick leaves unknown of its light: each channel is within
// half a code value of the light's, so a channel's log ratio to green may
// be off by the log change of half a code in it and in green.
double HalfCodeCast(int32_t Channel, int32_t Green) {
  const auto Half = [](int32_t V) {
    return std::log(GammaSRGBToLinear((float(V) + 0.5f) / 255) / GammaSRGBToLinear((float(V) - 0.5f) / 255)) / 2;
  };
  return Half(Channel) + Half(Green);
}

// A pick on a grey under a coloured light makes it grey (through the
// knobs, or where their gains, which fade toward white, would push the
// darker greys of that light past neutral, through the mixer's gains).
// Every other grey of that light, from 30 to 250, ends no further from
// neutral (a channel's log ratio to green in linear light) than it
// started, nor past neutral, but for what the pick's own rounding leaves unknown of the
// light and what an 8-bit picture does not show: half a code value at
// white, 0.0045 in the ratio, which also covers the LUT's interpolation.
TEST_F(MixerVolumePages, WhiteBalancePicksNeutraliseGreysWithoutOvershootingTheOthers) {
  constexpr double Unseen = 0.0045;
  struct TLight {
    const char* Name;
    double K[3];
  };
  std::vector<TLight> Lights = {{"warm", {1.2, 1, 0.8}},
                                {"warm lamp", {1.08, 1, 0.85}},
                                {"slightly warm", {1.03, 1, 0.97}},
                                {"strongly warm", {1.5, 1, 0.6}},
                                {"cool", {0.85, 1, 1.2}},
                                {"strongly cool", {0.7, 1, 1.45}},
                                {"green", {0.9, 1, 0.9}},
                                {"strongly green", {0.75, 1, 0.8}},
                                {"magenta", {1.1, 1, 1.15}},
                                {"yellow-green", {0.97, 1, 0.8}},
                                {"red", {1.12, 1, 1}},
                                {"slightly cyan", {0.96, 1, 1.02}}};
  // The light of a mildly warm photo's mid grey (140, 135, 126).
  const int32_t MidGrey[3] = {140, 135, 126};
  {
    const double LG = GammaSRGBToLinear(float(MidGrey[1]) / 255);
    Lights.push_back({"mildly warm", {GammaSRGBToLinear(float(MidGrey[0]) / 255) / LG, 1,
                                      GammaSRGBToLinear(float(MidGrey[2]) / 255) / LG}});
  }
  const size_t Swept = Lights.size();
  // Colours seen on photographs: a warm white, a cup rim, a warm light
  // grey, a light grey card, a near-white and a warm grey card.
  const int32_t Seen[][3] = {{245, 228, 208}, {247, 234, 219}, {200, 190, 178},
                             {208, 220, 208}, {245, 250, 240}, {187, 181, 167}};
  for (const auto& C : Seen) {
    const double LG = GammaSRGBToLinear(float(C[1]) / 255);
    Lights.push_back({"seen", {GammaSRGBToLinear(float(C[0]) / 255) / LG, 1,
                               GammaSRGBToLinear(float(C[2]) / 255) / LG}});
  }
  const int32_t Levels[] = {30, 60, 90, 120, 150, 160, 180, 200, 215, 230, 245};
  double Worst = -1;
  for (size_t L = 0; L < Lights.size(); ++L) {
    const TLight& Light = Lights[L];
    // The seen colours are picked as they are; each light's greys at every level.
    std::vector<uint32_t> Colours;
    if (L >= Swept) {
      const auto& C = Seen[L - Swept];
      Colours.push_back(Pixel(C[0], C[1], C[2]));
    } else {
      for (const int32_t V : Levels) {
        float C[3];
        UnderLight(V, Light.K, C);
        Colours.push_back(Pixel(int32_t(std::nearbyint(C[0] * 255)), int32_t(std::nearbyint(C[1] * 255)),
                                int32_t(std::nearbyint(C[2] * 255))));
      }
    }
    for (const uint32_t Colour : Colours) {
      const int32_t r = int32_t(Colour >> 16 & 255), g = int32_t(Colour >> 8 & 255), b = int32_t(Colour & 255);
      SCOPED_TRACE(std::string(Light.Name) + " pick " + std::to_string(r) + "," + std::to_string(g) + "," +
                   std::to_string(b));
      P().ResetToDefaultPreset(false);
      P().AddUndoStep("Start");
      ClearMessages();
      // No channel is clipped: every pick is taken.
      ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Colour, true));
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(LastStep(), "White balance pick");
      const auto Grade = S().CompileLut(33, false);
      ASSERT_TRUE(Grade);
      // The picked colour comes out grey.
      const uint32_t Out = ProcessColorBGRA32(*Grade, Colour);
      const int32_t OR = int32_t(Out >> 16 & 255), OG = int32_t(Out >> 8 & 255), OB = int32_t(Out & 255);
      EXPECT_LE(std::max({OR, OG, OB}) - std::min({OR, OG, OB}), 1) << OR << "," << OG << "," << OB;
      const double Allowed[2] = {HalfCodeCast(r, g) + Unseen, HalfCodeCast(b, g) + Unseen};
      // Every grey under the same light.
      for (int32_t V = 30; V <= 250; V += 10) {
        float C[3];
        UnderLight(V, Light.K, C);
        TBGRAPixel128 In{}, O{};
        In.Init(C[0], C[1], C[2], 1);
        ProcessColorBGRA128(*Grade, O, In);
        double Was[2], Now[2];
        CastOf(C[0], C[1], C[2], Was);
        CastOf(O.R, O.G, O.B, Now);
        for (int32_t K = 0; K < 2; ++K) {
          Worst = std::max(Worst, std::fabs(Now[K]) - std::fabs(Was[K]) - Allowed[K]);
          EXPECT_LE(std::fabs(Now[K]), std::fabs(Was[K]) + Allowed[K])
              << "grey " << V << " channel " << K << " was " << Was[K] << " now " << Now[K];
          // Nor past neutral.
          const double Side = Was[K] >= 0 ? 1 : -1;
          Worst = std::max(Worst, -Side * Now[K] - Allowed[K]);
          EXPECT_GE(Side * Now[K], -Allowed[K])
              << "grey " << V << " channel " << K << " was " << Was[K] << " now " << Now[K];
        }
      }
    }
  }
  RecordProperty("WorstPastAllowance", std::to_string(Worst));
}

// A pick on a warm grey card turns the darker card of the same scene
// neither further from neutral than it was nor past neutral (blue).
TEST_F(MixerVolumePages, APickOnAGreyCardLeavesTheDarkerCardNoFurtherFromNeutral) {
  const struct {
    int32_t Pick[3], Other[3];
  } Cases[] = {{{187, 181, 167}, {110, 106, 98}}, {{190, 184, 171}, {110, 106, 98}},
               {{200, 193, 180}, {120, 116, 107}}, {{200, 193, 180}, {60, 58, 53}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Pick[0]) + " then " + std::to_string(C.Other[0]));
    P().ResetToDefaultPreset(false);
    ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Pixel(C.Pick[0], C.Pick[1], C.Pick[2]), true));
    const auto Grade = S().CompileLut(65, false);
    ASSERT_TRUE(Grade);
    const uint32_t Out = ProcessColorBGRA32(*Grade, Pixel(C.Other[0], C.Other[1], C.Other[2]));
    double Was[2], Now[2];
    CastOf(float(C.Other[0]) / 255, float(C.Other[1]) / 255, float(C.Other[2]) / 255, Was);
    CastOf(float(Out >> 16 & 255) / 255, float(Out >> 8 & 255) / 255, float(Out & 255) / 255, Now);
    // Nor past neutral, but for the pick's rounding and the result's.
    const int32_t O[3] = {int32_t(Out >> 16 & 255), int32_t(Out >> 8 & 255), int32_t(Out & 255)};
    for (int32_t K = 0; K < 2; ++K) {
      const int32_t Ch = K == 0 ? 0 : 2;
      const double Side = Was[K] >= 0 ? 1 : -1;
      EXPECT_LE(std::fabs(Now[K]), std::fabs(Was[K])) << (Out & 0xFFFFFFu) << " channel " << K;
      EXPECT_GE(Side * Now[K], -HalfCodeCast(C.Pick[Ch], C.Pick[1]) - HalfCodeCast(O[Ch], O[1]))
          << (Out & 0xFFFFFFu) << " channel " << K;
    }
  }
}

// The X, Y and Z of the mixer's three dots: its matrix as stored.
std::vector<int32_t> MixerDots(const TKromelPreset& P) {
  std::vector<int32_t> Dots;
  const T2DEnvelopeDots& Grid = P.ChannelMixer->ChannelMixerGrid->Grid;
  for (size_t K = 0; K < 3; ++K)
    for (const int32_t V : {Grid.Dots[K][0].X, Grid.Dots[K][0].Y, Grid.Dots[K][0].Z}) Dots.push_back(V);
  return Dots;
}

// Four warm patches. A pick on the warm white, beyond what the fading
// knobs can make grey, makes it grey through the mixer's gains with the
// knobs neutral; every other patch ends less cast than it was and white
// stays white. A pick on the light grey then replaces that balance with
// its own: the grey is grey and none of the others turns cyan.
TEST_F(MixerVolumePages, AWhiteBalancePickOnWarmPatchesTurnsNoneCyan) {
  const uint32_t Patches[4] = {Pixel(245, 228, 208), Pixel(200, 190, 178), Pixel(140, 128, 115),
                               Pixel(70, 62, 54)};
  auto Spread = [](uint32_t C) {
    const int32_t R = int32_t(C >> 16 & 255), G = int32_t(C >> 8 & 255), B = int32_t(C & 255);
    return std::max({R, G, B}) - std::min({R, G, B});
  };
  Basic().SetPicker(true);
  Root.Pages->Select(TABGridPage::Id);
  TColourPress Press;
  Press.Colour = Patches[0];
  ClearMessages();
  Root.Pages->ColourPress(Press);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(LastStep(), "White balance pick");
  EXPECT_FLOAT_EQ(Knob("TransformWhiteBalanceKnob"), 0.5f);
  EXPECT_FLOAT_EQ(Knob("TransformTintKnob"), 0.5f);
  EXPECT_TRUE(Switch(0));
  {
    const auto Grade = S().CompileLut(65, false);
    ASSERT_TRUE(Grade);
    EXPECT_LE(Spread(ProcessColorBGRA32(*Grade, Patches[0])), 1);
    for (const uint32_t Patch : Patches) {
      SCOPED_TRACE(Spread(Patch));
      EXPECT_LT(Spread(ProcessColorBGRA32(*Grade, Patch)), Spread(Patch));
    }
    EXPECT_EQ(ProcessColorBGRA32(*Grade, 0xFFFFFFFFu) & 0xFFFFFFu, 0xFFFFFFu);
  }

  Press.Colour = Patches[1];
  ClearMessages();
  Root.Pages->ColourPress(Press);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(LastStep(), "White balance pick");
  // The grey's balance replaces the white's: as a pick on the grey alone.
  {
    const std::vector<int32_t> After = MixerDots(S().Preset());
    const float Temperature = Knob("TransformWhiteBalanceKnob"), Tint = Knob("TransformTintKnob");
    P().ResetToDefaultPreset(false);
    ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Patches[1], true));
    EXPECT_EQ(MixerDots(S().Preset()), After);
    EXPECT_EQ(Knob("TransformWhiteBalanceKnob"), Temperature);
    EXPECT_EQ(Knob("TransformTintKnob"), Tint);
  }
  const auto Grade = S().CompileLut(65, false);
  ASSERT_TRUE(Grade);
  for (const uint32_t Patch : Patches) {
    const uint32_t Out = ProcessColorBGRA32(*Grade, Patch);
    const int32_t R = int32_t(Out >> 16 & 255), G = int32_t(Out >> 8 & 255), B = int32_t(Out & 255);
    SCOPED_TRACE(std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B));
    EXPECT_GE(R, G - 1);
    EXPECT_GE(R, B - 1);
    if (Patch == Patches[1]) EXPECT_LE(Spread(Out), 1);
  }
  Basic().SetPicker(false);
}

// A light pick balanced in the mixer comes before the mixer's own matrix,
// which keeps greys grey: the picked grey comes out grey, and a second
// pick replaces the first one's gains, leaving the user's matrix as it was.
TEST_F(MixerVolumePages, ALightPickBalancesAheadOfTheMixersOwnMatrix) {
  const double Own[9] = {0.8, 0.15, 0.05, 0.1, 0.85, 0.05, 0.05, 0.25, 0.7};
  SetMatrix(Own);
  testing::EditPreset(S(), [&](TKromelPreset&) { SetPageSwitch(S(), int32_t(TPageId::ChannelMixer), true); });
  for (const uint32_t Colour : {Pixel(208, 220, 208), Pixel(240, 232, 214)}) {
    SCOPED_TRACE(Colour & 0xFFFFFFu);
    ClearMessages();
    ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Colour, true));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FLOAT_EQ(Knob("TransformWhiteBalanceKnob"), 0.5f);
    const auto Grade = S().CompileLut(65, false);
    ASSERT_TRUE(Grade);
    const uint32_t Out = ProcessColorBGRA32(*Grade, Colour);
    const int32_t R = int32_t(Out >> 16 & 255), G = int32_t(Out >> 8 & 255), B = int32_t(Out & 255);
    EXPECT_LE(std::max({R, G, B}) - std::min({R, G, B}), 1) << R << "," << G << "," << B;
  }
  TChannelMixerParams Now = Mixer().Matrix();
  float Gain[3] = {-1, -1, -1};
  ChannelMixerWhiteBalance(Now, Gain[0], Gain[1], Gain[2]);
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(Now.Matrix[I], Own[I], 2e-3) << "coefficient " << I;
}

// Light picks put their gains in the mixer; whatever takes them out (a pick
// the knobs make grey, a colour set through the knobs, after undo and
// redo) gives the user's matrix and the mixer's switch back exactly as
// they were stored.
TEST_F(MixerVolumePages, TakingAPicksGainsOutGivesTheUsersMixerBackExactly) {
  const double Own[9] = {0.95, 0.05, 0, 0.05, 0.95, 0, 0, 0.05, 0.95};
  const uint32_t Light1 = Pixel(240, 232, 214), Light2 = Pixel(208, 220, 208), Dark = Pixel(90, 84, 76);
  const struct {
    const char* Name;
    bool On;
    bool UndoRedo;
    bool ThroughKnobs;  // a knob pick, else a colour set on the knobs
  } Cases[] = {{"mixer on, two light picks, a knob pick", true, false, true},
               {"mixer off, two light picks, a knob pick", false, false, true},
               {"mixer on, undo and redo between", true, true, true},
               {"mixer on, a colour set on the knobs", true, false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    P().ResetToDefaultPreset(false);
    SetMatrix(Own);
    testing::EditPreset(S(), [&](TKromelPreset&) { SetPageSwitch(S(), int32_t(TPageId::ChannelMixer), C.On); });
    P().AddUndoStep("Own matrix");
    const std::vector<int32_t> Dots = MixerDots(S().Preset());
    const TChannelMixerParams Matrix = Mixer().Matrix();
    for (const uint32_t Light : {Light1, Light2}) {
      ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Light, true));
      EXPECT_FLOAT_EQ(Knob("TransformWhiteBalanceKnob"), 0.5f);
      EXPECT_TRUE(Switch(0));
      EXPECT_NE(MixerDots(S().Preset()), Dots);
    }
    if (C.UndoRedo) {
      ASSERT_TRUE(P().UndoStep());
      ASSERT_TRUE(P().UndoStep());
      ASSERT_TRUE(P().RedoStep());
      ASSERT_TRUE(P().RedoStep());
    }
    if (C.ThroughKnobs) {
      ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Dark, true));
      EXPECT_LT(Knob("TransformWhiteBalanceKnob"), 0.5f);
    } else {
      ASSERT_TRUE(Basic().SetWhiteBalanceFromSource(0.3f, 0.25f, 0.2f));
    }
    EXPECT_EQ(MixerDots(S().Preset()), Dots);
    EXPECT_EQ(Switch(0), C.On);
    const TChannelMixerParams Back = Mixer().Matrix();
    for (int I = 0; I < 9; ++I) EXPECT_EQ(Back.Matrix[I], Matrix.Matrix[I]) << "coefficient " << I;
  }
}

// A pick with a clipped channel, pure white too, is refused with one
// message: no step, and the balance set before (knobs or mixer gains)
// stays.
TEST_F(MixerVolumePages, AClippedPickIsRefusedAndChangesNothing) {
  const std::string Refusal =
      "Can't calculate white balance for this point: color is too bright for white balance. "
      "Pick a darker neutral object.";
  for (const uint32_t Before : {Pixel(90, 84, 76), Pixel(240, 232, 214)}) {
    P().ResetToDefaultPreset(false);
    ASSERT_TRUE(Basic().SetWhiteBalanceFromColor(Before, true));
    const std::string Grade = P().PresetBytes();
    const int32_t Steps0 = Steps();
    for (const uint32_t Clipped : {Pixel(255, 255, 255), Pixel(255, 246, 230), Pixel(230, 255, 240),
                                   Pixel(200, 210, 255)}) {
      SCOPED_TRACE(std::to_string(Before & 0xFFFFFFu) + " then " + std::to_string(Clipped & 0xFFFFFFu));
      ClearMessages();
      EXPECT_FALSE(Basic().SetWhiteBalanceFromColor(Clipped, true));
      EXPECT_EQ(Messages(), std::vector<std::string>{Refusal});
      EXPECT_EQ(Steps(), Steps0);
      EXPECT_EQ(P().PresetBytes(), Grade);
    }
  }
}

// ---------------------------------------------------------------- channel mixer

const double WarmMatrix[9] = {0.9, 0.2, -0.1, 0.05, 0.85, 0.1, -0.05, 0.15, 0.9};

TEST_F(MixerVolumePages, MixerSaturationScalesEveryCoefficientAboutTheLumaWeights) {
  const double W[3] = {0.2126, 0.7152, 0.0722};
  for (bool Plus : {false, true}) {
    SetMatrix(WarmMatrix);
    const TChannelMixerParams Start = Mixer().Matrix();
    Mixer().ChangeSaturation(Plus);
    EXPECT_EQ(LastStep(), "Channel mixer saturation change");
    const double F = Plus ? 1.1 : 1 / 1.1;
    double Expected[9];
    for (int I = 0; I < 9; ++I) Expected[I] = (Start.Matrix[I] - W[I % 3]) * F + W[I % 3];
    ExpectMatrix(Expected, 4e-3);
    EXPECT_TRUE(Switch(0));
  }
}

TEST_F(MixerVolumePages, MixerHueStepsTurnAndComeBack) {
  for (bool Input : {false, true}) {
    SetMatrix(WarmMatrix);
    const TChannelMixerParams Start = Mixer().Matrix();
    Mixer().RotateHue(true, Input);
    EXPECT_EQ(LastStep(), "Channel mixer hue rotate");
    TChannelMixerParams Turned = Start;
    if (Input)
      ChannelMixerRotateHueInput(Turned, 0.05f);
    else
      ChannelMixerRotateHue(Turned, 0.05f);
    double T[9];
    std::copy(Turned.Matrix, Turned.Matrix + 9, T);
    ExpectMatrix(T, 4e-3);
    Mixer().RotateHue(false, Input);
    double S0[9];
    std::copy(Start.Matrix, Start.Matrix + 9, S0);
    ExpectMatrix(S0, 6e-3);
  }
}

TEST_F(MixerVolumePages, MixerInvertsARegularMatrixAndLeavesASingularOne) {
  SetMatrix(WarmMatrix);
  TChannelMixerParams Inverse = Mixer().Matrix();
  ChannelMixerInvertInPlace(Inverse);
  Mixer().Invert();
  EXPECT_EQ(LastStep(), "Invert channel mixer matrix");
  double I[9];
  std::copy(Inverse.Matrix, Inverse.Matrix + 9, I);
  ExpectMatrix(I, 0.02);
  // Three equal rows.
  testing::EditPreset(P(), [](TKromelPreset& Pr) {
    T2DEnvelopeDots& Grid = Pr.ChannelMixer->ChannelMixerGrid->Grid;
    for (int32_t C = 0; C < 3; ++C) {
      Grid.Dots[size_t(C)][0].X = 100;
      Grid.Dots[size_t(C)][0].Y = 200;
    }
  });
  const TChannelMixerParams Singular = Mixer().Matrix();
  const int32_t Before = Steps();
  ClearMessages();
  Mixer().Invert();
  double Same[9];
  std::copy(Singular.Matrix, Singular.Matrix + 9, Same);
  ExpectMatrix(Same, 0);
  // Said so, once; nothing to undo.
  EXPECT_EQ(Messages(), std::vector<std::string>{"The channel mixer matrix can't be inverted: its determinant is 0."});
  EXPECT_EQ(Steps(), Before);
}

// Invert judges a matrix by its shape, not its scale: a zero row (as the
// dots read it back), two equal rows or a row almost the mean of the other
// two are refused with the message and no step; a well-shaped matrix a
// two-hundredth of the size is inverted.
TEST_F(MixerVolumePages, InvertRefusesNearlySingularMatricesAtAnyScale) {
  const double XYZ[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
  double Small[9];
  for (int I = 0; I < 9; ++I) Small[I] = 0.005 * WarmMatrix[I];
  const struct {
    const char* Name;
    const double* Matrix;
    int32_t Row;       // typed over the matrix, -1 for none
    const char* Text;  // what is typed
    bool Inverts;
  } Cases[] = {
      {"zero row", XYZ, 0, "R: 0 G: 0 B: 0", false},
      {"two equal rows", XYZ, 1, "R: 41.24 G: 35.76 B: 18.05", false},
      {"a row near the mean of the others", nullptr, -1, "", false},
      {"small and well shaped", Small, -1, "", true},
  };
  const double NearMean[9] = {1, 0, 0, 0, 1, 0, 0.5, 0.5, 0.0005};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    double M[9];
    std::copy(C.Matrix != nullptr ? C.Matrix : NearMean, (C.Matrix != nullptr ? C.Matrix : NearMean) + 9, M);
    SetMatrix(M);
    if (C.Row >= 0) ASSERT_TRUE(Mixer().SetRowFromText(C.Row, C.Text));
    P().AddUndoStep("Start");
    const TChannelMixerParams Was = Mixer().Matrix();
    const int32_t Before = Steps();
    ClearMessages();
    Mixer().Invert();
    if (!C.Inverts) {
      double Same[9];
      std::copy(Was.Matrix, Was.Matrix + 9, Same);
      ExpectMatrix(Same, 0);
      EXPECT_EQ(Messages(),
                std::vector<std::string>{"The channel mixer matrix can't be inverted: its determinant is 0."});
      EXPECT_EQ(Steps(), Before);
      continue;
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(LastStep(), "Invert channel mixer matrix");
    // The new matrix undoes the old one.
    TChannelMixerParams Product = Was;
    ChannelMixerMultiply(Product, Mixer().Matrix());
    const double Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int I = 0; I < 9; ++I) EXPECT_NEAR(Product.Matrix[I], Identity[I], 0.02) << I;
  }
}

TEST_F(MixerVolumePages, AutoOffsetAveragesTwentyDarkestPixelsUpToTwoMillion) {
  EXPECT_EQ(AutoOffsetPixelCount(1), 20);
  EXPECT_EQ(AutoOffsetPixelCount(2000000), 20);
  EXPECT_EQ(AutoOffsetPixelCount(2000001), 5250);
  // Without an image the darkest colour is black: the offsets stay at 0.
  Mixer().AutoOffset();
  EXPECT_EQ(LastStep(), "Channel Mixer Auto Offset");
  EXPECT_FLOAT_EQ(S().Preset().ChannelMixer->OffsetR->Value, 0.5f);
}

TEST_F(MixerVolumePages, TypedFractionsArePercentagesAndTheRowShowsThem) {
  const struct {
    const char* Text;
    const char* Shown;
  } Cases[] = {{"R: 0.5 G: 0.3 B: 0.2", "R: 50.0%  \t\tG: 30.0%  \t\tB: 20.0%"},
               {"R: 5 G: 0 B: 0", "R: 5.0%  \t\tG: 0.0%  \t\tB: 0.0%"},
               {"60; 30; 10", "R: 60.0%  \t\tG: 30.0%  \t\tB: 10.0%"}};
  for (const auto& C : Cases) {
    ASSERT_TRUE(Mixer().SetRowFromText(0, C.Text)) << C.Text;
    EXPECT_EQ(LastStep(), "Change Channel mixer numeric values");
    EXPECT_NE(Mixer().RowText(0).find(C.Shown), std::string::npos) << Mixer().RowText(0);
  }
  EXPECT_EQ(Mixer().TotalText(0), "Total: 100.0%");
  // The entry starts from what the row shows, and reading it back changes
  // nothing.
  const std::string Entry = Mixer().RowEntryText(0);
  EXPECT_EQ(Entry, "R: 60.0%    G: 30.0%    B: 10.0%");
  ASSERT_TRUE(Mixer().SetRowFromText(0, Entry));
  EXPECT_NE(Mixer().RowText(0).find("R: 60.0%"), std::string::npos);
  const int32_t Before = Steps();
  ClearMessages();
  EXPECT_FALSE(Mixer().SetRowFromText(0, "nothing here"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Can not find Red, Green and Blue values in your input"});
  EXPECT_EQ(Steps(), Before);
}

TEST_F(MixerVolumePages, ChaFilesSaveAndLoadBackAndAFailedLoadChangesNothing) {
  SetMatrix(WarmMatrix);
  const std::string Name = File("warm.cha");
  ASSERT_TRUE(Mixer().SavePreset(Name));
  EXPECT_EQ(Mixer().RecentPresets().Names.GetCount(), 1);
  const TChannelMixerParams Saved = Mixer().Matrix();
  Mixer().Reset(false);
  EXPECT_FALSE(Switch(0));
  ASSERT_TRUE(Mixer().LoadPreset(Name));
  EXPECT_EQ(LastStep(), "Load channel mixer preset from " + Name);
  EXPECT_TRUE(Switch(0));
  double M[9];
  std::copy(Saved.Matrix, Saved.Matrix + 9, M);
  ExpectMatrix(M, 0.006);
  // A file that cannot be read: the switch, the matrix and the history
  // stay as they were.
  Mixer().Reset(false);
  const int32_t Before = Steps();
  ClearMessages();
  EXPECT_FALSE(Mixer().LoadPreset(File("missing.cha")));
  EXPECT_FALSE(Switch(0));
  EXPECT_EQ(Steps(), Before);
  EXPECT_EQ(Messages().size(), 1u);
  // A damaged file, twice: one box each time, none repeating an earlier one.
  kromel::testing::WriteBytes(File("short.cha"), std::vector<uint8_t>(16, 7));
  for (int32_t Try = 0; Try < 2; ++Try) {
    ClearMessages();
    EXPECT_FALSE(Mixer().LoadPreset(File("short.cha")));
    ASSERT_EQ(Messages().size(), 1u) << Try;
    EXPECT_EQ(Messages()[0].find("missing.cha"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find("Incorrect file size: " + File("short.cha")), std::string::npos) << Messages()[0];
    EXPECT_EQ(Steps(), Before);
  }
  EXPECT_TRUE(ChannelMixerIsIdentity(Mixer().Matrix()) ||
              std::fabs(Mixer().Matrix().Matrix[0] - 1) < 1e-3);
}

TEST_F(MixerVolumePages, ResetPartialMovesATenthBackAndKeepsTheSwitch) {
  SetMatrix(WarmMatrix);
  const T2DEnvelopeDots& Grid = S().Preset().ChannelMixer->ChannelMixerGrid->Grid;
  T2DEnvelopeDots Proposal;
  Proposal.AssignEdits(Grid);
  Mixer().GridChanged(Proposal);
  Mixer().GridChangeEnd();
  EXPECT_EQ(LastStep(), "Channel mixer move");
  EXPECT_TRUE(Switch(0));
  const int32_t X = Grid.Dots[0][0].X, DX = Grid.DefaultDots[0][0].X;
  Mixer().Reset(true);
  EXPECT_EQ(LastStep(), "Channel mixer partial reset");
  EXPECT_NEAR(Grid.Dots[0][0].X, X + (DX - X) * 0.1, 1);
  EXPECT_TRUE(Switch(0));
  Mixer().Reset(false);
  EXPECT_EQ(LastStep(), "Channel mixer reset");
  EXPECT_EQ(Grid.Dots[0][0].X, DX);
  EXPECT_FALSE(Switch(0));
}

TEST_F(MixerVolumePages, DisplayModeMovesTheDotsAndKeepsTheMatrix) {
  SetMatrix(WarmMatrix);
  const std::string Row = Mixer().RowText(1);
  const T2DEnvelopeDots& Grid = S().Preset().ChannelMixer->ChannelMixerGrid->Grid;
  const int32_t X = Grid.Dots[0][0].X;
  Mixer().SetMode(1);
  EXPECT_EQ(LastStep(), "Switch Channel Mixer mode");
  EXPECT_NE(Grid.Dots[0][0].X, X);
  EXPECT_EQ(Mixer().RowText(1), Row);
}

// ---------------------------------------------------------------- volume

TEST_F(MixerVolumePages, ATypedVolumeReadsBackInTheLabel) {
  const struct {
    const char* Text;
    int32_t R, G, B;
  } Cases[] = {{"R: 50 G: 30 B: 40", 50, 30, 40},
               {"R: 20 G: 20 B: 20", 20, 20, 20},
               {"R: 60 G: 50 B: 30", 60, 50, 30},
               {"R: 0.5 G: 0.3 B: 0.2", 1, 0, 0}};
  for (const auto& C : Cases) {
    ASSERT_TRUE(Volume().SetFromText(C.Text)) << C.Text;
    EXPECT_EQ(LastStep(), "Change Volume numeric values");
    float R, G, B;
    Volume().Factors(R, G, B);
    if (C.R + C.G + C.B > 10) {
      EXPECT_EQ(Volume().LabelText(), "Red:   " + std::to_string(C.R) + "%\t\tGreen: " +
                                          std::to_string(C.G) + "%\t\tBlue:  " +
                                          std::to_string(C.B) + "%");
    } else {
      // Small entries are not scaled: 0.5 % and so on.
      EXPECT_NEAR(R, 0.5f, 0.01f);
    }
  }
  EXPECT_TRUE(Switch(1));
  Volume().Reset();
  EXPECT_EQ(LastStep(), "Volume Reset");
  EXPECT_FALSE(Switch(1));
  EXPECT_EQ(Volume().LabelText(), "Red:   33%\t\tGreen: 33%\t\tBlue:  33%");
}

float MeanLightnessOf(TKromelSession& S) {
  // An edit made while a run held the stages reaches them with the next run.
  S.UpdateImage(true, true);
  T3DLut Lut;
  EXPECT_TRUE(S.Pipeline().CalcLutTransform(Lut));
  TImage32 In, Out;
  S.SourceImage().CopyToImage32(In);
  Out.Alloc(In.Width, In.Height);
  ProcessImage(Lut, In, Out, false);
  double Sum = 0;
  for (int64_t I = 0; I < Out.Size; ++I) {
    const TBGRAPixel32& P = Out.Pixels[I].BGRA;
    float L, A, B;
    RGBtoLABSingle(P.R / 255.0f, P.G / 255.0f, P.B / 255.0f, L, A, B);
    Sum += L;
  }
  return float(Sum / double(Out.Size));
}

TEST_F(MixerVolumePages, MakeLuminanceCurveBringsTheMeanLightnessBack) {
  TOwnedImage<TImage32> Photo;
  TImage32& I = Photo.Image;
  I.Alloc(120, 80);
  for (int32_t Y = 0; Y < 80; ++Y)
    for (int32_t X = 0; X < 120; ++X) {
      TBGRAPixel32& P = I.Pixels[int64_t(Y) * 120 + X].BGRA;
      P.R = uint8_t(30 + X * 200 / 120);
      P.G = uint8_t(20 + Y * 200 / 80);
      P.B = uint8_t(60 + (X + Y) % 120);
      P.A = 255;
    }
  const std::string Path = File("photo.png");
  ASSERT_TRUE(SaveImage32ToFile(I, Path));
  ASSERT_TRUE(S().LoadPicture(Path, true, false, true));
  const float Plain = MeanLightnessOf(S());
  // Grades that lighten and one that darkens, mild to strong, in every
  // working model: the curve, placed in the model's lightness it acts on and
  // corrected by its own result as Lab measures it, brings the mean back
  // within 0.5 %. CMYK's and RGBW's lightness is the largest or smallest
  // channel, which the curve moves far from as Lab does: there the mean
  // comes back by three quarters of the change at least.
  for (int32_t Model = 0; Model < ColorModelCount; ++Model)
    for (const char* Volumes :
         {"R: 45 G: 40 B: 30", "R: 70 G: 60 B: 60", "R: 90 G: 80 B: 70", "R: 20 G: 20 B: 20"}) {
      SCOPED_TRACE(std::string(Volumes) + " in model " + std::to_string(Model));
      P().ResetToDefaultPreset(false);
      testing::EditPreset(S(), [&](TKromelPreset& P) { P.ColorModel->SetValue(Model); });
      ASSERT_TRUE(Volume().SetFromText(Volumes));
      const float Graded = MeanLightnessOf(S());
      ASSERT_GT(std::fabs(Graded - Plain), 0.03f * Plain);
      ASSERT_TRUE(Volume().MakeLuminanceCurve());
      EXPECT_EQ(LastStep(), "Make Luminance curve");
      EXPECT_TRUE(Switch(4));
      const bool ChannelLightness = Model == cmCMYK || Model == cmRGBW;
      EXPECT_NEAR(MeanLightnessOf(S()), Plain,
                  ChannelLightness ? 0.25f * std::fabs(Graded - Plain) : 0.005f * Plain);
    }
}

// ---------------------------------------------------------------- step names

TEST_F(MixerVolumePages, SwitchesSelectorsAndOffsetsRecordTheirOwnStepNames) {
  const struct {
    const char* Name;
    const char* Step;
  } Cases[] = {{"InputLogComboBox", "Switch Log decoding"},
               {"OutputLogComboBox", "Switch Log encoding"},
               {"FilmCurveComboBoxController", "Switch Film Curve"},
               {"LogMaximumColorShape", "Set LOG clipping color"},
               {"ChannelMixerRedOffsetLabelBox", "Channel Mixer Red offset change"},
               {"ChannelMixerGreenOffsetLabelBox", "Channel Mixer Green offset change"},
               {"ChannelMixerBlueOffsetLabelBox", "Channel Mixer Blue offset change"},
               {"ChannelMixerClipProtectGlyphSwitch", "Channel mixer clip protect switch"},
               {"ChannelMixerClipMaskGlyphSwitch", "Channel mixer clip mask switch"},
               {"ChannelMixerAutoGammaGlyphSwitch", "Switch Channel Mixer Auto gamma"},
               {"ChannelMixerLumaModeComboBox", "Switch Channel Mixer Luminance mode"},
               {"ChannelMixerModeComboBox", "Switch Channel Mixer mode"},
               {"VolumeLumaModeComboBox", "Change Volume Luminance mode"},
               {"VolumeModeComboBox", "Change Volume mode"},
               {"VolumeCheckBox", "Switch Volume"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TController* Control = S().Controls.Find(C.Name);
    ASSERT_NE(Control, nullptr);
    const int32_t Before = Steps();
    if (auto* Bar = dynamic_cast<TCaptionedScrollBarControl*>(Control)) {
      Bar->ScrollBar.SetDisplayPosition(Bar->ScrollBar.GetDisplayPosition() + 500);
      Bar->ScrollBar.MouseUp();
    } else if (auto* Plate = dynamic_cast<TColorPlateControl*>(Control)) {
      Plate->ColorChosen(0x102030);
    } else if (auto* Switch = dynamic_cast<TSwitchControl*>(Control)) {
      if (dynamic_cast<TComboControl*>(Switch) != nullptr || Switch->Kind == skSelector)
        Switch->SetSelectorPosition(Switch->SelectorPosition == 1 ? 2 : 1);
      else
        Switch->SetState(!Switch->State);
    }
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_EQ(LastStep(), C.Step);
  }
}

// ---------------------------------------------------------------- log maximum

TEST_F(MixerVolumePages, AutoMaximumFindsTheBrightestAreaAndIgnoresLoneBrightPixels) {
  EXPECT_FALSE(Basic().AutoMaximum());  // no image
  TOwnedImage<TImage32> Picture;
  TImage32& I = Picture.Image;
  I.Alloc(60, 40);
  for (int64_t K = 0; K < I.Size; ++K) I.Pixels[K].BGRA = {90, 100, 110, 255};  // B, G, R, A
  auto Fill = [&](int32_t X0, int32_t Y0, int32_t W, int32_t H, TBGRAPixel32 P) {
    for (int32_t Y = Y0; Y < Y0 + H; ++Y)
      for (int32_t X = X0; X < X0 + W; ++X) I.Pixels[int64_t(Y) * 60 + X].BGRA = P;
  };
  Fill(30, 10, 10, 10, {200, 220, 240, 255});  // the clipped area
  Fill(5, 5, 1, 1, {255, 255, 255, 255});      // lone bright pixels and a small group
  Fill(50, 30, 2, 2, {255, 255, 255, 255});
  Fill(10, 30, 3, 1, {255, 255, 255, 255});
  const std::string Path = File("clipped.png");
  ASSERT_TRUE(SaveImage32ToFile(I, Path));
  ASSERT_TRUE(S().LoadPicture(Path, true, false, true));
  const int32_t Before = Steps();
  ASSERT_TRUE(Basic().AutoMaximum());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Calculate maximum RAW brightness point");
  // TColor: red lowest.
  EXPECT_EQ(Basic().LogMaximumColor(), 240 | 220 << 8 | 200 << 16);
  EXPECT_EQ(S().Preset().LogDecoder->MaxColor->Value, Basic().LogMaximumColor());
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(Basic().LogMaximumColor(), 0xFFFFFF);
}

TEST_F(MixerVolumePages, TheLogMaximumDialogsColourIsOneStepAndOffersTheGlobalSwatches) {
  Root.Swatches.Add(0x0000FF, true, nullptr);
  Root.Swatches.Add(0x00FF00, false, nullptr);
  Root.Swatches.Add(0x804020, true, nullptr);
  EXPECT_EQ(Basic().LogMaximumCustomColors(), (std::vector<uint32_t>{0x0000FF, 0x804020}));
  const int32_t Before = Steps();
  Basic().SetLogMaximumColor(0x405060);
  EXPECT_EQ(LastStep(), "Set LOG clipping color");
  EXPECT_EQ(Basic().LogMaximumColor(), 0x405060);
  Basic().SetLogMaximumColor(-1);  // black
  EXPECT_EQ(Basic().LogMaximumColor(), 0);
  EXPECT_EQ(Steps(), Before + 2);
}

// ---------------------------------------------------------------- mixer offsets

TEST_F(MixerVolumePages, OffsetsMoveTogetherWhileShiftIsHeld) {
  auto* Red = S().Controls.Get<TCaptionedScrollBarControl>("ChannelMixerRedOffsetLabelBox");
  auto* Green = S().Controls.Get<TCaptionedScrollBarControl>("ChannelMixerGreenOffsetLabelBox");
  auto* Blue = S().Controls.Get<TCaptionedScrollBarControl>("ChannelMixerBlueOffsetLabelBox");
  ASSERT_TRUE(Red && Green && Blue);
  for (bool Shift : {false, true}) {
    SCOPED_TRACE(Shift);
    Mixer().Reset(false);
    SetKeyStateQuery([Shift](int32_t Key) -> int16_t { return Key == 16 && Shift ? -32768 : 0; });
    const int32_t Before = Steps();
    Red->ScrollBar.SetDisplayPosition(1200);
    Red->ScrollBar.SetDisplayPosition(1500);
    Red->ScrollBar.MouseUp();
    SetKeyStateQuery(nullptr);
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_EQ(LastStep(), "Channel Mixer Red offset change");
    EXPECT_EQ(Red->GetValue(), 1500);
    EXPECT_EQ(Green->GetValue(), Shift ? 1500 : 0);
    EXPECT_EQ(Blue->GetValue(), Shift ? 1500 : 0);
    const TChannelMixerAdjustments& U = *S().Preset().ChannelMixer;
    EXPECT_FLOAT_EQ(U.OffsetB->Value, Shift ? U.OffsetR->Value : 0.5f);
    EXPECT_TRUE(Switch(0));
  }
}

// ---------------------------------------------------------------- volume modes

TEST_F(MixerVolumePages, TheShadowsHighlightsModeShowsASecondDotThatKeepsItsPlace) {
  auto* Mode = S().Controls.Get<TSwitchControl>("VolumeModeComboBox");
  ASSERT_NE(Mode, nullptr);
  const T2DEnvelopeDots& Grid = S().Preset().Volume->VolumeGrid->Grid;
  Mode->SetSelectorPosition(1);
  EXPECT_EQ(LastStep(), "Change Volume mode");
  ASSERT_EQ(Grid.Cols(), 2);
  EXPECT_TRUE(Grid.Dots[0][0].Active);
  EXPECT_TRUE(Grid.Dots[1][0].Active);
  ASSERT_EQ(Grid.Labels.size(), 2u);
  EXPECT_EQ(Grid.Labels[0][0], "Highlights");
  EXPECT_EQ(Grid.Labels[1][0], "Shadows");
  testing::EditPreset(P(), [](TKromelPreset& Pr) {
    T2DEnvelopeDots& G = Pr.Volume->VolumeGrid->Grid;
    G.Dots[1][0].X = 300;
    G.Dots[1][0].Y = -200;
  });
  // "Single" hides the second dot and its caption but keeps its place.
  Mode->SetSelectorPosition(0);
  EXPECT_FALSE(Grid.Dots[1][0].Active);
  EXPECT_TRUE(Grid.Labels[0][0].empty() && Grid.Labels[1][0].empty());
  Mode->SetSelectorPosition(2);  // "Darkest": two dots, no captions
  EXPECT_TRUE(Grid.Dots[1][0].Active);
  EXPECT_EQ(Grid.Dots[1][0].X, 300);
  EXPECT_EQ(Grid.Dots[1][0].Y, -200);
  EXPECT_TRUE(Grid.Labels[0][0].empty());
  // The reset puts the second dot on the first one's default.
  Volume().Reset();
  EXPECT_EQ(Grid.Dots[1][0].X, Grid.DefaultDots[0][0].X);
  EXPECT_TRUE(Grid.Dots[1][0].Active);
  // A bar moved by the user switches the page on again.
  EXPECT_FALSE(Switch(1));
  auto* Lighten = S().Controls.Get<TCaptionedScrollBarControl>("VolumeLightenGlyphScrollBar");
  Lighten->ScrollBar.SetDisplayPosition(150);
  Lighten->ScrollBar.MouseUp();
  EXPECT_TRUE(Switch(1));
  EXPECT_EQ(LastStep().rfind("Change ", 0), 0u);
}

TEST_F(MixerVolumePages, AnOptionPressPreviewsTheWeightsUntilTheRelease) {
  const struct {
    bool Alt, Shift, Previews;
  } Cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Alt << C.Shift);
    Volume().Reset();
    const int32_t Before = Steps();
    S().InvalidatedFrom = TKromelSession::NotInvalidated;
    Volume().GridPress(C.Alt, C.Shift);
    EXPECT_EQ(Volume().Previewing(), C.Previews);
    EXPECT_EQ(S().Pipeline().PreviewMode, C.Previews ? smVolumeShadowsHighlights : smNone);
    EXPECT_EQ(Switch(1), C.Previews);
    EXPECT_EQ(S().InvalidatedFrom, C.Previews ? 1 : TKromelSession::NotInvalidated);
    S().InvalidatedFrom = TKromelSession::NotInvalidated;
    Volume().GridRelease();
    EXPECT_FALSE(Volume().Previewing());
    EXPECT_EQ(S().InvalidatedFrom, C.Previews ? 1 : TKromelSession::NotInvalidated);
    EXPECT_EQ(Steps(), Before);
  }
}

TEST_F(MixerVolumePages, LoadCustom1DLutAsksForAFileAndLeavesCustomChosenInOneStep) {
  auto* Combo = S().Controls.Get<TSwitchControl>("InputLogComboBox");
  ASSERT_NE(Combo, nullptr);
  const std::string Cube = File("curve.cube");
  {
    std::ofstream Out(Cube);
    Out << "LUT_1D_SIZE 3\n0 0 0\n0.25 0.25 0.25\n1 1 1\n";
  }
  for (const std::string& Answer : {std::string(), Cube}) {
    SCOPED_TRACE(Answer);
    Combo->SetSelectorPosition(0);
    const T1DLut* Old = S().Preset().LogDecoder->CustomLog.get();
    int32_t Asked = 0;
    Basic().AskCustomInputLut = [&] {
      ++Asked;
      return Answer;
    };
    const int32_t Before = Steps();
    Combo->SetSelectorPosition(30);  // "Load Custom 1DLUT"
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_EQ(LastStep(), "Switch Log decoding");
    EXPECT_EQ(Combo->GetControllerValue(), 29);  // "Custom", also after a cancel
    EXPECT_EQ(S().Preset().LogDecoder->InputLog->Value, 29);
    // A file read becomes the custom curve.
    EXPECT_EQ(S().Preset().LogDecoder->CustomLog.get() != Old, !Answer.empty());
  }
  Basic().AskCustomInputLut = nullptr;
}

TEST_F(MixerVolumePages, ALogCurveRebuildsTheMaskKeyAtOnce) {
  auto Key = [&] {
    const auto Stage = S().Pipeline().Readouts().Stage(7);
    return Stage && Stage->Count > 0 ? std::vector<float>(Stage->R.get(), Stage->R + Stage->Count)
                                     : std::vector<float>();
  };
  const std::vector<float> Before = Key();
  S().Controls.Get<TSwitchControl>("InputLogComboBox")->SetSelectorPosition(1);  // LogC
  // Built at once, or, while a run holds the mask LUTs, by the next run.
  std::vector<float> After = Key();
  for (int32_t Wait = 0; Wait < 20000 && (After.empty() || After == Before); ++Wait) {
    DrainMainThreadCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    After = Key();
  }
  ASSERT_FALSE(After.empty());
  EXPECT_NE(After, Before);
}

}  // namespace
}  // namespace kromel
