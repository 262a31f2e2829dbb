/*
 * Combines the processed (wet) LUT with the unprocessed (dry) colours node by node. Each node's
 * wet channels are first blended with the dry ones by the RGB blend mode and clamped; both colours
 * then go into the chosen model, where lightness and the two colour axes are interpolated by their
 * own factors and the chroma length is interpolated separately and imposed on the result. The
 * model's inverse brings the colour back, and a last overall factor mixes it with the dry colour.
 * Nodes are independent, so they are walked in parallel, and optional smoothing runs once all are
 * written.
 */
#include "engine/master_unit.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_models.h"
#include "colour/hsp_models.h"
#include "colour/hsv_hsl.h"
#include "colour/rgb_lab_xyz.h"
#include "foundation/error_sink.h"
#include "foundation/numeric.h"
#include "lut/lut_smooth.h"
#include "lut/node_workers.h"

namespace kromel {

// Worked values: Overlay with W 0.6, D 0.25 gives 0.3; Linear Light with W 0.75, D 0.5 gives 1; LL
// Difference with W equal to D gives 0.5.
float MasterBlendValue(int32_t Mode, float W, float D) {
  switch (Mode) {
    case mbmLighten:
      return std::max(W, D);
    case mbmDarken:
      return std::min(W, D);
    case mbmMultiply:
      return W * D;
    case mbmScreen:
      return 1 - (1 - D) * (1 - W);
    case mbmOverlay:
      return D < 0.5f ? 2 * W * D : 1 - 2 * (1 - W) * (1 - D);
    case mbmSoftLight:
      return W < 0.5f ? (1 - 2 * W) * D * D + 2 * W * D
                      : (2 * W - 1) * std::sqrt(std::max(D, 0.0f)) + 2 * (1 - W) * D;
    case mbmLinearLight:
      return 2 * W + D - 1;
    case mbmLLDifference:
      return (W - D) * 0.5f + 0.5f;
    default:
      return W;
  }
}

void MasterModelPair(int32_t Model, TRGBToVariableSingleProc& Forward,
                     TVariableToRGBSingleProc& Inverse) {
  switch (Model) {
    case 1:
      Forward = &RGBtoSXYSingle;
      Inverse = &SXYtoRGBSingle;
      break;
    case 2:
      Forward = &RGBtoHSP3ModelSingle;
      Inverse = &HSP3ModeltoRGBSingle;
      break;
    case 3:
      Forward = &RGBtoYUVSingle;
      Inverse = &YUVtoRGBSingle;
      break;
    default:
      Forward = &RGBtoLABSingle;
      Inverse = &LABtoRGBSingle;
      break;
  }
}

TMasterAdjustments::TMasterAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "Master"),
      MasterSwitch(AddSwitch("MasterSwitch", 0)),
      BlendingMode(AddInteger("BlendingMode", 0, 0, 10)),
      ColorModel(AddInteger("ColorModel", 0, 0, 3)),
      Blend(AddSingle("Blend", 0.75f)),
      Luminance(AddSingle("Luminance", 0.75f)),
      Hue(AddSingle("Hue", 0.75f)),
      Saturation(AddSingle("Saturation", 0.75f)),
      Smooth(AddSwitch("Smooth", 0)) {
  ProcessType = ptProcessCombine;
}

