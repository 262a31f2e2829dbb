// Each binary LUT format read back by its own reader: what the writer put
// in comes out, and writing the result again gives the same bytes.
#include <cmath>
#include <string>

#include "lut/lut.h"
#include "lut/lut_chunks.h"
#include "lut_test_support.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

using test::Hash01;
using test::LutTest;

// Shape of one round trip: NR, NG and NB are the level counts per axis, and What labels every
// failure message so a broken shape can be told apart.
struct TShape {
  const char* What;
  int32_t NR, NG, NB;
};

// Two cubic shapes and one non-cubic shape, so both the SetSize and SetLevels paths are covered.
// In 3x5x7 every axis has a different count, so a reader that swapped axes would fail
// ExpectSameShape.
const TShape Shapes[] = {
    {"cubic 2", 2, 2, 2}, {"cubic 17", 17, 17, 17}, {"non-cubic 3x5x7", 3, 5, 7}};

// Planes of the shape with distinct values, a few of them outside 0..1.
void MakeShape(T3DLut& Lut, const TShape& S) {
  // Equal counts go through SetSize(N). Any other shape goes through SetLevels, for example
  // {3,5,7} becomes SetLevels(3,5,7).
  const bool Cubic = S.NR == S.NG && S.NR == S.NB;
  ASSERT_TRUE(Cubic ? Lut.SetSize(S.NR) : Lut.SetLevels(S.NR, S.NG, S.NB));
  for (int32_t k = 0; k < Lut.Count; ++k) {
    // Scaling by 1.2 and subtracting 0.1 pushes R past both ends of the hash's range. The
    // arguments 3k, 3k+1 and 3k+2 give each channel of each node its own hash input.
    Lut.R[k] = Hash01(3 * k) * 1.2f - 0.1f;
    Lut.G[k] = Hash01(3 * k + 1);
    Lut.B[k] = Hash01(3 * k + 2);
  }
  // A name with spaces and an ampersand, so each format's name field is compared against a
  // non-trivial string.
  Lut.Name = "Teal & orange";
}

// Compares only the shape fields. Planes and names are checked by each test in the way its format
// allows.
void ExpectSameShape(const T3DLut& A, const T3DLut& B, const char* What) {
  EXPECT_EQ(A.NLRH, B.NLRH) << What;
  EXPECT_EQ(A.NLGS, B.NLGS) << What;
  EXPECT_EQ(A.NLBL, B.NLBL) << What;
  EXPECT_EQ(A.Size, B.Size) << What;
  EXPECT_EQ(A.NonCubic, B.NonCubic) << What;
  EXPECT_EQ(A.Count, B.Count) << What;
}

class LutFormatPairTest : public LutTest {
 protected:
  // Holds the files written by the KRS file pair.
  testing::TTestTempDir Dir{"kromel_lut_format_pairs"};
};

TEST_F(LutFormatPairTest, FullChunkRoundTrip) {
  for (const TShape& S : Shapes) {
    T3DLut Lut;
    MakeShape(Lut, S);
    // The explicit length 12 keeps the embedded NUL and the bytes after it. Without it the string
    // would end at "preset".
    Lut.Preset = std::make_unique<TMemoryStream>(std::string("preset\0bytes", 12));
    TMemoryStream First;
    ASSERT_TRUE(WriteLut3DChunk(First, Lut, true)) << S.What;
    // Rewinds so the reader starts at the chunk the writer just produced.
    First.SetPosition(0);
    T3DLut Back;
    bool Changed = false;
    ASSERT_TRUE(ReadLut3DChunk(First, Back, Changed)) << S.What;
    // Back started empty, so loading planes into it has to count as a change.
    EXPECT_TRUE(Changed) << S.What;
    // The reader must consume exactly the chunk, leaving nothing unread.
    EXPECT_EQ(First.Position(), First.Size()) << S.What;
    ExpectSameShape(Lut, Back, S.What);
    EXPECT_EQ(Back.Name, Lut.Name) << S.What;
    ASSERT_TRUE(Back.Preset) << S.What;
    EXPECT_EQ(Back.Preset->Bytes(), Lut.Preset->Bytes()) << S.What;
    for (int32_t k = 0; k < Lut.Count; ++k) {
      // The full chunk is expected to be lossless, so values must match exactly. ASSERT stops at
      // the first bad node.
      ASSERT_EQ(Back.R[k], Lut.R[k]) << S.What << " node " << k;
      ASSERT_EQ(Back.G[k], Lut.G[k]) << S.What << " node " << k;
      ASSERT_EQ(Back.B[k], Lut.B[k]) << S.What << " node " << k;
    }
    TMemoryStream Again;
    ASSERT_TRUE(WriteLut3DChunk(Again, Back, true)) << S.What;
    // Writing the read-back LUT again must give identical bytes, which shows the reader kept
    // everything the writer encodes.
    EXPECT_EQ(Again.Bytes(), First.Bytes()) << S.What;
    // The same planes again: nothing changed.
    First.SetPosition(0);
    // Changed still holds true from the first read, so this expectation also requires the reader
    // to assign it, not merely set it.
    ASSERT_TRUE(ReadLut3DChunk(First, Back, Changed)) << S.What;
    EXPECT_FALSE(Changed) << S.What;
  }
}

