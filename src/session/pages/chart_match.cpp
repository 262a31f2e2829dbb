/*
 * Fits colour corrections that carry sampled source colours onto reference colours, then writes
 * them into the live preset. TChartMatch::Run collects source/reference pairs from a swatches
 * panel or a chart grid, trims and checks them, copies the live preset into a work preset W and
 * runs the mode's fit on W as a cancellable job through the session. The fits are MatchColorPairs
 * (white balance, matrix, offsets), LinearizeColorPairs (RGB curves), MatchColorPairsToABGrid and,
 * for the LUT modes, BuildMatchingLut; they run stages through TPrivateStages so the session's own
 * LUTs are not touched. Only after the fit succeeds, and only if the preset is unchanged since the
 * command, does CopyTargets write W, and any intermediate step snapshots, into the live preset as
 * named edits under a TPresetGuard.
 */
#include "session/pages/chart_match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <utility>

#include "colour/channel_mixer.h"
#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "controls/binary_preset.h"
#include "controls/controller.h"
#include "engine/ab_grid.h"
#include "engine/basic_adjustments.h"
#include "engine/channel_mixer_unit.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "engine/log_decoder.h"
#include "engine/lut_procedures.h"
#include "engine/preset_calculator.h"
#include "engine/preset_snapshot.h"
#include "engine/rgb_curves.h"
#include "lut/lut_lookup.h"
#include "lut/lut_statistics.h"
#include "matching/chart_compensation.h"
#include "matching/colour_matrix_fit.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/analyzer_panels.h"
#include "session/job_progress.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/chart_match_lut.h"
#include "session/pages/colour_chart_panel.h"
#include "session/preset_guard.h"
#include "session/session_presets.h"
#include "session/session_settings.h"

