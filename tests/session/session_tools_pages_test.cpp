// The colour sources' press modes on the curves, channel mixer, 2D curves
// and mask pages, without a window.
#include <algorithm>
#include <cmath>

#include "colour/channel_mixer.h"
#include "colour/colour_models.h"
#include "colour/contrast_clip.h"
#include "engine/channel_mixer_unit.h"
#include "engine/curves_2d.h"
#include "engine/mask_unit.h"
#include "engine/rgb_curves.h"
#include "lut/lut.h"
#include "params/dot_grid.h"
#include "session/session_test_support.h"
#include "session/session_tools.h"
#include "session/session_tools_drag.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

class PageTools : public SessionWithPresets {
 protected:
  const TRGBCurvesAdjustments& Curves() { return *S.Preset().RGBCurves; }
  // Curve I (0 master, 1 red .. 3 blue) of the preset an edit hands over.
  static TEnvelopeDots& Curve(TKromelPreset& Pr, int32_t I) {
    TControlledParameterCurve* C[4] = {Pr.RGBCurves->Master, Pr.RGBCurves->Red, Pr.RGBCurves->Green,
                                       Pr.RGBCurves->Blue};
    return C[I]->Curve;
  }
  const TEnvelopeDots& Curve(int32_t I) {
    const TControlledParameterCurve* C[4] = {Curves().Master, Curves().Red, Curves().Green, Curves().Blue};
    return C[I]->Curve;
  }
  // The curves 1 red .. 3 blue back to their diagonals, as a setup step.
  void ResetRGBCurves() {
    testing::EditPreset(P, [](TKromelPreset& Pr) {
      for (int32_t I = 1; I <= 3; ++I) Curve(Pr, I).ResetDiagonal(2);
    });
  }
  // The selected dot of curve I (1 red .. 3 blue) as (X, Y).
  std::pair<int32_t, int32_t> Selected(int32_t I) {
    const TEnvelopeDots& C = Curve(I);
    return {C.Dot(C.SelectedDot).X, C.Dot(C.SelectedDot).Y};
  }
  int32_t Steps() { return P.CurrentUndoList().Count(); }
};

// Colour of an RGB triple in SXY polar form.
struct TPolar {
  float H, C, S;
};
TPolar Polar(float R, float G, float B) {
  TPolar Q{};
  RGBtoSXYPolarSingle(R, G, B, Q.H, Q.C, Q.S);
  return Q;
}
float HueDistance(float A, float B) {
  const float D = std::fabs(A - B);
  return std::min(D, 1.0f - D);
}

