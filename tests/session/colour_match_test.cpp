// The colour match dialog's model: the reduced images, the lock and amount
// arithmetic, the controls with their undo snapshots, and what opening,
// OK and Cancel leave in the grade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "params/dot_grid.h"
#include "colour/colour_models.h"
#include "colour/rgb_lab_xyz.h"
#include "lut/lut_apply.h"
#include "session/colour_match.h"
#include "session/headless_session.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

TEST(ColourMatchArithmetic, ReductionHalvesUntilTheBudgetHolds) {
  struct TCase {
    int32_t W, H, ExpectW, ExpectH;
  };
  for (const TCase& C : {TCase{6000, 4000, 750, 500}, TCase{800, 600, 800, 600},
                         TCase{1000, 600, 500, 300}, TCase{2, 2, 2, 2}}) {
    TImage32 I;
    ASSERT_TRUE(I.Alloc(C.W, C.H));
    I.Fill(0x204060);
    ReduceForMatching(I);
    EXPECT_EQ(I.Width, C.ExpectW) << C.W << " x " << C.H;
    EXPECT_EQ(I.Height, C.ExpectH) << C.W << " x " << C.H;
    EXPECT_LE(int64_t(I.Width) * I.Height, std::max<int64_t>(MatchMaxPixels, 4));
  }
}

TEST(ColourMatchArithmetic, NoiseAddsZeroOrOneSaturatingAndRepeatsWithItsSeed) {
  TImage32 A, B;
  ASSERT_TRUE(A.Alloc(64, 64));
  for (int64_t I = 0; I < 64 * 64; ++I) {
    auto& P = A.Pixels[I].BGRA;
    P.R = uint8_t(I % 2 == 0 ? 255 : 100);
    P.G = 7;
    P.B = 200;
    P.A = 255;
  }
  ASSERT_TRUE(B.Alloc(64, 64));
  B.Copy(A);
  std::mt19937 R1(42), R2(42);
  AddMatchingNoise(A, R1);
  AddMatchingNoise(B, R2);
  int32_t Ones = 0, Zeros = 0;
  for (int64_t I = 0; I < 64 * 64; ++I) {
    const auto& P = A.Pixels[I].BGRA;
    const int32_t BaseR = I % 2 == 0 ? 255 : 100;
    for (int32_t D : {P.R - BaseR, P.G - 7, P.B - 200}) {
      ASSERT_TRUE(D == 0 || D == 1) << I;
      (D == 1 ? Ones : Zeros) += 1;
    }
    EXPECT_EQ(P.A, 255);
    EXPECT_EQ(std::memcmp(&A.Pixels[I], &B.Pixels[I], 4), 0) << "the same seed, the same noise";
  }
  EXPECT_GT(Ones, 3000);
  EXPECT_GT(Zeros, 3000);
}

