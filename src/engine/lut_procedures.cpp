/*
 * Converts 3D colour-lookup tables between spaces and applies tonal edits to them, node by node,
 * over R, G and B planes split across threads by ParallelForNodes. Log profiles are decoded and
 * encoded through a table of curve pairs. Gamma profiles go through a switch with sRGB as the
 * fallback. Conversions between linear RGB, profile RGB and the working colour model either run at
 * once (ProcessColorModelConversion) or are planned into a TNodeConversion whose Apply the caller
 * runs over node ranges. The tonal procedures share one pattern: check that both LUTs' shapes
 * match, map each node, blend with Amount, and report exceptions through DebugShowMessage instead
 * of rethrowing them.
 */
#include "engine/lut_procedures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

#include "colour/colour_models.h"
#include "colour/contrast_clip.h"
#include "colour/log_gamma.h"
#include "engine/curve_memo.h"
#include "foundation/messages.h"
#include "foundation/number_format.h"
#include "lut/lut_apply.h"
#include "lut/lut_edit.h"
#include "lut/node_workers.h"
#include "params/envelope_dots.h"

namespace kromel {

namespace {

using TCurve = float (*)(float);

float DoubleValue(float X) { return 2.0f * X; }
float SameValue(float X) { return X; }

// Decoder and encoder of each TLogProfile value 1..28 (entry 0 unused).
struct TLogPair {
  TCurve Decode;
  TCurve Encode;
};
// Indexed directly by a log value. LogToLinear and LinearToLogValue check the range before
// indexing, so entry 0's null pair is never reached through them.
constexpr TLogPair LogCurves[LogIndexCustom] = {
    {nullptr, nullptr},
    {LogCToLinear, LinearToLogC},
    {ACESccToLinear, LinearToACEScc},
    {ACEScctToLinear, LinearToACEScct},
    {BMDFilmToLinear, LinearToBMDFilm},
    {BMDFilm4KToLinear, LinearToBMDFilm4K},
    {BMDFilm46ToLinear, LinearToBMDFilm46},
    {VisionLogToLinear, LinearToVisionLog},
    {CinestyleToLinear, LinearToCinestyle},
    {SLogToLinear, LinearToSLog},
    {SLog2ToLinear, LinearToSLog2},
    {SLog3ToLinear, LinearToSLog3},
    {RedLogToLinear, LinearToRedLog},
    {RedLogFilmToLinear, LinearToRedLogFilm},
    {RedLog3G10ToLinear, LinearToRedLog3G10},
    {DJIInspireLogToLinear, LinearToDJIInspireLog},
    {DLogPhantom3ToLinear, LinearToDLogPhantom3},
    {DLogPhantom4ProToLinear, LinearToDLogPhantom4Pro},
    {CineonToLinear, LinearToCineon},
    {PanasonicVLogToLinear, LinearToPanasonicVLog},
    {CanonCLogToLinear, LinearToCanonCLog},
    {CanonCLog2ToLinear, LinearToCanonCLog2},
    {CanonCLog3ToLinear, LinearToCanonCLog3},
    {FujiFLogToLinear, LinearToFujiFLog},
    {ZCamZLogToLinear, LinearToZCamZLog},
    {Insta360ILogToLinear, LinearToInsta360ILog},
    {DoubleValue, SameValue},  // LogIndexLinear: decoded x2, encoded unchanged
    {GammaRec709ToLinear, LinearToGammaRec709},
    {GammaPQToLinear, LinearToGammaPQ},
};

// Builds the text both log paths report when a value lies outside the table.
std::string UnknownLogText(int32_t Log) {
  return "Exception in LogToLinear - Unknown log " + std::to_string(Log);
}

// The gamma curves of the LUT conversions: a few profiles of their own,
// sRGB for every other.
float DecodeForLut(TImageProfile Profile, float X, float Gamma) {
  // Profiles without a case of their own, including any value not listed here, fall to sRGB. Gamma
  // is read only for ipCustom.
  switch (Profile) {
    case ipLinear: return X;
    case ipCustom: return ApplyGamma(X, Gamma);
    case ipAdobeRGB: return GammaAdobeRGBToLinear(X);
    case ipProphotoRGB: return GammaProPhotoToLinear(X);
    case ipRec709:
    case ipRec2020: return GammaRec709ToLinear(X);
    default: return GammaSRGBToLinear(X);
  }
}

float EncodeForLut(TImageProfile Profile, float X, float Gamma) {
  switch (Profile) {
    case ipLinear: return X;
    case ipCustom: return LinearToGammaCustom(X, Gamma);
    case ipAdobeRGB: return LinearToGammaAdobeRGB(X);
    case ipProphotoRGB: return LinearToGammaProPhoto(X);
    case ipRec709:
    case ipRec2020: return LinearToGammaRec709(X);
    default: return LinearToGammaSRGB(X);
  }
}

// Carries the per-channel limits over after a plane-wise map, so Dst's limits match the values it
// now holds.
void CopyMaxima(const T3DLut& Src, T3DLut& Dst) {
  Dst.MaxR = Src.MaxR;
  Dst.MaxG = Src.MaxG;
  Dst.MaxB = Src.MaxB;
}

// Each plane value of Src through Curve into Dst, then Src's maxima. Also,
// when given, copies each range of Also first.
template <class F>
void MapPlanes(const T3DLut& Src, T3DLut& Dst, const char* Routine, F Curve,
               const T3DLut::TPlaneCopy* Also = nullptr) {
  // On a shape mismatch nothing is written, including the maxima.
  if (!LutShapesMatch(Src, Dst, Routine)) return;
  try {
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      // The extra copy covers the same node range as this chunk, so Also's planes are filled in
      // the same parallel walk instead of a separate pass.
      if (Also != nullptr) Also->CopyNodes(Begin, End);
      // Each range builds its own memo, so no curve state is shared between threads.
      TCurveMemo<F> Memo(Curve);
      for (int32_t k = Begin; k < End; ++k) {
        Dst.R[k] = Memo(Src.R[k]);
        Dst.G[k] = Memo(Src.G[k]);
        Dst.B[k] = Memo(Src.B[k]);
      }
    });
    // Runs only when the parallel walk finished without throwing. After an exception, Dst keeps
    // its old maxima.
    CopyMaxima(Src, Dst);
  } catch (const std::exception&) {
    DebugShowMessage(std::string("Exception in ") + Routine);
  }
}