TEST_F(PageTools, CurvesTargetTypesPutTheirRuleAtThePickedColour) {
  const float Pick[3] = {0.6f, 0.35f, 0.2f};
  const uint32_t Target = 0xD09030u;  // TColor: red 0x30, green 0x90, blue 0xD0
  const float T[3] = {0x30 / 255.0f, 0x90 / 255.0f, 0xD0 / 255.0f};
  const TPolar Tp = Polar(T[0], T[1], T[2]);
  const TPolar Pp = Polar(Pick[0], Pick[1], Pick[2]);  // the default curves leave it
  const struct {
    int32_t Type;
    const char* Step;
  } Cases[] = {{0, "Change RGB curves Grey"},  {1, "Change RGB curves Exact"},
               {2, "Change RGB curves Color"}, {3, "Change RGB curves Hue"},
               {4, "Change RGB curves Saturation"}, {5, "Change RGB curves Luminance"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Step);
    ResetRGBCurves();
    const int32_t Before = Steps();
    TCurvesTatDrag Drag;
    ASSERT_TRUE(Drag.StartAt(P, Pick, Case.Type, false, Target, 0));
    EXPECT_EQ(Curves().RGBEnabled->Value, 1);
    float Out[3];
    for (int32_t I = 0; I < 3; ++I) {
      const auto [X, Y] = Selected(I + 1);
      EXPECT_EQ(X, int32_t(std::nearbyint(Pick[I] * 16384.0f))) << I;
      EXPECT_NEAR(Drag.ThroughCurves()[I], Pick[I], 2e-4f);
      Out[I] = float(Y) / 32768.0f;
    }
    const TPolar O = Polar(Out[0], Out[1], Out[2]);
    switch (Case.Type) {
      case 0: {
        const int32_t G = int32_t(std::nearbyint(ColorBrightnessSingle(Pick[0], Pick[1], Pick[2]) * 32768.0f));
        for (int32_t I = 1; I <= 3; ++I) EXPECT_NEAR(Selected(I).second, G, 2);
        break;
      }
      case 1:
        for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(Selected(I + 1).second, int32_t(std::nearbyint(T[I] * 32768.0f)));
        break;
      case 2:  // hue and chroma of the target at the pick's lightness
        EXPECT_LT(HueDistance(O.H, Tp.H), 0.01f);
        EXPECT_NEAR(O.C, Tp.C, 0.02f * Tp.C + 0.01f);
        EXPECT_NEAR(O.S, Pp.S, 0.3f);
        break;
      case 3:  // only the hue
        EXPECT_LT(HueDistance(O.H, Tp.H), 0.01f);
        EXPECT_NEAR(O.C, Pp.C, 0.02f * Pp.C + 0.01f);
        EXPECT_NEAR(O.S, Pp.S, 0.3f);
        break;
      case 4:  // only the chroma
        EXPECT_LT(HueDistance(O.H, Pp.H), 0.01f);
        EXPECT_NEAR(O.C, Tp.C, 0.02f * Tp.C + 0.01f);
        EXPECT_NEAR(O.S, Pp.S, 0.3f);
        break;
      default:  // chroma and lightness of the target
        EXPECT_LT(HueDistance(O.H, Pp.H), 0.01f);
        EXPECT_NEAR(O.C, Tp.C, 0.02f * Tp.C + 0.01f);
        EXPECT_NEAR(O.S, Tp.S, 0.3f);
        break;
    }
    EXPECT_TRUE(Drag.End());
    EXPECT_EQ(Steps(), Before + 1);
    EXPECT_NE(P.UndoCaption.find(Case.Step), std::string::npos) << P.UndoCaption;
  }
}