TEST(ColourMatchArithmetic, LockedHueAndRange) {
  struct TCase {
    int32_t Hue, Range;
    float Lh, Lw;
    int32_t Index, Radius;
  };
  for (const TCase& C : {TCase{650, 10, 0.069444f, 0.033333f, 9, 4}, TCase{650, 0, 0.069444f, 0, 9, 0},
                         TCase{3600, 100, -0.75f, 0.333333f, -96, 41}}) {
    const TMatchLock L = MatchLockOf(float(C.Hue) / 3600, float(C.Range) / 100);
    EXPECT_NEAR(L.Hue, C.Lh, 1e-4) << C.Hue;
    EXPECT_NEAR(L.Width, C.Lw, 1e-4) << C.Range;
    EXPECT_EQ(L.Index, C.Index) << C.Hue;
    EXPECT_EQ(L.Radius, C.Radius) << C.Range;
    // The emphasis: 0.4 (R - k) / R at (4N + Index + k) % 4N, inside the
    // 128 bins, never on the closing entry.
    TMatchSample H(MatchHueBins + 1);
    AddLockEmphasis(H.S, L);
    float Sum = 0;
    for (int32_t I = 0; I < MatchHueBins; ++I) Sum += H[I];
    EXPECT_EQ(H[MatchHueBins], 0.0f);
    EXPECT_NEAR(Sum, C.Radius > 0 ? 0.4f * float(2 * C.Radius + 1) : 0.0f, 1e-3);
    if (C.Radius > 0) {
      const auto Bin = [&](int32_t K) { return ((MatchHueBins + L.Index + K) % MatchHueBins + MatchHueBins) % MatchHueBins; };
      if (C.Radius < 32) {
        EXPECT_NEAR(H[Bin(-C.Radius)], 0.8f, 1e-6);
        EXPECT_NEAR(H[Bin(0)], 0.4f, 1e-6);
        EXPECT_NEAR(H[Bin(C.Radius)], 0.0f, 1e-6);
      }
    } else {
      for (float H32 : {0.0f, 0.07f, 0.5f}) EXPECT_EQ(SectorLock(H32, L), 0.0f);
    }
  }
  // Sector locks of "Locked Hue" 650, "Locked Range" 10: full at the locked
  // hue, none a tenth of a turn away.
  const TMatchLock L = MatchLockOf(650.0f / 3600, 0.1f);
  EXPECT_NEAR(SectorLock(L.Hue, L), 1.0f, 1e-5);
  EXPECT_NEAR(SectorLock(L.Hue + 0.05f, L), 0.5f, 1e-4);
  EXPECT_EQ(SectorLock(L.Hue + 0.3f, L), 0.0f);
}

TEST(ColourMatchArithmetic, AmountsAtTheirEnds) {
  // "Saturation" 0 and a grey source give f = 1.
  EXPECT_EQ(SaturationFactor(40, 10, 0), 1.0f);
  EXPECT_EQ(SaturationFactor(0, 0, 1), 1.0f);
  EXPECT_NEAR(SaturationFactor(40, 20, 1), 40.001f / 20.001f, 1e-5);
  EXPECT_NEAR(SaturationFactor(40, 1, 1), 40.001f / 2, 1e-5) << "the source's floor of 2";
  // "White balance" 0: gains 1; 100: the ratios; a dark source: neutral.
  bool Neutral = true;
  const std::array<float, 3> Src{0.2f, 0.4f, 0.5f}, Ref{0.4f, 0.4f, 0.25f};
  auto G = MatchWhiteBalanceGains(Src, Ref, 0, Neutral);
  EXPECT_FALSE(Neutral);
  for (float V : G) EXPECT_EQ(V, 1.0f);
  G = MatchWhiteBalanceGains(Src, Ref, 1, Neutral);
  EXPECT_NEAR(G[0], 2.0f, 1e-6);
  EXPECT_NEAR(G[1], 1.0f, 1e-6);
  EXPECT_NEAR(G[2], 0.5f, 1e-6);
  G = MatchWhiteBalanceGains({0.00005f, 0.4f, 0.5f}, Ref, 1, Neutral);
  EXPECT_TRUE(Neutral);
  for (float V : G) EXPECT_EQ(V, 1.0f);
}

TEST(ColourMatchArithmetic, LuminanceCurveFromCumulativeLightness) {
  TMatchSample Src(MatchLightnessBins), Ref(MatchLightnessBins);
  // The source's lightness spread evenly, the reference's brighter: its
  // cumulative distribution (I / 255)^2.
  for (int32_t I = 0; I < MatchLightnessBins; ++I) {
    Src[I] = float(I) / 255;
    Ref[I] = float(I) * float(I) / (255.0f * 255.0f);
  }
  TEnvelopeDots Curve;
  MatchLuminanceCurve(Curve, Src.S, Ref.S, 0);
  for (int32_t X = 0; X <= 16384; X += 2048)
    EXPECT_NEAR(Curve.GetValueS(float(X)) / 32767, float(X) / 16384, 0.01f) << X;
  // Amount 1: every level where the reference has it, sqrt(x), within 0.05
  // over the middle (the ends are smoothed towards the end dots).
  MatchLuminanceCurve(Curve, Src.S, Ref.S, 1);
  for (int32_t X = 4096; X <= 12288; X += 1024)
    EXPECT_NEAR(Curve.GetValueS(float(X)) / 32767, std::sqrt(float(X) / 16384), 0.05f) << X;
  // Half the amount: half way.
  MatchLuminanceCurve(Curve, Src.S, Ref.S, 0.5f);
  EXPECT_NEAR(Curve.GetValueS(8192) / 32767, 0.5f * (0.5f + std::sqrt(0.5f)), 0.05f);
}

