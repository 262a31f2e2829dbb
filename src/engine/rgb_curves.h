// TRGBCurvesAdjustments: a master curve and one curve per channel on every
// node in gamma RGB, with nine master modes, a depth for the channel
// curves, a hue rotation and gamut extension around them, and two
// lift/gamma/gain wheel modes.
#pragma once
#include "engine/processing_unit.h"
#include "params/composite_parameters.h"

namespace kromel {

enum TRGBCurveMode : int32_t {
  rcmNormal = 0,
  rcmUniform = 1,
  rcmColor = 2,
  rcmCMYK = 3,
  rcmCMYK2 = 4,
  rcmRGBW = 5,
  rcmRGBW2 = 6,
  rcm3Way = 7,
  rcmSMH = 8,
};

// The captions of "CurveMode", item index = value.
constexpr const char* RGBCurveModeItems = "Normal;Uniform;Color;CMYK;CMYK2;RGBW;RGBW2;3-Way;S/M/H";

// A curve applied to v: its value at v * 16384, divided by 32768.
float ApplyCurveValue(const TEnvelopeDots& Curve, float V);

class TRGBCurvesAdjustments : public TLUTProcessingUnit {
 public:
  explicit TRGBCurvesAdjustments(TParameterList* List);

  TChildPtr<TControlledParameterCurve> Master;
  TChildPtr<TControlledParameterCurve> Red;
  TChildPtr<TControlledParameterCurve> Green;
  TChildPtr<TControlledParameterCurve> Blue;
  TChildPtr<TControlledParameterInteger> CurveMode;
  TChildPtr<TControlledParameterInteger> MasterBefore;  // 0: master curve first
  TChildPtr<TControlledParameterInteger> MasterEnabled;
  TChildPtr<TControlledParameterInteger> RGBEnabled;
  TChildPtr<TControlledParameterSingle> RGBDepth;           // 2 * depth: blend weight
  TChildPtr<TControlledParameterSingle> HueRotation;        // 360 * value - 180 degrees
  TChildPtr<TControlledParameterSingle> RGBGamutExtension;  // factor 8^(2 value - 1)
  TChildPtr<TControlledParameterColorWheel> Offset;
  TChildPtr<TControlledParameterColorWheel> Gamma;
  TChildPtr<TControlledParameterColorWheel> Gain;
  TChildPtr<TControlledParameterIntegerArray> Ranges;  // thousandths

  // Dst = Src in gamma RGB through the switched-on curves or wheels.
  void Process(T3DLut* Src, T3DLut* Dst, const TColorModelPreferences& Settings) override;
};

}  // namespace kromel