TEST_F(PageTools, CurvesTargetEdgeCases) {
  const float Grey[3] = {0.5f, 0.5f, 0.5f};
  TCurvesTatDrag Drag;
  // Grey on a colour the curves leave at (0.5, 0.5, 0.5): Y 16384 on all three.
  ASSERT_TRUE(Drag.StartAt(P, Grey, 0, false, 10535136, 0));
  for (int32_t I = 1; I <= 3; ++I) EXPECT_EQ(Selected(I), std::make_pair(8192, 16384)) << I;
  Drag.End();
  // Lum towards a grey target keeps the picked chroma and takes the target's S.
  const float Pick[3] = {0.7f, 0.3f, 0.25f};
  ResetRGBCurves();
  ASSERT_TRUE(Drag.StartAt(P, Pick, 5, false, 0x303030u, 0));
  const TPolar O = Polar(Selected(1).second / 32768.0f, Selected(2).second / 32768.0f, Selected(3).second / 32768.0f);
  const TPolar Pp = Polar(Pick[0], Pick[1], Pick[2]);
  const TPolar Tg = Polar(0x30 / 255.0f, 0x30 / 255.0f, 0x30 / 255.0f);
  EXPECT_NEAR(O.C, Pp.C, 0.02f * Pp.C + 0.01f);
  EXPECT_NEAR(O.S, Tg.S, 0.3f);
  Drag.End();
  // A Shift pick on Hue, Sat or Lum pins the curves where they are: a dot
  // on each curve at the colour, the colour's output unchanged.
  for (int32_t Type = 3; Type <= 5; ++Type) {
    testing::EditPreset(P, [](TKromelPreset& Pr) {
      for (int32_t I = 1; I <= 3; ++I) {
        Curve(Pr, I).ResetDiagonal(2);
        Curve(Pr, I).AddDot(4000 + 3000 * I, 9000 + 4000 * I, 100);
      }
    });
    float Was[3];
    for (int32_t I = 0; I < 3; ++I) Was[I] = Curve(I + 1).GetValueS(Pick[I] * 16384.0f);
    const int32_t Dots = Curve(1).NumDots;
    const uint32_t BGRA = 0xFF000000u | uint32_t(std::nearbyint(Pick[0] * 255)) << 16 |
                          uint32_t(std::nearbyint(Pick[1] * 255)) << 8 | uint32_t(std::nearbyint(Pick[2] * 255));
    ASSERT_TRUE(Drag.Start(P, BGRA, Type, 100));
    EXPECT_TRUE(Drag.SameColour());
    EXPECT_EQ(Curve(1).NumDots, Dots + 1) << Type;
    for (int32_t I = 0; I < 3; ++I) {
      const float X = float(((BGRA >> (16 - 8 * I)) & 255u)) / 255.0f * 16384.0f;
      EXPECT_EQ(Selected(I + 1).first, int32_t(std::nearbyint(X))) << Type;
      EXPECT_NEAR(Curve(I + 1).GetValueS(X), Was[I], 0.004f * 32768.0f) << Type << " curve " << I;
    }
    EXPECT_TRUE(Drag.End());  // the pin alone is one step
  }
  // 3-Way and S/M/H: the RGB curves go on, no dot anywhere.
  for (int32_t Mode : {7, 8}) {
    testing::EditPreset(P, [&](TKromelPreset& Pr) {
      Pr.RGBCurves->CurveMode->SetValue(Mode);
      Pr.RGBCurves->RGBEnabled->SetValue(0);
    });
    int32_t Counts[4];
    for (int32_t I = 0; I < 4; ++I) Counts[I] = Curve(I).NumDots;
    ASSERT_TRUE(Drag.StartAt(P, Pick, 1, false, 0xD09030u, 0));
    EXPECT_EQ(Curves().RGBEnabled->Value, 1);
    for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(Curve(I).NumDots, Counts[I]) << Mode;
    Drag.End();
  }
}

