// Resampling a grid to another size (as the 2D curves do on every run)
// gives the very grid it always gave: the dots' bytes are checked against
// fingerprints taken from the straightforward spreading.
#include <gtest/gtest.h>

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
T2DEnvelopeDots Edited(int32_t Cols, int32_t Rows, bool Circular, uint32_t Seed) {
  T2DEnvelopeDots G = Circular ? testing::MakeCircularGrid(Cols, Rows, 16384)
                               : testing::MakeRectGrid(Cols, Rows, 0, 16384);
  std::mt19937 R(Seed);
  const auto Move = [](std::mt19937& E) { return int32_t(E() % 1801) - 900; };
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
    uint64_t Expected;
  };
  const TCase Cases[] = {
      {9, 9, false, 1, 14, 14, 6255960167162899432ull},
      {7, 5, false, 2, 14, 14, 8167140029600419392ull},
      {14, 14, false, 3, 9, 9, 10819452434816220569ull},
      {11, 11, false, 4, 14, 14, 18400026668146024734ull},
      {8, 6, true, 5, 12, 7, 12456328197449956289ull},
  };
  for (const TCase& K : Cases) {
    T2DEnvelopeDots G = Edited(K.Cols, K.Rows, K.Circular, K.Seed);
    G.Resize(K.ToCols, K.ToRows, K.Circular, 0);
    EXPECT_EQ(Fingerprint(testing::GridBytes(G)), K.Expected)
        << K.Cols << "x" << K.Rows << " seed " << K.Seed;
  }
}

}  // namespace
}  // namespace kromel
