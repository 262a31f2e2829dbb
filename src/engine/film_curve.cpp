#include "engine/film_curve.h"

#include <cmath>
#include <cstring>

#include "colour/acr3_tone_curve.h"
#include "engine/lut_procedures.h"
#include "foundation/error_sink.h"
#include "foundation/messages.h"
#include "lut/node_workers.h"

namespace kromel {

float FilmCurveFunctionA(float X) {
  if (X < 0.25f) return 2 * X;
  const long double x = X;
  return static_cast<float>(1.414394L * x * x * x - 3.937537L * x * x + 3.732196L * x - 0.2090528L);
}

float FilmCurveFunctionB(float X) {
  if (X < 0.125f) return 4 * X;
  return static_cast<float>(0.6351044330116864 *
                                std::exp(-0.0797983405282721 / (X - 0.0865506193682557)) +
                            0.4193559194615805);
}

TFilmCurveAdjustments::TFilmCurveAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "FilmCurve"), FilmCurve(AddInteger("FilmCurve", 0, 0, 3)) {}

float TFilmCurveAdjustments::GetExposureOffset() const {
  switch (FilmCurve->Value) {
    case 1:
    case 2:
      return -1;
    case 3:
      return -2;
    default:
      return 0;
  }
}

void TFilmCurveAdjustments::Process(T3DLut* Src, T3DLut* Dst,
                                    const TColorModelPreferences& Settings) {
  if (Src == nullptr || Dst == nullptr) {
    DebugShowMessage("Error in TFilmCurveAdjustments.Process: LUT=nil");
    return;
  }
  const int32_t Kind = FilmCurve->Value;
  if (Kind == 0) {
    CopyLutIfOther(*Src, *Dst);
    return;
  }
  // The conversion to linear RGB is made range by range in the curve's walk.
  TNodeConversion ToLinear;
  if (!PrepareColorModelConversion(*Src, Dst, lcsLinearRGB, &Settings, ToLinear) ||
      Dst->ColorSpace != lcsLinearRGB)
    return;
  // The table reads inputs below 0 as 0 (EvaluateToneCurve).
  float (*Curve)(float) = Kind == 1   ? &EvaluateToneCurve
                          : Kind == 2 ? &FilmCurveFunctionA
                                      : &FilmCurveFunctionB;
  // A memo keeps the results by the nodes' values in the model: what the
  // conversion and the curve make of them.
  struct TKey {
    float (*Curve)(float);
    TVariableToRGBSingleProc Inverse;
    TRGBToVariableSingleProc Forward;
    float HueTwist;
    TImageProfile Profile;
    bool Encode, FromModel, ToModel, Decode;
  } Key;
  std::memset(&Key, 0, sizeof Key);  // the memo compares its bytes, padding too
  Key.Curve = Curve;
  Key.Inverse = ToLinear.Inverse;
  Key.Forward = ToLinear.Forward;
  Key.HueTwist = ToLinear.HueTwist;
  Key.Profile = ToLinear.Profile;
  Key.Encode = ToLinear.Encode;
  Key.FromModel = ToLinear.FromModel;
  Key.ToModel = ToLinear.ToModel;
  Key.Decode = ToLinear.Decode;
  if (Memo != nullptr) Memo->Begin(Dst->Count, Key);
  float* const Plane[3] = {Dst->R, Dst->G, Dst->B};
  // The nodes from Begin to End: converted, through the curve and kept.
  auto Work = [&](int32_t Begin, int32_t End) {
    if (Begin >= End) return;
    ToLinear.Convert(Begin, End);
    for (float* P : Plane)
      for (int32_t k = Begin; k < End; ++k) P[k] = Curve(P[k]);
    if (Memo != nullptr)
      for (int32_t k = Begin; k < End; ++k) {
        const float Out[3] = {Plane[0][k], Plane[1][k], Plane[2][k]};
        Memo->Keep(k, Out);
      }
  };
  try {
    ParallelForNodes(Dst->Count, [&](int32_t Begin, int32_t End) {
      ToLinear.Copy.CopyNodes(Begin, End);
      if (Memo == nullptr) {
        Work(Begin, End);
        return;
      }
      // Runs of nodes not kept are worked out together.
      int32_t Run = Begin;
      for (int32_t k = Begin; k < End; ++k) {
        const float In[3] = {Plane[0][k], Plane[1][k], Plane[2][k]};
        float Out[3];
        if (!Memo->Take(k, In, Out)) continue;
        Work(Run, k);
        for (int32_t C = 0; C < 3; ++C) Plane[C][k] = Out[C];
        Run = k + 1;
      }
      Work(Run, End);
    });
  } catch (...) {
    ErrorMessageProc("Exception in ProcessLUTFilmCurve");
  }
}

}  // namespace kromel
