// The prepared lookup: the scalar kernel and its eight-pixel AVX2 form.
// The AVX2 form does the same single-precision operations in the same order
// (multiplies and adds kept apart, no fused operations), takes the weights
// as the largest, middle and smallest fraction, and picks the corners by
// compare-and-select, so it returns the bits of the scalar kernel.
#include "lut/lut_tetrahedral.h"

#include <algorithm>
#include <atomic>

#include "foundation/numeric.h"
#include "lut/lut.h"

#if defined(__x86_64__) || defined(__i386__)
// On x86 builds the vector row forms are compiled in. Whether they actually run is decided at run
// time by CpuRowWidth and the width limit, so other targets and older CPUs use only the scalar
// kernel.
#define KROMEL_LUT_AVX2 1
#include <immintrin.h>
// Per-function target attributes enable AVX2/FMA or AVX-512 code generation only for the functions
// that carry them, so the file needs no global instruction-set flags. Every call into such a
// function is guarded by a Usable check.
#define KROMEL_AVX2 __attribute__((target("avx2,fma")))
// Forced inlining puts these helpers' intrinsics into the target-attributed row loops that call
// them.
#define KROMEL_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline
#define KROMEL_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl")))
#define KROMEL_AVX512_INLINE \
  __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline
#endif

namespace kromel {

namespace {

// Caps the width chosen at run time. Starting at Sixteen means the CPU's own width rules until
// SetLutRowWidthLimit lowers it. The cap is atomic so a limit set on one thread is read whole by
// lookups on others.
std::atomic<TLutRowWidth> WidthLimit{TLutRowWidth::Sixteen};

TLutRowWidth CpuRowWidth() {
#ifdef KROMEL_LUT_AVX2
  // The function-local static is initialised once, on the first call, so the CPU is probed only
  // once per process.
  static const TLutRowWidth Width = [] {
    // Sixteen needs all four AVX-512 subsets named in the TPreparedRows16 target attribute. If any
    // is missing, the eight-pixel form is the next choice.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
      return TLutRowWidth::Sixteen;
    // Eight also requires FMA, because Unit's reciprocal correction uses fused multiply-adds.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? TLutRowWidth::Eight
                                                                           : TLutRowWidth::Plain;
  }();
  return Width;
#else
  // Without the vector forms compiled in, only the scalar kernel exists.
  return TLutRowWidth::Plain;
#endif
}

// One 16-bit pixel to 8 bits (see Apply64To32).
inline void Pixel64To32(const TPreparedLut& Look, const TPixel64& S, TVPixel32& D, bool UseAlpha) {
  // The words become 0..1 fractions before the lookup; the vector forms produce the same values
  // with Unit.
  float V[3] = {static_cast<float>(S.R) / 65535.0f, static_cast<float>(S.G) / 65535.0f,
                static_cast<float>(S.B) / 65535.0f};
  Look.Lookup(V[0], V[1], V[2]);
  const uint32_t In[3] = {S.R, S.G, S.B};
  const uint32_t A = S.A;
  uint8_t O[3];
  for (int c = 0; c < 3; ++c) {
    // With UseAlpha the LUT byte L is mixed with the 16-bit input as (In * (255 - A/256) + A * L)
    // / 65535. Opaque A = 65535 gives exactly L. A = 0 gives In * 255 / 65535, e.g. In = 32768
    // becomes 8355840 / 65535 = 127 after integer division.
    const uint32_t L = RoundClamp(V[c] * 255.0f, 255.0f);
    O[c] = static_cast<uint8_t>(UseAlpha ? (In[c] * (255 - (A >> 8)) + A * L) / 65535 : L);
  }
  // Bytes are stored as B, G, R, A. The alpha byte is the top eight bits of the 16-bit alpha.
  D.BGRA = {O[2], O[1], O[0], static_cast<uint8_t>(A >> 8)};
}

// One 16-bit pixel's output from its looked-up colour V (see Apply64).
inline void Finish64(const TPixel64& S, const float V[3], TPixel64& D, bool UseAlpha) {
  // Each channel is rounded to a word and limited to 0..65535 before any mix, so the mix works on
  // integers, as the vector MixWord16 does.
  const uint32_t O[3] = {RoundClamp(V[0] * 65535.0f, 65535.0f), RoundClamp(V[1] * 65535.0f, 65535.0f),
                         RoundClamp(V[2] * 65535.0f, 65535.0f)};
  if (UseAlpha) {
    // A is 64-bit, so the products are promoted and In * (65535 - A) + A * O (at most 65535^2)
    // cannot wrap.
    const uint64_t A = S.A;
    const uint16_t In[3] = {S.R, S.G, S.B};
    uint16_t Out[3];
    // Example: A = 32768, In = 0, O = 65535 gives 32768 * 65535 / 65535 = 32768, halfway between
    // input and LUT output.
    for (int c = 0; c < 3; ++c)
      Out[c] = static_cast<uint16_t>((In[c] * (65535 - A) + A * O[c]) / 65535);
    // Only R, G and B are written, so D's alpha keeps whatever it held; Rows64 likewise writes the
    // destination's own alpha back.
    D.R = Out[0];
    D.G = Out[1];
    D.B = Out[2];
  } else {
    D.R = static_cast<uint16_t>(O[0]);
    D.G = static_cast<uint16_t>(O[1]);
    D.B = static_cast<uint16_t>(O[2]);
  }
}

// Converts the words to fractions, looks them up, and leaves rounding and the optional alpha mix
// to Finish64.
inline void Pixel64(const TPreparedLut& Look, const TPixel64& S, TPixel64& D, bool UseAlpha) {
  float V[3] = {static_cast<float>(S.R) / 65535.0f, static_cast<float>(S.G) / 65535.0f,
                static_cast<float>(S.B) / 65535.0f};
  Look.Lookup(V[0], V[1], V[2]);
  Finish64(S, V, D, UseAlpha);
}

// One 8-bit pixel (see Apply32).
inline void Pixel32(const TPreparedLut& Look, const TVPixel32& S, TVPixel32& D) {
  const TBGRAPixel32 P = S.BGRA;
  // Fully transparent pixels are copied unchanged, colour included, with no lookup. Rows32 reaches
  // the same result by blending the source back in wherever alpha is zero.
  if (P.A == 0) {
    D = S;
    return;
  }
  const float V[3] = {static_cast<float>(P.R) / 255.0f, static_cast<float>(P.G) / 255.0f,
                      static_cast<float>(P.B) / 255.0f};
  float L[3] = {V[0], V[1], V[2]};
  Look.Lookup(L[0], L[1], L[2]);
  // The mix is on the 0..255 scale: (255 - A) * V + A * L with V and L as fractions. For example,
  // A = 128, V = 1, L = 0 gives 127; A = 255 gives 255 * L.
  const float A = P.A, InvA = static_cast<float>(255 - P.A);
  uint8_t O[3];
  for (int c = 0; c < 3; ++c)
    O[c] = static_cast<uint8_t>(RoundClamp(InvA * V[c] + A * L[c], 255.0f));
  D.BGRA = {O[2], O[1], O[0], P.A};
}

}  // namespace

// A width counts as supported when it is no wider than the CPU probe's result, comparing the
// enumerators by their order.
bool LutRowWidthSupported(TLutRowWidth Width) { return Width <= CpuRowWidth(); }
TLutRowWidth LutRowWidth() {
  // The width in use is the smaller of the CPU's width and the limit, so a limit can lower the
  // width but never raise it above what the hardware offers.
  return std::min(CpuRowWidth(), WidthLimit.load(std::memory_order_relaxed));
}
// Later Usable checks read the new limit.
void SetLutRowWidthLimit(TLutRowWidth Limit) { WidthLimit.store(Limit); }
bool LutSimdActive() { return LutRowWidth() != TLutRowWidth::Plain; }
// Allowing SIMD sets the widest limit, leaving the choice to the CPU; disallowing forces the
// scalar kernel in every Apply call.
void SetLutSimdAllowed(bool Allowed) {
  SetLutRowWidthLimit(Allowed ? TLutRowWidth::Sixteen : TLutRowWidth::Plain);
}

// Builds the state that Lookup and the row forms read. It returns false, and leaves the object not
// ready, when a plane is missing, a level count fails ValidLutLevels, or the planes hold fewer
// than NR * NG * NB nodes (the product is taken in 64 bits).
bool TPreparedLut::Prepare(const T3DLut& Lut, bool Interleave) {
  // Cleared first so that a failed Prepare leaves no stale state. Lookup then returns its
  // arguments unchanged, and Usable refuses the vector forms.
  FReady = false;
  FNodes.clear();
  const int32_t NR = Lut.NLRH, NG = Lut.NLGS, NB = Lut.NLBL;
  if (Lut.R == nullptr || Lut.G == nullptr || Lut.B == nullptr || !ValidLutLevels(NR) ||
      !ValidLutLevels(NG) || !ValidLutLevels(NB) ||
      int64_t(Lut.Count) < int64_t(NR) * NG * NB)
    return false;
  const int32_t Levels[3] = {NR, NG, NB};
  for (int a = 0; a < 3; ++a) {
    // FLast = Levels - 2 is the highest lower-corner index, so the upper corner I + 1 never passes
    // Levels - 1. With 17 levels, an input of 1 gives position 16; the index is capped to 15 and
    // the fraction becomes 1.
    FLast[a] = Levels[a] - 2;
    FScale[a] = static_cast<float>(Levels[a] - 1);
  }
  // Red is the fastest axis: node (r, g, b) sits at r + g * FSG + b * FSB. With 17 levels, FSG =
  // 17 and FSB = 289, so node (1, 2, 3) sits at 1 + 34 + 867 = 902.
  FSG = NR;
  FSB = int64_t(NR) * NG;
  const int64_t Count = FSB * NB;
  // The interleaved copy stores each node as four floats (R, G, B, 0), so BlendNodes fetches a
  // whole node with one 16-byte load. The pad is zeroed so those lanes hold defined values.
  if (Interleave) {
    FNodes.resize(static_cast<std::size_t>(4 * Count));
    float* D = FNodes.data();
    for (int64_t k = 0; k < Count; ++k) {
      D[4 * k] = Lut.R[k];
      D[4 * k + 1] = Lut.G[k];
      D[4 * k + 2] = Lut.B[k];
      D[4 * k + 3] = 0;
    }
    // With stride 4, FR, FG and FB point into the copy one float apart. Lookup reads both layouts
    // the same way, through these pointers and FStride.
    FR = D;
    FG = D + 1;
    FB = D + 2;
    FStride = 4;
  } else {
    // The planar layout keeps Lut's own plane pointers, so Lut's planes must stay allocated and
    // unchanged while this object is used.
    FR = Lut.R;
    FG = Lut.G;
    FB = Lut.B;
    FStride = 1;
  }
  FReady = true;
  return true;
}

// Transforms the colour in place. When the object is not ready, the values are left as passed.
void TPreparedLut::Lookup(float& Red, float& Green, float& Blue) const {
  if (!FReady) return;
  // Inputs are limited to 0..1 first, so out-of-range colours use the border cells.
  Red = Clamp01(Red);
  Green = Clamp01(Green);
  Blue = Clamp01(Blue);
  int32_t I[3];
  float F[3];
  const float V[3] = {Red, Green, Blue};
  for (int a = 0; a < 3; ++a) {
    // The integer part picks the cell. It is capped at FLast so that an input of exactly 1 uses
    // the last cell with fraction 1, not a cell beyond the grid.
    const float P = FScale[a] * V[a];
    I[a] = static_cast<int32_t>(P);
    if (I[a] > FLast[a]) I[a] = FLast[a];
    F[a] = P - static_cast<float>(I[a]);
  }
  // The offsets of the two planes bounding the cell on each axis are computed in 64 bits.
  // SelectTetrahedron takes fractions and offsets in B, G, R order.
  const int64_t OffB[2] = {I[2] * FSB, (I[2] + 1) * FSB};
  const int64_t OffG[2] = {I[1] * FSG, (I[1] + 1) * FSG};
  const int64_t OffR[2] = {I[0], int64_t(I[0]) + 1};
  const TLutTetrahedron T = SelectTetrahedron(F[2], F[1], F[0], OffB, OffG, OffR);
  // The same corners and weights serve all three channels; FStride steps over the interleaved
  // layout when it is present.
  Red = BlendTetrahedron(T, FR, FStride);
  Green = BlendTetrahedron(T, FG, FStride);
  Blue = BlendTetrahedron(T, FB, FStride);
}

// The eight-pixel forms; each returns how many leading pixels it did (a
// multiple of eight), the caller does the rest one by one.
struct TPreparedRows {
#ifdef KROMEL_LUT_AVX2
  // The lower cell index and fraction of one axis, per lane.
  struct TCell {
    __m256i I;
    __m256 F;
  };
  // The vector form of the scalar axis loop: truncate, cap at FLast, and take the fraction P - I.
  // Inputs come from Unit and are already within 0..1, so no clamp is needed.
  KROMEL_AVX2_INLINE static TCell Cell(const TPreparedLut& L, int Axis, __m256 V) {
    const __m256 P = _mm256_mul_ps(_mm256_set1_ps(L.FScale[Axis]), V);
    const __m256i I = _mm256_min_epi32(_mm256_cvttps_epi32(P), _mm256_set1_epi32(L.FLast[Axis]));
    return {I, _mm256_sub_ps(P, _mm256_cvtepi32_ps(I))};
  }

