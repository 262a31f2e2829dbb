// A picture a control owns: one TImage32, disposed with its owner, and the
// density it was drawn at (pixels per logical pixel; 1 for the pictures of
// forms, the screen's ratio for those the skinner draws).
#pragma once
#include "images/image32.h"

#include <cmath>
#include <utility>

namespace kromel {

class TGlyphPicture {
public:
  TGlyphPicture() = default;
  TGlyphPicture(const TGlyphPicture&) = delete;
  TGlyphPicture& operator=(const TGlyphPicture&) = delete;

  bool Empty() const { return !HasArea(Image); }
  // Takes Source's pixels (Source is left empty), drawn at Density.
  void Take(TImage32& Source, double Density = 1.0) {
    Image = std::move(Source);
    Ratio = Density;
  }
  void Clear() {
    Image.Dispose();
    Ratio = 1.0;
  }
  // The picture's size in logical pixels.
  int32_t Width() const { return Logical(Image.Width); }
  int32_t Height() const { return Logical(Image.Height); }

  TImage32 Image;
  double Ratio = 1.0;

private:
  int32_t Logical(int32_t V) const { return Ratio == 1.0 ? V : int32_t(std::nearbyint(V / Ratio)); }
};

}  // namespace kromel
