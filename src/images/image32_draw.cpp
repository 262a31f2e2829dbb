// TImage32 lines, outlines, crosses, ramps, the YCbCr plane, text and colour
// sampling; text on a canvas through the text rasteriser.
#include <algorithm>
#include <cmath>

#include "foundation/text_tokens.h"
#include "foundation/wide_string_list.h"
#include "images/draw_clip.h"
#include "images/image32.h"
#include "images/text_raster.h"
#include "platform/canvas.h"

namespace kromel {

namespace {

// An image is drawable only with a buffer and positive Size, Width and Height; every helper below
// checks this first.
bool HasPixels(const TImage32& I) {
  return I.Pixels != nullptr && I.Size > 0 && I.Width > 0 && I.Height > 0;
}

// The pixel at (X, Y), or nullptr outside the image.
TVPixel32* At(TImage32& I, int64_t X, int64_t Y) {
  if (!HasPixels(I) || X < 0 || Y < 0 || X >= I.Width || Y >= I.Height) return nullptr;
  return &I.Row(int32_t(Y))[X];
}

// The points of a line after the start is raised to 0 and the end lowered
// into the image; Every 2 visits every second point. Points still outside
// the image are skipped, so nothing is written outside it.
template <class TFn>
void LinePoints(TImage32& I, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int64_t Every,
                TFn Fn) {
  if (!HasPixels(I)) return;
  // A line wholly on one side of the image draws nothing.
  if ((X1 < 0 && X2 < 0) || (Y1 < 0 && Y2 < 0) || (X1 >= I.Width && X2 >= I.Width) ||
      (Y1 >= I.Height && Y2 >= I.Height))
    return;
  // Only the start is raised and only the end lowered. A start past the right or bottom edge, or
  // an end left of or above the image, stays outside, and At skips those points.
  X1 = std::max<int64_t>(X1, 0);
  Y1 = std::max<int64_t>(Y1, 0);
  X2 = std::min<int64_t>(X2, I.Width - 1);
  Y2 = std::min<int64_t>(Y2, I.Height - 1);
  // Steps is the larger span, so each step moves one pixel along the longer axis: (0,0) to (4,2)
  // takes 4 steps.
  const int64_t Steps = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
  if (Steps == 0) {  // one point, mixed once
    if (TVPixel32* P = At(I, X1, Y1)) Fn(*P);
    return;
  }
  // Only the steps that may land in the image are walked.
  int64_t K0 = 0, K1 = Steps;
  drawclip::ClipLineSteps(X1, X2 - X1, Steps, I.Width, K0, K1);
  drawclip::ClipLineSteps(Y1, Y2 - Y1, Steps, I.Height, K0, K1);
  K0 = std::max<int64_t>(K0, 0);
  // K starts at the first multiple of Every not below K0, so dashes keep their phase from the
  // line's start: K0 = 5 with Every = 2 begins at 6.
  for (int64_t K = (K0 + Every - 1) / Every * Every; K <= K1; K += Every)
    if (TVPixel32* P = At(I, drawclip::LineAt(X1, X2 - X1, K, Steps), drawclip::LineAt(Y1, Y2 - Y1, K, Steps)))
      Fn(*P);
}

void FillRows(TImage32& I, uint8_t Alpha, int32_t (*Level)(const TImage32&, int32_t X, int32_t Y,
                                                           int32_t From, int32_t To),
              int32_t From = 0, int32_t To = 255) {
  if (!HasPixels(I)) return;
  for (int32_t Y = 0; Y < I.Height; ++Y)
    for (int32_t X = 0; X < I.Width; ++X) {
      // The level is clamped to 0..255 and copied into the three low bytes, with Alpha on top:
      // level 128 and Alpha 255 give 0xFF808080.
      const uint32_t L = uint32_t(std::clamp(Level(I, X, Y, From, To), 0, 255));
      I.Row(Y)[X].Value = L * 0x010101u | uint32_t(Alpha) << 24;
    }
}

// The lines of a text cut at every CR, each keeping its CR; a last piece
// without one is taken whole.
std::vector<std::string> CrPieces(const std::string& Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t Cr = Text.find('\r', Start);
    // Each piece ends just after its CR, so "a\rb" gives "a\r" and "b"; an empty text gives no
    // pieces.
    const size_t End = Cr == std::string::npos ? Text.size() : Cr + 1;
    Out.push_back(Text.substr(Start, End - Start));
    Start = End;
  }
  return Out;
}

// The canvas font's rendered line at the canvas's scale, without the
// control characters.
bool RenderCanvasText(const TCanvas& Canvas, std::string Text, TTextCoverage& Out) {
  std::erase_if(Text, [](char C) { return C == '\r' || C == '\n'; });
  // The font size is scaled by the canvas and rounded, so size 10 at scale 1.5 renders at 15;
  // MeasureCanvasText uses the unscaled size.
  const int32_t Size = Canvas.Scale == 1.0 ? Canvas.Font.Size
                                           : int32_t(std::nearbyint(Canvas.Font.Size * Canvas.Scale));
  return RenderTextLine(Text, Canvas.Font.Name, Size, Canvas.Font.Style, Out);
}

void MeasureCanvasText(const TCanvas& Canvas, std::string Text, int32_t& W, int32_t& H) {
  std::erase_if(Text, [](char C) { return C == '\r' || C == '\n'; });
  MeasureTextLine(Text, Canvas.Font.Name, Canvas.Font.Size, Canvas.Font.Style, W, H);
}

// Draws a line of text in the font colour over the canvas's pixels; the
// text's box starts at unit (X, Y) and is rendered at the bitmap's density.
void TextOut(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text) {
  TTextCoverage C;
  if (!RenderCanvasText(Canvas, Text, C)) return;
  const TColor Ink = Canvas.Font.Color;
  // Unit coordinates become bitmap pixels; coverage pixels off the bitmap, or with zero coverage,
  // are skipped.
  const int64_t BX = Canvas.ToBitmap(X), BY = Canvas.ToBitmap(Y);
  for (int32_t R = 0; R < C.Height; ++R)
    for (int32_t K = 0; K < C.Width; ++K) {
      const uint32_t A = C.At(K, R);
      const int64_t PX = BX + K, PY = BY + R;
      if (A == 0 || PX < 0 || PY < 0 || PX >= Canvas.Bitmap().Width() ||
          PY >= Canvas.Bitmap().Height())
        continue;
      const TColor Old = Canvas.BitmapPixel(int32_t(PX), int32_t(PY));
      TColor New = 0;
      for (int Shift = 0; Shift < 24; Shift += 8) {
        // Each colour byte mixes the old value and the ink by coverage A out of 255, rounded: old
        // 0, ink 255 and A 128 give (32640 + 127) / 255 = 128. The top byte of New stays 0.
        const uint32_t V = (((Old >> Shift) & 0xFF) * (255 - A) + ((Ink >> Shift) & 0xFF) * A + 127) / 255;
        New |= V << Shift;
      }
      Canvas.SetBitmapPixel(int32_t(PX), int32_t(PY), New);
    }
}

}  // namespace