  // A gather scale of 4 means K holds float indices. The products are separate from the adds and
  // summed left to right, ((W0 N0 + W1 N1) + W2 N2) + W3 N3.
  KROMEL_AVX2_INLINE static __m256 Blend(const float* Plane, const __m256i K[4], const __m256 W[4]) {
    __m256 S = _mm256_add_ps(_mm256_mul_ps(W[0], _mm256_i32gather_ps(Plane, K[0], 4)),
                             _mm256_mul_ps(W[1], _mm256_i32gather_ps(Plane, K[1], 4)));
    S = _mm256_add_ps(S, _mm256_mul_ps(W[2], _mm256_i32gather_ps(Plane, K[2], 4)));
    return _mm256_add_ps(S, _mm256_mul_ps(W[3], _mm256_i32gather_ps(Plane, K[3], 4)));
  }

  // Eight colours in 0..1 through the kernel.
  KROMEL_AVX2_INLINE static void Lookup8(const TPreparedLut& L, __m256& R, __m256& G, __m256& B) {
    const TCell CR = Cell(L, 0, R), CG = Cell(L, 1, G), CB = Cell(L, 2, B);
    const __m256 fr = CR.F, fg = CG.F, fb = CB.F;
    const __m256i SB = _mm256_set1_epi32(static_cast<int32_t>(L.FSB));
    const __m256i SG = _mm256_set1_epi32(static_cast<int32_t>(L.FSG));
    const __m256i S1 = _mm256_set1_epi32(1);
    // Base is the lower corner's node index, b * FSB + g * FSG + r. It fits 32 bits because Usable
    // checked the node count.
    const __m256i Base =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(CB.I, SB), _mm256_mullo_epi32(CG.I, SG)), CR.I);
    const __m256 bg = _mm256_cmp_ps(fb, fg, _CMP_GT_OQ), gr = _mm256_cmp_ps(fg, fr, _CMP_GT_OQ);
    const __m256 br = _mm256_cmp_ps(fb, fr, _CMP_GT_OQ), rg = _mm256_cmp_ps(fr, fg, _CMP_GT_OQ);
    const __m256 rb = _mm256_cmp_ps(fr, fb, _CMP_GT_OQ);
    // The axis of the largest fraction and of the smallest, as the scalar
    // kernel's branches choose them (ties included).
    const __m256 XB = _mm256_and_ps(bg, br);
    // Trace with fr 0.2, fg 0.7, fb 0.5: bg is false, br true and rg false, so XB and XR are false
    // and DX stays SG, meaning the first step is along green. ZG and ZB are false, so DZ stays S1:
    // red, the smallest fraction, is the last axis stepped.
    const __m256 XR = _mm256_or_ps(_mm256_andnot_ps(br, bg), _mm256_andnot_ps(bg, rg));
    const __m256 ZG = _mm256_andnot_ps(gr, bg);
    const __m256 ZB = _mm256_andnot_ps(bg, _mm256_or_ps(rg, rb));
    // DX defaults to green, is replaced by red where XR is set, then by blue where XB is set. Byte
    // blends work because each compare lane is all ones or all zeros.
    __m256i DX = _mm256_blendv_epi8(SG, S1, _mm256_castps_si256(XR));
    DX = _mm256_blendv_epi8(DX, SB, _mm256_castps_si256(XB));
    __m256i DZ = _mm256_blendv_epi8(S1, SB, _mm256_castps_si256(ZB));
    DZ = _mm256_blendv_epi8(DZ, SG, _mm256_castps_si256(ZG));
    // All is one step on every axis. K[3] = Base + All is the far corner, and K[2] = Base + All -
    // DZ is the corner reached just before stepping the smallest axis.
    const __m256i All = _mm256_add_epi32(_mm256_add_epi32(SB, SG), S1);
    // Offsets in floats; written out so that they stay in registers.
    const int Shift = L.FStride == 4 ? 2 : 0;
    const __m256i K[4] = {
        _mm256_slli_epi32(Base, Shift), _mm256_slli_epi32(_mm256_add_epi32(Base, DX), Shift),
        _mm256_slli_epi32(_mm256_sub_epi32(_mm256_add_epi32(Base, All), DZ), Shift),
        _mm256_slli_epi32(_mm256_add_epi32(Base, All), Shift)};
    // Hi, Mid and Lo are the maximum, median and minimum fractions. The weights 1 - Hi, Hi - Mid,
    // Mid - Lo and Lo always sum to 1; fractions 0.7, 0.5, 0.2 give 0.3, 0.2, 0.3, 0.2.
    const __m256 Hi = _mm256_max_ps(_mm256_max_ps(fb, fg), fr);
    const __m256 Lo = _mm256_min_ps(_mm256_min_ps(fb, fg), fr);
    // Median of three: with b 0.5, g 0.7, r 0.2 this is max(0.5, min(0.7, 0.2)) = 0.5.
    const __m256 Mid = _mm256_max_ps(_mm256_min_ps(fb, fg), _mm256_min_ps(_mm256_max_ps(fb, fg), fr));
    const __m256 W[4] = {_mm256_sub_ps(_mm256_set1_ps(1.0f), Hi), _mm256_sub_ps(Hi, Mid),
                         _mm256_sub_ps(Mid, Lo), Lo};
    // The interleaved layout goes through BlendNodes. The planar layout gathers each channel with
    // the same indices and weights.
    if (L.FStride == 4) {
      BlendNodes(L.FR, K, W, R, G, B);
      return;
    }
    R = Blend(L.FR, K, W);
    G = Blend(L.FG, K, W);
    B = Blend(L.FB, K, W);
  }

  // The blend over interleaved nodes: each corner's R, G, B (and pad) come
  // in one 16-byte load, two pixels (j and j + 4) share a register, and the
  // four corners are blended in the kernel's order of operations; cheaper
  // than twelve gathers.
  KROMEL_AVX2_INLINE static void BlendNodes(const float* Nodes, const __m256i K[4],
                                            const __m256 W[4], __m256& R, __m256& G, __m256& B) {
    // The indices go to memory so that each lane's offset can be read as a scalar for the 16-byte
    // loads.
    alignas(32) int32_t Ks[4][8];
    for (int c = 0; c < 4; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(Ks[c]), K[c]);
    __m256 Q[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      // Pick spreads lane j's weight over the low 128 bits and lane j + 4's weight over the high
      // 128 bits, matching the two nodes loaded into that register.
      const __m256i Pick = _mm256_setr_epi32(j, j, j, j, j + 4, j + 4, j + 4, j + 4);
      __m256 T[4];
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c)
        T[c] = _mm256_mul_ps(_mm256_permutevar8x32_ps(W[c], Pick),
                             _mm256_loadu2_m128(Nodes + Ks[c][j + 4], Nodes + Ks[c][j]));
      // Q[j]'s low half holds pixel j's blended R, G, B and pad; its high half holds pixel j +
      // 4's.
      Q[j] = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(T[0], T[1]), T[2]), T[3]);
    }
    // Per 128-bit lane: four pixels' (R, G, B, pad) into R, G and B rows.
    const __m256 RG01 = _mm256_unpacklo_ps(Q[0], Q[1]), RG23 = _mm256_unpacklo_ps(Q[2], Q[3]);
    const __m256 B01 = _mm256_unpackhi_ps(Q[0], Q[1]), B23 = _mm256_unpackhi_ps(Q[2], Q[3]);
    // In the low lane, RG01 = R0 R1 G0 G1 and RG23 = R2 R3 G2 G3. Selector 0x44 takes elements 0
    // and 1 of each to give R0..R3, and 0xEE takes elements 2 and 3 to give G0..G3. The high lane
    // does the same for pixels 4..7.
    R = _mm256_shuffle_ps(RG01, RG23, 0x44);
    G = _mm256_shuffle_ps(RG01, RG23, 0xEE);
    B = _mm256_shuffle_ps(B01, B23, 0x44);
  }

  // rnd(255 * V) limited to 0..255 (NaN gives 0), as RoundClamp.
  KROMEL_AVX2_INLINE static __m256i ToByte(__m256 V) {
    // Max with zero comes before min: when X is NaN, max_ps returns its second operand, zero. The
    // conversion rounds in the current rounding mode.
    const __m256 X = _mm256_mul_ps(V, _mm256_set1_ps(255.0f));
    return _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(X, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
  }
  // rnd(65535 * V) limited to 0..65535 (NaN gives 0), as RoundClamp.
  KROMEL_AVX2_INLINE static __m256i ToWord(__m256 V) {
    const __m256 X = _mm256_mul_ps(V, _mm256_set1_ps(65535.0f));
    return _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(X, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f)));
  }
  // Builds B | G << 8 | R << 16 | A << 24, the pixel word layout that Rows32 unpacks.
  KROMEL_AVX2_INLINE static __m256i Pack(__m256i B, __m256i G, __m256i R, __m256i A) {
    return _mm256_or_si256(_mm256_or_si256(B, _mm256_slli_epi32(G, 8)),
                           _mm256_or_si256(_mm256_slli_epi32(R, 16), _mm256_slli_epi32(A, 24)));
  }

  // (In * Keep + A * Lc) / 65535 for sums below 2^26, where
  // (x + 1 + x / 65536) / 65536 equals x / 65535.
  KROMEL_AVX2_INLINE static __m256i MixWord(__m256i In, __m256i Lc, __m256i Keep, __m256i A) {
    // Examples: x = 65535 gives (65535 + 1 + 0) >> 16 = 1, and x = 65534 gives 65535 >> 16 = 0,
    // matching 65535 / 65535 and 65534 / 65535.
    const __m256i X = _mm256_add_epi32(_mm256_mullo_epi32(In, Keep), _mm256_mullo_epi32(A, Lc));
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(X, _mm256_set1_epi32(1)), _mm256_srli_epi32(X, 16)), 16);
  }
  // rnd(Keep * V + A * Lc) limited to 0..255.
  KROMEL_AVX2_INLINE static __m256i MixByte(__m256 V, __m256 Lc, __m256 Keep, __m256 A) {
    // Float mix on the 0..255 scale, as in Pixel32.
    const __m256 X = _mm256_add_ps(_mm256_mul_ps(Keep, V), _mm256_mul_ps(A, Lc));
    return _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(X, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
  }

  KROMEL_AVX2 static int64_t Rows64To32(const TPreparedLut& L, const TPixel64* Src, TVPixel32* Dst,
                                        int64_t Count, bool UseAlpha) {
    const __m256i B255 = _mm256_set1_epi32(255);
    int64_t i = 0;
    // Only whole groups of eight are done. The returned i tells the caller where the scalar loop
    // starts.
    for (; i + 8 <= Count; i += 8) {
      __m256i Ri, Gi, Bi, Ai;
      LoadWords(Src + i, Ri, Gi, Bi, Ai);
      // A8 serves both as the output alpha byte and as the base of Keep.
      const __m256i A8 = _mm256_srli_epi32(Ai, 8);
      // testz is true only when all eight alphas are zero. The mix then reduces to In * 255 /
      // 65535 with output alpha 0, exactly as the scalar path gives.
      if (UseAlpha && _mm256_testz_si256(Ai, Ai)) {
        // Eight transparent pixels (a view's margins): the mix keeps only
        // In * 255 / 65535, no lookup needed.
        const __m256i Zero = _mm256_setzero_si256();
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i),
                            Pack(MixWord(Bi, Zero, B255, Zero), MixWord(Gi, Zero, B255, Zero),
                                 MixWord(Ri, Zero, B255, Zero), Zero));
        continue;
      }
      __m256 R = Unit(Ri, 65535.0f), G = Unit(Gi, 65535.0f), B = Unit(Bi, 65535.0f);
      Lookup8(L, R, G, B);
      __m256i OR = ToByte(R), OG = ToByte(G), OB = ToByte(B);
      // Opaque pixels (A = 65535) mix to the LUT's bytes themselves.
      if (UseAlpha && !_mm256_testc_si256(Ai, _mm256_set1_epi32(0xFFFF))) {
        // (In * (255 - A8) + A * L) / 65535; the sum stays below 2^26, where
        // (x + 1 + x / 65536) / 65536 is x / 65535 exactly.
        const __m256i Keep = _mm256_sub_epi32(B255, A8);
        OR = MixWord(Ri, OR, Keep, Ai);
        OG = MixWord(Gi, OG, Keep, Ai);
        OB = MixWord(Bi, OB, Keep, Ai);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), Pack(OB, OG, OR, A8));
    }
    return i;
  }

  // Whole numbers to units: I / M, correctly rounded as the plain loop's
  // division, without one: the product by the rounded reciprocal, then one
  // step by its exact residual. That gives the quotient's bits for every
  // word over 65535 and every byte over 255; the product alone misses some,
  // which the row tests' near-ties show.
  KROMEL_AVX2_INLINE static __m256 Unit(__m256i I, float M) {
    // Q = X / M rounded through the reciprocal. fnmadd computes the residual X - Q * M exactly in
    // one rounding, and adding residual * Inv corrects Q toward the correctly rounded quotient.
    const __m256 X = _mm256_cvtepi32_ps(I), Max = _mm256_set1_ps(M), Inv = _mm256_set1_ps(1.0f / M);
    const __m256 Q = _mm256_mul_ps(X, Inv);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(Q, Max, X), Inv, Q);
  }

  // Eight 16-bit pixels' channels, one vector each.
  KROMEL_AVX2_INLINE static void LoadWords(const TPixel64* Src, __m256i& Ri, __m256i& Gi,
                                           __m256i& Bi, __m256i& Ai) {
    // Each 32-bit element holds two channel words: even elements hold R | G << 16 and odd elements
    // hold B | A << 16. The permute moves pixels 0..3's RG words to the low lane and their BA
    // words to the high lane.
    const __m256i Order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i Low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i P0 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src)), Order);
    const __m256i P1 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + 4)), Order);
    // Selector 0x20 joins the low lanes of both loads, giving RG for pixels 0..7; 0x31 joins the
    // high lanes, giving BA.
    const __m256i RG = _mm256_permute2x128_si256(P0, P1, 0x20);
    const __m256i BA = _mm256_permute2x128_si256(P0, P1, 0x31);
    Ri = _mm256_and_si256(RG, Low16);
    Gi = _mm256_srli_epi32(RG, 16);
    Bi = _mm256_and_si256(BA, Low16);
    Ai = _mm256_srli_epi32(BA, 16);
  }

  // (In * (65535 - A) + A * Lc) / 65535: the sum is at most 65535^2, below
  // 2^32, where (x + 1 + x / 65536) / 65536 equals x / 65535 exactly.
  KROMEL_AVX2_INLINE static __m256i MixWord16(__m256i In, __m256i Lc, __m256i Keep, __m256i A) {
    const __m256i X = _mm256_add_epi32(_mm256_mullo_epi32(In, Keep), _mm256_mullo_epi32(A, Lc));
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(X, _mm256_set1_epi32(1)), _mm256_srli_epi32(X, 16)), 16);
  }

  KROMEL_AVX2 static int64_t Rows64(const TPreparedLut& L, const TPixel64* Src, TPixel64* Dst,
                                    int64_t Count, bool UseAlpha) {
    const __m256i W65535 = _mm256_set1_epi32(65535);
    // In place the destination's alpha is the source's: no second read.
    const bool InPlace = Src == Dst;
    int64_t i = 0;
    for (; i + 8 <= Count; i += 8) {
      __m256i Ri, Gi, Bi, Ai;
      LoadWords(Src + i, Ri, Gi, Bi, Ai);
      __m256 R = Unit(Ri, 65535.0f), G = Unit(Gi, 65535.0f), B = Unit(Bi, 65535.0f);
      Lookup8(L, R, G, B);
      __m256i OR = ToWord(R), OG = ToWord(G), OB = ToWord(B);
      if (UseAlpha) {
        // Keep = 65535 - A, the full 16-bit weight, unlike the byte output's 255 - A/256.
        const __m256i Keep = _mm256_sub_epi32(W65535, Ai);
        OR = MixWord16(Ri, OR, Keep, Ai);
        OG = MixWord16(Gi, OG, Keep, Ai);
        OB = MixWord16(Bi, OB, Keep, Ai);
      }
      // The output words beside the destination's own alpha, back in pixel order.
      __m256i DA = Ai;
      // For a separate destination, its alpha words are loaded so that they are written back
      // unchanged, as Finish64 leaves D's alpha.
      if (!InPlace) {
        __m256i DR, DG, DB;
        LoadWords(Dst + i, DR, DG, DB, DA);
      }
      const __m256i RG = _mm256_or_si256(OR, _mm256_slli_epi32(OG, 16));
      const __m256i BA = _mm256_or_si256(OB, _mm256_slli_epi32(DA, 16));
      // unpacklo interleaves pixels 0, 1 (low lane) and 4, 5 (high lane) as RG, BA pairs; unpackhi
      // does pixels 2, 3 and 6, 7. Selector 0x20 then gathers pixels 0..3, and 0x31 gathers pixels
      // 4..7.
      const __m256i Lo = _mm256_unpacklo_epi32(RG, BA), Hi = _mm256_unpackhi_epi32(RG, BA);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), _mm256_permute2x128_si256(Lo, Hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i + 4),
                          _mm256_permute2x128_si256(Lo, Hi, 0x31));
    }
    return i;
  }

  KROMEL_AVX2 static int64_t Rows32(const TPreparedLut& L, const TVPixel32* Src, TVPixel32* Dst,
                                    int64_t Count) {
    const __m256i Byte = _mm256_set1_epi32(0xFF);
    int64_t i = 0;
    for (; i + 8 <= Count; i += 8) {
      const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
      // The pixel word is B | G << 8 | R << 16 | A << 24, as Pack builds it.
      const __m256i Bi = _mm256_and_si256(P, Byte);
      const __m256i Gi = _mm256_and_si256(_mm256_srli_epi32(P, 8), Byte);
      const __m256i Ri = _mm256_and_si256(_mm256_srli_epi32(P, 16), Byte);
      const __m256i Ai = _mm256_srli_epi32(P, 24);
      const __m256 VR = Unit(Ri, 255.0f), VG = Unit(Gi, 255.0f), VB = Unit(Bi, 255.0f);
      __m256 R = VR, G = VG, B = VB;
      Lookup8(L, R, G, B);
      // The mix uses the unlooked-up fractions VR, VG and VB, so they are kept apart from the R, G
      // and B that Lookup8 overwrites.
      const __m256 A = _mm256_cvtepi32_ps(Ai);
      const __m256 Keep = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(255), Ai));
      const __m256i Out =
          Pack(MixByte(VB, B, Keep, A), MixByte(VG, G, Keep, A), MixByte(VR, R, Keep, A), Ai);
      // Lanes with zero alpha take the source pixel unchanged, matching Pixel32's copy.
      const __m256i Clear = _mm256_cmpeq_epi32(Ai, _mm256_setzero_si256());
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), _mm256_blendv_epi8(Out, P, Clear));
    }
    return i;
  }
