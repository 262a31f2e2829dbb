// The gradient matching dialog's model: the opener's checks, the
// saturation arithmetic, the curves it writes from the analyzer's
// swatches, grey swatches, and what OK and Cancel leave in the grade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "colour/colour_models.h"
#include "colour/hsp_models.h"
#include "colour/rgb_lab_xyz.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "images/image128.h"
#include "lut/lut_apply.h"
#include "session/gradient_match.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

struct TRgb {
  float R, G, B;
};

// Packs as R | G<<8 | B<<16, with each channel clamped and rounded to 0..255. For example, (1,
// 0.5, 0) gives 255 | 128<<8 = 0x0080FF.
uint32_t ToColor(const TRgb& C) {
  const auto Byte = [](float V) { return uint32_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
  return Byte(C.R) | (Byte(C.G) << 8) | (Byte(C.B) << 16);
}

// The inverse of ToColor, so a round trip quantises each channel to steps of 1/255.
TRgb FromColor(uint32_t C) {
  return {float(C & 255u) / 255, float((C >> 8) & 255u) / 255, float((C >> 16) & 255u) / 255};
}

// A warm gradient from dark to light: Count colours, lightness From..To.
std::vector<TRgb> WarmGradient(int32_t Count, float From, float To, float Chroma) {
  std::vector<TRgb> Out;
  for (int32_t I = 0; I < Count; ++I) {
    // L runs from From to To inclusive. Count must be at least 2.
    const float L = From + (To - From) * float(I) / float(Count - 1);
    // Chroma lifts R and lowers B around L, giving a warm tint. For example, L 0.5 with Chroma 0.1
    // gives (0.6, 0.52, 0.42).
    Out.push_back({L + Chroma, L + 0.2f * Chroma, L - 0.8f * Chroma});
  }
  return Out;
}

// The reference made from the source: chroma about the channel mean
// scaled by Gain, then every channel through the tone curve c^Gamma.
TRgb Regraded(const TRgb& C, float Gain, float Gamma) {
  const float M = (C.R + C.G + C.B) / 3;
  TRgb Out{M + Gain * (C.R - M), M + Gain * (C.G - M), M + Gain * (C.B - M)};
  // Clamping before pow keeps the tone curve defined for channels that Gain pushed outside 0..1.
  for (float* V : std::initializer_list<float*>{&Out.R, &Out.G, &Out.B}) *V = std::pow(std::clamp(*V, 0.0f, 1.0f), Gamma);
  return Out;
}

struct TLch {
  float L, C;
};
TLch LightnessChroma(const TRgb& C) {
  float L = 0, A = 0, B = 0;
  RGBtoLABSingle(C.R, C.G, C.B, L, A, B);
  // Returns L* and the chroma sqrt(a*^2 + b*^2) from the Lab values.
  return {L, std::hypot(A, B)};
}

class GradientMatchModel : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.AddSelectorPages();
    Root.Session->Show();
  }
  void TearDown() override {
    // Closes the root before the base class tears down.
    Root.Close();
    SessionTest::TearDown();
  }
  void Add(const std::vector<TRgb>& Colours, bool Global) {
    // Swatches added with Global false are the source and those with true the reference, the split
    // that every test here uses.
    for (const TRgb& C : Colours) Root.Swatches.Add(ToColor(C), Global, nullptr);
  }
  void AddGreys(std::initializer_list<int32_t> Levels, bool Global) {
    // Multiplying the level by 0x010101 puts the same byte in all three channels, so 128 gives
    // 0x808080.
    for (int32_t L : Levels) Root.Swatches.Add(uint32_t(L) * 0x010101u, Global, nullptr);
  }
  TUndoRedoList& Steps() { return Root.Presets->CurrentUndoList(); }
  const TKromelPreset& Preset() { return Root.Session->Preset(); }
  bool SwitchOn(const char* Group, int32_t Index) {
    TRadioGroupControl* G = Root.Session->Controls.FindGroup(Group);
    return G != nullptr && G->GetButtonSwitchState(Index);
  }
  // Colours through the grade as it now stands.
  std::vector<TRgb> ThroughGrade(const std::vector<TRgb>& Colours) {
    // Rebuilds the image so the main LUT reflects the preset as it stands. The colours then go
    // through that LUT as a one-pixel-high image.
    Root.Session->UpdateImage(true, true);
    T3DLut Lut;
    EXPECT_TRUE(Root.Session->CopyMainLut(Lut));
    TImage128 In, Out;
    EXPECT_TRUE(In.Alloc(int32_t(Colours.size()), 1));
    EXPECT_TRUE(Out.Alloc(int32_t(Colours.size()), 1));
    for (size_t I = 0; I < Colours.size(); ++I) {
      // Each colour is first quantised to 8 bits, as a swatch is, so the input matches what the
      // analyzer saw.
      const TRgb C = FromColor(ToColor(Colours[I]));
      In.Data[I].R = C.R;
      In.Data[I].G = C.G;
      In.Data[I].B = C.B;
      In.Data[I].A = 1;
    }
    ProcessImage128(Lut, In, Out, 1.0f);
    std::vector<TRgb> Result;
    for (size_t I = 0; I < Colours.size(); ++I) Result.push_back({Out.Data[I].R, Out.Data[I].G, Out.Data[I].B});
    return Result;
  }

  TSessionRoot Root;
};