TEST_F(PageTools, CurvesTargetInTheSplitModesAndTheDrag) {
  const float Pick[3] = {0.6f, 0.35f, 0.2f};
  const uint32_t Target = 0xD09030u;
  const float T[3] = {0x30 / 255.0f, 0x90 / 255.0f, 0xD0 / 255.0f};
  TCurvesTatDrag Drag;
  // (mode, type, master dot expected)
  const struct {
    int32_t Mode, Type;
    bool Master;
  } Cases[] = {{3, 1, true}, {5, 1, true}, {4, 0, false}, {6, 2, false}, {3, 5, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << Case.Mode << " type " << Case.Type);
    testing::EditPreset(P, [&](TKromelPreset& Pr) {
      for (int32_t I = 0; I < 4; ++I) Curve(Pr, I).ResetDiagonal(2);
      Pr.RGBCurves->CurveMode->SetValue(Case.Mode);
      Pr.RGBCurves->MasterEnabled->SetValue(0);
    });
    ASSERT_TRUE(Drag.StartAt(P, Pick, Case.Type, false, Target, 0));
    EXPECT_EQ(Curves().MasterEnabled->Value, 1);
    float S[4], Tt[4];
    RGBLightnessByMode(Pick[0], Pick[1], Pick[2], uint8_t(Case.Mode), S[0], S[1], S[2], S[3]);
    RGBLightnessByMode(std::nearbyint(T[0] * 32768) / 32768, std::nearbyint(T[1] * 32768) / 32768,
                       std::nearbyint(T[2] * 32768) / 32768, uint8_t(Case.Mode), Tt[0], Tt[1], Tt[2], Tt[3]);
    // Outputs are stored clamped to 32767.
    auto Out = [](float V) { return std::min(int32_t(std::nearbyint(V * 32768)), 32767); };
    EXPECT_EQ(Curve(0).NumDots, Case.Master ? 3 : 2);
    if (Case.Master) EXPECT_EQ(Selected(0), std::make_pair(int32_t(std::nearbyint(S[3] * 16384)), Out(Tt[3])));
    for (int32_t I = 0; I < 3; ++I) {
      EXPECT_EQ(Selected(I + 1).first, int32_t(std::nearbyint(S[I] * 16384))) << I;
      if (Case.Type == 1) EXPECT_EQ(Selected(I + 1).second, Out(Tt[I])) << I;
      if (Case.Type == 0)
        EXPECT_EQ(Selected(I + 1).second,
                  int32_t(std::nearbyint(Case.Mode == 4 || Case.Mode == 6 ? (S[0] + S[1] + S[2]) / 3 * 32767 : 32767)));
    }
    Drag.End();
  }
  // The drag towards the reference colour moves the selected dots to the
  // colour under the pointer; Exact keeps the target's outputs.
  testing::EditPreset(P, [](TKromelPreset& Pr) { Pr.RGBCurves->CurveMode->SetValue(0); });
  ResetRGBCurves();
  const int32_t Before = Steps();
  ASSERT_TRUE(Drag.StartAt(P, Pick, 1, false, Target, 0));
  const float Next[3] = {0.55f, 0.4f, 0.25f};
  Drag.MoveTowards(Next);
  for (int32_t I = 0; I < 3; ++I)
    EXPECT_EQ(Selected(I + 1), std::make_pair(int32_t(std::nearbyint(Next[I] * 16384)), int32_t(std::nearbyint(T[I] * 32768))));
  EXPECT_EQ(Curve(1).NumDots, 3);
  EXPECT_TRUE(Drag.End());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(P.UndoCaption.find("Change RGB curves Exact"), std::string::npos) << P.UndoCaption;
  // Type out of range: nothing starts.
  EXPECT_FALSE(Drag.StartAt(P, Pick, 6, false, Target, 0));
  EXPECT_FALSE(Drag.Active());
}

TEST_F(PageTools, CurvesAddToRGBPutsDotsOnTheCurvesOwnValues) {
  testing::EditPreset(P, [](TKromelPreset& Pr) {
    for (int32_t I = 1; I <= 3; ++I) Curve(Pr, I).AddDot(8000, 20000, 100);
  });
  float Was[3];
  const uint32_t Colour = 0xFFC06020u;  // red C0, green 60, blue 20
  const int32_t X[3] = {0xC0 * 16384 / 255, 0x60 * 16384 / 255, 0x20 * 16384 / 255};
  for (int32_t I = 0; I < 3; ++I) Was[I] = float(Curve(I + 1).GetValue(X[I]));
  const int32_t Dots = Curve(1).NumDots, Before = Steps();
  ASSERT_TRUE(CurvesAddToRGBClick(P, Colour));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(P.UndoCaption.find("Change RGB curves None"), std::string::npos);
  for (int32_t I = 0; I < 3; ++I) {
    EXPECT_GE(Curve(I + 1).FindDot(X[I], 0), 0) << I;
    EXPECT_NEAR(Curve(I + 1).GetValue(X[I]), Was[I], 1.0f) << I;
  }
  EXPECT_EQ(Curve(1).NumDots, Dots + 1);
  // Red 4 bytes lower (257 on X, the dot next above within 321) takes that
  // dot over; 6 bytes lower again (386) adds one.
  ASSERT_TRUE(CurvesAddToRGBClick(P, 0xFFBC6020u));
  EXPECT_EQ(Curve(1).NumDots, Dots + 1);
  EXPECT_GE(Curve(1).FindDot(0xBC * 16384 / 255, 0), 0);
  ASSERT_TRUE(CurvesAddToRGBClick(P, 0xFFB66020u));
  EXPECT_EQ(Curve(1).NumDots, Dots + 2);
}

