/*
 * Tests the 3D LUT object: sizing by one edge or by three level counts, the identity reset,
 * freeing and reuse of the four float planes, several kinds of copy, emptiness, zeroing, node
 * helpers and downsampling. Most tests build LUTs through MakeIdentity, which is SetSize followed
 * by SetDefault. Errors raised by the code under test are read back through the fixture's captured
 * messages. Planes are laid out red fastest, then green, then blue, so node (r, g, b) sits at r +
 * NLRH * (g + NLGS * b).
 */
#include "lut/lut.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "lut/lut_edit.h"
#include "lut_test_support.h"

namespace kromel {
namespace {

using test::LutTest;
using test::MakeIdentity;

// Adds nothing of its own; the inherited SetUp routes ErrorMessageProc into a list that Messages()
// and Reported() read.
class LutObjectTest : public LutTest {};

TEST_F(LutObjectTest, IdentityOf33Levels) {
  T3DLut Lut;
  MakeIdentity(Lut, 33);
  // 33 cubed gives 35937 nodes, so index 35936 is the white corner.
  EXPECT_EQ(Lut.Count, 35937);
  EXPECT_EQ(Lut.NLRH, 33);
  EXPECT_EQ(Lut.NLBL, 33);
  EXPECT_FALSE(Lut.NonCubic);
  EXPECT_FALSE(Lut.Valid);
  EXPECT_TRUE(Lut.DisplayReferred);
  EXPECT_TRUE(Lut.Name.empty());
  EXPECT_EQ(Lut.R[0], 0.0f);
  EXPECT_EQ(Lut.B[0], 0.0f);
  EXPECT_EQ(Lut.R[35936], 1.0f);
  EXPECT_EQ(Lut.G[35936], 1.0f);
  EXPECT_EQ(Lut.B[35936], 1.0f);
  // Node (r, g, b) = (5, 7, 9) at 5 + 33 * (7 + 33 * 9).
  const int I = 5 + 33 * (7 + 33 * 9);
  // The identity value at level k is k / (N - 1), so level 5 of 33 levels is 5/32; it is expected
  // to equal the float cast of the double quotient exactly.
  EXPECT_EQ(Lut.R[I], static_cast<float>(5.0 / 32));
  EXPECT_EQ(Lut.G[I], static_cast<float>(7.0 / 32));
  EXPECT_EQ(Lut.B[I], static_cast<float>(9.0 / 32));
  // The identity reset leaves the alpha plane at zero.
  for (int i = 0; i < Lut.Count; ++i) ASSERT_EQ(Lut.A[i], 0.0f);
}

TEST_F(LutObjectTest, TwoLevelCornersRedFastest) {
  T3DLut Lut;
  MakeIdentity(Lut, 2);
  // With two levels red flips at every index, green every two and blue every four, so the bits of
  // i are (r, g, b).
  const float Expected[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Lut.R[i], Expected[i][0]) << i;
    EXPECT_EQ(Lut.G[i], Expected[i][1]) << i;
    EXPECT_EQ(Lut.B[i], Expected[i][2]) << i;
  }
}

// Sizes outside 2..256 (and products that overflow 32 bits) are refused and
// leave an empty LUT rather than sizes without planes.
TEST_F(LutObjectTest, SetSizeRefusesBadSizesAndLeavesEmpty) {
  // 1291 cubed is 2151685171, just past the largest int32_t; every other value here is below 2 or
  // above 256.
  for (int32_t N : {0, 1, -1, 257, 1291, 2048, INT_MAX, INT_MIN}) {
    T3DLut Lut;
    // Starting from a filled 5-level LUT shows that a refused size also drops the earlier planes
    // and counts.
    MakeIdentity(Lut, 5);
    EXPECT_FALSE(Lut.SetSize(N)) << N;
    EXPECT_EQ(Lut.R, nullptr) << N;
    EXPECT_EQ(Lut.A, nullptr) << N;
    EXPECT_EQ(Lut.Size, 0) << N;
    EXPECT_EQ(Lut.Count, 0) << N;
    EXPECT_EQ(Lut.NLRH, 0) << N;
    EXPECT_TRUE(Lut.IsEmpty()) << N;
    // SetDefault afterwards must not write anywhere.
    Lut.SetDefault();
    EXPECT_EQ(Lut.R, nullptr);
  }
}

TEST_F(LutObjectTest, SetLevelsRefusesBadCounts) {
  T3DLut Lut;
  // Each refused call has one bad count: 1 level, 0 levels, a negative count, or 100000 blue
  // levels.
  EXPECT_FALSE(Lut.SetLevels(144, 1, 16));
  EXPECT_FALSE(Lut.SetLevels(144, 10, 0));
  EXPECT_FALSE(Lut.SetLevels(-144, 10, 16));
  EXPECT_FALSE(Lut.SetLevels(144, 10, 100000));
  EXPECT_EQ(Lut.R, nullptr);
  EXPECT_EQ(Lut.Count, 0);
  ASSERT_TRUE(Lut.SetLevels(144, 10, 16));
  // 144 * 10 * 16 = 23040 nodes; Size stays 0 because no single edge describes the grid, and
  // NonCubic is set instead.
  EXPECT_EQ(Lut.Count, 23040);
  EXPECT_EQ(Lut.Size, 0);
  EXPECT_TRUE(Lut.NonCubic);
  EXPECT_FALSE(Lut.IsEmpty());
}

TEST_F(LutObjectTest, SetDefaultOfNonCubicLut) {
  T3DLut Lut;
  ASSERT_TRUE(Lut.SetLevels(5, 3, 2));
  Lut.SetDefault();
  // Each axis divides by its own count minus one: red 4/4 = 1, green 1/2 = 0.5, blue 1/1 = 1.
  const int I = 4 + 5 * (1 + 3 * 1);  // (r, g, b) = (4, 1, 1)
  EXPECT_EQ(Lut.R[I], 1.0f);
  EXPECT_EQ(Lut.G[I], 0.5f);
  EXPECT_EQ(Lut.B[I], 1.0f);
}

TEST_F(LutObjectTest, SetDefaultReportsZeroLevelsInOrder) {
  T3DLut Lut;
  Lut.SetDefault();
  // An unsized LUT reports one message per zero count, in the order blue, green, red, and
  // allocates nothing.
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[0], "Error in T3DLut.SetDefault - NLBL=0");
  EXPECT_EQ(Messages()[1], "Error in T3DLut.SetDefault - NLGS=0");
  EXPECT_EQ(Messages()[2], "Error in T3DLut.SetDefault - NLRH=0");
  EXPECT_EQ(Lut.R, nullptr);
  EXPECT_TRUE(Lut.DisplayReferred);
}

