/*
 * Owns the colour planes of LUTs: TLut holds four float planes of Count nodes, and T3DLut gives
 * them a shape of NLRH x NLGS x NLBL levels, builds identity tables and copies values between
 * LUTs. Planes come from NewZeroPlane and go back through ReleasePlane, which recycle large blocks
 * in a shared store. FreeData must therefore run while Count still matches the planes. Copying is
 * split in two: CopyFromExceptValues sets shape, attributes and preset, then CopyLutPlanes copies
 * node values in ranges through ParallelForNodes.
 */
#include "lut/lut.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "foundation/error_sink.h"
#include "lut/node_workers.h"

namespace kromel {

namespace {

// Freed planes of the larger sizes, kept for the next plane of the same
// size. A fresh block costs a page fault for every 4 KB on first touch, and
// LUTs of one size come and go all the time (a snapshot for each edit, a
// copy for each command): kept blocks are touched already. Any thread.
class TPlaneStore {
 public:
  float* Take(int64_t Count) {
    if (!Kept(Count)) return nullptr;
    std::lock_guard<std::mutex> Guard(FLock);
    // Returns the first kept plane of exactly this node count; a plane of another size is never
    // handed out.
    for (size_t I = 0; I < FPlanes.size(); ++I)
      if (FPlanes[I].second == Count) {
        float* const Plane = FPlanes[I].first;
        FBytes -= Bytes(Count);
        FPlanes.erase(FPlanes.begin() + std::ptrdiff_t(I));
        return Plane;
      }
    return nullptr;
  }
  // False when the store is full (the caller frees Plane).
  bool Give(float* Plane, int64_t Count) {
    if (!Kept(Count)) return false;
    std::lock_guard<std::mutex> Guard(FLock);
    // The cap counts only planes currently kept; a plane taken out again stops counting.
    if (FBytes + Bytes(Count) > MaxBytes) return false;
    FPlanes.emplace_back(Plane, Count);
    FBytes += Bytes(Count);
    return true;
  }

 private:
  // A 33-level plane (144 KB) and larger; 96 MB in all: the planes of two
  // 129-level LUTs, or of a dozen 64-level ones.
  static constexpr int64_t MinCount = 33 * 33 * 33;
  static constexpr size_t MaxBytes = size_t(96) << 20;
  static size_t Bytes(int64_t Count) { return size_t(Count) * sizeof(float); }
  static bool Kept(int64_t Count) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer sees every use after free only of blocks really freed.
    (void)Count;
    return false;
#else
    // Counts above INT32_MAX are never kept, matching the range NewZeroPlane accepts.
    return Count >= MinCount && Count <= INT32_MAX;
#endif
  }
  std::mutex FLock;
  std::vector<std::pair<float*, int64_t>> FPlanes;
  size_t FBytes = 0;
};

// Never destroyed: LUTs of static storage free their planes at exit.
TPlaneStore& PlaneStore() {
  static TPlaneStore* const Store = new TPlaneStore;
  return *Store;
}

void ReleasePlane(float*& Plane, int64_t Count) {
  // The pointer is always cleared, so releasing twice or releasing a null plane does nothing.
  if (Plane != nullptr && !PlaneStore().Give(Plane, Count)) delete[] Plane;
  Plane = nullptr;
}

float* NewZeroPlane(int64_t Count) {
  if (Count <= 0 || Count > INT32_MAX) return nullptr;
  if (float* const Kept = PlaneStore().Take(Count)) {
    // A reused plane still holds its previous values, so it is zeroed here. A fresh plane is
    // zeroed by the () of the new-expression and is null on failure.
    std::memset(Kept, 0, size_t(Count) * sizeof(float));
    return Kept;
  }
  return new (std::nothrow) float[static_cast<std::size_t>(Count)]();
}

void CopyPlane(float* Dst, const float* Src, int32_t Count) {
  if (Dst != nullptr && Src != nullptr && Count > 0)
    std::memcpy(Dst, Src, static_cast<std::size_t>(Count) * sizeof(float));
}

}  // namespace

// --- TLut ---

TLut::~TLut() { FreeData(); }