TEST_F(PageTools, MixerClicksKeepThePickedColourInOneStepEach) {
  const float R = 0.6f, G = 0.3f, B = 0.15f;
  const int32_t NoRules[3] = {0, 0, 0};
  TChannelMixerParams Before;
  S.Preset().ChannelMixer->GetMatrix(Before);
  const int32_t Steps0 = Steps();
  // Neither the one-dot tool nor the others act by a click.
  for (int32_t Code : {ToolMovePoint, ToolMarquee, ToolChartGrid})
    EXPECT_FALSE(ChannelMixerToolClick(P, Code, R, G, B, false, NoRules));
  EXPECT_EQ(Steps(), Steps0);
  // One click: one step; the picked colour and every row's sum stay.
  int32_t N = 0;
  const auto Click = [&](int32_t Code, bool Alt, const int32_t (&Rules)[3], TChannelMixerParams& M0,
                         TChannelMixerParams& M1) {
    S.Preset().ChannelMixer->GetMatrix(M0);
    ASSERT_TRUE(ChannelMixerToolClick(P, Code, R, G, B, Alt, Rules));
    EXPECT_EQ(Steps(), Steps0 + ++N);
    EXPECT_NE(P.UndoCaption.find("Channel mixer hue rotate"), std::string::npos);
    EXPECT_EQ(S.Preset().ChannelMixer->Enabled->Value, 1);
    S.Preset().ChannelMixer->GetMatrix(M1);
    float R0 = R, G0 = G, B0 = B, R1 = R, G1 = G, B1 = B;
    ChannelMixerApplyToColor(M0, R0, G0, B0);
    ChannelMixerApplyToColor(M1, R1, G1, B1);
    EXPECT_NEAR(R1, R0, 1e-3);
    EXPECT_NEAR(G1, G0, 1e-3);
    EXPECT_NEAR(B1, B0, 1e-3);
    for (int32_t Row = 0; Row < 3; ++Row)
      EXPECT_NEAR(M1.Matrix[3 * Row] + M1.Matrix[3 * Row + 1] + M1.Matrix[3 * Row + 2],
                  M0.Matrix[3 * Row] + M0.Matrix[3 * Row + 1] + M0.Matrix[3 * Row + 2], 1e-3);
  };
  // The four-dot shuffle draws each row's middle coefficient at random:
  // only what holds for every draw is checked, and the identity is put back
  // before the steps below (from some drawn matrices a step of 0.01 stays
  // within one unit of the grid that stores it).
  TChannelMixerParams M0, M1;
  {
    SCOPED_TRACE("shuffle");
    Click(ToolMoveFour, false, NoRules, M0, M1);
  }
  testing::EditPreset(S, [&](TKromelPreset& P) { P.ChannelMixer->SetMatrix(Before); });
  // (code, Alt, rules, change of row 0's red coefficient; NaN: not looked at)
  const struct {
    int32_t Code;
    bool Alt;
    int32_t Rules[3];
    double RedChange;
  } Cases[] = {{ToolPullIn, false, {1, 0, 0}, -0.01}, {ToolPushOut, false, {1, 0, 0}, 0.01},
               {ToolPullIn, true, {1, 0, 0}, 0.01},   {ToolPushOut, true, {1, 0, 0}, -0.01},
               {ToolPullIn, false, {0, 0, 0}, NAN}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "code " << C.Code << " alt " << C.Alt);
    Click(C.Code, C.Alt, C.Rules, M0, M1);
    bool Changed = false;
    for (int32_t K = 0; K < 9; ++K) Changed |= std::fabs(M1.Matrix[K] - M0.Matrix[K]) > 1e-6;
    EXPECT_TRUE(Changed);
    // The mixer keeps its matrix as grid dots: a little rounding.
    if (!std::isnan(C.RedChange)) EXPECT_NEAR(M1.Matrix[0] - M0.Matrix[0], C.RedChange, 1e-3);
  }
  // The picked colour as the mixer sees it: the image profile's decoding
  // with auto gamma, the mixer's gamma without.
  float Lr, Lg, Lb;
  MixerLinearColour(P, 0, 0xFF808080u, Lr, Lg, Lb);
  EXPECT_NEAR(Lr, 0.2158f, 0.002f);  // sRGB 128
  testing::EditPreset(S, [&](TKromelPreset& P) { P.ChannelMixer->AutoGamma->SetValue(0); });
  testing::EditPreset(S, [&](TKromelPreset& P) { P.ChannelMixer->ChannelMixerGamma->SetValue(0.2f); });  // gamma 1.2
  MixerLinearColour(P, 0, 0xFF808080u, Lr, Lg, Lb);
  EXPECT_NEAR(Lr, std::pow(128.0f / 255.0f, 1.2f), 1e-4f);
}