void TMasterAdjustments::ProcessCombine(T3DLut* Wet, T3DLut* Dry, T3DLut* Dst,
                                        const TColorModelPreferences&) {
  if (Wet == nullptr || Dst == nullptr) {
    ErrorMessageProc("ProcessLUTGrandMaster error: no LUT");
    return;
  }
  // A colour space mismatch is reported but processing goes on.
  if (Wet->ColorSpace != lcsProfileRGB)
    ErrorMessageProc("TMasterAdjustments.ProcessCombine src not in profile");
  if (Dry != nullptr && Dry->ColorSpace != lcsProfileRGB)
    ErrorMessageProc("TMasterAdjustments.ProcessCombine srcDry not in profile: " +
                     LUTColorSpaceName(Dry->ColorSpace));
  const int32_t Mode = BlendingMode->Value;
  // Beyond the header's two points, amount 1 gives factor 2 and 0 gives -2, so results can be
  // pushed past wet or past dry; the final clamps bound them.
  const float kB = MasterFactor(Blend->Limited());
  const float kL = MasterFactor(Luminance->Limited());
  const float kH = MasterFactor(Hue->Limited());
  const float kS = MasterFactor(Saturation->Limited());
  TRGBToVariableSingleProc Forward = nullptr;
  TVariableToRGBSingleProc Inverse = nullptr;
  MasterModelPair(ColorModel->Value, Forward, Inverse);
  // A dry LUT of another size would be read beyond its planes.
  if (Wet->Size != Dst->Size || (Dry != nullptr && Dry->Size != Wet->Size)) {
    ErrorMessageProc("ProcessLUTGrandMaster error: Sizes different");
    return;
  }
  if (Wet == Dry) {
    ErrorMessageProc("ProcessLUTGrandMaster error: Source=Destination");
    return;
  }
  // Normal with every factor 1 and no smoothing returns the wet colour up to the model round trip
  // and clamping, so a plain copy stands for it.
  if (Mode == mbmNormal && kB == 1 && kL == 1 && kH == 1 && kS == 1 && Smooth->Value == 0) {
    Dst->CopyFrom(*Wet);
    return;
  }
  try {
    const int32_t N = Wet->Size;
    // Without a dry LUT each node's identity colour is its index times Step: with N 17, index 8
    // gives 0.5; with N 1 every node is 0.
    const float Step = N > 1 ? 1.0f / static_cast<float>(N - 1) : 0;
    // Each node reads Wet and Dry at k and writes Dst only at k, so Dst may be Wet or Dry itself.
    ParallelForNodes(N * N * N, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k) {
        const int32_t r = k % N, g = k / N % N, b = k / N / N;
        float wR = Wet->R[k], wG = Wet->G[k], wB = Wet->B[k];
        float dR, dG, dB;
        if (Dry != nullptr) {
          dR = Dry->R[k];
          dG = Dry->G[k];
          dB = Dry->B[k];
        } else {
          dR = static_cast<float>(r) * Step;
          dG = static_cast<float>(g) * Step;
          dB = static_cast<float>(b) * Step;
        }
        if ((Mode == mbmOverlay || Mode == mbmSoftLight) && wR < 0) wR = 0;
        // The blended colour is kept within the cube channel by channel, as
        // the result is: the model's own inverse would bring a colour from
        // outside back by keeping its lightness and giving up its chroma,
        // so Linear Light turned a saturated yellow pale next to one kept
        // yellow.
        wR = Clamp01(MasterBlendValue(Mode, wR, dR));
        wG = Clamp01(MasterBlendValue(Mode, wG, dG));
        wB = Clamp01(MasterBlendValue(Mode, wB, dB));
        float Lw, Aw, Bw, Ld, Ad, Bd;
        Forward(wR, wG, wB, Lw, Aw, Bw);
        Forward(dR, dG, dB, Ld, Ad, Bd);
        const float L = (Lw - Ld) * kL + Ld;
        float A = (Aw - Ad) * kH + Ad;
        float B = (Bw - Bd) * kH + Bd;
        float Cw = std::sqrt(Aw * Aw + Bw * Bw);
        const float Cd = std::sqrt(Ad * Ad + Bd * Bd);
        // More Sat and Less Sat fall to the default of the blend (wet kept) and act here by taking
        // the larger or smaller chroma of wet and dry.
        if (Mode == mbmMoreSat) Cw = std::max(Cw, Cd);
        if (Mode == mbmLessSat) Cw = std::min(Cw, Cd);
        const float C = (Cw - Cd) * kS + Cd;
        // Rescaling the interpolated axes keeps their direction but gives them length C: Cw 40, Cd
        // 20, kS 1.5 gives C 50; with Cn 30, F is about 1.67. A zero Cn leaves A and B, and F is
        // capped at 10.
        const float Cn = std::sqrt(A * A + B * B);
        float F = Cn > 0 ? C / Cn : 1;
        F = std::clamp(F, 0.0f, 10.0f);
        A *= F;
        B *= F;
        float oR, oG, oB;
        Inverse(L, A, B, oR, oG, oB);
        Dst->R[k] = Clamp01((1 - kB) * dR + kB * oR);
        Dst->G[k] = Clamp01((1 - kB) * dG + kB * oG);
        Dst->B[k] = Clamp01((1 - kB) * dB + kB * oB);
      }
    });
    Dst->ColorSpace = lcsProfileRGB;
    // Smoothing reads the whole finished LUT, so it runs only after every node is written and
    // marked profile RGB.
    if (Smooth->Value > 0) SmoothHueLumHSL(*Dst, 1);
  } catch (...) {
    ErrorMessageProc("Exception in ProcessLUTGrandMaster");
  }
}

}  // namespace kromel