TEST(GradientMatchChecks, LevelsTable) {
  struct TCase {
    bool HasS;
    int32_t SLow, SHigh;
    bool HasR;
    int32_t RLow, RHigh;
    TGradientCheck Expect;
  };
  for (const TCase& C : {
           TCase{false, 0, 0, true, 10, 200, TGradientCheck::NoSource},
           TCase{true, 10, 200, false, 0, 0, TGradientCheck::NoReference},
           TCase{false, 0, 0, false, 0, 0, TGradientCheck::NoSource},
           TCase{true, 40, 59, true, 10, 200, TGradientCheck::NarrowSource},
           TCase{true, 40, 60, true, 10, 200, TGradientCheck::Ready},
           TCase{true, 10, 200, true, 100, 119, TGradientCheck::NarrowReference},
           TCase{true, 10, 200, true, 100, 120, TGradientCheck::Ready},
           TCase{true, 0, 60, true, 45, 200, TGradientCheck::NarrowOverlap},
           TCase{true, 45, 200, true, 0, 60, TGradientCheck::NarrowOverlap},
           TCase{true, 0, 65, true, 45, 200, TGradientCheck::Ready},
           TCase{true, 0, 0, true, 10, 200, TGradientCheck::NarrowSource},
       }) {
    // The cases put the limit at 20 levels: source 40..59 spans 19 and is narrow, while 40..60 is
    // ready, and the reference follows the same rule. Ranges 0..60 and 45..200 overlap by 15 and
    // are refused, while 0..65 and 45..200 overlap by 20 and pass. A missing source is reported
    // before a missing reference.
    EXPECT_EQ(CheckGradientLevels(C.HasS, C.SLow, C.SHigh, C.HasR, C.RLow, C.RHigh), C.Expect)
        << C.SLow << ".." << C.SHigh << " / " << C.RLow << ".." << C.RHigh;
  }
  // Ready is the only check shown with an empty message.
  EXPECT_EQ(GradientCheckMessage(TGradientCheck::Ready), "");
  EXPECT_EQ(GradientCheckMessage(TGradientCheck::NoSource),
            "No source swatches found. Please add color swatches to use gradient matching.");
  EXPECT_EQ(GradientCheckMessage(TGradientCheck::NarrowOverlap),
            "Source and reference gradients have too narrow luminance overlapping. Please add more darker or "
            "lighter swatches to the palette.");
}

// The lightness level (0..255) the analyzers give a grey.
int32_t GreyLevel(int32_t Grey) {
  float H = 0, S = 0, P = 0;
  const float V = float(Grey) / 255;
  RGBtoHSP3XYSingle(V, V, V, H, S, P);
  // P in 0..1 is scaled and rounded to a level in 0..255.
  return int32_t(std::nearbyint(255 * P));
}

