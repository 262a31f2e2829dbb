#include "session/luminance_curve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "colour/contrast_clip.h"
#include "colour/rgb_lab_xyz.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/model_curves.h"
#include "images/image32.h"
#include "lut/lut_apply.h"
#include "params/envelope_dots.h"
#include "platform/translate.h"
#include "session/pages/page_model.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// The curves page's switch.
constexpr int32_t CurvesSwitch = 4;
// The pixels measured: every one up to this many, else evenly spread.
constexpr int64_t MeasuredPixels = 1 << 20;
// Passes that measure the made curve's result and move its dots by what
// it missed (the hand-over bends lifts and drops that leave a colour's
// room, and the smoothing flattens the ends).
constexpr int32_t RefinePasses = 3;

// The lightness the luminance curve acts on: V1 of the calculation's
// working model (0..100), with its hue twist taken off as on the way in.
struct TModelLightness {
  TRGBToVariableSingleProc Forward;
  float HueTwist;
  float operator()(const TBGRAPixel32& P) const {
    float R = P.R / 255.0f, G = P.G / 255.0f, B = P.B / 255.0f, V1, V2, V3;
    if (HueTwist != 0) ContrastSigmoidRGBReverse(R, G, B, HueTwist * 5);
    Forward(R, G, B, V1, V2, V3);
    return std::isfinite(V1) ? V1 : 0.0f;
  }
};

// Lab's lightness, the one the eye is shown.
float SeenLightness(const TBGRAPixel32& P) {
  float L, A, B;
  RGBtoLABSingle(P.R / 255.0f, P.G / 255.0f, P.B / 255.0f, L, A, B);
  return std::isfinite(L) ? L : 0.0f;
}

// Per bin of the source's model lightness: the mean ratio of the model's
// lightness after stage 3 to before, and the sums of Lab's before and after.
struct TBins {
  double Ratio[16] = {}, SeenBefore[16] = {}, SeenAfter[16] = {};
  int64_t Count[16] = {};
};

// The opaque pixels of the source, at most MeasuredPixels of them, in one row.
void SamplePixels(const TImage32& Source, TImage32& Sample) {
  int64_t Opaque = 0;
  for (int64_t I = 0; I < Source.Size; ++I) Opaque += Source.Pixels[I].BGRA.A != 0;
  if (Opaque == 0 || !Sample.Alloc(int32_t(std::min(Opaque, MeasuredPixels)), 1)) return;
  // Opaque pixel number Taken * Opaque / Size for every Taken: as Opaque is
  // at least Size, each number comes once and the row fills.
  const int64_t N = Sample.Size;
  int64_t Seen = 0, Taken = 0;
  for (int64_t I = 0; I < Source.Size && Taken < N; ++I) {
    if (Source.Pixels[I].BGRA.A == 0) continue;
    if (Seen++ == Taken * Opaque / N) Sample.Pixels[Taken++] = Source.Pixels[I];
  }
}

// The sample through the stage 3 of a calculation made now, binned by the
// model's lightness before (worked out at the first pass into Before with
// Lab's, kept for the later ones). False when no stage came out.
bool Measure(TKromelSession& S, const TImage32& Sample, std::vector<float>& Before, TBins& Bins) {
  Bins = {};
  const std::shared_ptr<const T3DLut> Stage = S.CalculateStageNow(3);
  if (!Stage || T3DLut::IsEmpty(Stage.get()) || Sample.Size <= 0) return false;
  TImage32 After;
  if (!After.Alloc(Sample.Width, Sample.Height)) return false;
  ProcessImage(*Stage, Sample, After, false);
  // The curve maps the model's lightness: measured in it, not in Lab.
  const TColorModelPreferences& Settings = Stage->ColorModelPreferences;
  const TModelLightness Lightness{WorkingForward(Settings), HueTwistOf(Settings)};
  if (Before.size() != 2 * size_t(Sample.Size)) {
    Before.resize(2 * size_t(Sample.Size));
    for (int64_t I = 0; I < Sample.Size; ++I) {
      Before[2 * size_t(I)] = Lightness(Sample.Pixels[I].BGRA);
      Before[2 * size_t(I) + 1] = SeenLightness(Sample.Pixels[I].BGRA);
    }
  }
  for (int64_t I = 0; I < Sample.Size; ++I) {
    const float LBefore = Before[2 * size_t(I)], LAfter = Lightness(After.Pixels[I].BGRA);
    const int32_t Bin = std::clamp(int32_t(std::nearbyint(16 * LBefore / 100)), 0, 15);
    Bins.Ratio[Bin] += LAfter / std::max(LBefore, 1.0f);
    Bins.SeenBefore[Bin] += Before[2 * size_t(I) + 1];
    Bins.SeenAfter[Bin] += SeenLightness(After.Pixels[I].BGRA);
    Bins.Count[Bin] += 1;
  }
  return true;
}