// The model pair's forward (or inverse) step with the hue twist, in place.
void ToWorkingModel(T3DLut& Lut, const TColorModelPreferences& Context) {
  // Falls back to the shared current model when Context names none (see WorkingForward).
  const TRGBToVariableSingleProc Forward = WorkingForward(Context);
  const float HueTwist = HueTwistOf(Context);
  ParallelForNodes(Lut.Count, [&](int32_t Begin, int32_t End) {
    for (int32_t k = Begin; k < End; ++k) {
      float R = Lut.R[k], G = Lut.G[k], B = Lut.B[k];
      // The reverse sigmoid, at five times the twist, runs before the forward model.
      // FromModelUntwisted applies the forward sigmoid after the inverse, so the two directions
      // mirror each other.
      if (HueTwist != 0) ContrastSigmoidRGBReverse(R, G, B, HueTwist * 5);
      // Reads from locals and writes into the same node's planes, so the in-place update is safe
      // per node.
      Forward(R, G, B, Lut.R[k], Lut.G[k], Lut.B[k]);
    }
  });
}

// The reverse twist takes the cube's edges a little outside it, where the
// model's limited inverse would pull them in by its own rule before the
// twist is undone (LAB turns a twisted yellow pale: a colour no stage
// moved). Where the model's unlimited inverse lies outside the cube but
// within the twist's own slack of it once the twist is undone, that colour,
// limited to the cube, in R, G, B. False elsewhere: there the limited
// inverse and the twist act as they are.
bool TwistedBackInside(const TColorModelRecord& Model, float HueTwist, float V1, float V2, float V3,
                       float& R, float& G, float& B) {
  // The twist's own round trip strays by about this much; no slack at no
  // twist, so the knob's first step changes no other result.
  const float Slack = 0.05f * std::fabs(HueTwist);
  const auto Inside = [](float R, float G, float B, float Slack) {
    return R >= -Slack && R <= 1 + Slack && G >= -Slack && G <= 1 + Slack && B >= -Slack &&
           B <= 1 + Slack;
  };
  Model.Unlimited(V1, V2, V3, R, G, B);
  // A colour already inside the cube takes the normal limited path in the caller.
  if (Inside(R, G, B, 0)) return false;
  ContrastSigmoidRGB(R, G, B, HueTwist * 5);
  // Comparisons with NaN are false, so a NaN channel fails Inside and falls back to the limited
  // inverse.
  if (!Inside(R, G, B, Slack)) return false;  // a NaN too
  R = std::clamp(R, 0.0f, 1.0f);
  G = std::clamp(G, 0.0f, 1.0f);
  B = std::clamp(B, 0.0f, 1.0f);
  return true;
}

// The model's colour V1..V3 in R, G, B with the twist undone. Twisted: the
// model's record when there is a twist, else null.
void FromModelUntwisted(const TColorModelRecord* Twisted, TVariableToRGBSingleProc Inverse,
                        float HueTwist, float V1, float V2, float V3, float& R, float& G,
                        float& B) {
  // Twisted is null whenever HueTwist is zero, so the rescue is tried only for twisted
  // conversions.
  if (Twisted != nullptr && TwistedBackInside(*Twisted, HueTwist, V1, V2, V3, R, G, B)) return;
  Inverse(V1, V2, V3, R, G, B);
  if (HueTwist != 0) ContrastSigmoidRGB(R, G, B, HueTwist * 5);
}

// Undoes ToWorkingModel in place. When Nodes is given, nodes whose input matches a stored result
// reuse it instead of recomputing.
void FromWorkingModel(T3DLut& Lut, const TColorModelPreferences& Context, TNodeMemo* Nodes) {
  const TVariableToRGBSingleProc Inverse = WorkingInverse(Context);
  const float HueTwist = HueTwistOf(Context);
  const TColorModelRecord* Model =
      HueTwist != 0 ? ColorModelRecordOf(WorkingForward(Context), Inverse) : nullptr;
  if (Nodes != nullptr) {
    struct {
      TVariableToRGBSingleProc Inverse;
      const TColorModelRecord* Model;
      float HueTwist;
    } Key;
    // Zeroes the padding between the fields, so the key's bytes depend only on its three values.
    std::memset(&Key, 0, sizeof Key);
    Key.Inverse = Inverse;
    Key.Model = Model;
    Key.HueTwist = HueTwist;
    // Begin is called once, before the parallel walk, with the node count and the key describing
    // this conversion.
    Nodes->Begin(Lut.Count, Key);
  }
  ParallelForNodes(Lut.Count, [&](int32_t Begin, int32_t End) {
    for (int32_t k = Begin; k < End; ++k) {
      const float In[3] = {Lut.R[k], Lut.G[k], Lut.B[k]};
      float Out[3];
      // When Take supplies Out, the conversion is skipped. Otherwise the fresh result is handed to
      // Keep for later reuse.
      if (Nodes == nullptr || !Nodes->Take(k, In, Out)) {
        FromModelUntwisted(Model, Inverse, HueTwist, In[0], In[1], In[2], Out[0], Out[1], Out[2]);
        if (Nodes != nullptr) Nodes->Keep(k, Out);
      }
      Lut.R[k] = Out[0];
      Lut.G[k] = Out[1];
      Lut.B[k] = Out[2];
    }
  });
}