#endif

  // Whether the eight-pixel forms may run: AVX2 on, and every node offset
  // (times the stride) fits a 32-bit gather index.
  static bool Usable(const TPreparedLut& L) {
    // Refused when the object is not ready or the width in use is Plain.
    if (!L.FReady || LutRowWidth() == TLutRowWidth::Plain) return false;
    // FScale[2] + 1 is the blue level count, so Nodes = NR * NG * NB.
    const int64_t Nodes = L.FSB * (static_cast<int64_t>(L.FScale[2]) + 1);
    // Gather indices and the stored Ks are signed 32-bit, so the largest float offset must stay
    // below 2^31. For example, 256 levels per axis gives 16777216 nodes, times 4 is 67108864.
    return Nodes * L.FStride < (int64_t(1) << 31);
  }
};

// The sixteen-pixel forms on AVX-512: the eight-pixel forms' operations, in
// their order, on twice the lanes.
struct TPreparedRows16 {
#ifdef KROMEL_LUT_AVX2
  struct TCell {
    __m512i I;
    __m512 F;
  };
  // The same truncate, cap and fraction as the eight-pixel Cell.
  KROMEL_AVX512_INLINE static TCell Cell(const TPreparedLut& L, int Axis, __m512 V) {
    const __m512 P = _mm512_mul_ps(_mm512_set1_ps(L.FScale[Axis]), V);
    const __m512i I = _mm512_min_epi32(_mm512_cvttps_epi32(P), _mm512_set1_epi32(L.FLast[Axis]));
    return {I, _mm512_sub_ps(P, _mm512_cvtepi32_ps(I))};
  }

