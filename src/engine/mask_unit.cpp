/*
 * Builds the mask unit's parameters and turns a mask source LUT into a grey mask. ProcessMask
 * brings the source and key LUTs into profile RGB, measures the key through Measure only while it
 * is not valid, then rebuilds the mask from the key on every call by the curves and the invert
 * switch. AddPickedColor edits the six picked range fields and rewrites all three curves as bands
 * over them. WrapCurveByType keeps the first curve's wrap in step with the measure, and
 * SetMaskIsolate marks the measure's own parameters and MaskLUT together.
 */
#include "engine/mask_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/lut_procedures.h"
#include "foundation/messages.h"
#include "lut/lut_apply.h"
#include "lut/lut_mask.h"

namespace kromel {

namespace {

constexpr int32_t MaskCurveColor = 0xB0B0B0;
// Widens the saturation and lightness ranges around a picked colour, and is the saturation below
// which the hue range opens to the whole circle, since hue means little near grey.
constexpr float PickMargin = 0.05f;

TControlledParameterCurve* AddMaskCurve(TParameterList* Children, const char* Name) {
  auto* P = new TControlledParameterCurve(Children, Name, cdtMaximum);
  P->Curve.Color = MaskCurveColor;
  return P;
}

// Maps 0..1 onto curve x units, where 1 is 16384: 0.25 gives 4096, -0.05 gives -819; NaN gives 0,
// and the clamp keeps out-of-range input inside int32 before the cast.
int32_t CurveX(float V) {
  if (std::isnan(V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(16384.0 * V), -1e9, 1e9));
}

// With Min > Max the range wraps through 0: Min 0.9, Max 0.1 takes 0.95 and 0.05 but not 0.5.
bool InHueRange(float H, float Min, float Max) {
  return Min <= Max ? (Min <= H && H <= Max) : (H >= Min || H <= Max);
}

}  // namespace

TMaskAdjustments::TMaskAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "Mask"),
      Enabled(AddSwitch("Enabled", 0)),
      Curve1(AddMaskCurve(&Children, "Curve1")),
      Curve2(AddMaskCurve(&Children, "Curve2")),
      Curve3(AddMaskCurve(&Children, "Curve3")),
      Curve1Enable(AddSwitch("Curve1Enable", 1)),
      Curve2Enable(AddSwitch("Curve2Enable", 1)),
      Curve3Enable(AddSwitch("Curve3Enable", 1)),
      MaskType(AddInteger("MaskType", mtLuminance, 0, mt3DHSL)),
      MaskMethod(AddInteger("MaskMethod", 0, 0, 2)),
      Preview(AddSwitch("Preview", 0)),
      Invert(AddSwitch("Invert", 0)),
      ReferenceColor(AddInteger("ReferenceColor", 9879270, 0, 0xFFFFFF)),
      MaskLUT(std::make_unique<T3DLut>()) {
  MaskLUT->Name = "3D Mask";
  MaskLUT->SetLevels(144, 10, 16);
}

// Red sits in the lowest byte: 0x0000FF gives R 1, G 0, B 0.
void TMaskAdjustments::ReferenceRGB(float& R, float& G, float& B) const {
  const uint32_t C = static_cast<uint32_t>(ReferenceColor->Value);
  R = float(C & 0xFF) / 255;
  G = float((C >> 8) & 0xFF) / 255;
  B = float((C >> 16) & 0xFF) / 255;
}

void TMaskAdjustments::Measure(T3DLut& Key, const T3DLut& Source, const T3DLut* Src,
                               const T3DLut* Dst) const {
  // Key starts as a full copy of Source, and each measure then reduces it in place; mtLuminance
  // has no case of its own and, like any unlisted value, takes the brightness default.
  Key.CopyFrom(Source);
  float RR, RG, RB;
  ReferenceRGB(RR, RG, RB);
  switch (MaskType->Value) {
    case mtRed:
    case mtGreen:
    case mtBlue: ChannelToGray(Key, MaskType->Value); break;
    case mtCyan:
    case mtMagenta:
    case mtYellow:
    case mtBlack: CMYKChannelToGray(Key, MaskType->Value - mtCyan); break;
    case mtWhite: MinimumToGray(Key); break;
    case mtHue: HSPHueToGray(Key); break;
    case mtSaturation: SaturationToGray(Key); break;
    case mtWarmth: RedDominanceToGray(Key); break;
    case mtLabABDistance: LabChromaDistanceToGray(Key, RR, RG, RB); break;
    case mtLabDistance: LabDistanceToGray(Key, RR, RG, RB); break;
    case mtHSPeABDistance: HSPeDistanceToGray(Key, RR, RG, RB); break;
    case mtHSPSat: ChromaAxisToGray(Key, RR, RG, RB); break;
    case mtHSPPhase: ChromaCrossAxisToGray(Key, RR, RG, RB); break;
    case mtRGBDistance: RGBDistanceToGray(Key, RR, RG, RB); break;
    case mtDifference: ExtractDifference(Key, Src, Dst); break;
    case mtColorDifference: ExtractDifferenceSXY(Key, Src, Dst); break;
    case mtHSP: ConvertToHSP2p(Key); break;
    case mtLCH: ConvertToHueChromaLightness(Key); break;
    case mt3DHSL: ProcessLutByHSLMask(Key, Key, *MaskLUT); break;
    default: BrightnessToGray(Key); break;
  }
}