void TLut::FreeData() {
  // Each plane is filed in the store under Count, so Count must still match the planes when they
  // are released.
  ReleasePlane(R.Raw(), Count);
  ReleasePlane(G.Raw(), Count);
  ReleasePlane(B.Raw(), Count);
  ReleasePlane(A.Raw(), Count);
  Size = 0;
  Count = 0;
}

void TLut::SetNil() {
  // Drops the pointers without releasing them; AdoptShape uses this after moving the planes to
  // another LUT.
  R = G = B = A = nullptr;
  Size = 0;
  Count = 0;
}

void TLut::SetNil(TLut* Lut) {
  if (Lut == nullptr) {
    ErrorMessageProc("TLUT.SetNil Error! T3DLut not created!");
    return;
  }
  Lut->SetNil();
}

void TLut::ZeroData() {
  if (R == nullptr) return;
  const std::size_t N = static_cast<std::size_t>(std::max(Count, 0));
  // Only R, G and B are cleared, and only when all three exist; OnChange is called whenever R
  // exists.
  if (G != nullptr && B != nullptr) {
    std::fill_n(R.get(), N, 0.0f);
    std::fill_n(G.get(), N, 0.0f);
    std::fill_n(B.get(), N, 0.0f);
  }
  if (OnChange) OnChange(this);
}

bool TLut::AllocPlanes(int64_t NewCount) {
  FreeData();
  R = NewZeroPlane(NewCount);
  G = NewZeroPlane(NewCount);
  B = NewZeroPlane(NewCount);
  A = NewZeroPlane(NewCount);
  // All four planes or none: one failure releases those already obtained and leaves Count at 0.
  if (R == nullptr || G == nullptr || B == nullptr || A == nullptr) {
    FreeData();
    return false;
  }
  // The narrowing is exact because NewZeroPlane refuses counts above INT32_MAX.
  Count = static_cast<int32_t>(NewCount);
  return true;
}

// --- T3DLut: life cycle ---

T3DLut::T3DLut() { ColorModelPreferences.SetDefault(); }

T3DLut::~T3DLut() { Preset.reset(); }

void T3DLut::MakeEmpty() {
  FreeData();
  NLRH = NLGS = NLBL = 0;
  NonCubic = false;
}

bool T3DLut::AllocShape(int32_t NR, int32_t NG, int32_t NB, bool Cubic) {
  FreeData();
  if (!ValidLutLevels(NR) || !ValidLutLevels(NG) || !ValidLutLevels(NB) ||
      (Cubic && (NR != NG || NR != NB))) {
    MakeEmpty();
    return false;
  }
  const int64_t Nodes = int64_t(NR) * NG * NB;
  if (!AllocPlanes(Nodes)) {
    MakeEmpty();
    return false;
  }
  NLRH = NR;
  NLGS = NG;
  NLBL = NB;
  // A cubic LUT records its level count in Size, and a non-cubic one keeps 0: 33 cubic levels give
  // 35937 nodes and Size 33.
  Size = Cubic ? NR : 0;
  NonCubic = !Cubic;
  Valid = false;
  return true;
}

void T3DLut::AdoptShape(T3DLut& Other) {
  // Takes Other's planes and shape without copying; Other is left empty so it does not release the
  // same planes.
  FreeData();
  R = Other.R;
  G = Other.G;
  B = Other.B;
  A = Other.A;
  Size = Other.Size;
  Count = Other.Count;
  NLRH = Other.NLRH;
  NLGS = Other.NLGS;
  NLBL = Other.NLBL;
  NonCubic = Other.NonCubic;
  Valid = false;
  Other.SetNil();
  Other.NLRH = Other.NLGS = Other.NLBL = 0;
}

bool T3DLut::SetSize(int32_t N) {
  if (!ValidLutLevels(N)) {
    MakeEmpty();
    ErrorMessageProc("Error in T3DLut.SetSize - N=" + std::to_string(N));
    return false;
  }
  return AllocShape(N, N, N, true);
}