// Two greys from From up whose levels lie Span apart.
std::vector<int32_t> GreysSpanning(int32_t From, int32_t Span) {
  // Brute-force search that returns the first pair by A, then by B. It returns an empty vector
  // when no pair has that span.
  for (int32_t A = From; A < 256; ++A)
    for (int32_t B = A + 1; B < 256; ++B)
      if (GreyLevel(B) - GreyLevel(A) == Span) return {A, B};
  return {};
}

// The opener with real swatches: each failing set shows its message and
// leaves the grade and the history alone.
TEST_F(GradientMatchModel, OpenerChecksShowTheirMessageAndOpenNothing) {
  struct TCase {
    std::vector<int32_t> Source, Reference;
    const char* Message;
  };
  const char* const NarrowSource =
      "Source swatches have too narrow luminance range. Please add more darker or lighter swatches to the palette.";
  const char* const NarrowReference =
      "Reference swatches have too narrow luminance range. Please add more darker or lighter swatches to the "
      "palette.";
  // GreysSpanning picks greys whose analyzer levels differ by exactly 19 or 20. The 20-level limit
  // is thereby tested on the levels the analyzer measures, not on raw grey values.
  const TCase Cases[] = {
      {{}, {30, 200}, "No source swatches found. Please add color swatches to use gradient matching."},
      {{30, 200}, {}, "No reference swatches found. Please add reference color swatches to use gradient matching."},
      {{90}, {30, 200}, NarrowSource},
      {GreysSpanning(40, 19), {30, 200}, NarrowSource},
      {GreysSpanning(40, 20), {30, 200}, nullptr},
      {{30, 200}, GreysSpanning(100, 19), NarrowReference},
      {{30, 200}, GreysSpanning(100, 20), nullptr},
      {{1, 60},
       {45, 200},
       "Source and reference gradients have too narrow luminance overlapping. Please add more darker or lighter "
       "swatches to the palette."},
  };
  for (const TCase& C : Cases) {
    Root.Swatches.Clear();
    for (int32_t L : C.Source) Root.Swatches.Add(uint32_t(L) * 0x010101u, false, nullptr);
    for (int32_t L : C.Reference) Root.Swatches.Add(uint32_t(L) * 0x010101u, true, nullptr);
    ClearMessages();
    // Preset bytes and undo count are the baseline that every case, open or refused, must end on.
    const std::string Before = Root.Presets->PresetBytes();
    const int32_t Count = Steps().Count();
    TGradientMatchModel M(Root);
    const bool Opened = M.Open();
    const std::string Name = std::to_string(M.Source.LumLow) + ".." + std::to_string(M.Source.LumHigh) + " / " +
                             std::to_string(M.Reference.LumLow) + ".." + std::to_string(M.Reference.LumHigh);
    if (C.Message == nullptr) {
      EXPECT_TRUE(Opened) << Name;
      EXPECT_TRUE(Messages().empty()) << Name;
      // Opened models are cancelled so the preset comes back to Before for the checks below.
      M.Cancel();
    } else {
      EXPECT_FALSE(Opened) << Name;
      EXPECT_FALSE(M.IsOpen());
      ASSERT_EQ(Messages().size(), 1u) << Name;
      EXPECT_EQ(Messages()[0], C.Message) << Name;
    }
    EXPECT_EQ(Root.Presets->PresetBytes(), Before) << Name;
    EXPECT_EQ(Steps().Count(), Count);
  }
}

