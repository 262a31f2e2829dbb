// The widget-set canvas stand-in: draws with a pen and a brush into a
// TRawBitmap (24- or 32-bit rows; other formats are left alone). Coordinates
// outside the bitmap are clipped. As on the widget set, LineTo does not set
// the end pixel and Rectangle/FillRect cover Left..Right-1 x Top..Bottom-1.
// A canvas of Scale s draws in units of s x s bitmap pixels (a high-density
// screen): positions, pen widths, dot spacing and font sizes are in units,
// and lines and text are drawn at the bitmap's own resolution.
#pragma once
#include <cstdint>
#include <string>

#include "platform/raw_bitmap.h"

namespace kromel {

enum TPenStyle : int32_t { psSolid = 0, psDot = 2 };
enum TBrushStyle : int32_t { bsSolid = 0, bsClear = 1 };

struct TPen {
  TColor Color = 0;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = bsSolid;
};

// The text font of a canvas; the size is in points (one pixel each). Text
// is rendered by the images library, which reads these fields.
struct TFont {
  std::string Name = "default";
  int32_t Size = 12;
  uint32_t Style = 0;
  TColor Color = 0;
};

class TCanvas {
public:
  explicit TCanvas(TRawBitmap& Bitmap) : FBitmap(Bitmap) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;
  // Bitmap pixels per unit (1 draws pixel for pixel).
  double Scale = 1.0;

  TRawBitmap& Bitmap() { return FBitmap; }
  // The bitmap's size in units.
  int32_t Width() const;
  int32_t Height() const;
  int32_t PenX() const { return FPenX; }
  int32_t PenY() const { return FPenY; }

  void MoveTo(int32_t X, int32_t Y);
  // A line in the pen from the pen position up to (not including) (X, Y),
  // which becomes the pen position.
  void LineTo(int32_t X, int32_t Y);
  // The same to and from points in bitmap pixels, for a curve sampled at
  // the bitmap's density (only the end point itself is left out).
  void MoveToBitmap(int32_t X, int32_t Y);
  void LineToBitmap(int32_t X, int32_t Y);
  // Fills the inside with the brush (unless clear) and outlines it with the pen.
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // Fills with the brush colour whatever the brush style.
  void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

  // Colour at unit (X, Y) (its first bitmap pixel); 0 outside the bitmap.
  TColor Pixel(int32_t X, int32_t Y) const;
  // Fills unit (X, Y): Scale x Scale bitmap pixels.
  void SetPixel(int32_t X, int32_t Y, TColor Color);
  // One bitmap pixel, whatever the scale.
  TColor BitmapPixel(int32_t X, int32_t Y) const;
  void SetBitmapPixel(int32_t X, int32_t Y, TColor Color);
  // Source stretched (nearest pixel) over the units Left..Left+Width-1 x
  // Top..Top+Height-1 at the bitmap's own resolution, so a picture drawn at
  // the screen's density keeps it.
  void StretchDraw(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TRawBitmap& Source);
  // The bitmap coordinate of a unit coordinate.
  int32_t ToBitmap(int32_t V) const;
  // The bitmap pixels of a length of units (at least 1 for a length >= 1).
  int32_t ToBitmapLength(int32_t V) const;

private:
  // From the pen position to bitmap point (X, Y), leaving out the last
  // LeaveOut points when the end is reached.
  void Stroke(int32_t X, int32_t Y, int64_t LeaveOut);
  // Bitmap points per unit, at least 1.
  int64_t DotStep() const;
  void PenDot(int32_t X, int32_t Y, int32_t Width);
  void Span(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor Color);

  TRawBitmap& FBitmap;
  int32_t FPenX = 0;
  int32_t FPenY = 0;
  // The pen position in bitmap pixels.
  int32_t FBitmapX = 0;
  int32_t FBitmapY = 0;
  int64_t FDotPhase = 0;
};

}  // namespace kromel