TEST_F(PageTools, Curves2DPullAndPushMoveTheDotsAlongXOnly) {
  // The point of a colour in each grid: R/B (blue, red), R/G (red, green),
  // G/B (blue, green), byte * 1000 / 255 in integer arithmetic.
  const uint32_t Colour = 0xFFC06020u;
  const struct {
    int32_t Box, X, Y;
  } Points[] = {{0, 125, 752}, {1, 752, 376}, {2, 125, 376}};
  for (const auto& Pt : Points) {
    int32_t X, Y;
    Curves2DPointOf(Pt.Box, Colour, X, Y);
    EXPECT_EQ(X, Pt.X) << Pt.Box;
    EXPECT_EQ(Y, Pt.Y) << Pt.Box;
  }
  const T2DEnvelopeDots& Grid = S.Preset().Curves2D->RB->Grid;
  testing::EditPreset(S, [&](TKromelPreset& P) { P.Curves2D->Enabled->SetValue(0); });
  auto Snapshot = [&] {
    std::vector<TDotPoint> D;
    for (const auto& Column : Grid.Dots) D.insert(D.end(), Column.begin(), Column.end());
    return D;
  };
  const std::vector<TDotPoint> Start = Snapshot();
  // The model's own pull at the two strengths, for comparison.
  auto ModelPull = [&](float Strength) {
    T2DEnvelopeDots Copy = Grid;
    Copy.PullInPushOut(125, 752, Strength, true, true, true, false, false);
    std::vector<TDotPoint> D;
    for (const auto& Column : Copy.Dots) D.insert(D.end(), Column.begin(), Column.end());
    return D;
  };
  const std::vector<TDotPoint> Expected = ModelPull(0.15f), Stronger = ModelPull(0.2f);
  const int32_t Before = Steps();
  ASSERT_TRUE(Curves2DPullPushClick(P, 0, Colour, false));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(P.UndoCaption.find("Pull in 2D curves"), std::string::npos);
  EXPECT_EQ(S.Preset().Curves2D->Enabled->Value, 1);
  const std::vector<TDotPoint> Pulled = Snapshot();
  int32_t Moved = 0, Differs = 0;
  for (size_t K = 0; K < Pulled.size(); ++K) {
    EXPECT_EQ(Pulled[K].Y, Start[K].Y) << K;
    EXPECT_EQ(Pulled[K].X, Expected[K].X) << K;
    Moved += Pulled[K].X != Start[K].X;
    Differs += Pulled[K].X != Stronger[K].X;
  }
  EXPECT_GT(Moved, 0);
  EXPECT_GT(Differs, 0);
  // Push moves the other way, one more step.
  ASSERT_TRUE(Curves2DPullPushClick(P, 0, Colour, true));
  EXPECT_EQ(Steps(), Before + 2);
  EXPECT_NE(P.UndoCaption.find("Push out 2D curves"), std::string::npos);
  const std::vector<TDotPoint> Pushed = Snapshot();
  for (size_t K = 0; K < Pushed.size(); ++K) EXPECT_EQ(Pushed[K].Y, Start[K].Y) << K;
}