// With no curve, the factor is 1, so a missing curve leaves a product mask or a channel at full
// value. Example: V = 0.5 queries position 8192, and a curve value of 32768 maps back to 1.0.
float CurveAt(const TEnvelopeDots* Curve, float V) {
  if (Curve == nullptr) return 1.0f;
  return Curve->GetValueS(V * 16384) * (1.0f / 32768);
}

// Exponent zero returns 1 at once, skipping the double-precision pow. Any other exponent is
// computed in double and narrowed.
float PowerOf(float Base, float Exponent) {
  if (Exponent == 0) return 1;
  return static_cast<float>(std::pow(double(Base), double(Exponent)));
}

}  // namespace

// Stores both directions of one model record, so forward and inverse always come from the same
// model.
void SetWorkingModel(TColorModelPreferences& Settings, int32_t Model) {
  const TColorModelRecord& Record = ColorModelRecord(Model);
  Settings.RGBToCustom = Record.Forward;
  Settings.CustomToRGB = Record.Inverse;
}

TRGBToVariableSingleProc WorkingForward(const TColorModelPreferences& Settings) {
  // A settings object with no procedure of its own defers to the atomically loaded current model.
  return Settings.RGBToCustom != nullptr ? Settings.RGBToCustom : CurrentRGBToModel.load();
}

TVariableToRGBSingleProc WorkingInverse(const TColorModelPreferences& Settings) {
  return Settings.CustomToRGB != nullptr ? Settings.CustomToRGB : CurrentModelToRGB.load();
}

bool LutShapesMatch(const T3DLut& Src, const T3DLut& Dst, const std::string& Routine) {
  // All six planes must exist and the three grid dimensions and node counts must be equal. A
  // failure is reported with the caller's routine name.
  const bool Match = Src.R != nullptr && Src.G != nullptr && Src.B != nullptr &&
                     Dst.R != nullptr && Dst.G != nullptr && Dst.B != nullptr &&
                     Src.NLRH == Dst.NLRH && Src.NLGS == Dst.NLGS && Src.NLBL == Dst.NLBL &&
                     Src.Count == Dst.Count;
  if (!Match) DebugShowMessage(Routine + ": LUT sizes differ");
  return Match;
}

bool CopyLutIfOther(const T3DLut& Src, T3DLut& Dst) {
  // Copying a LUT onto itself succeeds without work. Otherwise the result is whatever CopyFrom
  // reports.
  return &Src == &Dst || Dst.CopyFrom(Src);
}

// --- Log and gamma ---

void LogToLinear(float& R, float& G, float& B, int32_t Log, const T1DLut* CustomLut) {
  // Off leaves the colour untouched. Custom uses the given 1D LUT and does nothing when none is
  // given.
  if (Log == LogIndexOff) return;
  if (Log == LogIndexCustom) {
    if (CustomLut != nullptr) CustomLut->ProcessColor1DSingle(R, G, B);
    return;
  }
  if (Log < 0 || Log > LogIndexCustom) {
    DebugShowMessage(UnknownLogText(Log));
    return;
  }
  const TCurve Decode = LogCurves[Log].Decode;
  R = Decode(R);
  G = Decode(G);
  B = Decode(B);
}

bool LinearToLogValue(float& X, int32_t Log) {
  // Off, Custom and anything outside the table return false and leave X unchanged. Callers use
  // this to probe whether a value is valid.
  if (Log <= LogIndexOff || Log >= LogIndexCustom) return false;
  X = LogCurves[Log].Encode(X);
  return true;
}

void SetChannelMaxima(T3DLut& Lut, float R, float G, float B, int32_t Log,
                      const T1DLut* CustomLut) {
  // Exactly 1 in all three channels means no limit and stores UnlimitedChannelMax. Any other
  // triple is decoded with the same log curve as the values.
  if (R == 1 && G == 1 && B == 1)
    R = G = B = UnlimitedChannelMax;
  else
    LogToLinear(R, G, B, Log, CustomLut);
  Lut.MaxR = R;
  Lut.MaxG = G;
  Lut.MaxB = B;
}

void LutLogToLinear(const T3DLut& Src, T3DLut& Dst, int32_t Log, const T1DLut* CustomLut) {
  if (Log == LogIndexOff) {
    CopyLutIfOther(Src, Dst);
    return;
  }
  // The shape check comes after the Off shortcut, so Off copies even between LUTs of different
  // shapes (subject to CopyFrom).
  if (!LutShapesMatch(Src, Dst, "LutLogToLinear")) return;
  if (Log < 0 || Log > LogIndexCustom) {
    DebugShowMessage(UnknownLogText(Log));
    return;
  }
  try {
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k) {
        Dst.R[k] = Src.R[k];
        Dst.G[k] = Src.G[k];
        Dst.B[k] = Src.B[k];
        // Each node is copied first and then decoded in Dst, so Src is never written even when the
        // planes differ.
        LogToLinear(Dst.R[k], Dst.G[k], Dst.B[k], Log, CustomLut);
      }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception in LutLogToLinear");
  }
}

