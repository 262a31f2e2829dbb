#include "session/luminance_curve.h"

#include <algorithm>
#include <cmath>

#include "colour/rgb_lab_xyz.h"
#include "engine/kromel_preset.h"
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

}  // namespace

bool MakeLuminanceCurveFromGrade(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  TKromelPreset& P = *S.Preset;
  if (!P.ModelCurves || !P.ModelCurves->Luminance) return false;
  TEnvelopeDots& Luminance = P.ModelCurves->Luminance->Curve;
  return Presets.Apply(_("Make Luminance curve"), 0, [&](TKromelPreset&) {
    // The adjustments without the old compensation, calculated now.
    Luminance.ResetDiagonal(2);
    S.InvalidateLutStages(3);
    T3DLut Result;
    S.Pipeline().CalcLutTransform(Result);
    const auto Stage = S.Pipeline().Readouts().Stage(3);
    TImage32 Before, After;
    S.SourceImage().CopyToImage32(Before);
    if (Stage && !T3DLut::IsEmpty(Stage.get()) && Before.Size > 0) {
      After.SetSize(Before.Width, Before.Height);
      ProcessImage(*Stage, Before, After, false);
    }
    float Sums[16] = {}, Counts[16] = {};
    for (int64_t I = 0; I < After.Size && I < Before.Size; ++I) {
      const TVPixel32& A = After.Pixels[I];
      const TVPixel32& B = Before.Pixels[I];
      if (B.BGRA.A == 0) continue;
      float LBefore, LAfter, Ignored1, Ignored2;
      RGBtoLABSingle(B.BGRA.R / 255.0f, B.BGRA.G / 255.0f, B.BGRA.B / 255.0f, LBefore, Ignored1,
                     Ignored2);
      RGBtoLABSingle(A.BGRA.R / 255.0f, A.BGRA.G / 255.0f, A.BGRA.B / 255.0f, LAfter, Ignored1,
                     Ignored2);
      const int32_t Bin = std::clamp(int32_t(std::nearbyint(16 * LBefore / 100)), 0, 15);
      Sums[Bin] += LAfter / std::max(LBefore, 1.0f);
      Counts[Bin] += 1;
    }
    // Bin K gathers the lightness around K / 16 of full scale: its dot sits
    // there (at K / 15 the ratios land on the wrong tones, up to a bin off).
    TEnvelopeDots Curve;
    Curve.ResetDiagonal(2);
    for (int32_t K = 1; K < 16; ++K)
      if (Counts[K] > 0)
        Curve.AddDot(int32_t(std::nearbyint(K / 16.0f * EnvelopeMaxX)),
                     int32_t(std::nearbyint(Sums[K] / Counts[K] * K / 16.0f * 32768)), 100);
    Curve.SmoothXY();
    Curve.Transpose();
    Curve.SmoothXY();
    Curve.ThinOut();
    Curve.Smooth = 1;
    SetPageSwitch(S, CurvesSwitch, true);
    // The curve acts only with its own switch on.
    if (TRadioGroupControl* SatLum = S.Controls.FindGroup("SatLumRadioGroup"))
      SatLum->SetButtonSwitchState(0, true);
    Luminance.CopyFrom(&Curve);
    return true;
  });
}

}  // namespace kromel