namespace kromel {

// The same order as StepNames: an item's index is the Mode that Run switches on.
const char* const ChartMatchModeItems =
    N_("White balance;Matrix;Offsets+Matrix;Curves;Curves+Matrix;A/B;3DLUT;Curves+3DLUT");

namespace {

constexpr const char* StepNames[ChartMatchModeCount] = {
    "White balance", "Color matrix", "Offsets+Matrix", "Curves",
    "Curves+Matrix", "A/B",          "3DLUT",          "Curves+3DLUT"};
// The two values of ExternalLUTPosition that this code compares against and sets: the LUT at the
// input or at the output.
constexpr int32_t PosInput = 0, PosOutput = 3;
// Grid size of the LUT that MatchColorPairs builds for log decoding and the basic tone controls.
constexpr int32_t InputLutLevels = 33;
const char* const LinearizationLutName = "Color chart linearization LUT";
// Usable samples whose channels all lie within this of each other are one
// colour (about 5 of 255).
constexpr float HopelessSpread = 0.02f;

// Thrown by the progress callback once the job was cancelled: the fit
// stops where it is.
struct TMatchCancelled {};

// A preset's stage LUTs (and its result) from a calculator of its own: no
// stage or main LUT of the session is read or written.
struct TPrivateStages {
  TKromelPresetCalculator C;
  T3DLut Result;
  // Runs in order: the mask key LUT, the mask, then the transform into Result at Size levels.
  // False when the key or the transform step fails. Settings is a copy, so taking its gamma from
  // the hue twist leaves the caller's settings unchanged.
  bool Run(TKromelPreset& P, TColorModelPreferences Settings, int32_t Size) {
    C.SetPreset(&P);
    C.SetSize(Size);
    Settings.Gamma = P.Basic->HueTwist->Limited();
    if (!C.CalcLutMaskKey(*C.LutMaskSource, Settings)) return false;
    T3DLut* Source = C.LutMaskSource.get();
    T3DLut* Key = C.LutMaskKey.get();
    T3DLut* Mask = C.LutMask.get();
    C.ProcessMask(Source, Key, Mask, nullptr, nullptr, Settings);
    return C.CalcLutTransform(Result, C.LutStep[0].get(), C.LutStep[1].get(), C.LutStep[2].get(),
                              C.LutStep[3].get(), C.LutStep[4].get(), C.LutStep[5].get(),
                              C.LutMaskSource.get(), C.LutMaskKey.get(), C.LutMask.get(), Size,
                              Settings, smNone, nullptr);
  }
  const T3DLut& Stage(int32_t I) const { return *C.LutStep[I]; }
};

void CopyList(const TImage128& From, TImage128& To) {
  // To is emptied first, so a null or empty From leaves To empty. A failed allocation throws, and
  // Fit turns that into a failed match.
  To.Dispose();
  if (From.Data == nullptr || From.Size <= 0) return;
  if (!To.Alloc(From.Width, From.Height)) throw std::bad_alloc();
  std::copy(From.Data, From.Data + From.Size, To.Data);
}

// Image through Lut in gamma RGB at full strength.
void Through(const T3DLut& Lut, TImage128& Image) {
  if (Image.Data == nullptr) return;
  TImage128 Out;
  if (!Out.Alloc(Image.Width, Image.Height)) throw std::bad_alloc();
  // The result goes into Out and is then copied back over Image's own buffer.
  LUTProcessImage128InGammaProfile(Lut, Image, Out, 1);
  std::copy(Out.Data, Out.Data + Out.Size, Image.Data);
}

bool AnyAbove(const TImage128& Image, float Level) {
  // Size counts pixels. True as soon as any channel of any pixel exceeds Level.
  for (int32_t I = 0; I < Image.Size; ++I) {
    const TBGRAPixel128& P = Image.Data[I];
    if (P.R > Level || P.G > Level || P.B > Level) return true;
  }
  return false;
}

std::unique_ptr<TKromelPreset> CopyOf(const TKromelPreset& From) {
  auto To = std::make_unique<TKromelPreset>();
  // A failed copy throws, so callers either get a full copy or leave by exception.
  if (!CopyPresetState(From, *To)) throw std::runtime_error("preset copy");
  return To;
}

// The temperature and tint (and, with AdjustExposure and Exposure >= 0, the
// exposure) of P from per-channel gains, as the white balance knobs take
// them.
void WhiteBalanceFromRGB(TKromelPreset& P, bool Inverse, bool AdjustExposure, float R, float G,
                         float B, float Exposure) {
  TWhiteBalanceKnobs Knobs;
  // When the conversion fails, P keeps its knobs. Exposure changes only when the conversion
  // reports one.
  if (!WhiteBalanceKnobsFromRGB(Inverse, AdjustExposure, R, G, B, Exposure, P.Basic->Exposure->Value, Knobs)) return;
  P.Basic->Temperature->SetValue(Knobs.Temperature);
  P.Basic->Tint->SetValue(Knobs.Tint);
  if (Knobs.HasExposure) P.Basic->Exposure->SetValue(Knobs.Exposure);
}

void SetMixerOffsets(TKromelPreset& P, const TChannelMixerParams& M) {
  // Mixer offsets run -1..1 and the bars run 0..1: offset 0 maps to 0.5 and -0.2 to 0.4.
  P.ChannelMixer->OffsetR->SetValue((M.OffsetR + 1) * 0.5f);
  P.ChannelMixer->OffsetG->SetValue((M.OffsetG + 1) * 0.5f);
  P.ChannelMixer->OffsetB->SetValue((M.OffsetB + 1) * 0.5f);
}

// What a match writes, from W into P (the live preset, inside the edit
// path): the setters tell the bound controls.
void CopyTargets(const TKromelPreset& W, TKromelPreset& P, bool WithLut) {
  // Only fields that some fit can change are copied; everything else in the live preset keeps its
  // value.
  P.LogDecoder->InputLog->SetValue(W.LogDecoder->InputLog->Value);
  for (auto [From, To] : {std::pair{W.Basic->Temperature.get(), P.Basic->Temperature.get()},
                          std::pair{W.Basic->Tint.get(), P.Basic->Tint.get()},
                          std::pair{W.Basic->Exposure.get(), P.Basic->Exposure.get()},
                          std::pair{W.ChannelMixer->OffsetR.get(), P.ChannelMixer->OffsetR.get()},
                          std::pair{W.ChannelMixer->OffsetG.get(), P.ChannelMixer->OffsetG.get()},
                          std::pair{W.ChannelMixer->OffsetB.get(), P.ChannelMixer->OffsetB.get()},
                          std::pair{W.RGBCurves->RGBDepth.get(), P.RGBCurves->RGBDepth.get()}})
    To->SetValue(From->Value);
  for (auto [From, To] : {std::pair{W.ChannelMixer->Enabled.get(), P.ChannelMixer->Enabled.get()},
                          std::pair{W.RGBCurves->RGBEnabled.get(), P.RGBCurves->RGBEnabled.get()},
                          std::pair{W.CurvesEnabled.get(), P.CurvesEnabled.get()},
                          std::pair{W.ABGrid->Enabled.get(), P.ABGrid->Enabled.get()},
                          std::pair{W.ExternalLUTPosition.get(), P.ExternalLUTPosition.get()},
                          std::pair{W.ExternalLUT->ExtLUTSwitch.get(), P.ExternalLUT->ExtLUTSwitch.get()}})
    To->SetValue(From->Value);
  // Grids are copied whole, and DoChange is called after each Assign.
  P.ChannelMixer->ChannelMixerGrid->Grid.Assign(W.ChannelMixer->ChannelMixerGrid->Grid);
  P.ChannelMixer->ChannelMixerGrid->Grid.DoChange();
  for (auto [From, To] : {std::pair{W.RGBCurves->Red.get(), P.RGBCurves->Red.get()},
                          std::pair{W.RGBCurves->Green.get(), P.RGBCurves->Green.get()},
                          std::pair{W.RGBCurves->Blue.get(), P.RGBCurves->Blue.get()}})
    To->Curve.CopyFrom(&From->Curve);
  for (auto [From, To] : {std::pair{W.ABGrid->Highlights.get(), P.ABGrid->Highlights.get()},
                          std::pair{W.ABGrid->Shadows.get(), P.ABGrid->Shadows.get()}}) {
    To->Grid.Assign(From->Grid);
    To->Grid.DoChange();
  }
  // WithLut is true for curves+matrix and the two LUT modes, which are the modes that can put a
  // new LUT into W.
  if (WithLut) {
    // Into the unit's own LUT object: others may hold it.
    const T3DLUTWithStatistics& From = *W.ExternalLUT->ExternalLUT;
    T3DLUTWithStatistics& To = *P.ExternalLUT->ExternalLUT;
    // A failed copy throws; Run catches it, reports a failed match and never reaches the guard's
    // Commit.
    if (!To.CopyFrom(From)) throw std::bad_alloc();
    To.Name = From.Name;
  }
}

std::string ColourText(const TBGRAPixel128& P) {
  char Text[64];
  // Three decimals per channel, e.g. "(0.250, 0.500, 1.000)".
  std::snprintf(Text, sizeof Text, "(%.3f, %.3f, %.3f)", double(P.R), double(P.G), double(P.B));
  return Text;
}

// Why the sampled pairs cannot be matched in any mode ("" when they can):
// no sample lies on the image, fewer than two are usable, or the usable
// sources are all of one colour (a blank picture, a grid on a plain wall).
std::string HopelessSamples(const TImage128& Source, const TImage128& Reference) {
  int32_t Usable = 0;
  float Low[3] = {1e30f, 1e30f, 1e30f}, High[3] = {-1e30f, -1e30f, -1e30f};
  // Only indices that both lists have are read. A pair counts as usable only when both alphas
  // compare above zero, so a NaN alpha is skipped as well.
  for (int32_t I = 0; I < std::min(Source.Size, Reference.Size); ++I) {
    const TBGRAPixel128 &P = Source.Data[I], &Q = Reference.Data[I];
    if (!(Q.A > 0) || !(P.A > 0)) continue;
    ++Usable;
    const float C[3] = {P.R, P.G, P.B};
    for (int32_t K = 0; K < 3; ++K) {
      Low[K] = std::min(Low[K], C[K]);
      High[K] = std::max(High[K], C[K]);
    }
  }
  if (Usable == 0) return _("No color could be sampled: the chart grid lies outside the image.");
  if (Usable < 2) return _("Not enough color samples for matching.");
  float Spread = 0;
  // Spread is the widest per-channel range of the usable sources: ranges of 0.30-0.31, 0.50-0.51
  // and 0.20-0.215 give 0.015, which is under 0.02, so the samples count as one colour.
  for (int32_t K = 0; K < 3; ++K) Spread = std::max(Spread, High[K] - Low[K]);
  if (Spread < HopelessSpread)
    return _("All sampled colors are the same: the chart grid does not lie on a color chart. "
             "Nothing was changed.");
  return {};
}

int32_t UsableCount(const TImage128& Reference) {
  int32_t N = 0;
  // Counts the references still taking part, those with alpha above zero.
  for (int32_t I = 0; I < Reference.Size; ++I) N += Reference.Data[I].A > 0;
  return N;
}

}  // namespace

const char* ChartMatchStepName(int32_t Mode) {
  // An out-of-range mode gets an empty name.
  return Mode >= 0 && Mode < ChartMatchModeCount ? StepNames[Mode] : "";
}

std::string ChartMatchStep(int32_t Mode) {
  return _("Match Color Chart with method ") + ChartMatchStepName(Mode);
}

std::string MatchingProgressText(int32_t Percent) {
  return _("Matching: ") + std::to_string(Percent) + "%";
}

float MatchingExtrapolationLimit(int32_t P) {
  // P is the extrapolation preference. The limit is P/10 plus whatever 2P/10 exceeds 1 by: P = 3
  // gives 0.3, P = 8 gives 0.8 + 0.6 = 1.4 and P = 10 gives 2.
  return float(P) / 10 + std::max(0.0f, 2 * float(P) / 10 - 1);
}

// 0.15 when the preference asks to ignore low-saturated patches, else 0.
float MatchingLowSaturationLimit(bool Ignore) { return Ignore ? 0.15f : 0.0f; }

// ----------------------------------------------------------------- the fits
namespace {

struct TFitContext {
  TColorModelPreferences Settings;
  // Defaults that Run replaces with the session's LUT and export sizes.
  int32_t LutSize = 33;
  int32_t ExportSize = 33;
  TImageProfile Profile = ipSRGB;
  TProgressCallback Progress;
  // Intermediate steps of a log image, in their order.
  std::vector<std::pair<std::string, std::unique_ptr<TKromelPreset>>> Steps;
};

// The channel mixer (and white balance) of W from the pairs. "" or the
// message that ends the match.
std::string MatchColorPairs(TKromelPreset& W, const TImage128& Source, const TImage128& Reference,
                            bool EstimateMatrix, bool WhiteBalanceOnly, bool WithOffsets,
                            TFitContext& Ctx) {
  if (Source.Data == nullptr || Reference.Data == nullptr) return _("No color samples for matching.");
  if (Source.Size < 2 || Reference.Size < 2) return _("Not enough color samples for matching.");
  // Temperature and tint are set to 0.5 before the fit, so the gains found below are measured
  // against these knobs at mid position.
  W.Basic->Temperature->SetValue(0.5f);
  W.Basic->Tint->SetValue(0.5f);
  const bool LogInput = W.LogDecoder->InputLog->Value != 0;
  // The input LUT: log decoding and the basic tone controls, without white
  // balance, exposure or the mixer's offsets (W is a copy: the calculator
  // sets these fields again on its runs).
  T3DLut Input;
  if (!Input.SetSize(InputLutLevels)) throw std::bad_alloc();
  Input.SetDefault();
  {
    TColorModelPreferences Linear;
    Linear.Profile = ipLinear;
    TBasicAdjustments& Basic = *W.Basic;
    Basic.OffsetR = Basic.OffsetG = Basic.OffsetB = 0;
    Basic.NoWhiteBalance = Basic.NoExposure = true;
    Basic.ExposureOffset = 0;
    // Log decoding then the basic tone, applied in place to an identity LUT with linear settings.
    W.LogDecoder->Process(&Input, &Input, Linear);
    Basic.Process(&Input, &Input, Linear);
  }
  TImage128 S, R;
  CopyList(Source, S);
  CopyList(Reference, R);
  const T3DLUTWithStatistics& Ext = *W.ExternalLUT->ExternalLUT;
  // An external input LUT that is switched on is applied to the sources first at strength
  // 4*Blend-2: a blend of 0.75 gives 1, which is full strength.
  if (W.ExternalLUTPosition->Value == PosInput && !Ext.IsEmpty() &&
      W.ExternalLUT->ExtLUTSwitch->Value > 0) {
    TImage128 Out;
    if (!Out.Alloc(S.Width, S.Height)) throw std::bad_alloc();
    LUTProcessImage128InGammaProfile(Ext, S, Out, 4 * W.ExternalLUT->Blend->Value - 2);
    std::copy(Out.Data, Out.Data + Out.Size, S.Data);
  }
  const bool AutoGamma = W.ChannelMixer->AutoGamma->Value > 0;
  // With manual gamma the slider gives an exponent from 0.5 to 4.0: Limited() of 0 gives 0.5 and 1
  // gives 4.0.
  const float Gamma = 3.5f * W.ChannelMixer->ChannelMixerGamma->Limited() + 0.5f;
  // Under manual gamma, zero and negative values stay as they are.
  const auto Linearize = [&](float& X) {
    if (AutoGamma)
      X = GammaToLinearByProfile(Ctx.Profile, X);
    else if (X > 0)
      X = std::pow(X, Gamma);
  };
  for (int32_t I = 0; I < S.Size; ++I) {
    TBGRAPixel128& P = S.Data[I];
    // Log sources are decoded through the input LUT, while references always go through the gamma
    // rule.
    if (LogInput) {
      ProcessColorTetrahedralSingle(Input, P.R, P.G, P.B);
    } else {
      Linearize(P.R);
      Linearize(P.G);
      Linearize(P.B);
    }
  }
  for (int32_t I = 0; I < R.Size; ++I) {
    Linearize(R.Data[I].R);
    Linearize(R.Data[I].G);
    Linearize(R.Data[I].B);
  }
  // Pairs too dark to measure take no part.
  for (int32_t I = 0; I < std::min(S.Size, R.Size); ++I) {
    TBGRAPixel128 &P = S.Data[I], &Q = R.Data[I];
    // A source under 0.005 in all three channels zeroes both its own colour and its reference's.
    if (P.R < 0.005f && P.G < 0.005f && P.B < 0.005f) P.R = P.G = P.B = Q.R = Q.G = Q.B = 0;
  }
  TChannelMixerParams M;
  ChannelMixerSetDefault(M);
  // The fit starts from the current offset bars mapped back to -1..1.
  M.OffsetR = W.ChannelMixer->OffsetR->Value * 2 - 1;
  M.OffsetG = W.ChannelMixer->OffsetG->Value * 2 - 1;
  M.OffsetB = W.ChannelMixer->OffsetB->Value * 2 - 1;
  // On failure, the matrix modes go on with whatever M holds after a warning. White balance alone
  // has nothing else to go on, so it ends here.
  if (!OptimizeColorMatrix(S, R, M, WithOffsets, Ctx.Progress)) {
    // The white balance is nothing but these gains.
    if (WhiteBalanceOnly)
      return _("Can not match the white balance: no usable gray patch was sampled. Please check "
               "the chart grid.");
    PlatformShowMessage(
        _("Matching problem: can not find exposure. Please check that there are enough grayscale "
          "patches in the reference. Matching will continue, but results can be incorrect."));
  }
  if (LogInput || WhiteBalanceOnly) {
    // The diagonal of M (elements 0, 4 and 8) gives the per-channel gains that become temperature
    // and tint; exposure moves only for log input.
    WhiteBalanceFromRGB(W, true, !WhiteBalanceOnly, float(M.Matrix[0]), float(M.Matrix[4]),
                        float(M.Matrix[8]), 0);
    if (!WhiteBalanceOnly)
      Ctx.Steps.emplace_back(_("Match Chart Step 1: White balance"), CopyOf(W));
  }
  // The sources are taken through M, so the matrix fit below sees them after the gains.
  ChannelMixerApplyToImage128(M, S);
  TChannelMixerParams M2;
  ChannelMixerSetDefault(M2);
  for (int32_t I = 0; I < R.Size; ++I)
    if (Pixel128Saturation(R.Data[I]) < 0.001f) R.Data[I].A = 0;
  // White balance ends here, with the knobs already set in W.
  if (WhiteBalanceOnly) return {};
  std::string Why;
  // Without EstimateMatrix, M2 stays at its default.
  if (EstimateMatrix && !EstimateColorMatrixFromPairs(S, R, M2, &Why)) return Why;
  if (LogInput) {
    // With log input the matrix goes in without white balance and is recorded as step 2. Then its
    // own balance and M's overall gain move to the temperature, tint and exposure knobs.
    SetMixerOffsets(W, M);
    W.ChannelMixer->SetMatrix(M2);
    W.ChannelMixer->Enabled->SetValue(1);
    Ctx.Steps.emplace_back(_("Match Chart Step 2: matrix without WB"), CopyOf(W));
    float GR = -1, GG = -1, GB = -1;
    ChannelMixerWhiteBalance(M2, GR, GG, GB);
    const float Gain = ChannelMixerGain(M);
    // Same guard as ResetExposure: a gain of 0.01 or less is not divided out.
    if (Gain > 0.01f) ChannelMixerScaleSingle(M, 1 / Gain);
    WhiteBalanceFromRGB(W, true, true, GR * float(M.Matrix[0]), GG * float(M.Matrix[4]),
                        GB * float(M.Matrix[8]), Gain);
  } else {
    // The gains fold into the matrix: M2 after M.
    ChannelMixerMultiply(M, M2);
    M2 = M;
  }
  // For log input this writes M2 as ChannelMixerWhiteBalance left it; otherwise it writes the
  // combined matrix.
  W.ChannelMixer->SetMatrix(M2);
  SetMixerOffsets(W, M);
  W.ChannelMixer->Enabled->SetValue(1);
  return {};
}

// The red, green and blue curves of W from the pairs, the source taken
// through every stage before the RGB curves. "" or why they can not be
// fitted.
std::string LinearizeColorPairs(TKromelPreset& W, const TImage128& Source,
                                const TImage128& Reference, const TBooleanArray& Neutral,
                                bool AutoNeutral, const TFitContext& Ctx) {
  TPrivateStages Stages;
  // A failed stage run throws, and Fit reports it as a failed match.
  if (!Stages.Run(W, Ctx.Settings, Ctx.LutSize)) throw std::runtime_error("stages");
  TImage128 S, R;
  // Copies, so the caller's lists stay as they are for later fits.
  CopyList(Source, S);
  CopyList(Reference, R);
  Through(Stages.Stage(3), S);
  TBooleanArray N = Neutral;
  std::string Why;
  if (!ColorCheckerMakeLinearizeCurves(S, R, N, W.RGBCurves->Red->Curve, W.RGBCurves->Green->Curve,
                                       W.RGBCurves->Blue->Curve, AutoNeutral, true, &Why))
    return Why;
  return {};
}

void CurvesOn(TKromelPreset& W) {
  W.RGBCurves->RGBEnabled->SetValue(1);
  W.CurvesEnabled->SetValue(1);
}

// The A/B grids of W from the pairs (Source already through stage 1). ""
// or why they can not be fitted.
std::string MatchColorPairsToABGrid(TKromelPreset& W, const TImage128& Source,
                                    const TImage128& Reference, const TBooleanArray& Neutral,
                                    bool Experimental) {
  TEnvelopeDots C1, C2, C3;
  if (!ColorPairsFitChannelCurves(Source, Reference, Neutral, C1, C2, C3, Experimental))
    return _("Can not fit the A/B grid: fewer than 3 colored patches of different hues were "
             "sampled. Please check the chart grid.");
  // The grids take the shape of size item 7, the same item that Run stores in GridSizeItem after
  // an A/B match.
  const TABGridShape Shape = ABGridShapeOf(ABGridSizes[7], true, ColorModelScale.load());
  for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{W.ABGrid->Highlights, W.ABGrid->Shadows}) {
    G->Grid.Resize(Shape.Cols, Shape.Rows, true, Shape.Range);
    G->Grid.Circular = true;
    G->Grid.InitializeCircular(true);
  }
  T2DEnvelopeDots& G = W.ABGrid->Highlights->Grid;
  const int32_t N = G.Cols(), Rows = G.Rows();
  for (int32_t I = 0; I < N && Rows > 0; ++I) {
    // Columns are spread over 0..16384: with 16 columns, column 4 reads the curves at X = 4096.
    const int32_t X = I * 16384 / N;
    // Curve values are read on a 32768 scale: C1 becomes a rotation of up to a full turn, C3 a
    // saturation of up to 127 and C2 a second sector value of up to 8.
    G.Dots[size_t(I)][size_t(Rows - 1)].Rotate(float(C1.GetValue(X)) / 32768.0f * 2 *
                                               std::numbers::pi_v<float>);
    G.SetSectorSaturation(I, int32_t(std::lround(float(C3.GetValue(X)) / 32768.0f * 127)),
                          float(C2.GetValue(X)) / 32768.0f * 8);
  }
  // Only the outer row was set; the untouched dots are filled in by interpolation.
  G.InterpolateUntouchedDots();
  W.ABGrid->Enabled->SetValue(1);
  return {};
}

}  // namespace

