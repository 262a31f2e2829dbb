/*
 * Draws into the bitmap in bitmap pixels: unit coordinates go through ToBitmap, lines are clipped
 * and walked point by point by Stroke, and fills go through Span to SetBitmapPixel. The pen
 * position is kept twice, in units (FPenX/FPenY) and in bitmap pixels (FBitmapX/FBitmapY), and
 * every move or line updates both. FDotPhase counts points along a dotted polyline and is reset by
 * each move, so consecutive LineTo calls continue one dot pattern.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kromel {

void TCanvas::MoveTo(int32_t X, int32_t Y) {
  FPenX = X;
  FPenY = Y;
  FBitmapX = ToBitmap(X);
  FBitmapY = ToBitmap(Y);
  FDotPhase = 0;
}

namespace {

// Cuts the segment P0-P1 to the box Lo..Hi (both axes); false when nothing
// of it lies inside. Keeps far-off end points from costing a long walk.
bool ClipSegment(double& X0, double& Y0, double& X1, double& Y1, double LoX, double LoY,
                 double HiX, double HiY) {
  // T0 and T1 bound the visible part as fractions of the segment. Each edge either raises T0
  // (entering) or lowers T1 (leaving), and a segment parallel to an edge with its start outside
  // lies wholly outside.
  double T0 = 0, T1 = 1;
  const double DX = X1 - X0, DY = Y1 - Y0;
  const double P[4] = {-DX, DX, -DY, DY};
  const double Q[4] = {X0 - LoX, HiX - X0, Y0 - LoY, HiY - Y0};
  for (int I = 0; I < 4; ++I) {
    if (P[I] == 0) {
      if (Q[I] < 0) return false;
      continue;
    }
    const double R = Q[I] / P[I];
    if (P[I] < 0) T0 = std::max(T0, R);
    else T1 = std::min(T1, R);
    if (T0 > T1) return false;
  }
  // With integer-valued inputs, T1 = 1 reproduces the end exactly, which Stroke's EndInside test
  // relies on.
  const double SX = X0, SY = Y0;
  X0 = SX + T0 * DX;
  Y0 = SY + T0 * DY;
  X1 = SX + T1 * DX;
  Y1 = SY + T1 * DY;
  return true;
}

}  // namespace

void TCanvas::MoveToBitmap(int32_t X, int32_t Y) {
  // The unit position is the bitmap point divided by Scale and rounded to nearest even, e.g. Scale
  // 2 and X 7 give 4.
  FPenX = Scale == 1.0 ? X : int32_t(std::nearbyint(X / Scale));
  FPenY = Scale == 1.0 ? Y : int32_t(std::nearbyint(Y / Scale));
  FBitmapX = X;
  FBitmapY = Y;
  FDotPhase = 0;
}

int64_t TCanvas::DotStep() const {
  // Scale 2 gives 2, Scale 1.5 gives 2, and Scale 0.5 gives 1 (0.5 rounds to 0, then the floor of
  // 1 applies).
  return Scale == 1.0 ? 1 : std::max<int64_t>(1, int64_t(std::nearbyint(Scale)));
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  // The end pixel left out is the end unit: its last DotStep points.
  Stroke(ToBitmap(X), ToBitmap(Y), DotStep());
  FPenX = X;
  FPenY = Y;
}

void TCanvas::LineToBitmap(int32_t X, int32_t Y) {
  Stroke(X, Y, 1);
  FPenX = Scale == 1.0 ? X : int32_t(std::nearbyint(X / Scale));
  FPenY = Scale == 1.0 ? Y : int32_t(std::nearbyint(Y / Scale));
}

void TCanvas::Stroke(int32_t X, int32_t Y, int64_t LeaveOut) {
  // The pen in bitmap pixels; a point is offset into the middle of the
  // pen's square, as a unit point covers its own bitmap pixels.
  const int32_t UnitPen = std::max(Pen.Width, 1);
  const int32_t BitmapPen = ToBitmapLength(UnitPen);
  // Example: Scale 2 and Pen.Width 2 give BitmapPen 4 and Offset 1 - 0 = 1. PenDot's Low of 1 then
  // makes the square at unit point 3 cover bitmap pixels 6..9, starting at the unit's own first
  // pixel. At Scale 1, Offset is 0.
  const int64_t Offset = (BitmapPen - 1) / 2 - int64_t(ToBitmap((UnitPen - 1) / 2));
  const int64_t Step = DotStep();
  // The clip box reaches a pen width plus one past each edge, so squares centred just outside
  // still paint their inner part.
  const int32_t Margin = BitmapPen + 1;
  const double EX = double(X + Offset), EY = double(Y + Offset);
  double FX0 = double(FBitmapX + Offset), FY0 = double(FBitmapY + Offset), FX1 = EX, FY1 = EY;
  // The pen moves to the unclipped end even when nothing is drawn.
  FBitmapX = X;
  FBitmapY = Y;
  const bool Visible = ClipSegment(FX0, FY0, FX1, FY1, -Margin, -Margin,
                                   double(FBitmap.Width()) + Margin,
                                   double(FBitmap.Height()) + Margin);
  if (!Visible) return;
  // The end pixel is left out only when the end point itself was reached.
  const bool EndInside = FX1 == EX && FY1 == EY;
  int64_t X0 = static_cast<int64_t>(FX0), Y0 = static_cast<int64_t>(FY0);
  const int64_t X1 = static_cast<int64_t>(FX1), Y1 = static_cast<int64_t>(FY1);
  // Bresenham stepping with DY kept negative: Err carries the error of both axes, so each step
  // moves X, Y or both.
  const int64_t DX = std::llabs(X1 - X0), DY = -std::llabs(Y1 - Y0);
  const int64_t SX = X0 < X1 ? 1 : -1, SY = Y0 < Y1 ? 1 : -1;
  int64_t Err = DX + DY;
  for (;;) {
    // Left is the Chebyshev distance to the end and drops by one each step. Example: LineTo at
    // Scale 2 from bitmap 0 to 10 along X has LeaveOut 2, so points 0..8 are drawn while 9 and 10,
    // the end unit, are not.
    const int64_t Left = std::max(std::llabs(X1 - X0), std::llabs(Y1 - Y0));
    if (EndInside && Left < LeaveOut) break;
    // Dots one unit long, a unit apart: one pen square at each dot's start.
    if (Pen.Style != psDot || FDotPhase % (2 * Step) == 0)
      PenDot(static_cast<int32_t>(X0), static_cast<int32_t>(Y0), BitmapPen);
    ++FDotPhase;
    if (Left == 0) break;
    const int64_t E2 = 2 * Err;
    if (E2 >= DY) {
      Err += DY;
      X0 += SX;
    }
    if (E2 <= DX) {
      Err += DX;
      Y0 += SY;
    }
  }
}

void TCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  // A box with no width or no height draws neither fill nor outline.
  if (Right - Left < 1 || Bottom - Top < 1) return;
  if (Brush.Style != bsClear) Span(Left, Top, Right, Bottom, Brush.Color);
  // The outline runs along Right-1 and Bottom-1, on the fill's last column and row, and the saved
  // position is restored afterwards so Rectangle leaves the pen where it was. Each side leaves out
  // its end, which the next side draws, and the last side ends on the first point.
  const int32_t SavedX = FPenX, SavedY = FPenY, SavedBX = FBitmapX, SavedBY = FBitmapY;
  MoveTo(Left, Top);
  LineTo(Right - 1, Top);
  LineTo(Right - 1, Bottom - 1);
  LineTo(Left, Bottom - 1);
  LineTo(Left, Top);
  FPenX = SavedX;
  FPenY = SavedY;
  FBitmapX = SavedBX;
  FBitmapY = SavedBY;
}

void TCanvas::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Span(Left, Top, Right, Bottom, Brush.Color);
}

int32_t TCanvas::ToBitmap(int32_t V) const {
  if (Scale == 1.0) return V;
  // Clamped to ±2e9 so a huge scaled value still fits in int32.
  return static_cast<int32_t>(std::clamp(std::nearbyint(double(V) * Scale), -2e9, 2e9));
}

int32_t TCanvas::ToBitmapLength(int32_t V) const {
  // Example: Scale 0.4 maps a length of 1 to 0, which is raised to 1 so a pen never vanishes.
  // Lengths below 1 pass through unchanged.
  if (Scale == 1.0 || V < 1) return V;
  return std::max(1, ToBitmap(V));
}

int32_t TCanvas::Width() const {
  return Scale == 1.0 ? FBitmap.Width() : int32_t(std::nearbyint(FBitmap.Width() / Scale));
}

int32_t TCanvas::Height() const {
  return Scale == 1.0 ? FBitmap.Height() : int32_t(std::nearbyint(FBitmap.Height() / Scale));
}

TColor TCanvas::Pixel(int32_t X, int32_t Y) const { return BitmapPixel(ToBitmap(X), ToBitmap(Y)); }

void TCanvas::StretchDraw(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TRawBitmap& Source) {
  const int64_t SW = Source.Width(), SH = Source.Height();
  const int32_t BL = ToBitmap(Left), BT = ToBitmap(Top);
  const int32_t BW = ToBitmapLength(Width), BH = ToBitmapLength(Height);
  if (SW <= 0 || SH <= 0 || BW <= 0 || BH <= 0) return;
  // Only the part inside this bitmap is visited; each column's source pixel
  // is found once and each row's lines once.
  const int32_t DBits = FBitmap.BitsPerPixel(), SBits = Source.BitsPerPixel();
  if (DBits != 32 && DBits != 24) return;
  // These are the target offsets that land inside the bitmap, e.g. BL -5 with BW 20 on a 10-wide
  // bitmap gives 5..15.
  const int32_t XFrom = int32_t(std::max<int64_t>(0, -int64_t(BL)));
  const int32_t XTo = int32_t(std::min<int64_t>(BW, int64_t(FBitmap.Width()) - BL));
  const int32_t YFrom = int32_t(std::max<int64_t>(0, -int64_t(BT)));
  const int32_t YTo = int32_t(std::min<int64_t>(BH, int64_t(FBitmap.Height()) - BT));
  if (XFrom >= XTo || YFrom >= YTo) return;
  // The alpha byte (the first) of a 32-bit pixel read as one word.
  uint32_t Alpha32 = 0;
  std::memset(&Alpha32, 0xFF, 1);
  std::vector<int32_t> Column(size_t(XTo - XFrom));
  // Nearest source column by integer scaling: SW 100 over BW 200 maps target offset 3 to source
  // column 1.
  for (int32_t X = XFrom; X < XTo; ++X) Column[size_t(X - XFrom)] = int32_t(int64_t(X) * SW / BW);
  const TRawBitmap& From = Source;
  for (int32_t Y = YFrom; Y < YTo; ++Y) {
    const uint8_t* S = From.ScanLine(int32_t(int64_t(Y) * SH / BH));
    // A source of any other depth paints black over the area.
    if (SBits != 32 && SBits != 24) S = nullptr;
    uint8_t* D = FBitmap.ScanLine(BT + Y);
    if (S != nullptr && SBits == 32 && DBits == 32) {
      // A, R, G, B to A, R, G, B: the colour bytes as they are, alpha full.
      for (int32_t X = XFrom; X < XTo; ++X) {
        uint32_t V;
        std::memcpy(&V, S + int64_t(Column[size_t(X - XFrom)]) * 4, 4);
        V |= Alpha32;
        std::memcpy(D + int64_t(BL + X) * 4, &V, 4);
      }
      continue;
    }
    for (int32_t X = XFrom; X < XTo; ++X) {
      uint8_t R = 0, G = 0, B = 0;
      if (S != nullptr) {
        const int64_t SX = Column[size_t(X - XFrom)];
        if (SBits == 32) {
          const uint8_t* P = S + SX * 4;  // A, R, G, B
          R = P[1];
          G = P[2];
          B = P[3];
        } else {
          const uint8_t* P = S + SX * 3;  // B, G, R
          R = P[2];
          G = P[1];
          B = P[0];
        }
      }
      if (DBits == 32) {
        uint8_t* P = D + int64_t(BL + X) * 4;
        P[0] = 255;
        P[1] = R;
        P[2] = G;
        P[3] = B;
      } else {
        uint8_t* P = D + int64_t(BL + X) * 3;
        P[0] = B;
        P[1] = G;
        P[2] = R;
      }
    }
  }
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color) {
  if (Scale == 1.0)
    SetBitmapPixel(X, Y, Color);
  else
    Span(X, Y, X + 1, Y + 1, Color);
}

TColor TCanvas::BitmapPixel(int32_t X, int32_t Y) const {
  if (X < 0 || X >= FBitmap.Width()) return 0;
  const uint8_t* Line = FBitmap.ScanLine(Y);
  // A null row reads as 0, as does an X outside the width.
  if (Line == nullptr) return 0;
  switch (FBitmap.BitsPerPixel()) {
    case 32: {
      const uint8_t* P = Line + static_cast<int64_t>(X) * 4;  // A, R, G, B
      // TColor keeps red in the low byte, then green, then blue.
      return TColor(P[1]) | TColor(P[2]) << 8 | TColor(P[3]) << 16;
    }
    case 24: {
      const uint8_t* P = Line + static_cast<int64_t>(X) * 3;  // B, G, R
      return TColor(P[2]) | TColor(P[1]) << 8 | TColor(P[0]) << 16;
    }
    default: return 0;
  }
}

void TCanvas::SetBitmapPixel(int32_t X, int32_t Y, TColor Color) {
  if (X < 0 || X >= FBitmap.Width()) return;
  uint8_t* Line = FBitmap.ScanLine(Y);
  if (Line == nullptr) return;
  const uint8_t R = Color & 0xFF, G = (Color >> 8) & 0xFF, B = (Color >> 16) & 0xFF;
  switch (FBitmap.BitsPerPixel()) {
    case 32: {
      uint8_t* P = Line + static_cast<int64_t>(X) * 4;
      P[0] = 255;
      P[1] = R;
      P[2] = G;
      P[3] = B;
      break;
    }
    case 24: {
      uint8_t* P = Line + static_cast<int64_t>(X) * 3;
      P[0] = B;
      P[1] = G;
      P[2] = R;
      break;
    }
    default: break;
  }
}

void TCanvas::PenDot(int32_t X, int32_t Y, int32_t W) {
  // The square spans Low pixels before the point and W-1-Low after it, e.g. W 4 covers X-1..X+2.
  const int32_t Low = (W - 1) / 2;
  for (int32_t DY = 0; DY < W; ++DY)
    for (int32_t DX = 0; DX < W; ++DX) SetBitmapPixel(X - Low + DX, Y - Low + DY, Pen.Color);
}

void TCanvas::Span(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor Color) {
  const int32_t L = std::max(ToBitmap(Left), 0), T = std::max(ToBitmap(Top), 0);
  const int32_t R = std::min(ToBitmap(Right), FBitmap.Width());
  const int32_t B = std::min(ToBitmap(Bottom), FBitmap.Height());
  for (int32_t Y = T; Y < B; ++Y)
    for (int32_t X = L; X < R; ++X) SetBitmapPixel(X, Y, Color);
}

}  // namespace kromel