void TImage32::DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Colour) {
  LinePoints(*this, X1, Y1, X2, Y2, 1, [Colour](TVPixel32& P) { P.Value = Colour; });
}

void TImage32::DrawLineHalf(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Colour) {
  LinePoints(*this, X1, Y1, X2, Y2, 1, [Colour](TVPixel32& P) {
    // Each channel is halved before adding so no channel carries into the next: black with white
    // gives 0x7F7F7F. The top byte of the result is 0.
    P.Value = ((P.Value >> 1) & 0x7F7F7F) + ((Colour >> 1) & 0x7F7F7F);
  });
}

void TImage32::DrawLineQuarter(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Colour) {
  LinePoints(*this, X1, Y1, X2, Y2, 1, [Colour](TVPixel32& P) {
    // Three quarters of the old value plus a quarter of Colour, per channel: white under black
    // gives 0xBDBDBD.
    P.Value = ((P.Value >> 2) & 0x3F3F3F) * 3 + ((Colour >> 2) & 0x3F3F3F);
  });
}

void TImage32::DrawLineDashed(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Colour) {
  LinePoints(*this, X1, Y1, X2, Y2, 2, [Colour](TVPixel32& P) { P.Value = Colour; });
}

void TImage32::DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             uint32_t Colour) {
  if (!HasPixels(*this)) return;
  auto Set = [&](int64_t X, int64_t Y) {
    if (TVPixel32* P = At(*this, X, Y)) P->Value = Colour;
  };
  // Columns are clamped to the image; a Top or Bottom row outside it writes nothing through At.
  for (int64_t X = std::max(0, Left); X <= std::min(Width - 1, Right); ++X) {
    Set(X, Top);
    Set(X, Bottom);
  }
  // Runs from one row below the clamped top to one row above the clamped bottom, so only the
  // horizontal edges set the corner pixels.
  for (int64_t Y = int64_t(std::max(0, Top)) + 1; Y <= int64_t(std::min(Height - 1, Bottom)) - 1; ++Y) {
    Set(Left, Y);
    Set(Right, Y);
  }
}