bool T3DLut::SetLevels(int32_t NR, int32_t NG, int32_t NB) {
  if (!ValidLutLevels(NR) || !ValidLutLevels(NG) || !ValidLutLevels(NB)) {
    MakeEmpty();
    ErrorMessageProc("Error in T3DLut.SetLevels - NLRH=" + std::to_string(NR) +
                     " NLGS=" + std::to_string(NG) + " NLBL=" + std::to_string(NB));
    return false;
  }
  return AllocShape(NR, NG, NB, false);
}

bool T3DLut::EnsureSize(int32_t N) {
  // The planes are kept when the cubic size already matches, so no reallocation happens.
  if (N == Size && !NonCubic && HasPlanes()) return true;
  Valid = false;
  FreeData();
  return SetSize(N);
}

void T3DLut::SetDefault() {
  bool Usable = true;
  const struct {
    int32_t Levels;
    const char* Label;
  } Axes[3] = {{NLBL, "NLBL"}, {NLGS, "NLGS"}, {NLRH, "NLRH"}};
  for (const auto& Axis : Axes) {
    if (!ValidLutLevels(Axis.Levels)) {
      ErrorMessageProc(std::string("Error in T3DLut.SetDefault - ") + Axis.Label + "=" +
                       std::to_string(Axis.Levels));
      Usable = false;
    }
  }
  const int64_t Nodes = int64_t(NLRH) * NLGS * NLBL;
  if (Usable && (!HasPlanes() || Count != Nodes)) {
    // Planes are missing (a failed read or a freed LUT): make them first.
    const bool Cubic = !NonCubic && NLRH == NLGS && NLRH == NLBL;
    // A LUT marked non-cubic stays non-cubic even when its three level counts are equal.
    Usable = AllocShape(NLRH, NLGS, NLBL, Cubic);
  }
  if (Usable) {
    int64_t I = 0;
    // Red varies fastest, then green, then blue: node I = r + NLRH * (g + NLGS * b). With 3 levels
    // the values are 0, 0.5 and 1. The A plane is not written.
    for (int32_t b = 0; b < NLBL; ++b) {
      const float VB = static_cast<float>(double(b) / double(NLBL - 1));
      for (int32_t g = 0; g < NLGS; ++g) {
        const float VG = static_cast<float>(double(g) / double(NLGS - 1));
        for (int32_t r = 0; r < NLRH; ++r, ++I) {
          R[I] = static_cast<float>(double(r) / double(NLRH - 1));
          G[I] = VG;
          B[I] = VB;
        }
      }
    }
  }
  DisplayReferred = true;
  Valid = false;
  ColorSpace = lcsProfileRGB;
  Name.clear();
}

void T3DLut::CopyAttributesFrom(const T3DLut& Source) {
  MaxR = Source.MaxR;
  MaxG = Source.MaxG;
  MaxB = Source.MaxB;
  DisplayReferred = Source.DisplayReferred;
  ColorSpace = Source.ColorSpace;
  ColorModelPreferences = Source.ColorModelPreferences;
}

void T3DLut::TPlaneCopy::CopyNodes(int32_t Begin, int32_t End) const {
  // End is clamped to this copy's own Count, so one range loop can serve copies of different
  // sizes.
  End = std::min(End, Count);
  if (Begin >= End) return;
  for (int32_t I = 0; I < 4; ++I)
    if (Dst[I] != nullptr && Src[I] != nullptr) CopyPlane(Dst[I] + Begin, Src[I] + Begin, End - Begin);
}

void CopyLutPlanes(const T3DLut::TPlaneCopy* Copies, int32_t N) {
  int32_t Count = 0;
  // Ranges run up to the largest Count among the copies; CopyNodes makes the smaller copies skip
  // the excess.
  for (int32_t I = 0; I < N; ++I) Count = std::max(Count, Copies[I].Count);
  ParallelForNodes(Count, [&](int32_t Begin, int32_t End) {
    for (int32_t I = 0; I < N; ++I) Copies[I].CopyNodes(Begin, End);
  });
}

bool T3DLut::CopyFrom(const T3DLut& Source, bool WithPreset) {
  TPlaneCopy Planes;
  if (!CopyFromExceptValues(Source, WithPreset, Planes)) return false;
  CopyLutPlanes(&Planes, 1);
  return true;
}