// ---- the model on a composition root

// The photograph with its hue turned by Turn (radians) and its chroma
// scaled by Gain about the grey of each pixel.
TImage64 Regraded(const TImage64& In, float Turn, float Gain) {
  TImage64 Out;
  Out.Alloc(In.Width, In.Height);
  const float C = std::cos(Turn), S = std::sin(Turn);
  for (int64_t I = 0; I < int64_t(In.Width) * In.Height; ++I) {
    const auto& P = In.Pixels[I];
    const float R = P.R / 65535.0f, G = P.G / 65535.0f, B = P.B / 65535.0f;
    const float Y = 0.299f * R + 0.587f * G + 0.114f * B;
    // Chroma axes: (R - Y, B - Y) turned and scaled.
    const float U = B - Y, V = R - Y;
    const float U2 = Gain * (U * C - V * S), V2 = Gain * (U * S + V * C);
    const float R2 = Y + V2, B2 = Y + U2, G2 = (Y - 0.299f * R2 - 0.114f * B2) / 0.587f;
    const auto W = [](float X) { return uint16_t(std::clamp(X, 0.0f, 1.0f) * 65535 + 0.5f); };
    Out.Pixels[I].Init(W(R2), W(G2), W(B2), 65535);
  }
  return Out;
}

// Every hue around the centre, chroma growing outwards, lightness downwards.
TImage64 HueWheel(int32_t W, int32_t H) {
  TImage64 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const float Dx = float(X - W / 2) / float(W / 2), Dy = float(Y - H / 2) / float(H / 2);
      const float Hue = std::atan2(Dy, Dx), Chroma = 0.45f * std::min(1.0f, std::hypot(Dx, Dy));
      const float L = 0.25f + 0.5f * float(Y) / float(H);
      float C[3];
      for (int32_t K = 0; K < 3; ++K)
        C[K] = std::clamp(L + Chroma * std::cos(Hue - float(K) * 2.0944f), 0.0f, 1.0f);
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(C[0] * 65535), uint16_t(C[1] * 65535),
                                        uint16_t(C[2] * 65535), 65535);
    }
  return I;
}

// Five soft patches of uneven hues on grey, lightness varying inside each.
TImage64 Patches(int32_t W, int32_t H) {
  TImage64 I;
  I.Alloc(W, H);
  const float Hues[5] = {0.3f, 1.1f, 2.0f, 3.6f, 5.0f};
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const int32_t P = X * 5 / W;
      const float L = 0.3f + 0.4f * float(Y) / float(H);
      const float Chroma = (X % (W / 5)) < 4 ? 0.0f : 0.18f;
      float C[3];
      for (int32_t K = 0; K < 3; ++K) C[K] = std::clamp(L + Chroma * std::cos(Hues[P] - float(K) * 2.0944f), 0.0f, 1.0f);
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(C[0] * 65535), uint16_t(C[1] * 65535), uint16_t(C[2] * 65535), 65535);
    }
  return I;
}

class ColourMatchModel : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.Session->Image = HueWheel(240, 160);
  }
  void TearDown() override {
    Root.Close();
    SessionTest::TearDown();
  }
  void SetReference(TImage64 Reference) { Root.Session->ReferenceImage = std::move(Reference); }
  TUndoRedoList& Steps() { return Root.Presets->CurrentUndoList(); }
  const TKromelPreset& Preset() { return Root.Session->Preset(); }

  TSessionRoot Root;
};