  KROMEL_AVX512_INLINE static __m512 Blend(const float* Plane, const __m512i K[4], const __m512 W[4]) {
    __m512 S = _mm512_add_ps(_mm512_mul_ps(W[0], _mm512_i32gather_ps(K[0], Plane, 4)),
                             _mm512_mul_ps(W[1], _mm512_i32gather_ps(K[1], Plane, 4)));
    S = _mm512_add_ps(S, _mm512_mul_ps(W[2], _mm512_i32gather_ps(K[2], Plane, 4)));
    return _mm512_add_ps(S, _mm512_mul_ps(W[3], _mm512_i32gather_ps(K[3], Plane, 4)));
  }

  // Interleaved nodes: pixels q, q + 4, q + 8 and q + 12 share a register,
  // one corner's R, G, B and pad per 128-bit lane.
  KROMEL_AVX512_INLINE static void BlendNodes(const float* Nodes, const __m512i K[4],
                                              const __m512 W[4], __m512& R, __m512& G, __m512& B) {
    alignas(64) int32_t Ks[4][16];
    for (int c = 0; c < 4; ++c) _mm512_store_si512(Ks[c], K[c]);
    __m512 Q[4];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const __m512i Pick = _mm512_setr_epi32(q, q, q, q, q + 4, q + 4, q + 4, q + 4, q + 8, q + 8,
                                             q + 8, q + 8, q + 12, q + 12, q + 12, q + 12);
      __m512 T[4];
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) {
        __m512 N = _mm512_castps128_ps512(_mm_loadu_ps(Nodes + Ks[c][q]));
        N = _mm512_insertf32x4(N, _mm_loadu_ps(Nodes + Ks[c][q + 4]), 1);
        N = _mm512_insertf32x4(N, _mm_loadu_ps(Nodes + Ks[c][q + 8]), 2);
        N = _mm512_insertf32x4(N, _mm_loadu_ps(Nodes + Ks[c][q + 12]), 3);
        T[c] = _mm512_mul_ps(_mm512_permutexvar_ps(Pick, W[c]), N);
      }
      Q[q] = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(T[0], T[1]), T[2]), T[3]);
    }
    const __m512 RG01 = _mm512_unpacklo_ps(Q[0], Q[1]), RG23 = _mm512_unpacklo_ps(Q[2], Q[3]);
    const __m512 B01 = _mm512_unpackhi_ps(Q[0], Q[1]), B23 = _mm512_unpackhi_ps(Q[2], Q[3]);
    R = _mm512_shuffle_ps(RG01, RG23, 0x44);
    G = _mm512_shuffle_ps(RG01, RG23, 0xEE);
    B = _mm512_shuffle_ps(B01, B23, 0x44);
  }

  KROMEL_AVX512_INLINE static void Lookup16(const TPreparedLut& L, __m512& R, __m512& G, __m512& B) {
    const TCell CR = Cell(L, 0, R), CG = Cell(L, 1, G), CB = Cell(L, 2, B);
    const __m512 fr = CR.F, fg = CG.F, fb = CB.F;
    const __m512i SB = _mm512_set1_epi32(static_cast<int32_t>(L.FSB));
    const __m512i SG = _mm512_set1_epi32(static_cast<int32_t>(L.FSG));
    const __m512i S1 = _mm512_set1_epi32(1);
    const __m512i Base =
        _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(CB.I, SB), _mm512_mullo_epi32(CG.I, SG)), CR.I);
    // Comparisons give bit masks instead of vector masks, combined with the same formulas as in
    // Lookup8.
    const __mmask16 bg = _mm512_cmp_ps_mask(fb, fg, _CMP_GT_OQ), gr = _mm512_cmp_ps_mask(fg, fr, _CMP_GT_OQ);
    const __mmask16 br = _mm512_cmp_ps_mask(fb, fr, _CMP_GT_OQ), rg = _mm512_cmp_ps_mask(fr, fg, _CMP_GT_OQ);
    const __mmask16 rb = _mm512_cmp_ps_mask(fr, fb, _CMP_GT_OQ);
    // The axis of the largest fraction and of the smallest, as in Lookup8.
    const __mmask16 XB = bg & br;
    const __mmask16 XR = (bg & ~br) | (~bg & rg);
    const __mmask16 ZG = bg & ~gr;
    const __mmask16 ZB = ~bg & (rg | rb);
    // mask_blend takes its second source where the mask bit is set, so DX again defaults to green,
    // becomes red for XR, then blue for XB.
    __m512i DX = _mm512_mask_blend_epi32(XR, SG, S1);
    DX = _mm512_mask_blend_epi32(XB, DX, SB);
    __m512i DZ = _mm512_mask_blend_epi32(ZB, S1, SB);
    DZ = _mm512_mask_blend_epi32(ZG, DZ, SG);
    const __m512i All = _mm512_add_epi32(_mm512_add_epi32(SB, SG), S1);
    const int Shift = L.FStride == 4 ? 2 : 0;  // as in Lookup8
    const __m512i K[4] = {
        _mm512_slli_epi32(Base, Shift), _mm512_slli_epi32(_mm512_add_epi32(Base, DX), Shift),
        _mm512_slli_epi32(_mm512_sub_epi32(_mm512_add_epi32(Base, All), DZ), Shift),
        _mm512_slli_epi32(_mm512_add_epi32(Base, All), Shift)};
    const __m512 Hi = _mm512_max_ps(_mm512_max_ps(fb, fg), fr);
    const __m512 Lo = _mm512_min_ps(_mm512_min_ps(fb, fg), fr);
    const __m512 Mid = _mm512_max_ps(_mm512_min_ps(fb, fg), _mm512_min_ps(_mm512_max_ps(fb, fg), fr));
    const __m512 W[4] = {_mm512_sub_ps(_mm512_set1_ps(1.0f), Hi), _mm512_sub_ps(Hi, Mid),
                         _mm512_sub_ps(Mid, Lo), Lo};
    if (L.FStride == 4) {
      BlendNodes(L.FR, K, W, R, G, B);
      return;
    }
    R = Blend(L.FR, K, W);
    G = Blend(L.FG, K, W);
    B = Blend(L.FB, K, W);
  }

  // I / M as the eight-pixel form's Unit.
  KROMEL_AVX512_INLINE static __m512 Unit(__m512i I, float M) {
    const __m512 X = _mm512_cvtepi32_ps(I), Max = _mm512_set1_ps(M), Inv = _mm512_set1_ps(1.0f / M);
    const __m512 Q = _mm512_mul_ps(X, Inv);
    return _mm512_fmadd_ps(_mm512_fnmadd_ps(Q, Max, X), Inv, Q);
  }
  // rnd(V) limited to 0..Max (NaN gives 0), as RoundClamp.
  KROMEL_AVX512_INLINE static __m512i Round(__m512 X, __m512 Max) {
    // Zero comes first in max so that NaN becomes 0.
    return _mm512_cvtps_epi32(_mm512_min_ps(_mm512_max_ps(X, _mm512_setzero_ps()), Max));
  }
  KROMEL_AVX512_INLINE static __m512i Pack(__m512i B, __m512i G, __m512i R, __m512i A) {
    return _mm512_or_si512(_mm512_or_si512(B, _mm512_slli_epi32(G, 8)),
                           _mm512_or_si512(_mm512_slli_epi32(R, 16), _mm512_slli_epi32(A, 24)));
  }
  // (In * Keep + A * Lc) / 65535 for sums below 2^32 (see MixWord16).
  KROMEL_AVX512_INLINE static __m512i MixWord(__m512i In, __m512i Lc, __m512i Keep, __m512i A) {
    const __m512i X = _mm512_add_epi32(_mm512_mullo_epi32(In, Keep), _mm512_mullo_epi32(A, Lc));
    return _mm512_srli_epi32(
        _mm512_add_epi32(_mm512_add_epi32(X, _mm512_set1_epi32(1)), _mm512_srli_epi32(X, 16)), 16);
  }

  // rnd(Keep * V + A * Lc) limited to 0..255.
  KROMEL_AVX512_INLINE static __m512i MixByte(__m512 V, __m512 Lc, __m512 Keep, __m512 A) {
    return Round(_mm512_add_ps(_mm512_mul_ps(Keep, V), _mm512_mul_ps(A, Lc)), _mm512_set1_ps(255.0f));
  }

  // Sixteen 16-bit pixels' channels, one vector each.
  KROMEL_AVX512_INLINE static void LoadWords(const TPixel64* Src, __m512i& Ri, __m512i& Gi,
                                             __m512i& Bi, __m512i& Ai) {
    const __m512i Even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i Odd = _mm512_add_epi32(Even, _mm512_set1_epi32(1));
    const __m512i Low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i P0 = _mm512_loadu_si512(Src), P1 = _mm512_loadu_si512(Src + 8);
    // Indices 0..15 pick from P0 and 16..31 from P1. The even indices collect the RG words of
    // pixels 0..15 and the odd indices their BA words.
    const __m512i RG = _mm512_permutex2var_epi32(P0, Even, P1);
    const __m512i BA = _mm512_permutex2var_epi32(P0, Odd, P1);
    Ri = _mm512_and_si512(RG, Low16);
    Gi = _mm512_srli_epi32(RG, 16);
    Bi = _mm512_and_si512(BA, Low16);
    Ai = _mm512_srli_epi32(BA, 16);
  }

  KROMEL_AVX512 static int64_t Rows64To32(const TPreparedLut& L, const TPixel64* Src, TVPixel32* Dst,
                                          int64_t Count, bool UseAlpha) {
    const __m512 ByteMax = _mm512_set1_ps(255.0f);
    const __m512i B255 = _mm512_set1_epi32(255);
    int64_t i = 0;
    for (; i + 16 <= Count; i += 16) {
      __m512i Ri, Gi, Bi, Ai;
      LoadWords(Src + i, Ri, Gi, Bi, Ai);
      const __m512i A8 = _mm512_srli_epi32(Ai, 8);
      // The mask is zero only when all sixteen alphas are zero.
      if (UseAlpha && _mm512_test_epi32_mask(Ai, Ai) == 0) {
        // Sixteen transparent pixels: In * 255 / 65535, no lookup needed.
        const __m512i Zero = _mm512_setzero_si512();
        _mm512_storeu_si512(Dst + i, Pack(MixWord(Bi, Zero, B255, Zero), MixWord(Gi, Zero, B255, Zero),
                                          MixWord(Ri, Zero, B255, Zero), Zero));
        continue;
      }
      __m512 R = Unit(Ri, 65535.0f), G = Unit(Gi, 65535.0f), B = Unit(Bi, 65535.0f);
      Lookup16(L, R, G, B);
      __m512i OR = Round(_mm512_mul_ps(R, ByteMax), ByteMax);
      __m512i OG = Round(_mm512_mul_ps(G, ByteMax), ByteMax);
      __m512i OB = Round(_mm512_mul_ps(B, ByteMax), ByteMax);
      // Opaque pixels (A = 65535) mix to the LUT's bytes themselves.
      if (UseAlpha && _mm512_cmpneq_epi32_mask(Ai, _mm512_set1_epi32(0xFFFF)) != 0) {
        const __m512i Keep = _mm512_sub_epi32(B255, A8);
        OR = MixWord(Ri, OR, Keep, Ai);
        OG = MixWord(Gi, OG, Keep, Ai);
        OB = MixWord(Bi, OB, Keep, Ai);
      }
      _mm512_storeu_si512(Dst + i, Pack(OB, OG, OR, A8));
    }
    return i;
  }

  KROMEL_AVX512 static int64_t Rows64(const TPreparedLut& L, const TPixel64* Src, TPixel64* Dst,
                                      int64_t Count, bool UseAlpha) {
    const __m512 WordMax = _mm512_set1_ps(65535.0f);
    const __m512i W65535 = _mm512_set1_epi32(65535);
    // Lo8 interleaves RG and BA words (indices 16 and up pick from BA) as RG0, BA0, ..., RG7, BA7,
    // giving pixels 0..7. Hi8 adds 8 to give pixels 8..15.
    const __m512i Lo8 = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i Hi8 = _mm512_add_epi32(Lo8, _mm512_set1_epi32(8));
    const bool InPlace = Src == Dst;
    int64_t i = 0;
    for (; i + 16 <= Count; i += 16) {
      __m512i Ri, Gi, Bi, Ai;
      LoadWords(Src + i, Ri, Gi, Bi, Ai);
      __m512 R = Unit(Ri, 65535.0f), G = Unit(Gi, 65535.0f), B = Unit(Bi, 65535.0f);
      Lookup16(L, R, G, B);
      __m512i OR = Round(_mm512_mul_ps(R, WordMax), WordMax);
      __m512i OG = Round(_mm512_mul_ps(G, WordMax), WordMax);
      __m512i OB = Round(_mm512_mul_ps(B, WordMax), WordMax);
      if (UseAlpha) {
        const __m512i Keep = _mm512_sub_epi32(W65535, Ai);
        OR = MixWord(Ri, OR, Keep, Ai);
        OG = MixWord(Gi, OG, Keep, Ai);
        OB = MixWord(Bi, OB, Keep, Ai);
      }
      __m512i DA = Ai;
      if (!InPlace) {
        __m512i DR, DG, DB;
        LoadWords(Dst + i, DR, DG, DB, DA);
      }
      const __m512i RG = _mm512_or_si512(OR, _mm512_slli_epi32(OG, 16));
      const __m512i BA = _mm512_or_si512(OB, _mm512_slli_epi32(DA, 16));
      _mm512_storeu_si512(Dst + i, _mm512_permutex2var_epi32(RG, Lo8, BA));
      _mm512_storeu_si512(Dst + i + 8, _mm512_permutex2var_epi32(RG, Hi8, BA));
    }
    return i;
  }

  KROMEL_AVX512 static int64_t Rows32(const TPreparedLut& L, const TVPixel32* Src, TVPixel32* Dst,
                                      int64_t Count) {
    const __m512i Byte = _mm512_set1_epi32(0xFF);
    int64_t i = 0;
    for (; i + 16 <= Count; i += 16) {
      const __m512i P = _mm512_loadu_si512(Src + i);
      const __m512i Bi = _mm512_and_si512(P, Byte);
      const __m512i Gi = _mm512_and_si512(_mm512_srli_epi32(P, 8), Byte);
      const __m512i Ri = _mm512_and_si512(_mm512_srli_epi32(P, 16), Byte);
      const __m512i Ai = _mm512_srli_epi32(P, 24);
      const __m512 VR = Unit(Ri, 255.0f), VG = Unit(Gi, 255.0f), VB = Unit(Bi, 255.0f);
      __m512 R = VR, G = VG, B = VB;
      Lookup16(L, R, G, B);
      const __m512 A = _mm512_cvtepi32_ps(Ai);
      const __m512 Keep = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(255), Ai));
      const __m512i Out = Pack(MixByte(VB, B, Keep, A), MixByte(VG, G, Keep, A),
                               MixByte(VR, R, Keep, A), Ai);
      // The bit is set where alpha is zero; those lanes take the source pixel.
      const __mmask16 Clear = _mm512_testn_epi32_mask(Ai, Ai);
      _mm512_storeu_si512(Dst + i, _mm512_mask_blend_epi32(Clear, Out, P));
    }
    return i;
  }
