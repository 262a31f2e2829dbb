// Dot grids in tests: how many dots a tool moved off their defaults.
#pragma once
#include <cmath>
#include <cstdint>

#include "params/dot_grid.h"

namespace kromel::testing {

// Dots whose X (MoveX) or Y (MoveY) differs from the default position.
inline int32_t MovedDots(const T2DEnvelopeDots& G, bool MoveX = true, bool MoveY = true) {
  int32_t N = 0;
  for (size_t C = 0; C < G.Dots.size(); ++C)
    for (size_t R = 0; R < G.Dots[C].size(); ++R)
      N += (MoveX && G.Dots[C][R].X != G.DefaultDots[C][R].X) ||
           (MoveY && G.Dots[C][R].Y != G.DefaultDots[C][R].Y);
  return N;
}

// The moved dots a gesture placed (pinned); the untouched ones around them
// follow by interpolation.
inline int32_t MovedPinnedDots(const T2DEnvelopeDots& G) {
  int32_t N = 0;
  for (size_t C = 0; C < G.Dots.size(); ++C)
    for (size_t R = 0; R < G.Dots[C].size(); ++R) {
      const TDotPoint& D = G.Dots[C][R];
      N += D.Pinned && (D.X != G.DefaultDots[C][R].X || D.Y != G.DefaultDots[C][R].Y);
    }
  return N;
}

// Distance from (X, Y) of the dot whose default position lies nearest to
// it; DefaultNearest (when given) gets that default position's distance.
inline double NearestDotDistance(const T2DEnvelopeDots& G, double X, double Y,
                                 double* DefaultNearest = nullptr) {
  double Best = 1e300;
  size_t BC = 0, BR = 0;
  for (size_t C = 0; C < G.DefaultDots.size(); ++C)
    for (size_t R = 0; R < G.DefaultDots[C].size(); ++R) {
      const double D = std::hypot(G.DefaultDots[C][R].X - X, G.DefaultDots[C][R].Y - Y);
      if (D < Best) {
        Best = D;
        BC = C;
        BR = R;
      }
    }
  if (DefaultNearest != nullptr) *DefaultNearest = Best;
  return std::hypot(G.Dots[BC][BR].X - X, G.Dots[BC][BR].Y - Y);
}

}  // namespace kromel::testing