void ProcessGammaToLog(const T3DLut& Src, T3DLut& Dst, int32_t Log) {
  if (Log == LogIndexOff) {
    CopyLutIfOther(Src, Dst);
    return;
  }
  if (!LutShapesMatch(Src, Dst, "ProcessGammaToLog")) return;
  // Encoding zero checks the log value once before the walk, so an invalid value is reported a
  // single time rather than per node.
  float Probe = 0;
  if (!LinearToLogValue(Probe, Log)) {
    DebugShowMessage(UnknownLogText(Log));
    return;
  }
  try {
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k) {
        // Encodes Dst's values in place. Src is used only for the shape check, so Dst must already
        // hold the values to encode.
        LinearToLogValue(Dst.R[k], Log);
        LinearToLogValue(Dst.G[k], Log);
        LinearToLogValue(Dst.B[k], Log);
      }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception in ProcessGammaToLog");
  }
}

void LutLinearToLog(const T3DLut& Src, T3DLut& Dst, int32_t Log, TImageProfile Profile) {
  // Fills Dst from Src with the profile curve at gamma 1, then encodes Dst in place with the log
  // curve. The order matters because the second step reads Dst.
  LutLinearToGamma(Src, Dst, Profile, 1.0f);
  ProcessGammaToLog(Src, Dst, Log);
}

void LutLinearToGamma(const T3DLut& Src, T3DLut& Dst, TImageProfile Profile, float Gamma) {
  // Maps every plane value through the profile's decoding curve (DecodeForLut) and copies Src's
  // maxima.
  MapPlanes(Src, Dst, "LutLinearToGamma",
            [Profile, Gamma](float X) { return DecodeForLut(Profile, X, Gamma); });
}

namespace {

void EncodePlanes(const T3DLut& Src, T3DLut& Dst, TImageProfile Profile, float Gamma,
                  const T3DLut::TPlaneCopy* Also) {
  // Maps through the profile's encoding curve. Also lets the caller copy extra planes in the same
  // walk.
  MapPlanes(Src, Dst, "LutGammaToLinear",
            [Profile, Gamma](float X) { return EncodeForLut(Profile, X, Gamma); }, Also);
}

}  // namespace

void LutGammaToLinear(const T3DLut& Src, T3DLut& Dst, TImageProfile Profile, float Gamma) {
  // For the linear profile the curve is the identity, so when Dst shares Src's planes only the
  // maxima need carrying over.
  if (Profile == ipLinear && Src.R == Dst.R) {
    CopyMaxima(Src, Dst);
    return;
  }
  EncodePlanes(Src, Dst, Profile, Gamma, nullptr);
}

namespace {

// A conversion's checks, and the model record it works with: Prefs, or
// Src's own where Prefs is absent or names no model. Read before Dst
// changes (Src may be Dst).
bool ConversionContext(const T3DLut& Src, const T3DLut* Dst, int32_t Target,
                       const TColorModelPreferences* Prefs, TColorModelPreferences& Context) {
  if (Dst == nullptr) {
    DebugShowMessage("ProcessColorModelConversion error - Dest=nil");
    return false;
  }
  if (Src.NLRH != Dst->NLRH || Src.NLGS != Dst->NLGS || Src.NLBL != Dst->NLBL) {
    DebugShowMessage("ProcessColorModelConversion error - sizes differ");
    return false;
  }
  // Targets outside the range from lcsProfileRGB to lcsCustomColorspace are rejected before
  // anything is copied.
  if (Target < lcsProfileRGB || Target > lcsCustomColorspace) {
    DebugShowMessage("ProcessColorModelConversion error - invalid target " +
                     std::to_string(Target));
    return false;
  }
  Context = Prefs != nullptr ? *Prefs : Src.ColorModelPreferences;
  // A half-set pair is replaced as a whole by Src's pair, so forward and inverse never come from
  // different models.
  if (Context.RGBToCustom == nullptr || Context.CustomToRGB == nullptr) {
    Context.RGBToCustom = Src.ColorModelPreferences.RGBToCustom;
    Context.CustomToRGB = Src.ColorModelPreferences.CustomToRGB;
  }
  return true;
}

}  // namespace

