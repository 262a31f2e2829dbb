// Resampling a grid to another size (as the 2D curves do on every run)
// gives the very grid it always gave: the dots' bytes are checked against
// fingerprints taken from the straightforward spreading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "dot_grid_test_support.h"
#include "params/dot_grid.h"

namespace kromel {
namespace {

uint64_t Fingerprint(const std::string& Bytes) {
  uint64_t H = 1469598103934665603ull;
  for (unsigned char C : Bytes) H = (H ^ C) * 1099511628211ull;
  return H;
}

// A grid with some dots moved and unpinned, as an edit leaves it.
T2DEnvelopeDots Edited(int32_t Cols, int32_t Rows, bool Circular, uint32_t Seed, int32_t Range) {
  T2DEnvelopeDots G = Circular ? testing::MakeCircularGrid(Cols, Rows, Range)
                               : testing::MakeRectGrid(Cols, Rows, 0, Range);
  std::mt19937 R(Seed);
  const auto Move = [&](std::mt19937& E) { return int32_t(E() % uint32_t(Range / 9 + 1)) - Range / 18; };
  for (int32_t C = 0; C < Cols; ++C)
    for (int32_t Row = 0; Row < Rows; ++Row) {
      TDotPoint& D = G.Dots[size_t(C)][size_t(Row)];
      if (R() % 3 == 0) {
        D.X += Move(R);
        D.Y += Move(R);
        D.Z += Move(R) / 10;
        D.Pinned = true;
      } else {
        D.Pinned = R() % 4 == 0;
      }
    }
  G.InterpolateUntouchedDots();
  return G;
}

TEST(DotGridResample, GivesTheSameDotsAsEver) {
  struct TCase {
    int32_t Cols, Rows;
    bool Circular;
    uint32_t Seed;
    int32_t ToCols, ToRows;
    int32_t Range;
    uint64_t Expected;
  };
  const TCase Cases[] = {
      {9, 9, false, 1, 14, 14, 16384, 9954550376021933349ull},
      {7, 5, false, 2, 14, 14, 16384, 2582106675439850447ull},
      {14, 14, false, 3, 9, 9, 16384, 14945768961252589519ull},
      {11, 11, false, 4, 14, 14, 16384, 5912957561587642608ull},
      {8, 6, true, 5, 12, 7, 16384, 7575843188247676938ull},
      // The 2D curves' own grids: 7 x 7 over 0..1000, run at 14 x 14.
      {7, 7, false, 6, 14, 14, 1000, 979408333276010896ull},
      {7, 7, false, 7, 14, 14, 1000, 13520031829176684449ull},
  };
  for (const TCase& K : Cases) {
    T2DEnvelopeDots G = Edited(K.Cols, K.Rows, K.Circular, K.Seed, K.Range);
    G.Resize(K.ToCols, K.ToRows, K.Circular, 0);
    EXPECT_EQ(Fingerprint(testing::GridBytes(G)), K.Expected)
        << K.Cols << "x" << K.Rows << " seed " << K.Seed;
  }
}

// Spreading alone, in the layouts resampling never sees: pattern mode
// (uneven positions, empty dots), circular, and arrays longer than the
// grid's counts.
TEST(DotGridResample, SpreadingGivesTheSameDotsAsEver) {
  struct TCase {
    int32_t Cols, Rows;
    bool Circular, Pattern;
    uint32_t Seed;
    int32_t ShrinkBy;  // columns and rows the counts leave out of the arrays
    uint64_t Expected;
  };
  const TCase Cases[] = {
      {14, 14, false, false, 11, 0, 18386809644673010506ull},
      {6, 9, true, false, 12, 0, 11354931256840136851ull},
      {9, 7, false, true, 13, 0, 7314649981816528917ull},
      {12, 12, false, true, 14, 0, 18047772120466126295ull},
      {10, 8, false, false, 15, 2, 3973092419583806588ull},
  };
  for (const TCase& K : Cases) {
    T2DEnvelopeDots G = Edited(K.Cols, K.Rows, K.Circular, K.Seed, 16384);
    std::mt19937 R(K.Seed);
    if (K.Pattern) {
      G.PatternMode = true;
      for (auto& Column : G.Dots)
        for (TDotPoint& D : Column) {
          D.U = std::min(1.0f, D.U + float(R() % 50) / 1000);
          D.V = std::min(1.0f, D.V + float(R() % 50) / 1000);
          D.Empty = !D.Pinned && R() % 7 == 0;
        }
    }
    G.ColCount -= K.ShrinkBy;
    G.RowCount -= K.ShrinkBy;
    G.InterpolateUntouchedDots();
    EXPECT_EQ(Fingerprint(testing::GridBytes(G)), K.Expected)
        << K.Cols << "x" << K.Rows << " seed " << K.Seed;
  }
}

// Removing every pin the spreading reproduces, from grids whose every dot
// was pinned where it stood: inactive corners, a pattern-mode grid and a
// circular one among them.
TEST(DotGridResample, UnpinningGivesTheSameDotsAsEver) {
  struct TCase {
    int32_t Cols, Rows;
    bool Circular, Pattern, InactiveCorners;
    uint32_t Seed;
    uint64_t Expected;
  };
  const TCase Cases[] = {
      {14, 14, false, false, false, 21, 7878347263300154790ull},
      {12, 9, false, false, true, 22, 4494895207473963720ull},
      {9, 9, false, true, false, 23, 3797415985959290770ull},
      {8, 6, true, false, false, 24, 10288495285704034919ull},
  };
  for (const TCase& K : Cases) {
    T2DEnvelopeDots G = Edited(K.Cols, K.Rows, K.Circular, K.Seed, 1000);
    G.PatternMode = K.Pattern;
    if (K.InactiveCorners) {
      G.Dots[0][0].Active = false;
      G.Dots[size_t(K.Cols - 1)][0].Active = false;
      G.Dots[size_t(K.Cols - 1)][size_t(K.Rows - 1)].Active = false;
    }
    G.PinAll();
    G.UnPinAll();
    EXPECT_EQ(Fingerprint(testing::GridBytes(G)), K.Expected)
        << K.Cols << "x" << K.Rows << " seed " << K.Seed;
  }
}

}  // namespace
}  // namespace kromel
