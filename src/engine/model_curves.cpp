/*
 * Applies four curves to a LUT in the working colour model, where each node holds lightness 0..100
 * in R and two colour axes in G and B. Dst is first converted into that model; the walk then bends
 * lightness by its own curve and by chroma, and scales chroma by lightness and by its own curve,
 * or replaces lightness with a preview band. Each result goes through the hand-over, which moves
 * the node from its starting values to the new ones. Nodes are processed in parallel ranges, and
 * each range catches and reports its own failure.
 */
#include "engine/model_curves.h"

#include <cmath>

#include "engine/lut_procedures.h"
#include "engine/model_hand_over.h"
#include "foundation/messages.h"
#include "lut/node_workers.h"

namespace kromel {

namespace {

// Chroma is read on the curves with 130 at x 16384.
constexpr float ChromaScale = 130;

// Diagonal curves start as the identity; the flat ones start level at FlatY.
TControlledParameterCurve* AddCurve(TParameterList& List, const char* Name, TCurveDefaultType Kind,
                                    int32_t FlatY, int32_t Colour) {
  auto* P = new TControlledParameterCurve(&List, Name, Kind);
  if (Kind == cdtDiagonal)
    P->Curve.ResetDiagonal(2);
  else
    P->Curve.ResetHorizontal(FlatY, 2);
  P->Curve.Color = Colour;
  return P;
}

std::string NodeText(int32_t r, int32_t g, int32_t b) {
  return " R=" + std::to_string(r) + " G=" + std::to_string(g) + " B=" + std::to_string(b);
}

}  // namespace

TModelCurvesAdjustments::TModelCurvesAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "ModelCurves"),
      Luminance(AddCurve(Children, "Luminance", cdtDiagonal, 0, 0xB0B0B0)),
      SatLuma(AddCurve(Children, "SatLuma", cdtHorizontalMiddle, 16387, 0xA0B0D0)),
      LumaSat(AddCurve(Children, "LumaSat", cdtHorizontalMiddle, 16387, 0xA0D0B0)),
      Saturation(AddCurve(Children, "Saturation", cdtDiagonal, 0, 0xD0B0A0)),
      Enabled(AddSwitch("Enabled", 0)),
      LuminanceCurveEnabled(AddSwitch("LuminanceCurveEnabled", 0)),
      LumaSatCurveEnabled(AddSwitch("LumaSatCurveEnabled", 0)),
      SatLumaCurveEnabled(AddSwitch("SatLumaCurveEnabled", 0)),
      SaturationCurveEnabled(AddSwitch("SaturationCurveEnabled", 0)) {}

float TModelCurvesAdjustments::GetLuminanceCurveValue(float X) const {
  // X of 0..1 goes in as 0..16384 and the value comes back divided by 32767.
  return Luminance->Curve.GetValueS(X * 16384) / 32767;
}

void TModelCurvesAdjustments::Process(T3DLut* Src, T3DLut* Dst,
                                      const TColorModelPreferences& Settings) {
  if (Src == nullptr || Dst == nullptr) {
    DebugShowMessage("Error in TModelCurvesAdjustments.Process: LUT=nil");
    return;
  }
  if (Enabled->Value <= 0) {
    CopyLutIfOther(*Src, *Dst);
    return;
  }
  ProcessColorModelConversion(*Src, Dst, lcsCustomColorspace, &Settings);
  // A refused conversion leaves Dst unconverted and unmarked, and this unit then leaves it so.
  if (Dst->ColorSpace != lcsCustomColorspace) return;
  const bool DoLuminance = LuminanceCurveEnabled->Value > 0;
  const bool DoSatLuma = SatLumaCurveEnabled->Value > 0;
  const bool DoLumaSat = LumaSatCurveEnabled->Value > 0;
  const bool DoSaturation = SaturationCurveEnabled->Value > 0;
  // With no curve on and no preview every node stays where it is.
  if (!DoLuminance && !DoSatLuma && !DoLumaSat && !DoSaturation && !LightnessPreview) return;
  const float PreviewL = static_cast<float>(PreviewLightness);
  const int32_t N = Dst->Size;
  const TModelHandOver HandOver(Settings);
  ParallelForNodes(N * N * N, [&](int32_t Begin, int32_t End) {
    int32_t k = Begin;
    try {
      for (; k < End; ++k) {
        float L = Dst->R[k], A = Dst->G[k], B = Dst->B[k];
        const float L0 = L;
        if (DoLuminance) L = Luminance->Curve.GetValueS(L / 100 * 16384) / 32767 * 100;
        if (DoSatLuma) {
          // The factor reads the original lightness L0, not the curved one; a curve value of 16384
          // leaves A and B unchanged.
          const float F = SatLuma->Curve.GetValueS(L0 / 100 * 16384) / 16384;
          A *= F;
          B *= F;
        }
        // The preview band is 100 at PreviewLightness and falls 10 per unit of lightness:
        // PreviewLightness 50 and L0 53 give 70; 10 or more away gives 0.
        if (LightnessPreview) L = std::max(100 - 10 * std::fabs(L0 - PreviewL), 0.0f);
        if (DoLumaSat && !LightnessPreview && L > 0) {
          const float C = std::sqrt(A * A + B * B);
          // V runs -1..1, with 0 at curve value 16384. V exactly 0 takes the power branch and
          // leaves L unchanged, avoiding atan(0) as divisor; V -1 and L 50 give 25.
          const float V = LumaSat->Curve.GetValueS(C / ChromaScale * 16384) / 32768 * 2 - 1;
          if (V > 0)
            L = std::atan(4 * V * L / 100) / std::atan(4 * V) * 100;
          else
            L = std::pow(L / 100, 1 - V) * 100;
        }
        if (DoSaturation) {
          // The floor keeps grey nodes from dividing by zero.
          const float C = std::max(std::sqrt(A * A + B * B), 0.0001f);
          const float C1 =
              Saturation->Curve.GetValueS(C / ChromaScale * 16384) / 32768 * ChromaScale;
          A = A * C1 / C;
          B = B * C1 / C;
        }
        float To[3] = {L, A, B};
        if (!LightnessPreview) {
          // The lightness curves alone move as they say, except downwards
          // in HSPe and HSPne: their extended measure keeps a colour with a
          // channel at 1 fully saturated, so darkening it there would take
          // its other channels to 0 (a pale yellow turning vivid); the
          // hand-over's plain partner keeps it pale. And upwards where the
          // hand-over keeps a lift within the colour's room.
          const bool Handed = DoSatLuma || DoSaturation ||
                              (L < L0 && HandOver.HasPlainPartner()) ||
                              (L > L0 && HandOver.BendsLifts());
          // When not handed, From already carries the new lightness, so the hand-over gets no
          // lightness step to act on and the curve's lightness stands.
          const float From[3] = {Handed ? L0 : L, Dst->G[k], Dst->B[k]};
          HandOver.Move(From, To);
        }
        Dst->R[k] = To[0];
        Dst->G[k] = To[1];
        Dst->B[k] = To[2];
      }
    } catch (...) {
      // The loop ends at the failing node, so the rest of that range keeps its converted model
      // values.
      DebugShowMessage("Exception in ProcessModelCurves2" + NodeText(k % N, k / N % N, k / N / N));
    }
  });
}

}  // namespace kromel