TEST_F(ColourMatchModel, InitialAndResetValues) {
  TColorMatchModel M(Root);
  struct TCase {
    int32_t Number, Initial, Reset;
  };
  const TCase Cases[] = {{mcArea, 70, 90},          {mcLockedHue, 650, 650}, {mcLockedRange, 10, 3},
                         {mcHue, 30, 100},          {mcSaturation, 80, 100}, {mcLuminance, 50, 50},
                         {mcCurvesGrading, 0, 30},  {mcLumRange, 90, 90},    {mcWhiteBalance, 100, 100},
                         {mcDegradeReference, 0, 0}};
  for (const TCase& C : Cases) EXPECT_EQ(M.Value(C.Number), C.Initial) << C.Number;
  M.Change(mcDouble, 1);
  M.Change(mcHueMethod, 1);
  for (const TCase& C : Cases) M.Change(C.Number, C.Initial / 2 + 11);
  M.Reset();
  for (const TCase& C : Cases) EXPECT_EQ(M.Value(C.Number), C.Reset) << C.Number;
  EXPECT_EQ(M.Value(mcDouble), 0);
  EXPECT_EQ(M.Value(mcHueMethod), 0);
  // Every control sits in its registry slot.
  for (int32_t N = 1; N <= MatchControlCount; ++N) EXPECT_NE(M.Control(N), nullptr) << N;
  EXPECT_EQ(M.Control(0), nullptr);
  EXPECT_EQ(M.Control(16), nullptr);
}

TEST_F(ColourMatchModel, UndoOfTheControls) {
  TColorMatchModel M(Root);
  // Right after opening only "Start" is there.
  EXPECT_FALSE(M.UndoStep());
  EXPECT_EQ(M.PopupText, "No undo steps available");
  EXPECT_FALSE(M.RedoStep());
  EXPECT_EQ(M.PopupText, "No redo steps available");
  // A gesture, then its undo: the control back, no further state.
  M.Change(mcHue, 64);
  M.ChangeEnd(mcHue);
  ASSERT_EQ(M.UndoList.Count(), 2);
  EXPECT_EQ(M.UndoList.State(1).Caption, "Set Hue matching depth");
  EXPECT_TRUE(M.UndoStep());
  EXPECT_EQ(M.Value(mcHue), 30);
  EXPECT_EQ(M.UndoList.Count(), 2);
  EXPECT_TRUE(M.RedoStep());
  EXPECT_EQ(M.Value(mcHue), 64);
  // "Reset" records nothing, "Reset to zero" its state.
  M.Reset();
  EXPECT_EQ(M.UndoList.Count(), 2);
  M.ResetToZero();
  ASSERT_EQ(M.UndoList.Count(), 3);
  EXPECT_EQ(M.UndoList.State(2).Caption, "Reset to zero");
  for (int32_t N : {mcWhiteBalance, mcHue, mcSaturation, mcLuminance, mcCurvesGrading})
    EXPECT_EQ(M.Value(N), 0) << N;
  EXPECT_EQ(M.Value(mcArea), 90);
  // Each control's caption.
  const std::pair<int32_t, const char*> Captions[] = {
      {mcArea, "Set Area"},
      {mcLockedHue, "Set Locked Hue"},
      {mcLockedRange, "Set Locked Hue Range"},
      {mcHue, "Set Hue matching depth"},
      {mcSaturation, "Set Saturation matching depth"},
      {mcLuminance, "Set Luminance matching depth"},
      {mcCurvesGrading, "Set RGB curves grading depth"},
      {mcLumRange, "Set Lum Range"},
      {mcDegradeReference, "Set Reference Degrade"},
      {mcWhiteBalance, "Set white balance"},
      {mcDegradeMethod, "Set degrading method"},
      {mcHueMethod, "Set Hue Matching method"},
      {mcDouble, "Switch"},
      {mcSimilarImages, "Switch"},
      {mcColorModel, "Switch color model"}};
  for (const auto& [Number, Caption] : Captions) EXPECT_EQ(TColorMatchModel::StepCaption(Number), Caption);
}

