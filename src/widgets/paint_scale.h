// Painting at the screen's device pixel ratio. The controls keep their
// models, sizes and mouse positions in logical pixels and paint into buffers
// of their size times the ratio; a TPaintScale maps logical positions and
// lengths into such a buffer. Pictures drawn at another density come to the
// buffer through a smooth resampling, never as blocks of repeated pixels.
#pragma once
#include <cstdint>

#include "images/image32.h"
#include "images/image64.h"

namespace kromel {

class TGlyphPicture;

struct TPaintScale {
  // Buffer pixels per logical pixel.
  double Ratio = 1.0;

  bool IsUnit() const { return Ratio == 1.0; }
  // A position or an edge (halves to even).
  int32_t operator()(int32_t Logical) const;
  TPoint operator()(TPoint P) const { return {(*this)(P.X), (*this)(P.Y)}; }
  TRect operator()(const TRect& R) const { return {(*this)(R.Left), (*this)(R.Top), (*this)(R.Right), (*this)(R.Bottom)}; }
  // A line width or a length: at least 1 for a logical length of 1 or more.
  int32_t Length(int32_t Logical) const;
  // A logical size as buffer pixels, rounded up so the buffer covers it.
  int32_t Cover(int32_t Logical) const;
};

// Source resampled to Width x Height through a tent filter over
// premultiplied colours: bilinear when enlarging; when reducing the tent
// spans the source pixels two target pixels cover. Target is (re)allocated. Opaque takes every source pixel as
// opaque (an alpha byte the picture never set).
void ResampleSmooth(const TImage32& Source, TImage32& Target, int32_t Width, int32_t Height,
                    bool Opaque = false);
void ResampleSmooth(const TImage64& Source, TImage64& Target, int32_t Width, int32_t Height);

// Picture with its top-left corner at logical (X, Y) of a canvas painted at
// Scale: as it is when its density is the canvas's, else resampled smoothly
// to its logical size. Blend mixes by the picture's alpha; otherwise its
// pixels are copied.
void DrawPicture(TImage32& Canvas, const TGlyphPicture& Picture, int32_t X, int32_t Y,
                 const TPaintScale& Scale, bool Blend);

}  // namespace kromel