TEST_F(PageTools, MaskBoxPaintPaintsTheHSLLutAndRecordsOnRelease) {
  const T3DLut& Lut = *S.Preset().MaskUnit()->MaskLUT;
  ASSERT_NE(Lut.R, nullptr);
  auto Painted = [&] {
    int64_t N = 0;
    for (int64_t K = 0; K < int64_t(Lut.Count); ++K) N += Lut.R[K] == 1.0f && Lut.G[K] == 1.0f && Lut.B[K] == 1.0f;
    return N;
  };
  const int64_t Start = Painted();
  const int32_t Before = Steps();
  testing::EditPreset(S, [&](TKromelPreset& P) { P.MaskUnit()->Enabled->SetValue(0); });
  TMaskBoxPaint Paint;
  ASSERT_TRUE(Paint.Start(P, 0xFFC06020u, false, false));
  const int64_t Narrow = Painted() - Start;
  EXPECT_GT(Narrow, 0);
  EXPECT_EQ(Steps(), Before);  // the step comes with the release
  EXPECT_EQ(S.Preset().MaskUnit()->Enabled->Value, 1);
  // A drag step paints another colour; the four-dot tool paints wider.
  Paint.Move(0xFF2060C0u, false);
  EXPECT_GT(Painted() - Start, Narrow);
  EXPECT_TRUE(Paint.End());
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_NE(P.UndoCaption.find("Change 3D Mask"), std::string::npos);
  TMaskBoxPaint Wide;
  ASSERT_TRUE(Wide.Start(P, 0xFF40A040u, true, false));
  const int64_t AfterWide = Painted();
  // Alt takes the same box out again (red plane 0).
  Wide.Move(0xFF40A040u, true);
  EXPECT_LT(Painted(), AfterWide);
  EXPECT_GT(AfterWide - (Painted()), Narrow);
  // A step only when the stored mask changed since the last one.
  const TUndoRecord& Last = P.CurrentUndoList().State(P.CurrentUndoList().Current);
  const bool Changed = P.PresetBytes() != Last.Data.Joined();
  Wide.End();
  EXPECT_EQ(Steps(), Before + (Changed ? 2 : 1));
}

TEST_F(PageTools, MaskPicksSetTheReferenceColourOrACurveDot) {
  const TMaskAdjustments& Mask = *S.Preset().MaskUnit();
  int32_t Before = Steps();
  // The mask colour picker: the colour becomes the reference (TColor).
  ASSERT_TRUE(MaskReferencePickClick(P, 0xFFC06020u));
  EXPECT_EQ(Mask.ReferenceColor->Value, 0x2060C0);
  EXPECT_EQ(Steps(), ++Before);
  EXPECT_NE(P.UndoCaption.find("Pick mask color"), std::string::npos);
  // The curve pick adds a dot on the curve's value, then reuses it within
  // 321; 400 away it adds another.
  const TEnvelopeDots& Curve = Mask.Curve1->Curve;
  testing::EditPreset(P, [](TKromelPreset& Pr) { Pr.MaskUnit()->Curve1->Curve.ResetDiagonal(2); });
  Before = Steps();
  const int32_t Value = Curve.GetValue(6000);
  const struct {
    int32_t X;
    bool Adds;
    int32_t Dots;
  } Picks[] = {{6000, true, 3}, {6300, false, 3}, {5700, false, 3}, {6400, true, 4}, {-1, false, 4}};
  for (const auto& Pick : Picks) {
    EXPECT_EQ(MaskCurvePickClick(P, Pick.X), Pick.Adds) << Pick.X;
    EXPECT_EQ(Curve.NumDots, Pick.Dots) << Pick.X;
    if (Pick.Adds) EXPECT_EQ(Curve.Dot(Curve.SelectedDot).X, Pick.X);
    EXPECT_EQ(Steps(), Before += Pick.Adds) << Pick.X;
  }
  EXPECT_EQ(Curve.Dot(1).Y, Value);
  EXPECT_NE(P.UndoCaption.find("Mask curve change"), std::string::npos);
}

}  // namespace
}  // namespace kromel::session_test