#endif

  static bool Usable(const TPreparedLut& L) {
    // Sixteen lanes need the Sixteen width plus all of the eight-pixel form's conditions.
    return LutRowWidth() == TLutRowWidth::Sixteen && TPreparedRows::Usable(L);
  }
};

// The widest usable form handles its whole groups, the eight-pixel form continues from there, and
// the scalar loop finishes. With Count 29: sixteen-wide does 16, eight-wide does 8, and the scalar
// loop does 5. With Count 37: 32, then 0, then 5.
void TPreparedLut::Apply64To32(const TPixel64* Src, TVPixel32* Dst, int64_t Count,
                               bool UseAlpha) const {
  int64_t i = 0;
#ifdef KROMEL_LUT_AVX2
  if (TPreparedRows16::Usable(*this))
    i = TPreparedRows16::Rows64To32(*this, Src, Dst, Count, UseAlpha);
  // When the sixteen-pixel form is not usable, i is still 0 and the eight-pixel form starts at the
  // first pixel.
  if (TPreparedRows::Usable(*this))
    i += TPreparedRows::Rows64To32(*this, Src + i, Dst + i, Count - i, UseAlpha);
#endif
  for (; i < Count; ++i) Pixel64To32(*this, Src[i], Dst[i], UseAlpha);
}