void TMaskAdjustments::ProcessMask(T3DLut*& MaskSource, T3DLut*& MaskKey, T3DLut*& Mask,
                                   T3DLut* Src, T3DLut* Dst,
                                   const TColorModelPreferences&) {
  try {
    if (MaskSource == nullptr || MaskKey == nullptr || Mask == nullptr) {
      DebugShowMessage("Exception in CalcLutMask");
      return;
    }
    const int32_t Type = MaskType->Value;
    // A difference needs both stages; until a caller gives them the key
    // stays unmeasured and the mask as it was.
    if (IsDifferenceMask(Type) && !MaskKey->Valid && (Src == nullptr || Dst == nullptr)) return;
    // Both conversions run in place with each LUT's own preferences, so the measure and the curves
    // always read profile RGB whatever state the caller left them in.
    ProcessColorModelConversion(*MaskSource, MaskSource, lcsProfileRGB, nullptr);
    ProcessColorModelConversion(*MaskKey, MaskKey, lcsProfileRGB, nullptr);
    // While the key is valid the earlier measure is reused, so a new source reaches the mask only
    // once the key has been marked invalid.
    if (!MaskKey->Valid) {
      Measure(*MaskKey, *MaskSource, Src, Dst);
      MaskKey->Valid = true;
    }
    // The mask is remade from the key on every call, so curve and invert changes apply without
    // measuring again; a failed copy returns with Mask's valid flag as it was.
    if (!Mask->CopyFrom(*MaskKey)) {
      DebugShowMessage("Exception in CalcLutMask");
      return;
    }
    if (Type == mt3DHSL) {
      // the key is the mask
    } else if (Type == mtHSP || Type == mtLCH) {
      // HSP and LCH keys carry three components, each shaped by its own curve; a switched-off
      // curve is passed as null and counts as 1.
      ProcessLUTMaskCurves(*MaskKey, *Mask, Curve1Enable->Value != 0 ? &Curve1->Curve : nullptr,
                           Curve2Enable->Value != 0 ? &Curve2->Curve : nullptr,
                           Curve3Enable->Value != 0 ? &Curve3->Curve : nullptr);
    } else {
      // The single-grey measures use only Curve1, whatever Curve1Enable says.
      ProcessLUTMaskApplyCurve(*MaskKey, *Mask, &Curve1->Curve);
    }
    // Qualified because the member Invert hides the free function; inversion comes after the
    // curves.
    if (Invert->Value > 0) kromel::Invert(*Mask);
    Mask->Valid = true;
  } catch (...) {
    DebugShowMessage("Exception in CalcLutMask");
  }
}

void TMaskAdjustments::AddPickedColor(int32_t Flags, float H, float S, float L) {
  // Distances from H to each hue edge, also measured once across the wrap, pick which edge moves:
  // the nearer one.
  const float DMin = std::min(std::fabs(H - HueMin), std::fabs(H - HueMin - 1));
  const float DMax = std::min(std::fabs(H - HueMax), std::fabs(H - HueMax + 1));
  // Remove is tested first, so flags with both bits act as a remove.
  if ((Flags & PickRemove) != 0) {
    if (InHueRange(H, HueMin, HueMax)) {
      if (DMax > DMin)
        HueMin = std::max(HueMin, H);
      else
        HueMax = std::min(HueMax, H);
    }
    if (std::fabs(SatMax - S) > std::fabs(SatMin - S))
      SatMin = std::max(SatMin, S + PickMargin);
    else
      SatMax = std::min(SatMax, S - PickMargin);
    // An emptied saturation range becomes 2..-1, which no saturation in 0..1 falls within.
    if (SatMin > SatMax) {
      SatMin = 2;
      SatMax = -1;
    }
    if (std::fabs(LumMax - L) > std::fabs(LumMin - L))
      LumMin = std::max(LumMin, L + PickMargin);
    else
      LumMax = std::min(LumMax, L - PickMargin);
  } else if ((Flags & PickAdd) != 0) {
    if (!InHueRange(H, HueMin, HueMax)) {
      if (DMax > DMin)
        HueMin = H;
      else
        HueMax = H;
    }
    SatMin = std::min(SatMin, S - PickMargin);
    SatMax = std::max(SatMax, S + PickMargin);
    LumMin = std::min(LumMin, L);
    LumMax = std::max(LumMax, L);
    if (SatMin < PickMargin) {
      HueMin = 0;
      HueMax = 1;
    }
  } else {
    // With no flag the ranges are set afresh round the colour: H 0.5, S 0.3, L 0.6 gives hue
    // 0.498..0.502, saturation 0.25..0.35, lightness 0.55..0.65.
    HueMin = H - 0.002f;
    HueMax = H + 0.002f;
    SatMin = S - PickMargin;
    SatMax = S + PickMargin;
    LumMin = L - PickMargin;
    LumMax = L + PickMargin;
    if (SatMin < PickMargin) {
      HueMin = 0;
      HueMax = 1;
    }
  }
  Curve1->Curve.MakeBandCurve(CurveX(HueMin), CurveX(HueMax), 192);
  Curve2->Curve.MakeBandCurve(CurveX(SatMin), CurveX(SatMax), 321);
  Curve3->Curve.MakeBandCurve(CurveX(LumMin), CurveX(LumMax), 321);
}

void TMaskAdjustments::WrapCurveByType() {
  const bool Wraps = MaskCurveWraps(MaskType->Value);
  // The wrap is set only when it differs, so a curve already in the right state is left untouched.
  if (Curve1->Curve.Circular != Wraps) Curve1->Curve.SetCircular(Wraps);
}

void TMaskAdjustments::SetMaskIsolate(bool Value) {
  for (TControlledParameter* P : {static_cast<TControlledParameter*>(MaskType),
                                  static_cast<TControlledParameter*>(Invert),
                                  static_cast<TControlledParameter*>(Curve1),
                                  static_cast<TControlledParameter*>(Curve2),
                                  static_cast<TControlledParameter*>(Curve3),
                                  static_cast<TControlledParameter*>(ReferenceColor)})
    P->SetIsolate(Value);
  MaskLUTIsolate = Value;
}

}  // namespace kromel
