#include "engine/model_hand_over.h"

#include <algorithm>
#include <cmath>

#include "colour/log_gamma.h"

namespace kromel {

// Near the surface of the RGB cube a channel within KneeWidth of 0 or 1 is
// bent inside: unchanged while it keeps a distance from the face that
// shrinks with the input channel U's own distance, then bending towards
// the face (continuous in value and slope) and never crossing it. A
// channel the input has on a face stays there.
float SoftLimit(float E, float U) {
  auto Below = [](float E, float U) {
    constexpr float W = KneeWidth;
    const float T = U > 0 ? U * W / (U + W) : 0;
    if (E >= T) return E;
    return T > 0 ? T * std::exp(E / T - 1) : 0.0f;
  };
  if (E < 0.5f) return Below(E, U);
  return 1 - Below(1 - E, 1 - U);
}

const TColorModelRecord* PlainPartner(const TColorModelRecord& Model) {
  if (Model.Model == cmHSPe) return &ColorModelRecord(cmHSP);
  if (Model.Model == cmHSPne) return &ColorModelRecord(cmHSPn);
  return nullptr;
}

namespace {

constexpr float PlainFrom = 0.3f, PlainFull = 0.8f;
constexpr float CappedFrom = 0.3f, CappedFull = 1.0f;

float Smooth(float W) {
  W = std::clamp(W, 0.0f, 1.0f);
  return W * W * (3 - 2 * W);
}

}  // namespace

float HandOverWeight(const float In[3], float R) {
  float M = 1;
  for (int32_t I = 0; I < 3; ++I) M = std::min(M, GammaSRGBToLinear(In[I]));
  return std::max(Smooth((M - PlainFrom) / (PlainFull - PlainFrom)),
                  Smooth((R - CappedFrom) / (CappedFull - CappedFrom)));
}

namespace {

constexpr float KneeShare = 0.4f, SameResult = 2e-5f;
constexpr float OvershootLeast = 0.05f, OvershootMost = 0.15f, BelowWeight = 3;
constexpr int32_t ScanSteps = 24, OvershootLevels = 4, EdgeSteps = 12;

// The straight path in a model from a node to where a stage moves it, and
// on past it: u = 0 at the node, 1 at the stage's target.
struct TMovePath {
  TVariableToRGBSingleProc Inverse;
  float From[3], By[3];
  float Below = 1;  // how much more a step below 0 counts than one above 1
  void At(float u, float C[3]) const {
    Inverse(From[0] + u * By[0], From[1] + u * By[1], From[2] + u * By[2], C[0], C[1], C[2]);
  }
  // How far the path's colour at u lies outside the cube (negative inside).
  float Beyond(float u) const {
    float C[3];
    At(u, C);
    return std::max({-Below * C[0], -Below * C[1], -Below * C[2], C[0] - 1, C[1] - 1, C[2] - 1});
  }
};

// How far the path goes, up to Far, before it leaves the cube: the mean of
// the first u at which it goes OvershootLevels levels between
// OvershootLeast and OvershootMost beyond a face (Far for a level it never
// reaches), so that a path grazing a face moves one level's exit at a time.
float ExitOf(const TMovePath& Path, float Far, float Least = OvershootLeast,
             float Most = OvershootMost) {
  float At[ScanSteps + 1], Farthest[ScanSteps + 1];
  At[0] = 0;
  Farthest[0] = Path.Beyond(0);
  for (int32_t I = 1; I <= ScanSteps; ++I) {
    At[I] = Far * float(I) / ScanSteps;
    Farthest[I] = std::max(Farthest[I - 1], Path.Beyond(At[I]));
  }
  float Sum = 0;
  for (int32_t Level = 0; Level < OvershootLevels; ++Level) {
    const float Beyond = Least + (Most - Least) * (Level + 0.5f) / OvershootLevels;
    int32_t I = 0;
    while (I <= ScanSteps && Farthest[I] < Beyond) ++I;
    if (I > ScanSteps) {
      Sum += Far;
      continue;
    }
    if (I == 0) continue;
    float In = At[I - 1], Out = At[I];
    for (int32_t K = 0; K < EdgeSteps; ++K) {
      const float Mid = 0.5f * (In + Out);
      (Path.Beyond(Mid) < Beyond ? In : Out) = Mid;
    }
    Sum += 0.5f * (In + Out);
  }
  return Sum / OvershootLevels;
}

// How far along the path the result goes: to the target while it lies
// within the knee share of the way to the exit (or to Cap, where the path
// stops), else bending smoothly (continuous in value and slope) towards
// the exit, never reaching it. A path that stops inside the cube bends
// towards its stop as one that leaves it bends towards its exit, so that
// neighbours on either side of leaving agree.
float KneedShare(const TMovePath& Path, float Cap) {
  constexpr float Knee = KneeShare;
  const float Far = std::min(1 / Knee, Cap);
  if (!(Far > 0)) return 0;
  const float Exit = ExitOf(Path, Far);
  if (!(Exit > 0)) return 0;
  const float x = 1 / Exit;
  if (x <= Knee) return 1;
  const float y = (x - Knee) / (1 - Knee);
  return Exit * (Knee + (1 - Knee) * y / (1 + y));
}

// Where the chroma of Path (growing) reaches a radius of Most.
float RadiusCap(const TMovePath& Path, float Most) {
  const float a = Path.By[1] * Path.By[1] + Path.By[2] * Path.By[2];
  const float b = Path.From[1] * Path.By[1] + Path.From[2] * Path.By[2];
  const float c = Path.From[1] * Path.From[1] + Path.From[2] * Path.From[2] - Most * Most;
  if (!(a > 0)) return INFINITY;
  if (c >= 0) return b > 0 ? 0 : INFINITY;
  return (-b + std::sqrt(b * b - a * c)) / a;
}

bool IsHSP(const TColorModelRecord& M) { return M.Model >= cmHSPn && M.Model <= cmHSPItten; }

// The levels (beyond a face) at which a lightness move finds the share of
// the chroma that stays inside: just beyond the face, so that the greys
// of black and white are inside.
constexpr float LightnessLevels[2] = {0.0005f, 0.002f};
constexpr float LightnessNear = 1, LightnessSame = 1e-3f;

// The model's result for the move From → To in encoded RGB; Bent when it
// is not the model's own To. The lightness moves first and exactly: the
// node's chroma at the new lightness, taken towards the grey there as far
// as it would leave the cube. The chroma then moves from there towards the
// stage's (by the same share where it goes beyond the chroma kept) on a
// path kept inside, each channel soft-limited by its value at the start.
void Bent(const TColorModelRecord& Model, const float From[3], const float To[3], float Out[3],
          bool& IsBent) {
  const bool Linear = Model.Model == cmYUV || Model.Model == cmCMYK || Model.Model == cmRGBW;
  const float Below = Linear ? 1 : BelowWeight;
  float Start[3] = {From[0], From[1], From[2]}, Target[3] = {To[0], To[1], To[2]};
  IsBent = false;
  if (std::fabs(To[0] - From[0]) > LightnessSame) {
    // The share of the chroma that stays inside at the new lightness; within
    // LightnessNear of the node's own lightness raised by what the node's
    // own share lacks of 1, so that a vanishing lightness change changes
    // nothing even for a node whose straight way from the grey leaves the
    // cube.
    const auto Inside = [&](float L) {
      const TMovePath Ray{Model.Unlimited, {L, 0, 0}, {0, From[1], From[2]}, Below};
      return ExitOf(Ray, 1.25f, LightnessLevels[0], LightnessLevels[1]);
    };
    float g = 1;
    if (From[1] != 0 || From[2] != 0) {
      g = std::min(1.0f, Inside(To[0]));
      const float Near = Smooth(1 - std::fabs(To[0] - From[0]) / LightnessNear);
      if (g < 1 && Near > 0) g = std::min(1.0f, g + (1 - std::min(1.0f, Inside(From[0]))) * Near);
    }
    Start[0] = To[0];
    Start[1] = g * From[1];
    Start[2] = g * From[2];
    // The stage's chroma by the same share, unless it stays within the
    // chroma kept.
    const float Kept = g * std::hypot(From[1], From[2]), Wanted = std::hypot(To[1], To[2]);
    const float h = Wanted > Kept ? std::max(g, Kept / Wanted) : 1;
    Target[1] = h * To[1];
    Target[2] = h * To[2];
    IsBent = g != 1;
  }
  float In[3];
  Model.Unlimited(Start[0], Start[1], Start[2], In[0], In[1], In[2]);
  for (float& V : In) V = std::clamp(V, 0.0f, 1.0f);
  TMovePath Path{Model.Unlimited, {Start[0], Start[1], Start[2]}, {}, Below};
  for (int32_t I = 0; I < 3; ++I) Path.By[I] = Target[I] - Start[I];
  // The HSP models' saturation stops growing at a radius of 100.
  const float Cap = IsHSP(Model) ? RadiusCap(Path, 100) : INFINITY;
  const float u = Path.By[1] != 0 || Path.By[2] != 0 ? KneedShare(Path, Cap) : 1;
  Path.At(u, Out);
  IsBent = IsBent || u != 1;
  for (int32_t I = 0; I < 3; ++I) {
    const float V = SoftLimit(Out[I], In[I]);
    IsBent = IsBent || V != Out[I];
    Out[I] = V;
  }
}

}  // namespace

TModelHandOver::TModelHandOver(const TColorModelPreferences& Settings)
    : Forward(WorkingForward(Settings)),
      Inverse(WorkingInverse(Settings)),
      Model(ColorModelRecordOf(Forward, Inverse)) {
  Plain = Model != nullptr ? PlainPartner(*Model) : nullptr;
  PlainPower = Model != nullptr && Model->Model == cmHSPe ? 2 : 1;
}

bool TModelHandOver::Move(const float From[3], float To[3], float* Rgb) const {
  if (Model == nullptr) {
    if (Rgb != nullptr) Inverse(To[0], To[1], To[2], Rgb[0], Rgb[1], Rgb[2]);
    return false;
  }
  float In[3], Out[3];
  Model->Unlimited(From[0], From[1], From[2], In[0], In[1], In[2]);
  for (float& V : In) V = std::clamp(V, 0.0f, 1.0f);
  if (To[0] == From[0] && To[1] == From[1] && To[2] == From[2]) {
    if (Rgb != nullptr) std::copy(In, In + 3, Rgb);
    return false;
  }
  bool IsBent;
  Bent(*Model, From, To, Out, IsBent);
  if (Plain != nullptr) {
    const float W = HandOverWeight(In, std::hypot(To[1], To[2]) / 100);
    if (W > 0) {
      // The partner moves the node by the model's move, its chroma scaled
      // by the ratio of the two measures at the node.
      float Lo = 1, Hi = 0;
      for (float V : In) {
        const float Lin = GammaSRGBToLinear(V);
        Lo = std::min(Lo, Lin);
        Hi = std::max(Hi, Lin);
      }
      const float k = Hi > 0 ? std::pow(std::min(Hi, 1 - Lo) / Hi, PlainPower) : 1;
      float PFrom[3], PTo[3], P[3];
      Plain->Forward(In[0], In[1], In[2], PFrom[0], PFrom[1], PFrom[2]);
      PTo[0] = PFrom[0] + To[0] - From[0];
      PTo[1] = k * To[1];
      PTo[2] = k * To[2];
      bool PlainBent;
      Bent(*Plain, PFrom, PTo, P, PlainBent);
      for (int32_t I = 0; I < 3; ++I)
        Out[I] = LinearToGammaSRGB((1 - W) * GammaSRGBToLinear(Out[I]) +
                                   W * GammaSRGBToLinear(P[I]));
      IsBent = true;
    }
  }
  float Own[3];
  if (IsBent) {
    // A result within a hair of what the model's inverse makes of To (its
    // own limits included: YUV's pulls chroma in, not a clamp) keeps To.
    Inverse(To[0], To[1], To[2], Own[0], Own[1], Own[2]);
    IsBent = false;
    for (int32_t I = 0; I < 3; ++I) IsBent = IsBent || std::fabs(Out[I] - Own[I]) > SameResult;
  }
  if (IsBent) Forward(Out[0], Out[1], Out[2], To[0], To[1], To[2]);
  if (Rgb != nullptr) std::copy(Out, Out + 3, Rgb);
  return IsBent;
}

}  // namespace kromel