// The dialog's first state is the state it opened with, the main window's
// colour model included; an undo or redo through a change of model takes
// the grade along. Before, "Start" held the model of before the opening
// (LAB): an undo to it showed LAB while the grade kept its HSPe.
TEST_F(ColourMatchModel, UndoToTheStartRestoresThePresetAndTheShownModel) {
  SetReference(Regraded(Root.Session->Image, 0.6f, 1.4f));
  const int32_t Working = CurrentColorModel().Model;
  Root.Presets->Apply("HSPe", 0, [](TKromelPreset& P) {
    SetColorModel(cmHSPe);
    P.ColorModel->SetValue(cmHSPe);
    return true;
  });
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  EXPECT_EQ(M.Value(mcColorModel), cmHSPe);
  const std::string Opened = Root.Presets->PresetBytes();
  const auto Agrees = [&](int32_t Model) {
    EXPECT_EQ(M.Value(mcColorModel), Model);
    EXPECT_EQ(Preset().ColorModel->Value, Model);
    EXPECT_EQ(CurrentColorModel().Model, Model);
  };
  // A slider alone, undone.
  M.Change(mcHue, 64);
  M.ChangeEnd(mcHue);
  ASSERT_TRUE(M.UndoStep());
  Agrees(cmHSPe);
  EXPECT_TRUE(Root.Presets->PresetBytes() == Opened) << "the preset as opened";
  // Another model, then a slider: two undos reach the start.
  M.Change(mcColorModel, cmLAB);
  M.ChangeEnd(mcColorModel);
  M.Change(mcHue, 64);
  M.ChangeEnd(mcHue);
  ASSERT_TRUE(M.UndoStep());
  Agrees(cmLAB);
  ASSERT_TRUE(M.UndoStep());
  EXPECT_FALSE(M.UndoStep()) << "the start is the first state";
  Agrees(cmHSPe);
  EXPECT_TRUE(Root.Presets->PresetBytes() == Opened) << "the preset as opened";
  ASSERT_TRUE(M.RedoStep());
  Agrees(cmLAB);
  M.Cancel();
  EXPECT_EQ(Preset().ColorModel->Value, cmHSPe);
  SetColorModel(Working);
}

TEST_F(ColourMatchModel, OpeningWithoutAReferenceChangesNothing) {
  TColorMatchModel M(Root);
  const std::string Before = Root.Presets->PresetBytes();
  EXPECT_FALSE(M.Open());
  EXPECT_FALSE(M.IsOpen());
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
}