TEST(GradientMatchArithmetic, SaturationNumbers) {
  // m = 0.8 and "Variability" 200: v pulled halfway towards 1.1 / m.
  const TGradientSaturation A = GradientSaturation(0.8f, 1.0f, 0.0f);
  // In both cases here, Knob is V/2 (0.84375 = 1.6875/2 and 0.5 = 1/2), and M is m times V.
  EXPECT_FLOAT_EQ(A.V, 1.6875f);
  EXPECT_FLOAT_EQ(A.Knob, 0.84375f);
  EXPECT_FLOAT_EQ(A.M, 0.8f * 1.6875f);
  EXPECT_NEAR(A.A, 0.35f, 1e-6) << "the amount raised to m v - 1";
  EXPECT_FLOAT_EQ(GradientSaturation(0.8f, 1.0f, 0.8f).A, 0.8f);
  // A grey source counts as 0.05; v 1 at "Variability" 100 (knob at rest).
  const TGradientSaturation B = GradientSaturation(0.01f, 0.5f, 0.8f);
  // A source m of 0.01, or NaN, is taken as 0.05.
  EXPECT_FLOAT_EQ(B.M, 0.05f);
  EXPECT_FLOAT_EQ(B.V, 1.0f);
  EXPECT_FLOAT_EQ(B.Knob, 0.5f);
  EXPECT_FLOAT_EQ(GradientSaturation(NAN, 0.5f, 0.8f).M, 0.05f);
}

TEST_F(GradientMatchModel, CurvesModelAndSwitches) {
  const std::vector<TRgb> Source = WarmGradient(8, 0.15f, 0.8f, 0.08f);
  std::vector<TRgb> Reference;
  for (const TRgb& C : Source) Reference.push_back(Regraded(C, 1.3f, 0.8f));
  Add(Source, false);
  Add(Reference, true);
  TGradientMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  // Opening switches the colour model to 11, whose display name is HSP3.
  EXPECT_EQ(Preset().ColorModel->Value, 11);
  EXPECT_EQ(ColorModelDisplayName(Preset().ColorModel->Value), "HSP3");
  EXPECT_FALSE(M.NoColour);
  // The Luminance curve: the diagonal's ends and the source's ends moved
  // halfway ("Luminance" 50) to the reference's.
  const TEnvelopeDots& Lum = Preset().ModelCurves->Luminance->Curve;
  const auto Expect = [&](int32_t S, int32_t R) {
    // X maps a level from 0..255 onto 0..16384, and Y maps the mean of the source and reference
    // levels onto 0..32767. For example, S 40 and R 60 give X = 40*16384/255 = 2570 and Y =
    // round(50*32767/255) = 6425.
    return TCurveDotPoint{S * 16384 / 255, int32_t(std::nearbyint((S * 0.5 + R * 0.5) * 32767 / 255)), 0};
  };
  // Four dots: the two ends of the diagonal plus the two moved source ends.
  ASSERT_EQ(Lum.NumDots, 4);
  EXPECT_EQ(Lum.Dot(1).X, Expect(M.Source.LumLow, M.Reference.LumLow).X);
  EXPECT_EQ(Lum.Dot(1).Y, Expect(M.Source.LumLow, M.Reference.LumLow).Y);
  EXPECT_EQ(Lum.Dot(2).X, Expect(M.Source.LumHigh, M.Reference.LumHigh).X);
  EXPECT_EQ(Lum.Dot(2).Y, Expect(M.Source.LumHigh, M.Reference.LumHigh).Y);
  EXPECT_TRUE(SwitchOn("SatLumRadioGroup", 0));
  EXPECT_TRUE(SwitchOn("SatLumRadioGroup", 1));
  EXPECT_TRUE(SwitchOn("PagesRadioGroup", 4));
  EXPECT_TRUE(SwitchOn("CurvesMRGBRadioGroup", 1));
  EXPECT_GT(Preset().ModelCurves->SatLuma->Curve.NumDots, 2);
  // The RGB curves' dots rise in X and in Y.
  for (const TControlledParameterCurve* C : std::initializer_list<const TControlledParameterCurve*>{Preset().RGBCurves->Red, Preset().RGBCurves->Green,
                                              Preset().RGBCurves->Blue}) {
    EXPECT_GT(C->Curve.NumDots, 2);
    // X must rise strictly from dot to dot, for each channel.
    for (int32_t I = 1; I < C->Curve.NumDots; ++I) EXPECT_GT(C->Curve.Dot(I).X, C->Curve.Dot(I - 1).X);
  }
  // Reset: "Variability" and "Saturation" to 100, "Luminance" kept.
  M.SetLuminance(30);
  M.SetVariability(150);
  M.SetSaturation(20);
  // Reset keeps Luminance at 30 and puts Variability and Saturation back to 100.
  M.Reset();
  EXPECT_EQ(M.Luminance, 30);
  EXPECT_EQ(M.Variability, 100);
  EXPECT_EQ(M.Saturation, 100);
  // "Luminance" 0: the curve diagonal again, its switch as it was.
  M.Cancel();
  // Cancel restored the Sat/Lum switch, so the next model's effect on it can be seen.
  ASSERT_FALSE(SwitchOn("SatLumRadioGroup", 0));
  TGradientMatchModel M2(Root);
  // Luminance is set before Open, so it already shapes the curve that Open writes.
  M2.Luminance = 0;
  ASSERT_TRUE(M2.Open());
  EXPECT_EQ(Lum.NumDots, 2);
  EXPECT_EQ(Lum.Dot(0), (TCurveDotPoint{0, 0, 0}));
  // 16384 is the X of the curve's right end.
  EXPECT_EQ(Lum.Dot(1).X, 16384);
  EXPECT_FALSE(SwitchOn("SatLumRadioGroup", 0));
  M2.Cancel();
}