void ProcessColorModelConversion(const T3DLut& Src, T3DLut* Dst, int32_t Target,
                                 const TColorModelPreferences* Prefs,
                                 T3DLut::TPlaneCopy* Values, TNodeMemo* Nodes) {
  // Values is cleared first, so on any early return the caller finds no pending copy.
  if (Values != nullptr) *Values = {};
  TColorModelPreferences Context;
  if (!ConversionContext(Src, Dst, Target, Prefs, Context)) return;
  const int32_t From = Src.ColorSpace;
  // Taken only for a distinct Dst, linear source, profile target and a profile that actually
  // changes values.
  if (Values == nullptr && &Src != Dst && From == lcsLinearRGB && Target == lcsProfileRGB &&
      Context.Profile != ipLinear) {
    // Encoded straight from Src: the copy would only be overwritten, but
    // for the A plane, which comes along in the same walk.
    T3DLut::TPlaneCopy APlane;
    if (!Dst->CopyFromExceptValues(Src, true, APlane)) return;
    // With the RGB destinations cleared, CopyNodes moves only the remaining A plane while
    // EncodePlanes writes R, G and B.
    APlane.Dst[0] = APlane.Dst[1] = APlane.Dst[2] = nullptr;
    EncodePlanes(Src, *Dst, Context.Profile, 2.4f, &APlane);
    Dst->ColorSpace = lcsProfileRGB;
    Dst->ColorModelPreferences = Context;
    return;
  }
  // With Values given and no change of space, the values are not copied here. Values describes the
  // plane copy, which the caller performs later.
  if (Values != nullptr && From == Target) {
    if (&Src != Dst && !Dst->CopyFromExceptValues(Src, true, *Values)) return;
  } else if (!CopyLutIfOther(Src, *Dst)) {
    return;
  }
  if (From != Target) {
    // LAB has no conversion path. Dst keeps the copied values and its previous space, and only the
    // error is reported.
    if (From == lcsLAB || Target == lcsLAB) {
      DebugShowMessage("ProcessColorModelConversion error - no conversion from " +
                       LUTColorSpaceName(From) + " to " + LUTColorSpaceName(Target));
      return;
    }
    switch (Target) {
      case lcsCustomColorspace:
        // The model works on profile-encoded RGB, so a linear source is encoded first.
        if (From == lcsLinearRGB) LutGammaToLinear(*Dst, *Dst, Context.Profile, 2.4f);
        ToWorkingModel(*Dst, Context);
        break;
      case lcsProfileRGB:
        if (From == lcsCustomColorspace)
          FromWorkingModel(*Dst, Context, Nodes);
        else
          LutGammaToLinear(*Dst, *Dst, Context.Profile, 2.4f);
        break;
      default:  // lcsLinearRGB
        if (From == lcsCustomColorspace) FromWorkingModel(*Dst, Context, Nodes);
        // Coming from the model leaves profile RGB, which is then decoded to linear. A profile
        // source is decoded directly.
        LutLinearToGamma(*Dst, *Dst, Context.Profile, 2.4f);
        break;
    }
    Dst->ColorSpace = static_cast<TLUTColorSpace>(Target);
  }
  Dst->ColorModelPreferences = Context;
}

// Plans the same conversion as ProcessColorModelConversion without touching values. Dst's space
// and preferences are set at once, so the caller must then run Apply over every node before Dst is
// read.
bool PrepareColorModelConversion(const T3DLut& Src, T3DLut* Dst, int32_t Target,
                                 const TColorModelPreferences* Prefs, TNodeConversion& Work) {
  Work = {};
  TColorModelPreferences Context;
  if (!ConversionContext(Src, Dst, Target, Prefs, Context)) return false;
  const int32_t From = Src.ColorSpace;
  // Work.Copy records Src's values for Apply to copy per range. When Src is Dst it stays empty and
  // Apply converts in place.
  if (&Src != Dst && !Dst->CopyFromExceptValues(Src, true, Work.Copy)) return false;
  if (From != Target && (From == lcsLAB || Target == lcsLAB)) {
    // Performs the pending copy now, so Dst still receives Src's values when the conversion is
    // refused, matching the immediate path.
    CopyLutPlanes(&Work.Copy, 1);
    Work.Copy = {};
    DebugShowMessage("ProcessColorModelConversion error - no conversion from " +
                     LUTColorSpaceName(From) + " to " + LUTColorSpaceName(Target));
    return false;
  }
  if (From != Target && !LutShapesMatch(Src, *Dst, "ProcessColorModelConversion")) {
    // Dropped without copying: with shapes that differ, a node-indexed copy is not attempted.
    Work.Copy = {};
    return false;
  }
  Work.Planes[0] = Dst->R;
  Work.Planes[1] = Dst->G;
  Work.Planes[2] = Dst->B;
  Work.Profile = Context.Profile;
  Work.Forward = WorkingForward(Context);
  Work.Inverse = WorkingInverse(Context);
  Work.HueTwist = HueTwistOf(Context);
  // Twisted is set only for a non-zero twist, which is what FromModelUntwisted expects.
  if (Work.HueTwist != 0) Work.Twisted = ColorModelRecordOf(Work.Forward, Work.Inverse);
  // The linear profile's curves leave every value as it is.
  const bool Curves = Context.Profile != ipLinear;
  if (From != Target) {
    switch (Target) {
      case lcsCustomColorspace:
        Work.Encode = From == lcsLinearRGB && Curves;
        Work.ToModel = true;
        break;
      case lcsProfileRGB:
        Work.FromModel = From == lcsCustomColorspace;
        Work.Encode = From != lcsCustomColorspace && Curves;
        break;
      default:  // lcsLinearRGB
        Work.FromModel = From == lcsCustomColorspace;
        Work.Decode = Curves;
        break;
    }
    // The flags mirror the switch in ProcessColorModelConversion: into the model, encode then
    // ToModel; out to linear, FromModel then Decode.
    Dst->ColorSpace = static_cast<TLUTColorSpace>(Target);
  }
  Dst->ColorModelPreferences = Context;
  return true;
}

void TNodeConversion::Apply(int32_t Begin, int32_t End) const {
  // The copy must land before Convert, because Planes point at Dst and are converted in place.
  Copy.CopyNodes(Begin, End);
  Convert(Begin, End);
}

