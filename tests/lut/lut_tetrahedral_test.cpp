// The prepared lookup: its eight- and sixteen-pixel forms give the bits of
// the plain one, and the colour and image paths give one result.
#include "lut/lut_tetrahedral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lut/lut_apply.h"
#include "lut/lut_lookup.h"
#include "lut_test_support.h"

namespace kromel {
namespace {

using test::Hash01;

// The vector widths this processor can run, each to be checked against the
// plain loop.
std::vector<TLutRowWidth> VectorWidths() {
  std::vector<TLutRowWidth> Widths;
  for (TLutRowWidth W : {TLutRowWidth::Eight, TLutRowWidth::Sixteen})
    if (LutRowWidthSupported(W)) Widths.push_back(W);
  return Widths;
}

// Words that hit grid nodes, ties between channels and the ends of the range
// as well as random values.
uint16_t TestWord(uint32_t i, uint32_t c, int32_t N) {
  switch (i % 5) {
    case 0: return static_cast<uint16_t>(65535 * ((i / 5 + c) % N) / (N - 1));
    case 1: return static_cast<uint16_t>(Hash01(i) * 65535.0f);  // the same on every channel
    case 2: return c == 2 ? 65535 : 0;
    default: return static_cast<uint16_t>(Hash01(4 * i + c) * 65535.0f);
  }
}

class PreparedLut : public ::testing::TestWithParam<std::tuple<int32_t, int32_t, int32_t, bool>> {
 protected:
  void SetUp() override {
    const auto [NR, NG, NB, Interleave] = GetParam();
    if (NR == NG && NG == NB)
      ASSERT_TRUE(Lut.SetSize(NR));
    else
      ASSERT_TRUE(Lut.SetLevels(NR, NG, NB));
    for (int32_t k = 0; k < Lut.Count; ++k) {
      Lut.R[k] = Hash01(3 * k) * 1.4f - 0.2f;
      Lut.G[k] = Hash01(3 * k + 1);
      Lut.B[k] = Hash01(3 * k + 2);
    }
    ASSERT_TRUE(Look.Prepare(Lut, Interleave));
  }
  void TearDown() override { SetLutSimdAllowed(true); }
  T3DLut Lut;
  TPreparedLut Look;
};

TEST_P(PreparedLut, EightPixelFormMatchesPlainLoop) {
  const int32_t N = std::get<0>(GetParam());
  const int32_t Count = 1003;  // a tail after the last group of eight
  std::vector<TPixel64> Src(Count);
  std::vector<TVPixel32> Src8(Count);
  for (int32_t i = 0; i < Count; ++i) {
    // A run of whole opaque groups; elsewhere every third pixel opaque.
    const bool Opaque = i % 3 == 0 || (i >= 600 && i < 664);
    const uint16_t A = Opaque ? 65535 : static_cast<uint16_t>(Hash01(7 * i) * 65535.0f);
    // Scattered transparent pixels, and a run of whole transparent groups.
    const bool Clear = i % 11 == 0 || (i >= 403 && i < 445);
    Src[i].Init(TestWord(i, 0, N), TestWord(i, 1, N), TestWord(i, 2, N), Clear ? 0 : A);
    Src8[i].BGRA = {static_cast<uint8_t>(Src[i].B >> 8), static_cast<uint8_t>(Src[i].G >> 8),
                    static_cast<uint8_t>(Src[i].R >> 8), static_cast<uint8_t>(Src[i].A >> 8)};
  }
  for (TLutRowWidth Width : VectorWidths()) {
    SCOPED_TRACE(::testing::Message() << "width " << static_cast<int>(Width));
    std::vector<TVPixel32> Plain(Count), Fast(Count), Plain8(Count), Fast8(Count);
    std::vector<TPixel64> Plain16(Count), Fast16(Count);
    for (auto* V : {&Plain16, &Fast16})
      for (TPixel64& P : *V) P.A = 1234;  // the 16-bit forms leave alpha
    for (bool UseAlpha : {false, true}) {
      SetLutSimdAllowed(false);
      Look.Apply64To32(Src.data(), Plain.data(), Count, UseAlpha);
      Look.Apply64(Src.data(), Plain16.data(), Count, UseAlpha);
      Look.Apply32(Src8.data(), Plain8.data(), Count);
      SetLutRowWidthLimit(Width);
      Look.Apply64To32(Src.data(), Fast.data(), Count, UseAlpha);
      Look.Apply64(Src.data(), Fast16.data(), Count, UseAlpha);
      Look.Apply32(Src8.data(), Fast8.data(), Count);
      for (int32_t i = 0; i < Count; ++i) {
        ASSERT_EQ(Plain[i].Value, Fast[i].Value) << "16-bit pixel " << i << " alpha " << UseAlpha;
        ASSERT_EQ(Plain8[i].Value, Fast8[i].Value) << "8-bit pixel " << i;
        ASSERT_TRUE(Plain16[i].R == Fast16[i].R && Plain16[i].G == Fast16[i].G &&
                    Plain16[i].B == Fast16[i].B && Fast16[i].A == 1234 && Plain16[i].A == 1234)
            << "16-bit output, pixel " << i;
      }
    }
    // In place gives the same as into another image.
    std::vector<TVPixel32> InPlace = Src8;
    Look.Apply32(InPlace.data(), InPlace.data(), Count);
    for (int32_t i = 0; i < Count; ++i) ASSERT_EQ(InPlace[i].Value, Fast8[i].Value) << i;
    std::vector<TPixel64> InPlace16 = Src;
    Look.Apply64(InPlace16.data(), InPlace16.data(), Count, true);
    for (int32_t i = 0; i < Count; ++i)
      ASSERT_TRUE(InPlace16[i].R == Fast16[i].R && InPlace16[i].G == Fast16[i].G &&
                  InPlace16[i].B == Fast16[i].B && InPlace16[i].A == Src[i].A)
          << "16-bit in place, pixel " << i;
  }
}

// Random 16-bit pictures (every word and alpha possible) through the image
// form with the lookup prepared once: the vector rows give the plain loop's
// bits, with and without alpha, into another image and in place.
TEST_P(PreparedLut, Random16BitPictureFastEqualsPlain) {
  const int32_t W = 203, H = 61;
  TImage64 Src, Plain, Fast;
  for (TImage64* I : {&Src, &Plain, &Fast}) {
    I->Init();
    ASSERT_TRUE(I->Alloc(W, H));
  }
  for (int32_t i = 0; i < Src.Size; ++i) {
    auto Word = [&](uint32_t c) { return static_cast<uint16_t>(std::min(test::Hash01(5 * i + c) * 65536.0f, 65535.0f)); };
    Src.Pixels[i].Init(Word(0), Word(1), Word(2), Word(3));
  }
  for (auto [UseAlpha, Width] : {std::pair{false, TLutRowWidth::Eight}, std::pair{true, TLutRowWidth::Eight},
                                 std::pair{false, TLutRowWidth::Sixteen},
                                 std::pair{true, TLutRowWidth::Sixteen}}) {
    if (!LutRowWidthSupported(Width)) continue;
    SCOPED_TRACE(::testing::Message() << "width " << static_cast<int>(Width));
    for (TImage64* I : {&Plain, &Fast})
      for (int32_t i = 0; i < I->Size; ++i) I->Pixels[i].Init(1, 2, 3, 4);
    SetLutSimdAllowed(false);
    ProcessImage64(Look, Src, Plain, UseAlpha);
    SetLutRowWidthLimit(Width);
    ProcessImage64(Look, Src, Fast, UseAlpha);
    for (int32_t i = 0; i < Src.Size; ++i)
      ASSERT_TRUE(Plain.Pixels[i] == Fast.Pixels[i]) << "pixel " << i << " alpha " << UseAlpha;
    TImage64 Copy;
    ASSERT_TRUE(Copy.Alloc(W, H));
    std::copy_n(Src.Pixels, Src.Size, Copy.Pixels);
    ProcessImage64(Look, Copy, Copy, UseAlpha);
    for (int32_t i = 0; i < Src.Size; ++i) {
      TPixel64 Want = Plain.Pixels[i];
      Want.A = Src.Pixels[i].A;
      ASSERT_TRUE(Copy.Pixels[i] == Want) << "in place, pixel " << i;
    }
  }
}

// Every byte of red against every byte of green (blue and alpha varied),
// and every 16-bit word on, beside and between the grid's nodes and at the
// ends of the range: each vector width gives the plain loop's bits.
TEST_P(PreparedLut, EdgeValuesGiveThePlainBits) {
  std::vector<TVPixel32> Src8;
  for (uint32_t R = 0; R < 256; ++R)
    for (uint32_t G = 0; G < 256; ++G) {
      const uint32_t i = 256 * R + G;
      const uint32_t Blues[5] = {0, 255, R, G, static_cast<uint32_t>(Hash01(i) * 255.0f)};
      const uint32_t A = i % 9 == 0 ? 0 : i % 3 == 0 ? static_cast<uint32_t>(Hash01(i + 7) * 255.0f) : 255;
      Src8.push_back({});
      Src8.back().BGRA = {static_cast<uint8_t>(Blues[(R + G) % 5]), static_cast<uint8_t>(G),
                          static_cast<uint8_t>(R), static_cast<uint8_t>(A)};
    }
  std::vector<uint16_t> Words = {0, 1, 2, 32767, 32768, 65533, 65534, 65535};
  for (int32_t Axis = 0; Axis < 3; ++Axis) {
    const int32_t N = Axis == 0 ? Lut.NLRH : Axis == 1 ? Lut.NLGS : Lut.NLBL;
    for (int32_t k = 0; k < N; ++k) {
      const int64_t At = 65535 * int64_t(k) / (N - 1);
      for (int64_t d = -1; d <= 2; ++d)
        if (At + d >= 0 && At + d <= 65535) Words.push_back(static_cast<uint16_t>(At + d));
    }
  }
  std::sort(Words.begin(), Words.end());
  Words.erase(std::unique(Words.begin(), Words.end()), Words.end());
  const size_t W = Words.size();
  std::vector<TPixel64> Src16;
  for (size_t i = 0; i < W; ++i)
    for (size_t j = 0; j < W; ++j) {
      const uint32_t n = static_cast<uint32_t>(Src16.size());
      const uint16_t A = n % 7 == 0 ? 0 : n % 2 == 0 ? 65535 : Words[(i + 3 * j) % W];
      Src16.push_back({});
      Src16.back().Init(Words[i], Words[j], j % 4 == 0 ? Words[i] : Words[(5 * i + j) % W], A);
    }
  struct TOut {
    std::vector<TVPixel32> From8, From16;
    std::vector<TPixel64> Words;
  };
  auto Run = [&](bool UseAlpha) {
    TOut O{std::vector<TVPixel32>(Src8.size()), std::vector<TVPixel32>(Src16.size()),
           std::vector<TPixel64>(Src16.size())};
    Look.Apply32(Src8.data(), O.From8.data(), static_cast<int64_t>(Src8.size()));
    Look.Apply64To32(Src16.data(), O.From16.data(), static_cast<int64_t>(Src16.size()), UseAlpha);
    Look.Apply64(Src16.data(), O.Words.data(), static_cast<int64_t>(Src16.size()), UseAlpha);
    return O;
  };
  for (bool UseAlpha : {false, true}) {
    SetLutSimdAllowed(false);
    const TOut Plain = Run(UseAlpha);
    for (TLutRowWidth Width : VectorWidths()) {
      SCOPED_TRACE(::testing::Message() << "width " << static_cast<int>(Width) << " alpha " << UseAlpha);
      SetLutRowWidthLimit(Width);
      const TOut Fast = Run(UseAlpha);
      for (size_t i = 0; i < Src8.size(); ++i)
        ASSERT_EQ(Plain.From8[i].Value, Fast.From8[i].Value) << "8-bit pixel " << i;
      for (size_t i = 0; i < Src16.size(); ++i) {
        ASSERT_EQ(Plain.From16[i].Value, Fast.From16[i].Value) << "16 to 8 bits, pixel " << i;
        ASSERT_TRUE(Plain.Words[i] == Fast.Words[i]) << "16-bit pixel " << i;
      }
    }
  }
}

// The colour form and the image loop run one kernel: an opaque pixel's
// byte is the colour lookup's value rounded.
TEST_P(PreparedLut, ImageLoopAgreesWithColourLookup) {
  const int32_t N = std::get<0>(GetParam());
  const int32_t Count = 64;
  std::vector<TPixel64> Src(Count);
  std::vector<TVPixel32> Dst(Count);
  for (int32_t i = 0; i < Count; ++i)
    Src[i].Init(TestWord(i, 0, N), TestWord(i, 1, N), TestWord(i, 2, N), 65535);
  Look.Apply64To32(Src.data(), Dst.data(), Count, true);
  for (int32_t i = 0; i < Count; ++i) {
    float R = Src[i].R / 65535.0f, G = Src[i].G / 65535.0f, B = Src[i].B / 65535.0f;
    ProcessColorTetrahedralSingle(Lut, R, G, B);
    EXPECT_EQ(Dst[i].BGRA.R, RoundClamp(R * 255.0f, 255.0f)) << i;
    EXPECT_EQ(Dst[i].BGRA.G, RoundClamp(G * 255.0f, 255.0f)) << i;
    EXPECT_EQ(Dst[i].BGRA.B, RoundClamp(B * 255.0f, 255.0f)) << i;
    EXPECT_EQ(Dst[i].BGRA.A, 255) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, PreparedLut,
                         ::testing::Values(std::make_tuple(2, 2, 2, false),
                                           std::make_tuple(17, 17, 17, true),
                                           std::make_tuple(33, 33, 33, false),
                                           std::make_tuple(33, 33, 33, true),
                                           std::make_tuple(5, 9, 3, true)));

TEST(PreparedLutEmpty, UnusableLutIsNotReady) {
  T3DLut Empty;
  TPreparedLut Look;
  EXPECT_FALSE(Look.Prepare(Empty, true));
  float R = 0.25f, G = 0.5f, B = 2;
  Look.Lookup(R, G, B);
  EXPECT_EQ(R, 0.25f);
  EXPECT_EQ(B, 2.0f);
}

}  // namespace
}  // namespace kromel