// The state a failed chunk read or FreeData leaves (level counts, no
// planes): the identity reset makes the planes first.
TEST_F(LutObjectTest, SetDefaultAfterFreeDataAllocates) {
  T3DLut Lut;
  MakeIdentity(Lut, 9);
  // FreeData drops the planes but keeps the level counts, which is what lets SetDefault rebuild
  // planes of the same shape.
  Lut.FreeData();
  EXPECT_EQ(Lut.R, nullptr);
  EXPECT_EQ(Lut.NLRH, 9);
  Lut.SetDefault();
  ASSERT_NE(Lut.R, nullptr);
  EXPECT_EQ(Lut.Size, 9);
  EXPECT_EQ(Lut.B[Lut.Count - 1], 1.0f);

  T3DLut Mask;
  ASSERT_TRUE(Mask.SetLevels(144, 10, 16));
  Mask.FreeData();
  Mask.SetDefault();
  ASSERT_NE(Mask.R, nullptr);
  EXPECT_TRUE(Mask.NonCubic);
  EXPECT_EQ(Mask.Count, 23040);
}

// Planes of a freed LUT are kept for the next LUT of their size (touched
// already, so no page faults): it gets them zeroed, whatever they held.
TEST_F(LutObjectTest, PlanesKeptFromAFreedLutComeBackZeroed) {
  // Old's scope ends before New is sized, so Old's planes are released first and can be handed to
  // New.
  for (const int32_t Size : {33, 65}) {
    SCOPED_TRACE(Size);
    const float* Held[4];
    {
      T3DLut Old;
      ASSERT_TRUE(Old.SetSize(Size));
      // 0.75 everywhere makes any missed zeroing visible in New.
      for (float* Plane : std::initializer_list<float*>{Old.R, Old.G, Old.B, Old.A}) std::fill_n(Plane, Old.Count, 0.75f);
      Held[0] = Old.R, Held[1] = Old.G, Held[2] = Old.B, Held[3] = Old.A;
    }
    T3DLut New;
    ASSERT_TRUE(New.SetSize(Size));
    bool Reused = false;
    for (const float* Plane : std::initializer_list<const float*>{New.R, New.G, New.B, New.A}) {
      EXPECT_EQ(std::count(Plane, Plane + New.Count, 0.0f), New.Count);
      // Reused becomes true if any of New's plane pointers equals one of Old's.
      Reused = Reused || std::find(std::begin(Held), std::end(Held), Plane) != std::end(Held);
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_TRUE(Reused);
#endif
  }
}

TEST_F(LutObjectTest, EnsureSize) {
  T3DLut Lut;
  MakeIdentity(Lut, 5);
  Lut.Valid = true;
  Lut.R[7] = 0.25f;
  // The same size keeps the values and the Valid flag; a different size reallocates, clears Valid
  // and gives 4^3 = 64 zeroed nodes.
  ASSERT_TRUE(Lut.EnsureSize(5));
  EXPECT_TRUE(Lut.Valid);
  EXPECT_EQ(Lut.R[7], 0.25f);
  ASSERT_TRUE(Lut.EnsureSize(4));
  EXPECT_FALSE(Lut.Valid);
  EXPECT_EQ(Lut.Count, 64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Lut.R[i], 0.0f);
}

TEST_F(LutObjectTest, CopyFromCubic) {
  T3DLut Src, Dst;
  MakeIdentity(Src, 7);
  Src.R[3] = 0.75f;
  Src.A[3] = 0.5f;
  Src.MaxR = 1000;
  Src.ColorSpace = lcsLAB;
  Src.DisplayReferred = false;
  Src.Name = "source";
  Src.ColorModelPreferences.Gamma = 2.4f;
  Src.Preset = std::make_unique<TMemoryStream>("KRMP-bytes");
  Dst.Name = "kept";
  Dst.ImageProfile = "sRGB";
  int Fired = 0;
  Dst.OnChange = [&](TLut*) { ++Fired; };
  // CopyFrom takes the planes and the record fields (maxima, colour space, display referral,
  // colour model preferences, preset). It keeps the destination's Name, ImageProfile and OnChange,
  // and does not fire OnChange.
  ASSERT_TRUE(Dst.CopyFrom(Src));
  EXPECT_EQ(Dst.Size, 7);
  EXPECT_EQ(Dst.R[3], 0.75f);
  EXPECT_EQ(Dst.A[3], 0.5f);
  EXPECT_EQ(Dst.MaxR, 1000);
  EXPECT_EQ(Dst.ColorSpace, lcsLAB);
  EXPECT_FALSE(Dst.DisplayReferred);
  EXPECT_EQ(Dst.ColorModelPreferences.Gamma, 2.4f);
  EXPECT_EQ(Dst.Name, "kept");
  EXPECT_EQ(Dst.ImageProfile, "sRGB");
  EXPECT_TRUE(Dst.OnChange);
  EXPECT_EQ(Fired, 0);
  // The preset is an independent copy.
  Src.Preset.reset();
  ASSERT_TRUE(Dst.Preset);
  EXPECT_EQ(Dst.Preset->Bytes(), "KRMP-bytes");
}

// A 144 x 10 x 16 mask copied by its level counts, not emptied.
TEST_F(LutObjectTest, CopyFromNonCubicCopiesByLevelCounts) {
  T3DLut Mask, Copy;
  ASSERT_TRUE(Mask.SetLevels(144, 10, 16));
  // Each red value equals its own index, so reading node 23039 checks that the whole plane was
  // copied by count.
  for (int i = 0; i < Mask.Count; ++i) Mask.R[i] = static_cast<float>(i);
  // The destination starts as a 17-level cube, so the copy must reshape it.
  MakeIdentity(Copy, 17);
  ASSERT_TRUE(Copy.CopyFrom(Mask));
  EXPECT_FALSE(Copy.IsEmpty());
  EXPECT_TRUE(Copy.NonCubic);
  EXPECT_EQ(Copy.Size, 0);
  EXPECT_EQ(Copy.NLRH, 144);
  EXPECT_EQ(Copy.NLGS, 10);
  EXPECT_EQ(Copy.NLBL, 16);
  ASSERT_EQ(Copy.Count, 23040);
  EXPECT_EQ(Copy.R[23039], 23039.0f);
  // And back into a cubic LUT.
  T3DLut Cube;
  MakeIdentity(Cube, 3);
  ASSERT_TRUE(Copy.CopyFrom(Cube));
  EXPECT_FALSE(Copy.NonCubic);
  EXPECT_EQ(Copy.Size, 3);
  EXPECT_EQ(Copy.NLRH, 3);
}

// Copies of several sizes moved in one walk (the largest count's): each
// gets its own source's values on every plane.
TEST_F(LutObjectTest, CopiesShapedFirstAreFilledInOneWalk) {
  // The sizes include a repeated 33 and a largest of 65, whose count sets the length of the single
  // walk.
  const int32_t Sizes[] = {33, 2, 17, 65, 33};
  constexpr int32_t N = 5;
  T3DLut Src[N], Dst[N];
  // One descriptor per pair, plus one for the empty copy that follows the loop.
  T3DLut::TPlaneCopy Planes[N + 1];
  for (int32_t I = 0; I < N; ++I) {
    MakeIdentity(Src[I], Sizes[I]);
    for (int32_t k = 0; k < Src[I].Count; ++k) {
      // Values are unique across LUTs: the largest, 4 * 1000000 + 274624, is still below 2^24 and
      // exact in float, so a plane sent to the wrong destination fails.
      Src[I].R[k] = float(I * 1000000 + k);
      Src[I].A[k] = float(-k);
    }
    Src[I].MaxG = float(I);
    // Shapes Dst and fills its record now, recording the plane pair in Planes[I]; the values are
    // moved later.
    ASSERT_TRUE(Dst[I].CopyFromExceptValues(Src[I], false, Planes[I]));
    EXPECT_EQ(Dst[I].MaxG, float(I));  // the record is there before the values
  }
  T3DLut Empty, Emptied;
  MakeIdentity(Emptied, 5);
  // An empty source gives a descriptor with Count 0, so the walk has nothing to move for it.
  ASSERT_TRUE(Emptied.CopyFromExceptValues(Empty, false, Planes[N]));
  EXPECT_EQ(Emptied.R, nullptr);
  EXPECT_EQ(Planes[N].Count, 0);
  // One call moves all six descriptors.
  CopyLutPlanes(Planes, N + 1);
  for (int32_t I = 0; I < N; ++I) {
    ASSERT_EQ(Dst[I].Count, Src[I].Count);
    for (int32_t k = 0; k < Src[I].Count; ++k) {
      ASSERT_EQ(Dst[I].R[k], Src[I].R[k]) << I << " " << k;
      ASSERT_EQ(Dst[I].G[k], Src[I].G[k]) << I << " " << k;
      ASSERT_EQ(Dst[I].B[k], Src[I].B[k]) << I << " " << k;
      ASSERT_EQ(Dst[I].A[k], Src[I].A[k]) << I << " " << k;
    }
  }
}

TEST_F(LutObjectTest, CopyFromEmptySourceEmpties) {
  T3DLut Empty, Dst;
  MakeIdentity(Dst, 4);
  ASSERT_TRUE(Dst.CopyFrom(Empty));
  EXPECT_TRUE(Dst.IsEmpty());
  EXPECT_EQ(Dst.R, nullptr);
}

TEST_F(LutObjectTest, CopyRGBFromChecksSizes) {
  T3DLut A, B;
  MakeIdentity(A, 3);
  MakeIdentity(B, 4);
  // Edges of 3 and 4 are reported and leave A at its own size.
  A.CopyRGBFrom(B);
  EXPECT_TRUE(Reported("Error in T3DLut.CopyRGBFrom - Sizes mismatch"));
  EXPECT_EQ(A.Size, 3);
}

TEST_F(LutObjectTest, CopyMaskedFrom) {
  T3DLut Self, Src;
  MakeIdentity(Self, 3);
  MakeIdentity(Src, 3);
  for (int i = 0; i < Src.Count; ++i) Src.R[i] = Src.G[i] = Src.B[i] = 0.5f;
  // Weight 1 keeps this LUT, 0 takes the source, 0.25 blends.
  for (int i = 0; i < Self.Count; ++i) Self.A[i] = 1;
  Self.A[1] = 0;
  Self.A[2] = 0.25f;
  const float R2 = Self.R[2];
  Self.CopyMaskedFrom(Src);
  // Node 0 has weight 1 and keeps its own 0; the last node keeps its 1 in the same way.
  EXPECT_EQ(Self.R[0], 0.0f);
  EXPECT_EQ(Self.R[1], 0.5f);
  // At weight 0.25 the result is 0.75 * 0.5 + 1.0 * 0.25 = 0.625, because identity node 2 of 3
  // levels has red 2/2 = 1.
  EXPECT_FLOAT_EQ(Self.R[2], 0.75f * 0.5f + R2 * 0.25f);
  EXPECT_EQ(Self.R[Self.Count - 1], 1.0f);

  T3DLut Other;
  MakeIdentity(Other, 4);
  const float Before = Self.R[5];
  // With different sizes the call reports and leaves the values untouched.
  Self.CopyMaskedFrom(Other);
  EXPECT_TRUE(Reported("Error in T3DLut.CopyMaskedFrom: LUT Sizes differ"));
  EXPECT_EQ(Self.R[5], Before);
}

TEST_F(LutObjectTest, IsEmpty) {
  // The static form treats a null pointer as empty.
  EXPECT_TRUE(T3DLut::IsEmpty(nullptr));
  T3DLut Lut;
  EXPECT_TRUE(Lut.IsEmpty());
  ASSERT_TRUE(Lut.SetSize(2));
  EXPECT_FALSE(Lut.IsEmpty());
  EXPECT_FALSE(T3DLut::IsEmpty(&Lut));
  Lut.FreeData();
  EXPECT_TRUE(Lut.IsEmpty());
}

TEST_F(LutObjectTest, ZeroDataAndSetNil) {
  T3DLut Lut;
  int Fired = 0;
  Lut.OnChange = [&](TLut* Sender) {
    EXPECT_EQ(Sender, &Lut);
    ++Fired;
  };
  // Without planes ZeroData does nothing, so OnChange does not fire. With planes it fires once and
  // clears R, G and B, leaving A[7] at 0.5.
  Lut.ZeroData();
  EXPECT_EQ(Fired, 0);
  MakeIdentity(Lut, 2);
  Lut.A[7] = 0.5f;
  Lut.ZeroData();
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(Lut.R[7], 0.0f);
  EXPECT_EQ(Lut.A[7], 0.5f);

  // The static form with null only reports an error.
  TLut::SetNil(nullptr);
  EXPECT_TRUE(Reported("TLUT.SetNil Error! T3DLut not created!"));
  // Planes owned elsewhere: SetNil forgets them without releasing.
  float* Planes[4] = {Lut.R, Lut.G, Lut.B, Lut.A};
  Lut.SetNil();
  EXPECT_EQ(Lut.R, nullptr);
  EXPECT_EQ(Lut.Count, 0);
  // SetNil only dropped the pointers, so the test releases the planes itself.
  for (float* P : Planes) delete[] P;
}

TEST_F(LutObjectTest, NodeHelpers) {
  T3DLut Lut;
  MakeIdentity(Lut, 3);
  // The arguments run (b, g, r), so (2, 1, 0) is index 0 + 3 * (1 + 3 * 2). A red of 1.5 comes
  // back as 1.0, while a blue of -0.5 is stored as given.
  SetNodeCapped(Lut, 2, 1, 0, 1.5f, 0.25f, -0.5f);
  const int I = 0 + 3 * (1 + 3 * 2);
  EXPECT_EQ(Lut.R[I], 1.0f);
  EXPECT_EQ(Lut.G[I], 0.25f);
  EXPECT_EQ(Lut.B[I], -0.5f);
  SetNodeCapped(Lut, 3, 0, 0, 0, 0, 0);  // outside: ignored
  TRGBAPixel128 P;
  // Grey level 1 of 3 reads 1/2 on each colour, with the node's alpha of 0.
  GetGreyPixel(Lut, 1, P);
  EXPECT_EQ(P.R, 0.5f);
  EXPECT_EQ(P.G, 0.5f);
  EXPECT_EQ(P.B, 0.5f);
  EXPECT_EQ(P.A, 0.0f);
}

TEST_F(LutObjectTest, Downsampling) {
  T3DLut Half;
  MakeIdentity(Half, 33);
  DownsampleHalf(Half);
  EXPECT_EQ(Half.Size, 16);
  EXPECT_EQ(Half.NLBL, 16);
  EXPECT_EQ(Half.Count, 4096);
  // New node (r, g, b) is old node (2r, 2g, 2b).
  const int I = 15 + 16 * (3 + 16 * 7);
  // The new node (15, 3, 7) is the old node (30, 6, 14), giving 30/32, 6/32 and 14/32.
  EXPECT_EQ(Half.R[I], static_cast<float>(30.0 / 32));
  EXPECT_EQ(Half.G[I], static_cast<float>(6.0 / 32));
  EXPECT_EQ(Half.B[I], static_cast<float>(14.0 / 32));

  T3DLut Third;
  MakeIdentity(Third, 17);
  DownsampleThird(Third);
  EXPECT_EQ(Third.Size, 6);
  // 17 levels become 6, and new red level 5 is old level 15, which is 15/16.
  EXPECT_EQ(Third.R[5], 15.0f / 16);

  // Too small to halve: unchanged.
  T3DLut Small;
  MakeIdentity(Small, 3);
  DownsampleHalf(Small);
  EXPECT_EQ(Small.Size, 3);
}

}  // namespace
}  // namespace kromel
