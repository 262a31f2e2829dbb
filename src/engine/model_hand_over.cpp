#include "engine/model_hand_over.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "colour/hsp_models.h"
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

bool ChromaRaysMonotone(const TColorModelRecord& Model) {
  const TColorModel M = Model.Model;
  return (M >= cmHSPn && M <= cmHSPItten) || M == cmLXY || M == cmSXYe || M == cmYUV ||
         M == cmCMYK || M == cmRGBW;
}

bool LiftsKeepChroma(const TColorModelRecord& Model) {
  const TColorModel M = Model.Model;
  return M <= cmMABe || (M >= cmHSPn && M <= cmHSPItten);
}

namespace {

constexpr float PlainFrom = 0.3f, PlainFull = 0.8f;
constexpr float CappedFrom = 0.3f, CappedFull = 1.0f;

float Smooth(float W) {
  W = std::clamp(W, 0.0f, 1.0f);
  return W * W * (3 - 2 * W);
}

// The weight by the node's smallest linear channel M and the radius R.
float WeightOf(float M, float R) {
  return std::max(Smooth((M - PlainFrom) / (PlainFull - PlainFrom)),
                  Smooth((R - CappedFrom) / (CappedFull - CappedFrom)));
}

}  // namespace

float HandOverWeight(const float In[3], float R) {
  float M = 1;
  for (int32_t I = 0; I < 3; ++I) M = std::min(M, GammaSRGBToLinear(In[I]));
  return WeightOf(M, R);
}