void TNodeConversion::Convert(int32_t Begin, int32_t End) const {
  float* const R = Planes[0];
  float* const G = Planes[1];
  float* const B = Planes[2];
  auto Map = [&](auto Curve) {
    // One memo per call, so concurrent ranges share no memo state.
    TCurveMemo<decltype(Curve)> Memo(Curve);
    for (int32_t k = Begin; k < End; ++k) {
      R[k] = Memo(R[k]);
      G[k] = Memo(G[k]);
      B[k] = Memo(B[k]);
    }
  };
  const TImageProfile P = Profile;
  // The steps run in a fixed order: Encode, FromModel, ToModel, Decode. Example: linear into the
  // model sets Encode and ToModel, so values are encoded before the forward model.
  if (Encode) Map([P](float X) { return EncodeForLut(P, X, 2.4f); });
  if (FromModel)
    for (int32_t k = Begin; k < End; ++k) {
      float r, g, b;
      FromModelUntwisted(Twisted, Inverse, HueTwist, R[k], G[k], B[k], r, g, b);
      R[k] = r;
      G[k] = g;
      B[k] = b;
    }
  if (ToModel)
    for (int32_t k = Begin; k < End; ++k) {
      float r = R[k], g = G[k], b = B[k];
      if (HueTwist != 0) ContrastSigmoidRGBReverse(r, g, b, HueTwist * 5);
      Forward(r, g, b, R[k], G[k], B[k]);
    }
  if (Decode) Map([P](float X) { return DecodeForLut(P, X, 2.4f); });
}

// Applies a LUT to a 128-bit image in the LUT's profile RGB. A LUT in another space is first
// converted into a temporary LUT of the same size.
void LUTProcessImage128InGammaProfile(const T3DLut& Lut, const TImage128& Src, TImage128& Dst,
                                      float Amount) {
  if (Src.Size != Dst.Size) {
    DebugShowMessage("Error LUTProcessImage128InGammaProfile - different image sizes!");
    return;
  }
  if (Lut.Size <= 0 || Lut.IsEmpty()) {
    DebugShowMessage("LUTProcessImage128InGammaProfile: LUT not initialized! Processing canceled!");
    return;
  }
  // Already in profile RGB, the LUT is applied directly, with no copy made.
  if (Lut.ColorSpace == lcsProfileRGB) {
    ProcessImage128(Lut, Src, Dst, Amount);
    return;
  }
  T3DLut Gamma;
  if (!Gamma.SetSize(Lut.Size)) return;
  ProcessColorModelConversion(Lut, &Gamma, lcsProfileRGB, &Lut.ColorModelPreferences);
  // Failures are reported inside the conversion. This check only stops the apply.
  if (Gamma.ColorSpace != lcsProfileRGB) return;  // reported by the conversion
  ProcessImage128(Gamma, Src, Dst, Amount);
}

void CalcWhiteBalanceGains(float A, float B, float& GainR, float& GainG, float& GainB) {
  GainR = A * B;
  GainG = 1 / B;
  GainB = B / A;
  // A weighted mean of the gains, counting only gains above 1, with G weighted twice. Example: A =
  // 4, B = 1 gives gains 4, 1 and 0.25, so E = (2 + 1 + 0.5) / 6 + 0.5 ≈ 1.083 and all three gains
  // are divided by it. E exceeds 1 only when the weighted sum passes 3.
  const float E =
      (0.5f * std::max(GainR, 1.0f) + std::max(GainG, 1.0f) + 0.5f * std::max(GainB, 1.0f)) /
          6 +
      0.5f;
  if (E > 1) {
    GainR /= E;
    GainG /= E;
    GainB /= E;
  }
}

bool WhiteBalanceKnobsFromRGB(bool Inverse, bool AdjustExposure, float R, float G, float B, float Exposure,
                              float CurrentExposure, TWhiteBalanceKnobs& Out, bool* TintLost) {
  float T = 1, Tint = 1;
  // A red channel below 1e-5 leaves both factors neutral instead of dividing by almost zero.
  // Example: R = G = B gives T = 1 and Tint = 1, so both knobs come out at 0.5.
  if (R >= 1e-5f) {
    T = std::sqrt(B / R);
    Tint = std::sqrt(G / R / T);
  }
  if (Inverse) {
    T = 1 / T;
    // A tint too near zero to invert is left as it is and flagged through TintLost when given.
    if (std::fabs(Tint) > 1e-4f)
      Tint = 1 / Tint;
    else if (TintLost != nullptr)
      *TintLost = true;
  }
  if (!std::isfinite(T) || !std::isfinite(Tint) || T <= 0 || Tint <= 0) return false;
  float GainR = 1, GainG = 1, GainB = 1;
  CalcWhiteBalanceGains(T, Tint, GainR, GainG, GainB);
  // Example: T = 2 gives a temperature knob of 1/4.6 + 0.5 ≈ 0.717.
  Out.Temperature = std::log2(T) / 4.6f + 0.5f;
  Out.Tint = std::log2(Tint) / 2.4f + 0.5f;
  Out.HasExposure = false;
  if (Exposure >= 0 && AdjustExposure) {
    // Zero means derive the exposure from the current knob: 2^(10k - 5), so a knob of 0.5 gives 1.
    // The knob formula below inverts this mapping.
    if (Exposure == 0) Exposure = std::exp2(CurrentExposure * 10 - 5);
    Exposure = Exposure / GainR * R;
    // Exposures at or below 1e-6, where the logarithm would run away, leave HasExposure false.
    if (Exposure > 1e-6f) {
      Out.HasExposure = true;
      Out.Exposure = std::log2(Exposure) / 10 + 0.5f;
    }
  }
  return true;
}