TEST_F(LutFormatPairTest, SingleChannelChunkRoundTrip) {
  for (const TShape& S : Shapes) {
    // Each shape runs twice, the second time with an all-zero R plane.
    for (const bool Zero : {false, true}) {
      T3DLut Lut;
      MakeShape(Lut, S);
      if (Zero) std::fill_n(Lut.R.get(), Lut.Count, 0.0f);
      TMemoryStream First;
      ASSERT_TRUE(WriteLutSingleChannelChunk(First, Lut)) << S.What;
      First.SetPosition(0);
      T3DLut Back;
      bool Changed = false;
      ASSERT_TRUE(ReadLutSingleChannelChunk(First, Back, Changed)) << S.What;
      EXPECT_EQ(First.Position(), First.Size()) << S.What;
      ExpectSameShape(Lut, Back, S.What);
      EXPECT_EQ(Back.Name, Lut.Name) << S.What;
      // Only R is compared, because this chunk carries a single plane.
      for (int32_t k = 0; k < Lut.Count; ++k) ASSERT_EQ(Back.R[k], Lut.R[k]) << S.What;
      TMemoryStream Again;
      ASSERT_TRUE(WriteLutSingleChannelChunk(Again, Back)) << S.What;
      EXPECT_EQ(Again.Bytes(), First.Bytes()) << S.What;
    }
  }
}

TEST_F(LutFormatPairTest, KrsRoundTrip) {
  for (const TShape& S : Shapes) {
    for (const bool EightBit : {true, false}) {
      // One quantisation level of the stored format.
      const float Step = EightBit ? 1.0f / 255 : 1.0f / 65535;
      T3DLut Lut;
      MakeShape(Lut, S);
      TMemoryStream First;
      ASSERT_TRUE(WriteKrsStream(First, Lut, Lut.Name, EightBit)) << S.What;
      First.SetPosition(0);
      T3DLut Back;
      ASSERT_TRUE(ReadKrsStream(First, Back)) << S.What;
      EXPECT_EQ(First.Position(), First.Size()) << S.What;
      ExpectSameShape(Lut, Back, S.What);
      EXPECT_EQ(Back.Name, Lut.Name) << S.What;
      auto Near = [&](float Written, float Read) {
        // The expected value is clamped to 0..1 first, so 1.1 is compared against 1.0. The
        // tolerance is half a level plus float slack. In eight-bit, 0.5 reads back as 128/255,
        // which is 1/510 away and exactly Step/2, so the 1e-7 slack is what keeps it inside.
        const float Expected = std::fmin(std::fmax(Written, 0.0f), 1.0f);
        return std::fabs(Read - Expected) <= Step / 2 + 1e-7f;
      };
      for (int32_t k = 0; k < Lut.Count; ++k) {
        ASSERT_TRUE(Near(Lut.R[k], Back.R[k])) << S.What << " node " << k;
        ASSERT_TRUE(Near(Lut.G[k], Back.G[k])) << S.What << " node " << k;
        ASSERT_TRUE(Near(Lut.B[k], Back.B[k])) << S.What << " node " << k;
      }
      TMemoryStream Again;
      // Writing the quantised values again must be stable and give the same bytes.
      ASSERT_TRUE(WriteKrsStream(Again, Back, Back.Name, EightBit)) << S.What;
      EXPECT_EQ(Again.Bytes(), First.Bytes()) << S.What;
      // The file pair writes and reads the same bytes.
      const std::string File = Dir.File(EightBit ? "eight.krs" : "sixteen.krs");
      ASSERT_TRUE(WriteKrsFile(File, Lut, Lut.Name, EightBit)) << S.What;
      T3DLut FromFile;
      ASSERT_TRUE(ReadKrsFile(File, FromFile)) << S.What;
      TMemoryStream Third;
      ASSERT_TRUE(WriteKrsStream(Third, FromFile, FromFile.Name, EightBit)) << S.What;
      // Comparing against First shows that the file reader and writer agree with the stream
      // format.
      EXPECT_EQ(Third.Bytes(), First.Bytes()) << S.What;
    }
  }
}

}  // namespace
}  // namespace kromel