bool T3DLut::CopyFromExceptValues(const T3DLut& Source, bool WithPreset, TPlaneCopy& Planes) {
  Planes = {};
  // Copying onto itself, or from a source without a valid shape, returns true with an empty plan;
  // the invalid-source case also releases this LUT's planes.
  if (&Source == this) return true;
  const int64_t Nodes = int64_t(Source.NLRH) * Source.NLGS * Source.NLBL;
  if (!Source.HasPlanes() || !ValidLutLevels(Source.NLRH) || !ValidLutLevels(Source.NLGS) ||
      !ValidLutLevels(Source.NLBL) || Source.Count != Nodes) {
    FreeData();
    return true;
  }
  // Planes of the same shape are reused and only overwritten; any difference reallocates, and only
  // a failed allocation returns false.
  const bool SameShape = HasPlanes() && NLRH == Source.NLRH && NLGS == Source.NLGS &&
                         NLBL == Source.NLBL && NonCubic == Source.NonCubic &&
                         Size == Source.Size && Count == Source.Count;
  if (!SameShape) {
    FreeData();
    if (!AllocShape(Source.NLRH, Source.NLGS, Source.NLBL, !Source.NonCubic)) return false;
  }
  // The A plane is copied only when both LUTs have one.
  const bool WithA = A != nullptr && Source.A != nullptr;
  Planes = {{R, G, B, WithA ? A : nullptr}, {Source.R.get(), Source.G.get(), Source.B.get(), Source.A.get()}, Count};
  CopyAttributesFrom(Source);
  Preset.reset();
  if (WithPreset && Source.Preset) {
    const TMemoryStream& P = *Source.Preset;
    // The preset bytes are duplicated into a new stream positioned at its end; without WithPreset
    // this LUT ends up with no preset.
    Preset = std::make_unique<TMemoryStream>(
        std::string_view(reinterpret_cast<const char*>(P.Memory()),
                         static_cast<std::size_t>(P.Size())));
    Preset->SetPosition(Preset->Size());
  }
  return true;
}

void T3DLut::CopyRGBFrom(const T3DLut& Source) {
  if (&Source == this) return;
  if (!HasPlanes() || !Source.HasPlanes() || Size != Source.Size || NLRH != Source.NLRH ||
      NLGS != Source.NLGS || NLBL != Source.NLBL || Count != Source.Count) {
    ErrorMessageProc("Error in T3DLut.CopyRGBFrom - Sizes mismatch");
    return;
  }
  CopyPlane(R, Source.R, Count);
  CopyPlane(G, Source.G, Count);
  CopyPlane(B, Source.B, Count);
}

void T3DLut::CopyMaskedFrom(const T3DLut& Source) {
  if (&Source == this) return;
  if (!Source.HasPlanes()) {
    FreeData();
    return;
  }
  if (!HasPlanes() || Size != Source.Size || NLRH != Source.NLRH || NLGS != Source.NLGS ||
      NLBL != Source.NLBL || Count != Source.Count) {
    ErrorMessageProc("Error in T3DLut.CopyMaskedFrom: LUT Sizes differ");
    return;
  }
  for (int32_t j = 0; j < Count; ++j) {
    // A is a per-node weight: 1 keeps this LUT's value and 0 takes Source's. With A 0.25, own 0.8
    // and source 0.4, the result is 0.3 + 0.2 = 0.5.
    const float W = A[j];
    const float Keep = 1.0f - W;
    R[j] = Keep * Source.R[j] + R[j] * W;
    G[j] = Keep * Source.G[j] + G[j] * W;
    B[j] = Keep * Source.B[j] + B[j] * W;
  }
}

bool T3DLut::IsEmpty() const {
  // Non-cubic LUTs have Size 0, so for them NLRH decides.
  return !((Size > 1 || NLRH > 1) && R != nullptr && G != nullptr && B != nullptr);
}

bool T3DLut::IsEmpty(const T3DLut* Lut) { return Lut == nullptr || Lut->IsEmpty(); }

std::string LutDiagnosticFolder() {
  const char* Home = std::getenv("HOME");
  std::string Folder = Home != nullptr ? Home : "";
  while (!Folder.empty() && Folder.back() == '/') Folder.pop_back();
  return Folder + "/DropBox/";
}

}  // namespace kromel