// --- Tonal operations ---

TDotBrightnessCurve::TDotBrightnessCurve(float Z)
    : FZ(Z), FExponent(Z <= 0 ? std::exp2(-Z / 100) : 1), FScale(std::atan(4.0 * Z / 100)) {}

float TDotBrightnessCurve::operator()(float v) const {
  if (FZ <= 0) {
    // v^1 is v: the power is left out.
    if (FExponent == 1) return v;
    return PowerOf(v, FExponent);
  }
  // Example: Z = 25 gives atan(v) / atan(1), which lifts mid values, with 0 mapping to 0 and 1 to
  // 1.
  return static_cast<float>(std::atan(4.0 * FZ * v / 100) / FScale);
}

void ProcessLGG(const T3DLut& Src, T3DLut& Dst, const TLiftGammaGain& LGG, float Amount,
                float Low, float High) {
  if (!LutShapesMatch(Src, Dst, "ProcessLGG")) return;
  try {
    const float* In[3] = {Src.R, Src.G, Src.B};
    float* Out[3] = {Dst.R, Dst.G, Dst.B};
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k)
        for (int Ch = 0; Ch < 3; ++Ch) {
          const float c = In[Ch][k];
          // Gain and lift come before the clamp at zero, so the power never sees a negative base.
          float v = c * LGG.Gain[Ch] + LGG.Lift[Ch];
          if (v < 0) v = 0;
          v = PowerOf(v, LGG.Gamma[Ch]);
          // Ranges at the ends of 0..1 blend nothing (and would divide by zero).
          if (Low > 0 && c < Low) v = (1 - c / Low) * c + v * c / Low;
          // Above High, the graded value's weight is (1 - c) / (1 - High). Example: High = 0.9 and
          // c = 0.95 give an even mix.
          if (High < 1 && c > High) v = (1 - (1 - c) / (1 - High)) * c + (1 - c) * v / (1 - High);
          // Amount 1 gives the graded value and 0 the original node.
          Out[Ch][k] = v * Amount + c * (1 - Amount);
        }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception In ProcessLGG, GammaR=" + FloatToStrD1(LGG.Gamma[0]));
  }
}

void ProcessLGGRanges(const T3DLut& Src, T3DLut& Dst, const TLGGRanges& Ranges, float Amount) {
  if (!LutShapesMatch(Src, Dst, "ProcessLGGRanges")) return;
  const TBGRAPixel128* S = Ranges.Shift;
  // Transposes the three range shifts so that each row holds one channel's shift for all three
  // ranges.
  const float Shifts[3][3] = {{S[0].R, S[1].R, S[2].R}, {S[0].G, S[1].G, S[2].G},
                              {S[0].B, S[1].B, S[2].B}};
  try {
    const float* In[3] = {Src.R, Src.G, Src.B};
    float* Out[3] = {Dst.R, Dst.G, Dst.B};
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k)
        for (int Ch = 0; Ch < 3; ++Ch) {
          const float c = In[Ch][k];
          const float* Sh = Shifts[Ch];
          // The end knots sit just outside 0..1 and carry c itself, and the inner knots P1..P3
          // carry c plus 0.2 times this channel's shift for each range.
          const float v = FiveKnotSpline(c, -0.00001f, Ranges.P1, Ranges.P2, Ranges.P3, 1.0001f, c,
                                         c + 0.2f * Sh[0], c + 0.2f * Sh[1], c + 0.2f * Sh[2], c);
          Out[Ch][k] = v * Amount + c * (1 - Amount);
        }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception In ProcessLGG, GammaR=" + FloatToStrD1(S[0].R));
  }
}

void ProcessLUTRecovery(const T3DLut& Src, T3DLut& Dst, const TColorModelPreferences& Prefs,
                        float HighlightAmount, float ColorAmount) {
  // With both amounts zero the LUT is only copied and clamped, and no conversion happens.
  if (HighlightAmount == 0 && ColorAmount == 0) {
    if (CopyLutIfOther(Src, Dst)) Clamp(Dst);
    return;
  }
  ProcessColorModelConversion(Src, &Dst, lcsLinearRGB, &Prefs);
  // Negative amounts reach this point but stop after the conversion to linear, so Dst is left
  // linear and unclipped.
  if (Dst.ColorSpace != lcsLinearRGB || !(HighlightAmount > 0 || ColorAmount > 0)) return;
  ParallelForNodes(Dst.Count, [&](int32_t Begin, int32_t End) {
    for (int32_t k = Begin; k < End; ++k)
      SoftClip3(Dst.R[k], Dst.G[k], Dst.B[k], ColorAmount, HighlightAmount, 0.002f, Dst.MaxR,
                Dst.MaxG, Dst.MaxB);
  });
}