// ---------------------------------------------------------------- the match

TChartMatch::TChartMatch(TSessionPresets& Presets, TColourChartPanel& Chart,
                         const std::vector<TColorSwatch>& Swatches, const TPreferences& Preferences)
    : FPresets(Presets), FChart(Chart), FSwatches(Swatches), FPreferences(Preferences) {}

// Records why Run stopped, and an empty text refuses without a message. It always returns false,
// so callers can return its result directly.
bool TChartMatch::Refuse(const std::string& Text, TChartMatchOutcome Result) {
  Outcome = Result;
  Message = Text;
  if (!Text.empty()) PlatformShowMessage(Text);
  return false;
}

bool TChartMatch::Ask(const std::string& Text) {
  // With no Confirm handler set, every question counts as a No.
  if (Confirm && Confirm(Text)) return true;
  Outcome = TChartMatchOutcome::Cancelled;
  Message = Text;
  return false;
}

bool TChartMatch::Run() {
  // Refused until the very end, so every early return reports a refusal.
  Outcome = TChartMatchOutcome::Refused;
  Message.clear();
  TKromelSession& S = FPresets.Session;
  if (Mode < 0 || Mode >= ChartMatchModeCount) return Refuse({});
  const bool LutMode = Mode == ChartMatch3DLut || Mode == ChartMatchCurves3DLut;

  // The pairs.
  TImage128 Source, Reference;
  TBooleanArray Neutral;
  if (FChart.ChartType == ChartItemSwatches) {
    GetSwatchColorSets(FSwatches, Source, Reference);
    // A list with null data counts as zero colours.
    const int32_t NS = Source.Data != nullptr ? Source.Size : 0;
    const int32_t NR = Reference.Data != nullptr ? Reference.Size : 0;
    if (NS < 2 && NR < 2)
      return Refuse(_("Not enough color pairs in the swatches panel. Please add more source and "
                      "reference color pairs."));
    if (NR < 2)
      return Refuse(
          _("Not enough reference color in the swatches panel. Please add more reference colors."));
    if (NS < 2)
      return Refuse(_("Not enough source colors in the swatches panel. Please add more source colors."));
    // Swatches carry no neutral flags: all are false.
    Neutral.assign(size_t(std::min(NS, NR)), false);
  } else if (!FChart.GetColorChartColorPairs(Source, Reference, Neutral)) {
    return Refuse(_("No color samples for matching."));
  }
  // Both lists cut to the smaller.
  const int32_t Count = std::min(Source.Size, Reference.Size);
  // Each list becomes one row of Count pixels; a failed resize refuses.
  if (Source.Size != Count && !Source.Resize(Count, 1)) return Refuse(_("Exception in Matching"));
  if (Reference.Size != Count && !Reference.Resize(Count, 1)) return Refuse(_("Exception in Matching"));
  Neutral.resize(size_t(Count), false);
  // LUT modes need some source channel above zero.
  if (LutMode && !AnyAbove(Source, 1e-6f)) return Refuse(_("All source data is zero. Can not continue."));
  // Samples no fit can use: none on the image, or one colour only.
  if (const std::string Why = HopelessSamples(Source, Reference); !Why.empty()) return Refuse(Why);
  // A patch with no sample (its dot off the image) takes no part.
  for (int32_t I = 0; I < Count; ++I)
    if (!(Source.Data[I].A > 0)) Reference.Data[I].A = 0;

  // The work copy and what the fits read besides it.
  const TUndoBytes Asked = FPresets.PresetState();
  std::unique_ptr<TKromelPreset> W;
  try {
    W = CopyOf(S.Preset());
  } catch (...) {
    return Refuse(_("Exception in Matching"), TChartMatchOutcome::Failed);
  }
  // Pipeline values held outside the preset are copied in, so stage runs on W see what the live
  // pipeline sees.
  W->Volume->Overflow = S.Pipeline().VolumeOverflow;
  W->CLGrid->AxisScale = S.Pipeline().CLAxisScale;
  W->ModelCurves->PreviewLightness = S.Pipeline().PreviewLightness;
  TFitContext Ctx;
  Ctx.Settings = S.Pipeline().Settings;
  Ctx.LutSize = S.LutSize();
  Ctx.ExportSize = S.GetExportLutSize();
  Ctx.Profile = Ctx.Settings.Profile;
  // Bytes of the empty preset, loaded by curves+matrix to fit its curves on a default preset.
  std::string DefaultPreset = FPresets.EmptyPresetStream.Bytes();

  // In the LUT modes, log input with the external LUT at the input moves the LUT to the output,
  // after asking first if that LUT is switched on.
  if (LutMode && W->ExternalLUTPosition->Value == PosInput && W->LogDecoder->InputLog->Value != 0) {
    if (W->ExternalLUT->ExtLUTSwitch->Value > 0 &&
        !Ask(_("Warning! Ext. LUT is already used. It will be reset, and your final result can be "
               "incorrect. Do you want to continue?")))
      return false;
    W->ExternalLUTPosition->SetValue(PosOutput);
  }

  // One fit as a job; the progress callback ends it at a Cancel.
  TJobScope* Current = nullptr;
  // Current is set only while a Fit's job runs; outside that the callback only updates the text. A
  // cancel throws out of the fit in progress.
  Ctx.Progress = [&](int32_t Percent) {
    if (Current != nullptr) {
      if (Current->Cancelled()) throw TMatchCancelled{};
      Current->Step(double(Percent) / 100);
    }
    if (OnProgressText) OnProgressText(MatchingProgressText(Percent));
  };
  // Compared after each job: a session that was ready and no longer is counts as cancelled.
  const bool WasReady = S.Ready;
  TJobProgress* const JobProgress = Progress;
  const auto Fit = [&](const std::function<std::string()>& Work) {
    std::string Error;
    bool Threw = false, Cancelled = false;
    // RunJob answering false, or any exception other than the cancel, is reported as a failed
    // match.
    const bool Ran = S.RunJob([&] {
      TJobScope Job(JobProgress, MatchingProgressText(0));
      Current = &Job;
      try {
        Error = Work();
      } catch (const TMatchCancelled&) {
        Cancelled = true;
      } catch (...) {
        Threw = true;
      }
      Current = nullptr;
      // A cancel the job saw but the callback never threw still counts.
      Cancelled = Cancelled || Job.Cancelled();
      Job.Succeed(!Threw && !Cancelled && Error.empty());
    });
    if (!Ran || (Threw && !Cancelled)) return Refuse(_("Exception in Matching"), TChartMatchOutcome::Failed);
    if (Cancelled || (WasReady && !S.Ready)) {
      Outcome = TChartMatchOutcome::Cancelled;
      return false;
    }
    if (!Error.empty()) return Refuse(Error, TChartMatchOutcome::Failed);
    return true;
  };
  const auto Check = [&](const char* Point) {
    if (Checkpoint) Checkpoint(Point);
  };
  const auto Started = std::chrono::steady_clock::now();

  // Each non-LUT mode is a single fit.
  if (!LutMode) {
    const bool Done = Fit([&]() -> std::string {
      Check("fit");
      switch (Mode) {
        case ChartMatchWhiteBalance:
          return MatchColorPairs(*W, Source, Reference, false, true, false, Ctx);
        case ChartMatchMatrix:
        case ChartMatchOffsetsMatrix:
          return MatchColorPairs(*W, Source, Reference, EstimateMatrix, false,
                                 Mode == ChartMatchOffsetsMatrix, Ctx);
        case ChartMatchCurves: {
          const std::string Why = LinearizeColorPairs(*W, Source, Reference, Neutral, !Shift, Ctx);
          if (!Why.empty()) return Why;
          CurvesOn(*W);
          return {};
        }
        case ChartMatchCurvesMatrix: {
          // Log input is switched off on W, and on D below, before the fits.
          W->LogDecoder->InputLog->SetValue(0);
          // The curves are fitted on the default preset and baked into a
          // LUT at the input; the grading stays as it was.
          TKromelPreset D;
          {
            TMemoryStream Stream(DefaultPreset);
            TControllersArray None;
            int32_t Version = 0;
            // An empty default stream, or one that fails to load, throws and fails the match.
            if (DefaultPreset.empty() ||
                !LoadPresetFromStream(D, None, Stream, "TmpPreset", false, Version))
              throw std::runtime_error("default preset");
          }
          D.LogDecoder->InputLog->SetValue(0);
          D.Volume->Overflow = W->Volume->Overflow;
          D.CLGrid->AxisScale = W->CLGrid->AxisScale;
          const std::string Why = LinearizeColorPairs(D, Source, Reference, Neutral, !Shift, Ctx);
          if (!Why.empty()) return Why;
          // A red curve with a single dot bakes nothing, and the matrix fit runs on W unchanged.
          if (D.RGBCurves->Red->Curve.NumDots > 1) {
            CurvesOn(D);
            TPrivateStages Bake;
            // Baked at the export LUT size into a new LUT, which replaces W's external LUT at the
            // input and is switched on.
            if (!Bake.Run(D, Ctx.Settings, Ctx.ExportSize)) throw std::runtime_error("bake");
            auto Lut = std::make_unique<T3DLUTWithStatistics>();
            if (!Lut->CopyFrom(Bake.Result)) throw std::bad_alloc();
            Lut->Name = LinearizationLutName;
            W->ExternalLUT->ExternalLUT = std::move(Lut);
            W->ExternalLUTPosition->SetValue(PosInput);
            W->ExternalLUT->ExtLUTSwitch->SetValue(1);
          }
          Check("mode4");
          return MatchColorPairs(*W, Source, Reference, EstimateMatrix, false, false, Ctx);
        }
        case ChartMatchAB: {
          TPrivateStages Stages;
          if (!Stages.Run(*W, Ctx.Settings, Ctx.LutSize)) throw std::runtime_error("stages");
          TImage128 S1;
          CopyList(Source, S1);
          // The A/B fit reads the sources after stage 1.
          Through(Stages.Stage(1), S1);
          return MatchColorPairsToABGrid(*W, S1, Reference, Neutral, ExperimentalMode);
        }
        default:
          return {};
      }
    });
    if (!Done) return false;
  } else {
    // Before any question: the source through the stages as the LUT will
    // see it, and the clipped patches.
    TImage128 Prepared, Clipped;
    const bool Done = Fit([&]() -> std::string {
      Check("prepare");
      {
        TPrivateStages Stages;
        if (!Stages.Run(*W, Ctx.Settings, Ctx.LutSize)) throw std::runtime_error("stages");
        CopyList(Source, Clipped);
        // Clipped is the source as the LUT would meet it: after stage 4 for a plain 3D LUT already
        // at the output, otherwise after stage 0.
        const bool AtOutput = W->ExternalLUTPosition->Value == PosOutput && Mode == ChartMatch3DLut;
        Through(Stages.Stage(AtOutput ? 4 : 0), Clipped);
      }
      // Curves+3DLUT fits the curves first with the LUT at the output, and then builds the LUT on
      // top of them.
      if (Mode == ChartMatchCurves3DLut) {
        W->ExternalLUTPosition->SetValue(PosOutput);
        W->ExternalLUT->ExtLUTSwitch->SetValue(1);
        const std::string Why = LinearizeColorPairs(*W, Source, Reference, Neutral, !Shift, Ctx);
        if (!Why.empty()) return Why;
        CurvesOn(*W);
        W->RGBCurves->RGBDepth->SetValue(0.5f);
      }
      // An input LUT is switched off so that the stages below leave it out of the sources the new
      // LUT is built from.
      if (W->ExternalLUTPosition->Value == PosInput) W->ExternalLUT->ExtLUTSwitch->SetValue(0);
      TPrivateStages Stages;
      if (!Stages.Run(*W, Ctx.Settings, Ctx.LutSize)) throw std::runtime_error("stages");
      CopyList(Source, Prepared);
      Through(Stages.Stage(W->ExternalLUTPosition->Value == PosOutput ? 4 : 0), Prepared);
      // Prepared is clamped, while Clipped keeps values outside the range for the clip count
      // below.
      Prepared.ClampRGB();
      return {};
    });
    if (!Done) return false;
    // The question comes only when the sources have more clipped patches than the references.
    if (Clipped.CountClipped2() > Reference.CountClipped2() &&
        !Ask(_("Warning! Source image has clipped patches. It would be better to lower the exposure "
               "before creating the matching 3DLUT. You can use exposure slider if using LOG mode, or "
               "reshoot the image with the lower exposure. Do you still want to continue?")))
      return false;
    if (!AnyAbove(Prepared, 1e-6f)) return Refuse(_("All source data is zero. Can not continue."));
    // At least four references must still take part.
    if (UsableCount(Reference) < 4) return Refuse(_("Not enough color points for creating the LUT"));
    // Two patches of one colour cannot become two colours.
    for (int32_t I = -1, J = -1; FindDuplicateSources(Prepared, Reference, I, J);) {
      // J below zero ends the search.
      if (J < 0) break;
      const auto Line = [&](int32_t K) {
        return "(" + FChart.PatchName(K) + ") " + ColourText(Prepared.Data[K]) + " -> " +
               ColourText(Reference.Data[K]);
      };
      const bool Ok = Ask(_("Source image has duplicate colors, that should become different in "
                            "resulting image. This is impossible. Please check your source image. "
                            "Maybe your chart grid is rotated?") +
                          "\n" + Line(I) + " and \n" + Line(J) + "\n" +
                          _("Second color will be ignored"));
      // The second reference of the pair drops out before the answer is checked.
      Reference.Data[J].A = 0;
      if (!Ok) return false;
    }
    const float Limit = MatchingExtrapolationLimit(FPreferences.LUTExtrapolationLimit);
    const float LowSaturation = MatchingLowSaturationLimit(FPreferences.ChartIgnoreLowSaturatedPatches);
    const bool Built = Fit([&]() -> std::string {
      Check("lut");
      T3DLut Lut;
      if (!Lut.SetSize(Ctx.LutSize)) throw std::bad_alloc();
      Lut.SetDefault();
      TMatchingLutOptions Options;
      Options.ExtendedCurves = ExtendedCurvesMode;
      Options.ExtrapolationLimit = Limit;
      Options.LowSaturationLimit = LowSaturation;
      Options.ExperimentalSteps = ExperimentalSteps;
      Options.SortOrder = MatchingSortOrder;
      Options.Smooth = !Shift;
      const TMatchingLutResult R =
          BuildMatchingLut(Lut, Prepared, Reference, Neutral, Options, Ctx.Progress);
      // A cancel seen after the build throws, so the built LUT is thrown away.
      if (Current != nullptr && Current->Cancelled()) throw TMatchCancelled{};
      if (R == TMatchingLutResult::NoSourceData) return _("All source data is zero. Can not continue.");
      if (R != TMatchingLutResult::Done) return _("Exception in MakeMatchingLUT");
      auto Ext = std::make_unique<T3DLUTWithStatistics>();
      if (!Ext->CopyFrom(Lut)) throw std::bad_alloc();
      // The new LUT keeps the old one's name.
      Ext->Name = W->ExternalLUT->ExternalLUT->Name;
      W->ExternalLUT->ExternalLUT = std::move(Ext);
      // A LUT that was switched off is switched on at the output; one already on keeps its
      // position.
      if (W->ExternalLUT->ExtLUTSwitch->Value <= 0) {
        W->ExternalLUTPosition->SetValue(PosOutput);
        W->ExternalLUT->ExtLUTSwitch->SetValue(1);
      }
      return {};
    });
    if (!Built) return false;
  }
  MatchTime = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - Started)
                  .count();

  // The result is the preset's as it was at the command: an edit made
  // while the window answered is kept and the match refused.
  if (!FPresets.UnchangedSince(Asked))
    return Refuse(_("The preset was changed while the chart was being matched; the match was not "
                    "applied."));
  // Commit is reached only when every step has applied; an earlier return leaves the guard
  // uncommitted.
  TPresetGuard Guard(FPresets);
  if (!Guard.Saved()) return Refuse(_("Exception in Matching"), TChartMatchOutcome::Failed);
  try {
    // The final W goes last, after any log intermediate steps, and each step is applied as its own
    // named edit in order.
    Ctx.Steps.emplace_back(ChartMatchStep(Mode), std::move(W));
    for (auto& [Name, Snapshot] : Ctx.Steps) {
      const TKromelPreset& From = *Snapshot;
      FPresets.Apply(Name, 0, [&](TKromelPreset& P) {
        // The LUT is carried only by the modes that put one into W.
        CopyTargets(From, P, Mode == ChartMatchCurvesMatrix || LutMode);
        return true;
      });
    }
  } catch (...) {
    return Refuse(_("Exception in Matching"), TChartMatchOutcome::Failed);
  }
  Guard.Commit();
  // Timing covers the fits only, measured from Started until the preset check.
  S.LastChartMatchTime = MatchTime;
  S.MatchTimeTotal += MatchTime;
  ++S.MatchCount;
  if (Mode == ChartMatchCurvesMatrix || LutMode) {
    // The external LUT file name now shown comes from the LUT name in the live preset.
    FPresets.ExtLutFileName = S.ReadPreset([](const TKromelPreset& P) {
      return P.ExternalLUT->ExternalLUT->Name;
    });
    S.Dirty.SignalPathDirty = true;
  }
  if (Mode == ChartMatchAB) {
    // The A/B grid menus are set to the shape the fit wrote, size item 7.
    FPresets.ABGridShapeItem = 1;
    FPresets.GridSizeItem = 7;
  }
  if (FPresets.View != nullptr) FPresets.View->PagesChanged();
  Outcome = TChartMatchOutcome::Done;
  return true;
}

}  // namespace kromel