void TPreparedLut::Apply64(const TPixel64* Src, TPixel64* Dst, int64_t Count,
                           bool UseAlpha) const {
  int64_t i = 0;
#ifdef KROMEL_LUT_AVX2
  // The same three-stage split as Apply64To32, on 16-bit output.
  if (TPreparedRows16::Usable(*this))
    i = TPreparedRows16::Rows64(*this, Src, Dst, Count, UseAlpha);
  if (TPreparedRows::Usable(*this))
    i += TPreparedRows::Rows64(*this, Src + i, Dst + i, Count - i, UseAlpha);
#endif
  for (; i < Count; ++i) Pixel64(*this, Src[i], Dst[i], UseAlpha);
}

// The same three-stage split on 8-bit pixels. Transparent pixels pass through unchanged in every
// stage.
void TPreparedLut::Apply32(const TVPixel32* Src, TVPixel32* Dst, int64_t Count) const {
  int64_t i = 0;
#ifdef KROMEL_LUT_AVX2
  if (TPreparedRows16::Usable(*this))
    i = TPreparedRows16::Rows32(*this, Src, Dst, Count);
  if (TPreparedRows::Usable(*this))
    i += TPreparedRows::Rows32(*this, Src + i, Dst + i, Count - i);
#endif
  for (; i < Count; ++i) Pixel32(*this, Src[i], Dst[i]);
}

}  // namespace kromel