namespace {

constexpr float KneeShare = 0.4f, SameResult = 2e-5f;
constexpr float OvershootLeast = 0.05f, OvershootMost = 0.15f, BelowWeight = 3;
constexpr int32_t ScanSteps = 12, OvershootLevels = 4, EdgeSteps = 13;
constexpr float ShortStretch = 0.25f, StillMove = 1e-3f;

// The linear channel values x between which a channel keeps its encoded
// value C (LinearToGammaSRGBRGB's) at max(-Below*C, C - 1) below each
// level: Low <= x < High, a NaN (encoded as 0) inside. The encoding never
// falls as x rises, so a path's points are classed by level without it.
struct TLevelBounds {
  float Low[OvershootLevels], High[OvershootLevels];
};

float EncodedOf(float X) {
  float R = X, G = X, B = X;
  LinearToGammaSRGBRGB(R, G, B);
  return R;
}

// Floats in the order of their values (-0 as 0) and back.
int32_t OrderOf(float F) {
  const int32_t I = std::bit_cast<int32_t>(F);
  return I < 0 ? std::numeric_limits<int32_t>::min() - I : I;
}
float FloatOf(int32_t O) {
  return std::bit_cast<float>(O < 0 ? std::numeric_limits<int32_t>::min() - O : O);
}

// The first float from Lo to Hi at which Holds (false at Lo, true at Hi,
// never false again once true) holds.
template <class F>
float FirstHolding(float Lo, float Hi, const F& Holds) {
  int32_t A = OrderOf(Lo), B = OrderOf(Hi);
  while (B - A > 1) {
    const int32_t M = A + (B - A) / 2;
    (Holds(FloatOf(M)) ? B : A) = M;
  }
  return FloatOf(B);
}

TLevelBounds BoundsOf(float Least, float Most, float Below) {
  TLevelBounds Bounds;
  for (int32_t L = 0; L < OvershootLevels; ++L) {
    const float Level = Least + (Most - Least) * (L + 0.5f) / OvershootLevels;
    Bounds.Low[L] = FirstHolding(-INFINITY, 0.0f,
                                 [&](float X) { return -Below * EncodedOf(X) < Level; });
    Bounds.High[L] = FirstHolding(1.0f, INFINITY,
                                  [&](float X) { return !(EncodedOf(X) - 1 < Level); });
  }
  return Bounds;
}

// The bounds of the scans the hand-over makes; null for any other.
const TLevelBounds* KnownBounds(float Least, float Most, float Below);

// The straight path in a model from a node to where a stage moves it, and
// on past it: u = 0 at the node, 1 at the stage's target.
struct TMovePath {
  TVariableToRGBSingleProc Inverse;
  float From[3], By[3];
  float Below = 1;  // how much more a step below 0 counts than one above 1
  TVariableToRGBSingleProc Linear = nullptr;  // Inverse before its encoding, if any
  void At(float u, float C[3]) const {
    Inverse(From[0] + u * By[0], From[1] + u * By[1], From[2] + u * By[2], C[0], C[1], C[2]);
  }
  // How far the colour C lies outside the cube (negative inside).
  float BeyondOf(const float C[3]) const {
    return std::max({-Below * C[0], -Below * C[1], -Below * C[2], C[0] - 1, C[1] - 1, C[2] - 1});
  }
  float Beyond(float u) const {
    float C[3];
    At(u, C);
    return BeyondOf(C);
  }
  // 0..1 in every channel (encoded or linear alike).
  static bool InsideCube(const float C[3]) {
    return C[0] >= 0 && C[0] <= 1 && C[1] >= 0 && C[1] <= 1 && C[2] >= 0 && C[2] <= 1;
  }
  // Beyond(u), or a value that compares with each of Level (Bounds' levels)
  // as it does. InCube (when given): whether every channel lies within the
  // cube's faces.
  float BeyondByLevel(float u, const float (&Level)[OvershootLevels], const TLevelBounds* Bounds,
                      bool* InCube = nullptr) const {
    const float V1 = From[0] + u * By[0];
    if (Bounds == nullptr || Linear == nullptr || !(V1 >= 0)) {
      float C[3];
      At(u, C);
      if (InCube != nullptr) *InCube = InsideCube(C);
      return BeyondOf(C);
    }
    float X[3];
    Linear(V1, From[1] + u * By[1], From[2] + u * By[2], X[0], X[1], X[2]);
    if (InCube != nullptr) *InCube = InsideCube(X);
    for (int32_t L = 0; L < OvershootLevels; ++L) {
      bool Inside = true;
      for (float x : X) Inside = Inside && !(x < Bounds->Low[L] || x >= Bounds->High[L]);
      if (Inside) return L == 0 ? -INFINITY : Level[L - 1];
    }
    return Level[OvershootLevels - 1];
  }
  // Whether At(0) is the inverse of From itself: it is unless a coordinate
  // is -0 or the move is not finite.
  bool StartsAtFrom() const {
    for (int32_t I = 0; I < 3; ++I) {
      const float S = From[I] + 0 * By[I];
      if (std::memcmp(&S, &From[I], sizeof S) != 0) return false;
    }
    return true;
  }
};

// Whether a straight path of HSPn, HSP, HSPne or HSPe keeps inside the
// lowest level of Bounds up to Far at every point, known without walking it.
bool StaysBelowLowest(const TMovePath& Path, float Far, const TLevelBounds& Bounds) {
  const TVariableToRGBSingleProc L = Path.Linear;
  const bool Plain = L == HSPnXYtoLinearUnlimited || L == HSP2XYtoLinearUnlimited;
  const bool Extended = L == HSPneXYtoLinearUnlimited || L == HSPeXYtoLinearUnlimited;
  if (!Plain && !Extended) return false;
  const bool Squared = L == HSP2XYtoLinearUnlimited;
  // Points below lightness 0 are classed otherwise.
  const float P1 = Path.From[0] + Far * Path.By[0];
  if (!(Path.From[0] >= 0) || !(P1 >= 0) || !(Bounds.Low[0] < 0)) return false;
  const float X1 = Path.From[1] + Far * Path.By[1], Y1 = Path.From[2] + Far * Path.By[2];
  if (Extended)
    return HSPExtendedChromaSegmentWithin(Path.From[0], Path.From[1], Path.From[2], P1, X1, Y1,
                                          Bounds.Low[0], Bounds.High[0]);
  return HSPChromaSegmentBelow(Squared, Path.From[0], Path.From[1], Path.From[2], P1, X1, Y1,
                               Bounds.High[0]);
}

// What ExitOf looks for and what it may skip.
struct TExitScan {
  float Least = OvershootLeast, Most = OvershootMost;
  // The caller takes the exit only up to Enough: a path still inside at
  // Enough may end the scan there.
  float Enough = INFINITY;
  const float* Start = nullptr;  // the path's colour at 0, when known
  // Every channel along the path only rises, only falls or stays: a point
  // between two inside the cube is inside it.
  bool Monotone = false;
};

// How far the path goes, up to Far, before it leaves the cube: the mean of
// the first u at which it goes OvershootLevels levels between Least and
// Most beyond a face (Far for a level it never reaches), so that a path
// grazing a face moves one level's exit at a time.
float ExitOf(const TMovePath& Path, float Far, const TExitScan& Scan = {}) {
  float Level[OvershootLevels];
  for (int32_t L = 0; L < OvershootLevels; ++L)
    Level[L] = Scan.Least + (Scan.Most - Scan.Least) * (L + 0.5f) / OvershootLevels;
  const float Lowest = Level[0], Highest = Level[OvershootLevels - 1];
  const TLevelBounds* Bounds = KnownBounds(Scan.Least, Scan.Most, Path.Below);
  if (Bounds != nullptr && StaysBelowLowest(Path, Far, *Bounds)) {
    // What the scan below finds when no point reaches the lowest level: Far
    // once a scan point Far * K / ScanSteps lies at Enough. Those points
    // only grow (or only fall) with K, so the first or the last decides.
    if (Far * float(0) / ScanSteps >= Scan.Enough ||
        Far * float(ScanSteps - 1) / ScanSteps >= Scan.Enough)
      return Far;
    float Sum = 0;
    for (int32_t L = 0; L < OvershootLevels; ++L) Sum += Far;
    return Sum / OvershootLevels;
  }
  float At[ScanSteps + 1], Farthest[ScanSteps + 1];
  At[0] = 0;
  bool StartIn = false;
  if (Scan.Start != nullptr) {
    Farthest[0] = Path.BeyondOf(Scan.Start);
    StartIn = TMovePath::InsideCube(Scan.Start);
  } else {
    Farthest[0] = Path.BeyondByLevel(0, Level, Bounds, &StartIn);
  }
  // On a monotone path inside the cube at 0, the first point at Enough
  // decides whether the path stays inside up to there: the scan's points
  // before it are then inside too.
  int32_t Ahead = 0;
  float AheadBeyond = 0;
  if (Scan.Monotone && StartIn) {
    int32_t K = 1;
    while (K < ScanSteps && !(Far * float(K) / ScanSteps >= Scan.Enough)) ++K;
    if (K < ScanSteps) {
      bool EndIn = false;
      AheadBeyond = Path.BeyondByLevel(Far * float(K) / ScanSteps, Level, Bounds, &EndIn);
      if (EndIn) return Far;
      Ahead = K;
    }
  }
  // Past the highest level, later points change no level's first
  // crossing; inside the lowest up to Enough, every crossing lies beyond.
  int32_t Last = 0;
  while (Last < ScanSteps && Farthest[Last] < Highest) {
    if (At[Last] >= Scan.Enough && Farthest[Last] < Lowest) return Far;
    ++Last;
    At[Last] = Far * float(Last) / ScanSteps;
    const float B = Last == Ahead ? AheadBeyond : Path.BeyondByLevel(At[Last], Level, Bounds);
    Farthest[Last] = std::max(Farthest[Last - 1], B);
  }
  // Levels that share a bracket share their bisections' points until they
  // part.
  float SeenAt[EdgeSteps], Seen[EdgeSteps];
  std::fill(SeenAt, SeenAt + EdgeSteps, NAN);
  float Sum = 0;
  for (int32_t L = 0; L < OvershootLevels; ++L) {
    int32_t I = 0;
    while (I <= Last && Farthest[I] < Level[L]) ++I;
    if (I > Last) {
      Sum += Far;
      continue;
    }
    if (I == 0) continue;
    float In = At[I - 1], Out = At[I];
    for (int32_t K = 0; K < EdgeSteps; ++K) {
      const float Mid = 0.5f * (In + Out);
      if (!(SeenAt[K] == Mid)) {
        SeenAt[K] = Mid;
        Seen[K] = Path.BeyondByLevel(Mid, Level, Bounds);
      }
      (Seen[K] < Level[L] ? In : Out) = Mid;
    }
    Sum += 0.5f * (In + Out);
  }
  return Sum / OvershootLevels;
}

// Whether the path up to Far is shorter than ShortStretch in every
// coordinate and no more than half the lowest overshoot level beyond a face
// at both ends. Between such ends the path would have to jump out and back,
// or bend by more than the gap, to reach that level, so the scan is skipped
// as finding no exit. A stage that leaves a node where it was, up to
// rounding, gives such paths.
bool ShortInside(const TMovePath& Path, float Far, const float* Start) {
  const float Stretch = Far * std::max({std::fabs(Path.By[0]), std::fabs(Path.By[1]),
                                        std::fabs(Path.By[2])});
  constexpr float Near = 0.5f * OvershootLeast;
  return Start != nullptr && Stretch <= ShortStretch && Path.BeyondOf(Start) < Near &&
         Path.Beyond(Far) < Near;
}

// How far along the path the result goes: to the target while it lies
// within the knee share of the way to the exit (or to Cap, where the path
// stops), else bending smoothly (continuous in value and slope) towards
// the exit, never reaching it. A path that stops inside the cube bends
// towards its stop as one that leaves it bends towards its exit, so that
// neighbours on either side of leaving agree.
float KneedShare(const TMovePath& Path, float Cap, const float* Start) {
  constexpr float Knee = KneeShare;
  const float Far = std::min(1 / Knee, Cap);
  if (!(Far > 0)) return 0;
  float Exit = Far;
  if (!ShortInside(Path, Far, Start)) {
    TExitScan Scan;
    Scan.Start = Start;
    Exit = ExitOf(Path, Far, Scan);
  }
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

const TLevelBounds* KnownBounds(float Least, float Most, float Below) {
  struct TKnown {
    float Least, Most, Below;
    TLevelBounds Bounds;
  };
  static const TKnown Known[] = {
      {OvershootLeast, OvershootMost, BelowWeight,
       BoundsOf(OvershootLeast, OvershootMost, BelowWeight)},
      {LightnessLevels[0], LightnessLevels[1], BelowWeight,
       BoundsOf(LightnessLevels[0], LightnessLevels[1], BelowWeight)},
  };
  for (const TKnown& K : Known)
    if (K.Least == Least && K.Most == Most && K.Below == Below) return &K.Bounds;
  return nullptr;
}

// How far a lift of Asked goes where the colour has Room before it leaves
// the cube and a grey there Grey (Room <= Grey): as asked up to the knee,
// then bending (continuous in value and slope, never falling) to reach
// Room where a grey would reach white; as asked throughout when Room is
// Grey, so that nothing jumps at the grey axis.
constexpr float LiftKnee = 0.8f;
float LiftWithin(float Asked, float Room, float Grey) {
  const float Knee = LiftKnee * Room;
  if (Asked <= Knee) return Asked;
  if (!(Grey > Knee) || Asked >= Grey) return Room;
  const float m = (Grey - Knee) / std::max(Room - Knee, 1e-20f);
  const float t = (Asked - Knee) / (Grey - Knee);
  return Knee + (Room - Knee) * (m * t / (1 + (m - 1) * t));
}

// The model's result for the move From → To in encoded RGB; Bent when it
// is not the model's own To. The lightness moves first: a lift in the
// models of LiftsKeepChroma within the room the chroma has; any other
// move exactly, the node's chroma at the new lightness taken towards the
// grey there as far as it would leave the cube. The chroma then moves
// from there towards the stage's (by the same share where it goes beyond
// the chroma kept) on a path kept inside, each channel soft-limited by its
// value at the start.
// FromRgb: the model's unlimited inverse of From, when known.
void Bent(const TColorModelRecord& Model, const float From[3], const float To[3],
          const float* FromRgb, float Out[3], bool& IsBent) {
  const bool Linear = Model.Model == cmYUV || Model.Model == cmCMYK || Model.Model == cmRGBW;
  const float Below = Linear ? 1 : BelowWeight;
  float Start[3] = {From[0], From[1], From[2]}, Target[3] = {To[0], To[1], To[2]};
  IsBent = false;
  const bool Chroma = From[1] != 0 || From[2] != 0;
  const float Rise = To[0] - From[0];
  if (Rise > LightnessSame && Chroma && LiftsKeepChroma(Model)) {
    // A lift keeps the chroma (or the stage's, where that is less) and
    // rises only within the room it has there, as far as the hand-over's
    // overshoot levels beyond a face, bending towards the top of it; the
    // soft limit below takes what lies beyond back inside.
    const float Have = std::hypot(From[1], From[2]), Wanted = std::hypot(To[1], To[2]);
    const float c = Wanted < Have ? Wanted / Have : 1;
    Start[1] = c * From[1];
    Start[2] = c * From[2];
    const float Grey = 100 - From[0];
    float Room = 0;
    if (Grey > 0) {
      const TMovePath Up{Model.Unlimited, {From[0], Start[1], Start[2]}, {Grey, 0, 0}, Below,
                         Model.UnlimitedLinear};
      // A lift within the knee of the room goes as asked, however much
      // more room there is: the scan may end there.
      TExitScan Scan;
      Scan.Enough = Rise / (LiftKnee * Grey);
      Room = std::clamp(ExitOf(Up, 1, Scan), 0.0f, 1.0f) * Grey;
    }
    const float Lift = LiftWithin(Rise, Room, Grey);
    Start[0] = Target[0] = From[0] + Lift;
    IsBent = Lift != Rise;
    FromRgb = nullptr;  // the path starts elsewhere
  } else if (std::fabs(Rise) > LightnessSame) {
    // The share of the chroma that stays inside at the new lightness; within
    // LightnessNear of the node's own lightness raised by what the node's
    // own share lacks of 1, so that a vanishing lightness change changes
    // nothing even for a node whose straight way from the grey leaves the
    // cube.
    const bool Monotone = ChromaRaysMonotone(Model);
    const auto Inside = [&](float L) {
      const TMovePath Ray{Model.Unlimited, {L, 0, 0}, {0, From[1], From[2]}, Below,
                          Model.UnlimitedLinear};
      TExitScan Scan;
      Scan.Least = LightnessLevels[0];
      Scan.Most = LightnessLevels[1];
      Scan.Enough = 1;  // the share is taken up to 1
      Scan.Monotone = Monotone;
      return ExitOf(Ray, 1.25f, Scan);
    };
    float g = 1;
    if (Chroma) {
      g = std::min(1.0f, Inside(To[0]));
      const float Near = Smooth(1 - std::fabs(Rise) / LightnessNear);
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
    FromRgb = nullptr;  // the path starts elsewhere
  }
  float Raw[3], In[3];
  if (FromRgb != nullptr)
    std::copy(FromRgb, FromRgb + 3, Raw);
  else
    Model.Unlimited(Start[0], Start[1], Start[2], Raw[0], Raw[1], Raw[2]);
  for (int32_t I = 0; I < 3; ++I) In[I] = std::clamp(Raw[I], 0.0f, 1.0f);
  TMovePath Path{Model.Unlimited, {Start[0], Start[1], Start[2]}, {}, Below,
                 Model.UnlimitedLinear};
  for (int32_t I = 0; I < 3; ++I) Path.By[I] = Target[I] - Start[I];
  // The HSP models' saturation stops growing at a radius of 100.
  const float Cap = IsHSP(Model) ? RadiusCap(Path, 100) : INFINITY;
  const float u = Path.By[1] != 0 || Path.By[2] != 0
                      ? KneedShare(Path, Cap, Path.StartsAtFrom() ? Raw : nullptr)
                      : 1;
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
  TNodeStart Start;
  return Move(From, To, Rgb, Start);
}

bool TModelHandOver::Move(const float From[3], float To[3], float* Rgb, TNodeStart& Start) const {
  if (Model == nullptr) {
    if (Rgb != nullptr) Inverse(To[0], To[1], To[2], Rgb[0], Rgb[1], Rgb[2]);
    return false;
  }
  float In[3], Out[3];
  const float* Raw = Start.Raw;
  const float* Lin = Start.Lin;
  // The node's own colour, which an unmoved node without Rgb never needs.
  auto NodeColour = [&] {
    if (!Start.RawKnown) {
      Model->Unlimited(From[0], From[1], From[2], Start.Raw[0], Start.Raw[1], Start.Raw[2]);
      Start.RawKnown = Start.Changed = true;
    }
    for (int32_t I = 0; I < 3; ++I) In[I] = std::clamp(Raw[I], 0.0f, 1.0f);
  };
  if (To[0] == From[0] && To[1] == From[1] && To[2] == From[2]) {
    if (Rgb != nullptr) {
      NodeColour();
      std::copy(In, In + 3, Rgb);
    }
    return false;
  }
  // A move within rounding of the node (a stage that leaves it where it
  // was) keeps the model's own result: a hand-over would only add the
  // partner's rounding to it.
  if (std::max({std::fabs(To[0] - From[0]), std::fabs(To[1] - From[1]),
                std::fabs(To[2] - From[2])}) <= StillMove) {
    if (Rgb != nullptr) {
      Model->Unlimited(To[0], To[1], To[2], Rgb[0], Rgb[1], Rgb[2]);
      for (int32_t I = 0; I < 3; ++I) Rgb[I] = std::clamp(Rgb[I], 0.0f, 1.0f);
    }
    return false;
  }
  NodeColour();
  float W = 0;
  if (Plain != nullptr) {
    const bool Fresh = !Start.LinKnown;
    if (Fresh)
      for (int32_t I = 0; I < 3; ++I) Start.Lin[I] = GammaSRGBToLinear(In[I]);
    float Lo = 1, Hi = 0;
    for (int32_t I = 0; I < 3; ++I) {
      Lo = std::min(Lo, Lin[I]);
      Hi = std::max(Hi, Lin[I]);
    }
    if (Fresh) {
      // The ratio of the two measures at the node, which scales the
      // chroma the partner moves it by.
      Start.PlainScale = Hi > 0 ? std::pow(std::min(Hi, 1 - Lo) / Hi, PlainPower) : 1;
      Start.LinKnown = Start.Changed = true;
    }
    W = WeightOf(Lo, std::hypot(To[1], To[2]) / 100);
  }
  bool IsBent = true;
  // At a weight of 1 the model's own result has no part in the blend.
  if (W < 1) Bent(*Model, From, To, Raw, Out, IsBent);
  if (W > 0) {
    // The partner moves the node by the model's move, its chroma scaled
    // by the ratio of the two measures at the node.
    const float k = Start.PlainScale;
    if (!Start.PlainKnown) {
      Plain->Forward(In[0], In[1], In[2], Start.PlainFrom[0], Start.PlainFrom[1], Start.PlainFrom[2]);
      Start.PlainKnown = Start.Changed = true;
    }
    const float* PFrom = Start.PlainFrom;
    float PTo[3], P[3];
    PTo[0] = PFrom[0] + To[0] - From[0];
    PTo[1] = k * To[1];
    PTo[2] = k * To[2];
    bool PlainBent;
    Bent(*Plain, PFrom, PTo, nullptr, P, PlainBent);
    for (int32_t I = 0; I < 3; ++I)
      Out[I] = W < 1 ? LinearToGammaSRGB((1 - W) * GammaSRGBToLinear(Out[I]) +
                                         W * GammaSRGBToLinear(P[I]))
                     : LinearToGammaSRGB(W * GammaSRGBToLinear(P[I]));
    IsBent = true;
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

void THandOverMemo::Begin(int32_t Count, const TColorModelPreferences& Settings) {
  struct {
    TRGBToVariableSingleProc Forward;
    TVariableToRGBSingleProc Inverse;
    float Gamma;
    TImageProfile Profile;
  } Key;
  std::memset(&Key, 0, sizeof Key);
  Key.Forward = WorkingForward(Settings);
  Key.Inverse = WorkingInverse(Settings);
  Key.Gamma = Settings.Gamma;
  Key.Profile = Settings.Profile;
  FNodes.Begin(Count, Key);
  FStarts.Begin(Count, Key);
}

bool THandOverMemo::Move(const TModelHandOver& HandOver, int32_t k, const float From[3],
                         float To[3], float* Rgb) {
  const float Now[7] = {From[0], From[1], From[2], To[0], To[1], To[2], Rgb != nullptr ? 1.0f : 0.0f};
  float Kept[6];
  if (FNodes.Take(k, Now, Kept)) {
    std::copy(Kept, Kept + 3, To);
    if (Rgb != nullptr) std::copy(Kept + 3, Kept + 6, Rgb);
    return false;
  }
  TModelHandOver::TNodeStart Start;
  float Part[12];
  if (FStarts.Take(k, From, Part)) {
    std::copy(Part, Part + 3, Start.Raw);
    std::copy(Part + 3, Part + 6, Start.Lin);
    std::copy(Part + 6, Part + 9, Start.PlainFrom);
    Start.PlainScale = Part[9];
    Start.RawKnown = true;
    Start.LinKnown = Part[10] != 0;
    Start.PlainKnown = Part[11] != 0;
  }
  HandOver.Move(From, To, Rgb, Start);
  if (Start.Changed) {
    std::copy(Start.Raw, Start.Raw + 3, Part);
    std::copy(Start.Lin, Start.Lin + 3, Part + 3);
    std::copy(Start.PlainFrom, Start.PlainFrom + 3, Part + 6);
    Part[9] = Start.PlainScale;
    Part[10] = Start.LinKnown ? 1.0f : 0.0f;
    Part[11] = Start.PlainKnown ? 1.0f : 0.0f;
    FStarts.Keep(k, Part);
  }
  std::copy(To, To + 3, Kept);
  for (int32_t I = 0; I < 3; ++I) Kept[3 + I] = Rgb != nullptr ? Rgb[I] : 0.0f;
  FNodes.Keep(k, Kept);
  return true;
}

}  // namespace kromel