void TImage32::DrawCross(int32_t X, int32_t Y) {
  // The centre is pulled at least 3 pixels from each edge, so the 7-pixel arms fit in images at
  // least 7 pixels wide and high; the arms are set to Value 0.
  X = std::min(std::max(X, 3), Width - 4);
  Y = std::min(std::max(Y, 3), Height - 4);
  for (int32_t K = -3; K <= 3; ++K) {
    if (TVPixel32* P = At(*this, int64_t(X) + K, Y)) P->Value = 0;
    if (TVPixel32* P = At(*this, X, int64_t(Y) + K)) P->Value = 0;
  }
}

void TImage32::DrawHorizontalGradient(uint8_t Alpha) {
  FillRows(*this, Alpha, [](const TImage32& I, int32_t X, int32_t, int32_t, int32_t) {
    // Dividing by Width keeps the last column below 255: width 256 ends at 254.
    return int32_t(int64_t(X) * 255 / I.Width);
  });
}

// An image one row high is black.
void TImage32::DrawVerticalGradient(uint8_t Alpha) {
  FillRows(*this, Alpha, [](const TImage32& I, int32_t, int32_t Y, int32_t, int32_t) {
    return int32_t(int64_t(Y) * 255 / std::max(I.Height - 1, 1));
  });
}

// An image one row high has level From.
void TImage32::DrawVerticalGradientRange(int32_t From, int32_t To, uint8_t Alpha) {
  FillRows(
      *this, Alpha,
      [](const TImage32& I, int32_t, int32_t Y, int32_t F, int32_t T) {
        // Interpolated in 64 bits: From 50 and To 100 over three rows give 50, 75 and 100, and
        // FillRows clamps values outside 0..255.
        return int32_t(F + int64_t(Y) * (int64_t(T) - F) / std::max(I.Height - 1, 1));
      },
      From, To);
}

void TImage32::DrawYCbCrPlane(int32_t Luma) {
  if (!HasPixels(*this)) return;
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      // Cr is zero at column 128 and grows to the right; Cb is zero 128 rows above the bottom edge
      // and grows upward. C holds red, green and blue from the YCbCr formulas.
      const double Cr = X - 128.0, Cb = double(Height) - Y - 128.0;
      int64_t C[3] = {int64_t(std::nearbyint(Luma + 1.402 * Cr)),
                      int64_t(std::nearbyint(Luma - 0.344 * Cb - 0.714 * Cr)),
                      int64_t(std::nearbyint(Luma + 1.772 * Cb))};
      const int64_t L = std::min({C[0], C[1], C[2]});
      if (L < 0) {
        // When a channel is negative, all three are pulled toward the weighted luma M so the
        // lowest lands on 0: V = L gives M - M = 0. If M is not above L, or Luma is 0, the pixel
        // becomes black.
        const int64_t M = (30 * C[0] + 59 * C[1] + 11 * C[2]) / 100;
        for (int64_t& V : C) V = L < M && Luma != 0 ? M + M * (V - M) / (M - L) : 0;
      }
      for (int64_t& V : C) V = std::clamp<int64_t>(V, 0, 255);
      Row(Y)[X].BGRA = {uint8_t(C[2]), uint8_t(C[1]), uint8_t(C[0]), 255};
    }
}

void TImage32::DrawText(int32_t X, int32_t Y, const std::string& Text, int32_t FontSize,
                        int32_t HAlign, TVerticalAlignment VAlign) {
  TRawBitmap Bitmap(0, 0, pf32bit);
  TCanvas Canvas(Bitmap);
  Canvas.Font.Name = "Times New Roman";
  Canvas.Font.Size = FontSize;
  int32_t W = 0, H = 0;
  MeasureTextLines(Canvas, Text, W, H);
  if (W <= 0 || H <= 0) return;
  // The off-screen bitmap gets a 5-pixel margin around the measured text and a white background
  // before the lines are drawn.
  Bitmap.SetSize(W + 5, H + 5);
  Canvas.Brush.Color = 0xFFFFFF;
  Canvas.FillRect(0, 0, Bitmap.Width(), Bitmap.Height());
  DrawTextLines(Canvas, Text, 0, 0, Bitmap.Width(), Bitmap.Height(), HAlign);
  TImage32 Work;
  Work.CopyFrom(Bitmap);
  // Every pixel of the rendered block, the white background included, is made opaque before
  // DrawImage places it.
  Work.SetAlpha(255);
  // HAlign 2 centres the block on X and tvaCenter centres it on Y, each by half the measured size.
  if (HAlign == 2) X -= W / 2;
  if (VAlign == tvaCenter) Y -= H / 2;
  DrawImage(Work, X, Y);
  Work.Dispose();
}