// A gradient whose blue stays at 0 never rises in every channel: the RGB
// curves keep the diagonal.
TEST_F(GradientMatchModel, RgbCurvesTakeOnlyRisingSamples) {
  std::vector<TRgb> Source;
  // R and G rise while B stays at 0.
  for (int32_t I = 0; I < 8; ++I) Source.push_back({0.25f + 0.09f * float(I), 0.1f + 0.09f * float(I), 0.0f});
  Add(Source, false);
  Add(Source, true);
  TGradientMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  for (const TControlledParameterCurve* C : std::initializer_list<const TControlledParameterCurve*>{Preset().RGBCurves->Red, Preset().RGBCurves->Green,
                                              Preset().RGBCurves->Blue}) {
    // Each curve keeps two dots starting at the origin, the diagonal.
    EXPECT_EQ(C->Curve.NumDots, 2);
    EXPECT_EQ(C->Curve.Dot(0), (TCurveDotPoint{0, 0, 0}));
  }
  EXPECT_GT(Preset().ModelCurves->SatLuma->Curve.NumDots, 0) << "the saturation is matched all the same";
  M.Cancel();
}

// Grey swatches hold no colour: the Sat/Luma curve stays flat (a factor of
// 1, never the empty curve that greys the picture) and the model says so.
TEST_F(GradientMatchModel, GreySwatchesLeaveTheColoursAlone) {
  AddGreys({30, 80, 130, 180, 220}, false);
  AddGreys({30, 80, 130, 180, 220}, true);
  const std::vector<TRgb> Probe = {{0.8f, 0.3f, 0.2f}, {0.2f, 0.6f, 0.3f}, {0.3f, 0.35f, 0.9f}, {0.5f, 0.5f, 0.5f}};
  const std::vector<TRgb> Before = ThroughGrade(Probe);
  TGradientMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  EXPECT_TRUE(M.NoColour);
  const TEnvelopeDots& SatLuma = Preset().ModelCurves->SatLuma->Curve;
  ASSERT_EQ(SatLuma.NumDots, 2);
  // At mid X the curve reads 16384, which this test takes as a factor of 1.
  EXPECT_FLOAT_EQ(SatLuma.GetValueS(8192), 16384.0f);
  const std::vector<TRgb> After = ThroughGrade(Probe);
  for (size_t I = 0; I < Probe.size(); ++I) {
    const TLch A = LightnessChroma(Before[I]), B = LightnessChroma(After[I]);
    // L* and C* stay within 1 of their values before opening.
    EXPECT_NEAR(B.C, A.C, 1.0f) << I << ": the chroma kept";
    EXPECT_NEAR(B.L, A.L, 1.0f) << I;
  }
  M.Cancel();
}