// Dot K at (X[K], Y[K]) on the 0..1 scale of both axes, for the bins with
// pixels; smoothed, turned into its inverse, smoothed and thinned out.
void MakeCurve(const double* X, const double* Y, const int64_t* Count, TEnvelopeDots& Curve) {
  Curve.ResetDiagonal(2);
  for (int32_t K = 1; K < 16; ++K)
    if (Count[K] > 0)
      Curve.AddDot(int32_t(std::nearbyint(std::clamp(X[K], 0.0, 1.0) * EnvelopeMaxX)),
                   int32_t(std::nearbyint(std::clamp(Y[K], 0.0, 1.0) * 32768)), 100);
  Curve.SmoothXY();
  Curve.Transpose();
  Curve.SmoothXY();
  Curve.ThinOut();
  Curve.Smooth = 1;
}

}  // namespace

bool MakeLuminanceCurveFromGrade(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  const TKromelPreset& Current = S.Preset();
  if (!Current.ModelCurves || !Current.ModelCurves->Luminance) return false;
  return Presets.Apply(_("Make Luminance curve"), 0, [&](TKromelPreset& P) {
    TEnvelopeDots& Luminance = P.ModelCurves->Luminance->Curve;
    TImage32 Source, Sample;
    S.SourceImage().CopyToImage32(Source);
    SamplePixels(Source, Sample);
    // The adjustments without the old compensation, calculated now.
    Luminance.ResetDiagonal(2);
    std::vector<float> Before;
    TBins Graded;
    Measure(S, Sample, Before, Graded);
    // Bin K gathers the lightness around K / 16 of full scale: its dot sits
    // there (at K / 15 the ratios land on the wrong tones, up to a bin off),
    // at the bin's mean ratio.
    double X[16] = {}, Y[16] = {};
    for (int32_t K = 1; K < 16; ++K)
      if (Graded.Count[K] > 0) {
        X[K] = K / 16.0;
        Y[K] = Graded.Ratio[K] / double(Graded.Count[K]) * K / 16.0;
      }
    TEnvelopeDots Curve;
    MakeCurve(X, Y, Graded.Count, Curve);
    SetPageSwitch(S, CurvesSwitch, true);
    // The curve acts only with its own switch on.
    if (TRadioGroupControl* SatLum = S.Controls.FindGroup("SatLumRadioGroup"))
      SatLum->SetButtonSwitchState(0, true);
    Luminance.CopyFrom(&Curve);
    // The curve's result, measured in the lightness the eye is shown: a bin
    // left darker than it was moves its dot's source side the other way by
    // as much, which lifts the inverse there (and the same downwards). The
    // models whose lightness is not Lab's (RGBW's is the smallest channel)
    // and the hand-over's bends are taken up so.
    for (int32_t Pass = 0; Pass < RefinePasses; ++Pass) {
      TBins Made;
      if (!Measure(S, Sample, Before, Made)) break;
      for (int32_t K = 1; K < 16; ++K)
        if (Graded.Count[K] > 0 && Made.Count[K] > 0)
          X[K] += (Made.SeenBefore[K] - Made.SeenAfter[K]) / double(Made.Count[K]) / 100;
      MakeCurve(X, Y, Graded.Count, Curve);
      Luminance.CopyFrom(&Curve);
    }
    return true;
  });
}

}  // namespace kromel