void ProcessRGBContrast(const T3DLut& Src, T3DLut& Dst, float Contrast, float Pivot) {
  if (!LutShapesMatch(Src, Dst, "ProcessRGBContrast")) return;
  try {
    // Pivot 0..1 maps to a centre of 0.1..0.9. Example: Pivot 0.5 gives p = 0.3.
    const double p = 0.8 * double(Pivot) * Pivot + 0.1;
    const double k = std::fabs(6.0 * Contrast) + 1;
    const double a0 = std::atan(-p * k);
    // Normalizes the arctangent so that s is 0 at c = 0 and 1 at c = 1 for any steepness k.
    const double Span = std::atan((1 - p) * k) - a0;
    auto Channel = [&](float c) {
      if (Contrast != 0) {
        const double s = (std::atan((c - p) * k) - a0) / Span;
        // A positive Contrast blends toward the S curve. A negative one weights c by more than 1
        // and subtracts s, which flattens the curve.
        c = static_cast<float>((1 - double(Contrast)) * c + s * Contrast);
      }
      // The clamp runs at zero contrast too, so the procedure always limits output to 0..1.
      return std::clamp(c, 0.0f, 1.0f);
    };
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t n = Begin; n < End; ++n) {
        Dst.R[n] = Channel(Src.R[n]);
        Dst.G[n] = Channel(Src.G[n]);
        Dst.B[n] = Channel(Src.B[n]);
      }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception in ProcessRGBContrast");
  }
}

void ProcessLUTMaskApplyCurve(const T3DLut& Src, T3DLut& Dst, const TEnvelopeDots* Curve) {
  // Checks size and count itself before the general shape check, so the message can name both
  // sizes.
  if (Src.Size != Dst.Size || Src.Count != Dst.Count) {
    DebugShowMessage("ProcessLUTMaskApplyCurve error: Sizes differ: " + std::to_string(Src.Size) +
                     " and " + std::to_string(Dst.Size));
    return;
  }
  if (!LutShapesMatch(Src, Dst, "ProcessLUTMaskApplyCurve")) return;
  try {
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k) {
        // Only the R plane drives the mask. The result is written as grey to all three planes.
        const float m = CurveAt(Curve, Src.R[k]);
        Dst.R[k] = m;
        Dst.G[k] = m;
        Dst.B[k] = m;
      }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception in ProcessLUTMaskApplyCurve");
  }
}

void ProcessLUTMaskCurves(const T3DLut& Src, T3DLut& Dst, const TEnvelopeDots* CurveR,
                          const TEnvelopeDots* CurveG, const TEnvelopeDots* CurveB) {
  if (!LutShapesMatch(Src, Dst, "ProcessLUTMaskCurves")) return;
  ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
    float m = 0;
    // The try sits inside each range, so a failing range is reported with the last mask value and
    // the other ranges still finish.
    try {
      for (int32_t k = Begin; k < End; ++k) {
        // Three curve factors multiply. A missing curve contributes 1.
        m = CurveAt(CurveR, Src.R[k]) * CurveAt(CurveG, Src.G[k]) * CurveAt(CurveB, Src.B[k]);
        Dst.R[k] = m;
        Dst.G[k] = m;
        Dst.B[k] = m;
      }
    } catch (const std::exception&) {
      DebugShowMessage("Exception in Process2DCurves, ResR=" + FloatToStrD1(m));
    }
  });
}

void ProcessLUTPerChannelCurves(const T3DLut& Src, T3DLut& Dst, const TEnvelopeDots* CurveR,
                                const TEnvelopeDots* CurveG, const TEnvelopeDots* CurveB) {
  if (!LutShapesMatch(Src, Dst, "ProcessLUTPerChannelCurves")) return;
  try {
    ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
      for (int32_t k = Begin; k < End; ++k) {
        // Each channel goes through its own curve, and a missing curve yields 1 for that channel.
        Dst.R[k] = CurveAt(CurveR, Src.R[k]);
        Dst.G[k] = CurveAt(CurveG, Src.G[k]);
        Dst.B[k] = CurveAt(CurveB, Src.B[k]);
      }
    });
  } catch (const std::exception&) {
    DebugShowMessage("Exception in Process2DCurves");
  }
}

void ProcessLUTTransferChroma(const T3DLut& Src, const T3DLut& A, const T3DLut& B, T3DLut& Dst) {
  if (!LutShapesMatch(Src, Dst, "ProcessLUTTransferChroma") ||
      !LutShapesMatch(Src, A, "ProcessLUTTransferChroma") ||
      !LutShapesMatch(Src, B, "ProcessLUTTransferChroma"))
    return;
  // Always uses the shared current model, not any LUT's preferences.
  const TVariableToRGBSingleProc Inverse = CurrentModelToRGB.load();
  const float Pi = std::numbers::pi_v<float>;
  ParallelForNodes(Src.Count, [&](int32_t Begin, int32_t End) {
    for (int32_t k = Begin; k < End; ++k) {
      float r1, g1, b1, r2, g2, b2;
      // Reads only the G and B planes of A and B, with the first variable fixed at 50. The
      // difference between the two decoded colours gives the shift.
      Inverse(50, A.G[k], A.B[k], r1, g1, b1);
      Inverse(50, B.G[k], B.B[k], r2, g2, b2);
      const float dR = std::clamp(r2 - r1, -0.5f, 0.5f);
      const float dG = std::clamp(g2 - g1, -0.5f, 0.5f);
      const float dB = std::clamp(b2 - b1, -0.5f, 0.5f);
      const float R = Src.R[k], G = Src.G[k], Bv = Src.B[k];
      // sin(πc) is 0 at 0 and 1 and full at 0.5, so the ends stay fixed. Example: R = 0.5 with dR
      // = 0.2 gives 0.7.
      Dst.R[k] = R + std::sin(Pi * R) * dR;
      Dst.G[k] = G + std::sin(Pi * G) * dG;
      Dst.B[k] = Bv + std::sin(Pi * Bv) * dB;
    }
  });
}

}  // namespace kromel