TEST_F(GradientMatchModel, CancelPutsTheOpeningPresetBackAndOkRecordsOneStep) {
  const std::vector<TRgb> Source = WarmGradient(6, 0.2f, 0.8f, 0.07f);
  std::vector<TRgb> Reference;
  for (const TRgb& C : Source) Reference.push_back(Regraded(C, 1.4f, 0.7f));
  Add(Source, false);
  Add(Reference, true);
  const int32_t Count = Steps().Count();
  const std::string Before = Root.Presets->PresetBytes();
  {
    TGradientMatchModel M(Root);
    ASSERT_TRUE(M.Open());
    M.SetVariability(180);
    // The grade follows each setting live, while the undo list stays as it was.
    EXPECT_NE(Root.Presets->PresetBytes(), Before) << "the grade follows live";
    EXPECT_EQ(Steps().Count(), Count) << "live writes record nothing";
    M.Cancel();
    EXPECT_FALSE(M.IsOpen());
  }
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
  EXPECT_EQ(Steps().Count(), Count);
  // After Cancel the session also reports its preset as unmodified.
  EXPECT_TRUE(Root.Session->PresetUnmodified);
  // Dropped without an answer: the same as Cancel.
  {
    TGradientMatchModel M(Root);
    // The model goes out of scope while still open, and the preset must still come back to Before.
    ASSERT_TRUE(M.Open());
  }
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
  TGradientMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  M.SetSaturation(100);
  M.Accept();
  ASSERT_EQ(Steps().Count(), Count + 1);
  // The new step sits at index Count, the old count.
  EXPECT_EQ(Steps().State(Count).Caption, "Match color gradient to reference");
  EXPECT_FALSE(M.IsOpen());
  const std::string Accepted = Root.Presets->PresetBytes();
  // After Accept the model is closed, so Cancel leaves the accepted preset in place.
  M.Cancel();
  EXPECT_EQ(Root.Presets->PresetBytes(), Accepted) << "a late Cancel changes nothing";
  // One undo step returns the preset to its state before opening.
  ASSERT_TRUE(Root.Presets->UndoStep());
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
}

// The reference is the source through a known tone curve and saturation
// gain: matching brings the source's lightness and chroma through the new
// grade towards the reference's.
TEST_F(GradientMatchModel, MatchingReducesTheLightnessAndChromaError) {
  const std::vector<TRgb> Source = WarmGradient(10, 0.12f, 0.82f, 0.07f);
  std::vector<TRgb> Reference;
  // The references are quantised to 8 bits like swatches, so the errors compare like with like.
  for (const TRgb& C : Source) Reference.push_back(FromColor(ToColor(Regraded(C, 1.5f, 0.75f))));
  Add(Source, false);
  Add(Reference, true);
  const auto Errors = [&](const std::vector<TRgb>& Graded) {
    double El = 0, Ec = 0;
    for (size_t I = 0; I < Graded.size(); ++I) {
      const TLch A = LightnessChroma(Graded[I]), B = LightnessChroma(Reference[I]);
      El += std::fabs(A.L - B.L);
      Ec += std::fabs(A.C - B.C);
    }
    return std::pair{El / double(Graded.size()), Ec / double(Graded.size())};
  };
  // The errors are measured through the grade before the model opens.
  const auto [L0, C0] = Errors(ThroughGrade(Source));
  TGradientMatchModel M(Root);
  // Both settings are at full strength before Open, so the curves Open writes use them.
  M.Luminance = 100;
  M.Saturation = 100;
  ASSERT_TRUE(M.Open());
  const auto [L1, C1] = Errors(ThroughGrade(Source));
  std::printf("gradient match: mean |dL*| %.2f -> %.2f, mean |dC*| %.2f -> %.2f\n", L0, L1, C0, C1);
  // Both starting errors must exceed 3, or a small error after matching would show nothing.
  EXPECT_GT(L0, 3.0);
  EXPECT_GT(C0, 3.0);
  // Tolerance: a mean of 1.5 in L* and 1 in C* (measured 0.70 and 0.21
  // from 9.02 and 5.16).
  EXPECT_LT(L1, 1.5);
  EXPECT_LT(C1, 1.0);
  M.Accept();
}

}  // namespace
}  // namespace kromel