uint32_t TImage32::GetAverageColor(int32_t X, int32_t Y, int32_t Radius) const {
  if (!HasPixels(*this)) return 0;
  const int64_t R = std::max(Radius, 0);
  const int64_t X0 = std::max<int64_t>(X - R, 0), X1 = std::min<int64_t>(X + R, Width - 1);
  const int64_t Y0 = std::max<int64_t>(Y - R, 0), Y1 = std::min<int64_t>(Y + R, Height - 1);
  int64_t Sum[4] = {0, 0, 0, 0}, N = 0;
  for (int64_t J = Y0; J <= Y1; ++J)
    for (int64_t I = X0; I <= X1; ++I) {
      const TBGRAPixel32 P = Row(int32_t(J))[I].BGRA;
      // Only pixels with alpha above 128 are averaged, and the window is clamped to the image;
      // with no such pixel the result is 0.
      if (P.A <= 128) continue;
      Sum[0] += P.B;
      Sum[1] += P.G;
      Sum[2] += P.R;
      Sum[3] += P.A;
      ++N;
    }
  if (N == 0) return 0;
  return uint32_t(Sum[0] / N) | uint32_t(Sum[1] / N) << 8 | uint32_t(Sum[2] / N) << 16 |
         uint32_t(Sum[3] / N) << 24;
}

void DrawGrayRamp(TCanvas& Canvas, int32_t Count, int32_t Height) {
  if (Count < 1) return;
  Canvas.Pen.Style = psSolid;
  // Draws Count + 1 one-pixel columns from level 0 to 255: Count 2 gives 0, 127 and 255.
  for (int32_t K = 0; K <= Count; ++K) {
    const uint32_t L = uint32_t(int64_t(K) * 255 / Count);
    Canvas.Pen.Color = L * 0x010101u | 0xFF000000u;
    Canvas.MoveTo(K, 0);
    Canvas.LineTo(K, Height);
  }
}

void MeasureTextLines(TCanvas& Canvas, const std::string& Text, int32_t& Width, int32_t& Height) {
  Width = Height = 0;
  for (const std::string& Piece : CrPieces(Text)) {
    int32_t W = 0, H = 0;
    // A blank is appended to each piece before measuring; the width is the widest piece's and the
    // heights add up.
    MeasureCanvasText(Canvas, Piece + " ", W, H);
    Width = std::max(Width, W);
    Height += H;
  }
}

void DrawTextLines(TCanvas& Canvas, const std::string& Text, int32_t X, int32_t Y, int32_t Width,
                   int32_t Height, int32_t Alignment) {
  TWideStringList Lines;
  Lines.SetText(Text);
  int32_t W = 0, LineHeight = 0;
  // One fixed sample sets the line height for every line, and the block is centred on Height / 2.
  MeasureCanvasText(Canvas, "ABC", W, LineHeight);
  const int32_t Total = LineHeight * Lines.GetCount();
  for (int32_t K = 0; K < Lines.GetCount(); ++K) {
    const std::string Line = Lines.Get(K);
    int32_t LineW = 0, H = 0;
    MeasureCanvasText(Canvas, Line, LineW, H);
    // Alignment 2 centres the line, 1 right-aligns it and any other value left-aligns it; a line
    // wider than Width starts at 0.
    int32_t Offset = Alignment == 2 ? Width / 2 - LineW / 2 : Alignment == 1 ? Width - LineW : 0;
    Offset = std::max(Offset, 0);
    // Each tab-separated column of a line is drawn 42 units further right.
    for (int32_t C = 0; C < CountTabColumns(Line); ++C)
      TextOut(Canvas, X + Offset + 42 * C, Y + LineHeight * K + Height / 2 - Total / 2,
              GetTabColumn(Line, C));
  }
}

}  // namespace kromel