TEST_F(ColourMatchModel, CancelPutsTheOpeningPresetBackWithoutAStep) {
  SetReference(Regraded(Root.Session->Image, 0.6f, 1.4f));
  const int32_t Count = Steps().Count();
  const std::string Before = Root.Presets->PresetBytes();
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  EXPECT_EQ(M.Low, 5.0f);
  EXPECT_EQ(M.High, 95.0f);
  M.Change(mcHue, 100);
  M.Change(mcDouble, 1);
  EXPECT_NE(Root.Presets->PresetBytes(), Before) << "the grade follows live";
  EXPECT_EQ(Steps().Count(), Count) << "live writes record nothing";
  M.Cancel();
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
  EXPECT_EQ(Steps().Count(), Count);
  EXPECT_TRUE(Root.Session->PresetUnmodified);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

TEST_F(ColourMatchModel, CancelRestoresEvenWhenTheUndoStateIsUnreadable) {
  SetReference(Regraded(Root.Session->Image, 0.6f, 1.4f));
  const std::string Before = Root.Presets->PresetBytes();
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  // The main window's history lost its states meanwhile.
  while (Steps().Count() > 0) Steps().DeleteState(0);
  M.Cancel();
  EXPECT_EQ(Root.Presets->PresetBytes(), Before);
}

TEST_F(ColourMatchModel, OkRecordsExactlyOneStep) {
  SetReference(Regraded(Root.Session->Image, 0.6f, 1.4f));
  const int32_t Count = Steps().Count();
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  M.Change(mcSaturation, 100);
  M.SetPreviewLockedHues(true);
  M.Accept();
  ASSERT_EQ(Steps().Count(), Count + 1);
  EXPECT_EQ(Steps().State(Count).Caption, "Match colors to reference");
  // The grids are circular with 32 sectors; the RGB curves and the A/B and
  // Curves pages are on.
  const T2DEnvelopeDots& G = Preset().ABGrid->Highlights->Grid;
  EXPECT_TRUE(G.Circular);
  EXPECT_EQ(G.Cols(), MatchSectors);
  EXPECT_FALSE(M.IsOpen());
}

TEST_F(ColourMatchModel, IdenticalImagesLeaveTheGradeNearlyAlone) {
  TImage64 Same;
  Same.Copy(Root.Session->Image);
  SetReference(std::move(Same));
  TColorMatchModel M(Root);
  // Without the noise the two reduced pictures would be equal; with it they
  // differ by at most one level.
  ASSERT_TRUE(M.Open());
  // "Similar images" maps the reference's curves onto the source's, and
  // "White balance" 0 keeps the source's own balance: what is left is the
  // one-level noise and the input stages' rounding.
  M.Change(mcSimilarImages, 1);
  M.Change(mcWhiteBalance, 0);
  M.Change(mcHue, 100);
  M.Change(mcSaturation, 100);
  const T2DEnvelopeDots& G = Preset().ABGrid->Highlights->Grid;
  const int32_t Rim = G.Rows() - 1;
  float WorstTurn = 0, WorstScale = 0;
  for (int32_t C = 0; C < G.Cols(); ++C) {
    const TDotPoint& D = G.Dots[size_t(C)][size_t(Rim)];
    const TDotPoint& Rest = G.DefaultDots[size_t(C)][size_t(Rim)];
    const float Turn = std::fabs(std::remainder(D.GetAngle() - Rest.GetAngle(), 2 * std::numbers::pi_v<float>));
    WorstTurn = std::max(WorstTurn, Turn);
    WorstScale = std::max(WorstScale, std::fabs(float(D.GetDistance()) / float(Rest.GetDistance()) - 1));
  }
  // Tolerances: 3 degrees of hue, 15 % of radius on the rim.
  EXPECT_LT(WorstTurn, 3 * std::numbers::pi_v<float> / 180) << WorstTurn;
  EXPECT_LT(WorstScale, 0.15f) << WorstScale;
  for (const TControlledParameterCurve* C :
       std::initializer_list<const TControlledParameterCurve*>{Preset().RGBCurves->Red, Preset().RGBCurves->Green, Preset().RGBCurves->Blue})
    // Over the levels the picture holds (about a quarter to three
    // quarters); outside them the extracted curves run flat.
    for (int32_t X = 5120; X <= 11264; X += 1024)
      EXPECT_NEAR(C->Curve.GetValueS(float(X)) / 32767, float(X) / 16384, 0.08f) << X;
  M.Cancel();
}

TEST_F(ColourMatchModel, HueZeroLeavesTheRimAndSingleModeTheSecondGrid) {
  SetReference(Regraded(Root.Session->Image, 0.8f, 1.0f));
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  M.Change(mcHue, 0);
  const TKromelPreset& P = Preset();
  for (const T2DEnvelopeDots* G : std::initializer_list<const T2DEnvelopeDots*>{&P.ABGrid->Highlights->Grid, &P.ABGrid->Shadows->Grid}) {
    const int32_t Rim = G->Rows() - 1;
    for (int32_t C = 0; C < G->Cols(); ++C) {
      const TDotPoint& D = G->Dots[size_t(C)][size_t(Rim)];
      const TDotPoint& Rest = G->DefaultDots[size_t(C)][size_t(Rim)];
      EXPECT_NEAR(std::remainder(D.GetAngle() - Rest.GetAngle(), 2 * std::numbers::pi_v<float>), 0,
                  0.002f)
          << C;
    }
  }
  // Single mode: the shadows grid as laid out.
  const T2DEnvelopeDots& S = P.ABGrid->Shadows->Grid;
  for (int32_t C = 0; C < S.Cols(); ++C)
    for (int32_t R = 0; R < S.Rows(); ++R) {
      EXPECT_EQ(S.Dots[size_t(C)][size_t(R)].X, S.DefaultDots[size_t(C)][size_t(R)].X);
      EXPECT_EQ(S.Dots[size_t(C)][size_t(R)].Y, S.DefaultDots[size_t(C)][size_t(R)].Y);
    }
  M.Cancel();
}

// Mean CIEDE2000 between the photograph through the preset's LUT and the
// reference, over every fourth pixel.
float MeanDeltaE(TSessionRoot& Root) {
  TKromelSession& S = *Root.Session;
  auto Lut = S.CompileLut(33, false);
  if (!Lut) return -1;
  TImage32 Src, Out, Ref;
  S.Image.CopyToImage32(Src);
  S.ReferenceImage.CopyToImage32(Ref);
  Out.Alloc(Src.Width, Src.Height);
  ProcessImage(*Lut, Src, Out, false);
  double Sum = 0;
  int64_t N = 0;
  for (int64_t I = 0; I < int64_t(Out.Width) * Out.Height; I += 4) {
    const auto& A = Out.Pixels[I].BGRA;
    const auto& B = Ref.Pixels[I].BGRA;
    Sum += RGBCalcDeltaE2000CMS(nullptr, A.R / 255.0f, A.G / 255.0f, A.B / 255.0f, B.R / 255.0f,
                                B.G / 255.0f, B.B / 255.0f);
    ++N;
  }
  return float(Sum / double(std::max<int64_t>(N, 1)));
}

TEST_F(ColourMatchModel, AHueTurnAndASaturationGainAreMatchedTowards) {
  // Five patches; the reference turns their hue by 30 degrees and scales
  // their chroma by 1.3. The locked hue (40.0) lies between two patches in
  // both pictures, so no colour has to cross it; white balance and
  // luminance matching are off, leaving the A/B grid's hue and saturation.
  Root.Session->Image = Patches(240, 160);
  SetReference(Regraded(Root.Session->Image, 0.5236f, 1.3f));
  const float Before = MeanDeltaE(Root);
  TColorMatchModel M(Root);
  ASSERT_TRUE(M.Open());
  M.Change(mcLockedHue, 400);
  M.Change(mcWhiteBalance, 0);
  M.Change(mcLuminance, 0);
  M.Change(mcHue, 100);
  M.Change(mcSaturation, 100);
  M.Accept();
  const float After = MeanDeltaE(Root);
  RecordProperty("MeanDeltaE2000Before", std::to_string(Before));
  RecordProperty("MeanDeltaE2000After", std::to_string(After));
  // Measured when written: 10.97 before, 5.12 after.
  std::printf("mean CIEDE2000 to the reference: %.2f before, %.2f after matching\n", Before, After);
  ASSERT_GT(Before, 0.0f);
  EXPECT_LT(After, Before);
}

TEST_F(SessionTest, MatchDialogWithoutTheWindowFails) {
  THeadlessSession Run;
  Run.SettingsFile = std::make_shared<TSettingsFile>(File("settings.xml"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run.Run({"kromel", "-ACTION:MATCHDIALOG"}), 1);
  const std::string Said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Said.find("MatchDialog: the Match colors dialog needs the main window; it is not available "
                      "without the window."),
            std::string::npos)
      << Said;
}

}  // namespace
}  // namespace kromel
