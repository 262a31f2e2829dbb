#include "engine/model_saturation.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "engine/lut_procedures.h"
#include "engine/model_hand_over.h"
#include "foundation/messages.h"
#include "lut/node_workers.h"

namespace kromel {

namespace {

// Near the surface of the RGB cube the model's result is bent inside: a
// channel within KneeWidth of 0 or 1 by SoftLimit; a chroma
// path that would leave the cube (by OvershootLeast to OvershootMost, which
// the soft limit takes back) by a knee on the chroma factor, which keeps
// the factor as it is up to KneeShare of the way to that point.
constexpr float KneeShare = 0.4f;
constexpr float OvershootLeast = 0.05f, OvershootMost = 0.15f, BelowWeight = 3;
constexpr int32_t ScanSteps = 12, OvershootLevels = 4, EdgeSteps = 13;

// The chroma path of one colour: the model's inverse, without its limits,
// of (L, f A, f B) for the factor f.
struct TChromaPath {
  TVariableToRGBSingleProc Inverse;
  float L, A, B;
  void At(float f, float C[3]) const { Inverse(L, f * A, f * B, C[0], C[1], C[2]); }
  float Below = 1;  // how much more a step below 0 counts than one above 1
  // How far the colour C lies outside the cube (negative inside).
  float BeyondOf(const float C[3]) const {
    return std::max({-Below * C[0], -Below * C[1], -Below * C[2], C[0] - 1, C[1] - 1, C[2] - 1});
  }
  float Beyond(float f) const {
    float C[3];
    At(f, C);
    return BeyondOf(C);
  }
};

// How far the chroma factor may go on Path before the path leaves the cube,
// up to Far: the mean of the first factors at which the path goes
// OvershootLevels levels between OvershootLeast and OvershootMost beyond a
// face (Far for a level it never reaches). A path that grazes a face and
// comes back moves one level's exit at a time, so neighbours on either side
// of touching differ by a part of the jump the first exit alone makes.
// AtOne: the path's colour at 1, when known.
float EdgeOf(const TChromaPath& Path, float Far, const float* AtOne) {
  float Level[OvershootLevels];
  for (int32_t L = 0; L < OvershootLevels; ++L)
    Level[L] = OvershootLeast + (OvershootMost - OvershootLeast) * (L + 0.5f) / OvershootLevels;
  float At[ScanSteps + 1], Most[ScanSteps + 1];
  At[0] = 1;
  Most[0] = AtOne != nullptr ? Path.BeyondOf(AtOne) : Path.Beyond(1);
  // Past the highest level, later points change no level's first crossing.
  int32_t Last = 0;
  while (Last < ScanSteps && Most[Last] < Level[OvershootLevels - 1]) {
    ++Last;
    At[Last] = 1 + (Far - 1) * float(Last) / ScanSteps;
    Most[Last] = std::max(Most[Last - 1], Path.Beyond(At[Last]));
  }
  // Levels that share a bracket share their bisections' points until they
  // part.
  float SeenAt[EdgeSteps], Seen[EdgeSteps];
  std::fill(SeenAt, SeenAt + EdgeSteps, NAN);
  float Sum = 0;
  for (int32_t L = 0; L < OvershootLevels; ++L) {
    int32_t I = 0;
    while (I <= Last && Most[I] < Level[L]) ++I;
    if (I > Last) {
      Sum += Far - 1;
      continue;
    }
    if (I == 0) continue;
    float In = At[I - 1], Out = At[I];
    for (int32_t K = 0; K < EdgeSteps; ++K) {
      const float Mid = 0.5f * (In + Out);
      if (!(SeenAt[K] == Mid)) {
        SeenAt[K] = Mid;
        Seen[K] = Path.Beyond(Mid);
      }
      (Seen[K] < Level[L] ? In : Out) = Mid;
    }
    Sum += 0.5f * (In + Out) - 1;
  }
  return 1 + Sum / OvershootLevels;
}

// The factor that replaces s > 1 on Path: s while s stays within the knee
// share of the way to where the path leaves the cube, or to Cap, then
// bending smoothly (continuous in value and slope) towards that factor,
// never reaching it. Past Cap the path goes no further (the HSP models'
// full saturation): a path that stops inside the cube bends towards its
// stop as one that leaves it bends towards its exit, so that neighbours on
// either side of leaving agree.
float KneedFactor(const TChromaPath& Path, float s, float Cap, const float* AtOne) {
  constexpr float Knee = KneeShare;
  const float Far = std::min(1 + (s - 1) / Knee, Cap);
  if (!(Far > 1)) return 1;
  const float Edge = EdgeOf(Path, Far, AtOne) - 1;
  if (!(Edge > 0)) return 1;
  const float x = (s - 1) / Edge;
  if (x <= Knee) return s;
  const float y = (x - Knee) / (1 - Knee);
  return 1 + Edge * (Knee + (1 - Knee) * y / (1 + y));
}

// The model's result for the node (L, A, B) at the chroma factor s, in
// encoded RGB; Bent when it is not the model's own (L, s A, s B).
void Saturated(const TColorModelRecord& Model, float L, float A, float B, float s, float Out[3],
               bool& Bent) {
  // Below 0 the curved models' encoding turns back on itself within a few
  // hundredths (a channel that keeps rising on the path falls there): that
  // side counts BelowWeight times. YUV, CMYK and RGBW are linear in RGB.
  const bool Linear = Model.Model == cmYUV || Model.Model == cmCMYK || Model.Model == cmRGBW;
  const TChromaPath Path{Model.Unlimited, L, A, B, Linear ? 1 : BelowWeight};
  Bent = false;
  if (s < 1) {
    // Towards the grey: only a few paths bulge out of the cube on the way,
    // by less than 0.02; those are clamped, so that 0 still gives the grey.
    Path.At(s, Out);
    for (int32_t I = 0; I < 3; ++I) {
      const float V = std::clamp(Out[I], 0.0f, 1.0f);
      Bent = Bent || V != Out[I];
      Out[I] = V;
    }
    return;
  }
  // The HSP models' saturation stops growing at a radius of 100.
  const bool HSP = Model.Model >= cmHSPn && Model.Model <= cmHSPItten;
  const float Radius = std::sqrt(A * A + B * B);
  float In[3];
  Path.At(1, In);
  const float f = KneedFactor(Path, s, HSP && Radius > 0 ? 100 / Radius : INFINITY, In);
  Path.At(f, Out);
  Bent = f != s;
  for (int32_t I = 0; I < 3; ++I) {
    const float V = SoftLimit(Out[I], In[I]);
    Bent = Bent || V != Out[I];
    Out[I] = V;
  }
}

}  // namespace

TModelSaturationAdjustments::TModelSaturationAdjustments(TParameterList* List)
    : TLUTProcessingUnit(List, "ModelSaturation"), Saturation(AddSingle("Saturation", 0.5f)) {}

void TModelSaturationAdjustments::Process(T3DLut* Src, T3DLut* Dst,
                                          const TColorModelPreferences& Settings) {
  if (!LutsGiven(Src, Dst, "TModelSaturationAdjustments.Process")) return;
  ProcessColorModelConversion(*Src, Dst, lcsCustomColorspace, &Settings);
  if (Dst->ColorSpace != lcsCustomColorspace) return;
  const float s = 2 * Saturation->Limited();
  if (s == 1) return;
  const TRGBToVariableSingleProc Forward = WorkingForward(Dst->ColorModelPreferences);
  const TColorModelRecord* Model =
      ColorModelRecordOf(Forward, WorkingInverse(Dst->ColorModelPreferences));
  const TColorModelRecord* Plain = Model != nullptr ? PlainPartner(*Model) : nullptr;
  ParallelForNodes(Dst->Count, [&](int32_t Begin, int32_t End) {
    int32_t k = Begin;
    try {
      for (; k < End; ++k) {
        const float L = Dst->R[k], A = Dst->G[k], B = Dst->B[k];
        Dst->G[k] = s * A;
        Dst->B[k] = s * B;
        if (Model == nullptr) continue;
        float Out[3];
        bool Bent;
        Saturated(*Model, L, A, B, s, Out, Bent);
        if (Plain != nullptr) {
          float In[3], P[3];
          Model->Unlimited(L, A, B, In[0], In[1], In[2]);
          const float W = HandOverWeight(In, s > 1 ? s * std::sqrt(A * A + B * B) / 100 : 0);
          if (W > 0) {
            Plain->Forward(In[0], In[1], In[2], P[0], P[1], P[2]);
            bool PlainBent;
            Saturated(*Plain, P[0], P[1], P[2], s, P, PlainBent);
            for (int32_t I = 0; I < 3; ++I)
              Out[I] = LinearToGammaSRGB((1 - W) * GammaSRGBToLinear(Out[I]) +
                                         W * GammaSRGBToLinear(P[I]));
            Bent = true;
          }
        }
        if (Bent) Forward(Out[0], Out[1], Out[2], Dst->R[k], Dst->G[k], Dst->B[k]);
      }
    } catch (const std::exception&) {
      const int32_t NR = Dst->NLRH > 0 ? Dst->NLRH : 1;
      const int32_t NG = Dst->NLGS > 0 ? Dst->NLGS : 1;
      DebugShowMessage("Exception in ProcessModelSaturation R=" + std::to_string(k % NR) +
                       " G=" + std::to_string(k / NR % NG) + " B=" + std::to_string(k / NR / NG));
    }
  });
}

}  // namespace kromel
