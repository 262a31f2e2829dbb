#include "platform/canvas.h"

#include <gtest/gtest.h>

namespace kromel {
namespace {

int CountColour(const TCanvas& C, const TRawBitmap& B, TColor Colour) {
  int N = 0;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) N += C.Pixel(X, Y) == Colour;
  return N;
}

TEST(Canvas, PixelsInBothRowLayouts) {
  TRawBitmap Wide(4, 2, pf32bit);
  TCanvas C32(Wide);
  C32.SetPixel(1, 1, 0x123456);
  EXPECT_EQ(C32.Pixel(1, 1), 0x123456u);
  const uint8_t* Row = Wide.ScanLine(1) + 4;  // A, R, G, B
  EXPECT_EQ(Row[0], 255);
  EXPECT_EQ(Row[1], 0x56);
  EXPECT_EQ(Row[3], 0x12);

  TRawBitmap Narrow(4, 2, pf24bit);
  TCanvas C24(Narrow);
  C24.SetPixel(2, 0, 0x123456);
  EXPECT_EQ(C24.Pixel(2, 0), 0x123456u);
  EXPECT_EQ(Narrow.ScanLine(0)[6], 0x12);  // B, G, R
  // Outside: nothing written, 0 read.
  C24.SetPixel(-1, 0, 1);
  C24.SetPixel(4, 0, 1);
  EXPECT_EQ(C24.Pixel(9, 9), 0u);
}

TEST(Canvas, LinesLeaveOutTheirEndPixel) {
  TRawBitmap B(20, 20, pf32bit);
  TCanvas C(B);
  C.Pen.Color = 0xFF;
  C.MoveTo(2, 3);
  C.LineTo(12, 3);
  EXPECT_EQ(CountColour(C, B, 0xFF), 10);
  EXPECT_EQ(C.Pixel(2, 3), 0xFFu);
  EXPECT_EQ(C.Pixel(12, 3), 0u);
  EXPECT_EQ(C.PenX(), 12);
  C.LineTo(12, 13);  // goes on from the pen position
  EXPECT_EQ(C.Pixel(12, 3), 0xFFu);
  EXPECT_EQ(C.Pixel(12, 12), 0xFFu);

  TRawBitmap D(20, 20, pf32bit);
  TCanvas Dotted(D);
  Dotted.Pen = {0xFF, 1, psDot};
  Dotted.MoveTo(0, 0);
  Dotted.LineTo(10, 0);
  EXPECT_EQ(CountColour(Dotted, D, 0xFF), 5);

  TRawBitmap W(20, 20, pf32bit);
  TCanvas Wide(W);
  Wide.Pen = {0xFF, 2, psSolid};
  Wide.MoveTo(5, 5);
  Wide.LineTo(6, 5);
  EXPECT_EQ(CountColour(Wide, W, 0xFF), 4);
}

TEST(Canvas, FarOffLinesAreClipped) {
  TRawBitmap B(10, 10, pf32bit);
  TCanvas C(B);
  C.Pen.Color = 0xFF;
  C.MoveTo(-2000000000, 5);
  C.LineTo(2000000000, 5);
  EXPECT_EQ(CountColour(C, B, 0xFF), 10);
  C.MoveTo(-2000000000, -2000000000);
  C.LineTo(-1000000000, 2000000000);  // never near the bitmap
  EXPECT_EQ(CountColour(C, B, 0xFF), 10);
}

TEST(Canvas, RectanglesAndFills) {
  TRawBitmap B(10, 10, pf32bit);
  TCanvas C(B);
  C.Pen.Color = 0xFF;
  C.Brush.Color = 0xFF00;
  C.Rectangle(1, 1, 5, 5);  // covers 1..4
  EXPECT_EQ(CountColour(C, B, 0xFF), 12);
  EXPECT_EQ(CountColour(C, B, 0xFF00), 4);
  EXPECT_EQ(C.Pixel(5, 5), 0u);
  C.Brush.Style = bsClear;
  C.Rectangle(6, 6, 9, 9);
  EXPECT_EQ(C.Pixel(7, 7), 0u);
  C.FillRect(-5, -5, 2, 2);  // fills whatever the brush style, clipped
  EXPECT_EQ(C.Pixel(0, 0), 0xFF00u);
  EXPECT_EQ(C.Pixel(1, 1), 0xFF00u);
}

// A canvas of scale 2 draws every unit as its 2 x 2 pixels: axis-aligned
// shapes come out as the scale-1 drawing doubled.
TEST(Canvas, ScaledUnitsCoverTheirPixels) {
  const struct {
    const char* Name;
    void (*Draw)(TCanvas&);
  } Cases[] = {
      {"line", [](TCanvas& C) { C.MoveTo(2, 3), C.LineTo(12, 3), C.LineTo(12, 9); }},
      {"line back", [](TCanvas& C) { C.MoveTo(12, 9), C.LineTo(2, 9), C.LineTo(2, 1); }},
      {"pen 2", [](TCanvas& C) { C.Pen.Width = 2, C.MoveTo(5, 5), C.LineTo(9, 5); }},
      {"pen 3", [](TCanvas& C) { C.Pen.Width = 3, C.MoveTo(5, 5), C.LineTo(5, 11); }},
      {"dots", [](TCanvas& C) { C.Pen.Style = psDot, C.MoveTo(0, 4), C.LineTo(15, 4); }},
      {"rectangle", [](TCanvas& C) { C.Brush.Color = 0xFF00, C.Rectangle(1, 1, 7, 6); }},
      {"fill", [](TCanvas& C) { C.Brush.Color = 0xFF00, C.FillRect(-3, 4, 5, 30); }},
      {"pixel", [](TCanvas& C) { C.SetPixel(3, 4, 0xFF0000), C.SetPixel(19, 19, 0xFF0000); }},
      {"clipped", [](TCanvas& C) { C.MoveTo(-2000000000, 7), C.LineTo(2000000000, 7); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TRawBitmap One(20, 20, pf32bit), Two(40, 40, pf32bit);
    TCanvas C1(One), C2(Two);
    C2.Scale = 2;
    for (TCanvas* C : {&C1, &C2}) {
      C->Pen.Color = 0xFF;
      Case.Draw(*C);
    }
    EXPECT_EQ(C2.Width(), 20);
    int32_t Wrong = 0;
    for (int32_t Y = 0; Y < 40; ++Y)
      for (int32_t X = 0; X < 40; ++X) Wrong += C2.BitmapPixel(X, Y) != C1.Pixel(X / 2, Y / 2);
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(C2.PenX(), C1.PenX());
  }
}

// A stretched picture: target pixel (X, Y) of the drawn box shows source
// pixel (X * SW / BW, Y * SH / BH) at full alpha; pixels outside the box or
// the target are untouched, whatever the two bitmaps' layouts.
TEST(Canvas, StretchDrawSamplesTheSourcePerPixel) {
  const struct {
    const char* Name;
    int32_t SW, SH;
    TPixelFormat SFormat, TFormat;
    double Scale;
    int32_t L, T, W, H;
  } Cases[] = {
      {"same size", 13, 9, pf32bit, pf32bit, 1, 0, 0, 13, 9},
      {"larger", 5, 4, pf32bit, pf32bit, 1, 2, 1, 17, 11},
      {"smaller", 31, 23, pf32bit, pf32bit, 1, 1, 3, 9, 7},
      {"cut left and top", 12, 12, pf32bit, pf32bit, 1, -5, -3, 12, 12},
      {"cut right and bottom", 12, 12, pf32bit, pf32bit, 1, 14, 15, 12, 12},
      {"outside", 4, 4, pf32bit, pf32bit, 1, 25, 2, 4, 4},
      {"24-bit source", 7, 6, pf24bit, pf32bit, 1, 3, 2, 11, 9},
      {"24-bit target", 7, 6, pf32bit, pf24bit, 1, 3, 2, 11, 9},
      {"scale 2", 9, 8, pf32bit, pf32bit, 2, 1, 1, 9, 8},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TRawBitmap Source(Case.SW, Case.SH, Case.SFormat);
    TCanvas From(Source);
    for (int32_t Y = 0; Y < Case.SH; ++Y)
      for (int32_t X = 0; X < Case.SW; ++X) From.SetBitmapPixel(X, Y, TColor(X * 7 + 1) | TColor(Y * 11 + 2) << 8 | TColor(X ^ Y) << 16);
    TRawBitmap Target(24, 20, Case.TFormat);
    TCanvas C(Target);
    C.Scale = Case.Scale;
    const int32_t S = int32_t(Case.Scale);
    for (int32_t Y = 0; Y < 20; ++Y)
      for (int32_t X = 0; X < 24; ++X) C.SetBitmapPixel(X, Y, 0x123456);
    C.StretchDraw(Case.L, Case.T, Case.W, Case.H, Source);
    const int32_t BL = Case.L * S, BT = Case.T * S, BW = Case.W * S, BH = Case.H * S;
    int32_t Wrong = 0;
    for (int32_t Y = 0; Y < 20; ++Y)
      for (int32_t X = 0; X < 24; ++X) {
        const bool In = X >= BL && X < BL + BW && Y >= BT && Y < BT + BH;
        const TColor Want = In ? From.BitmapPixel(int32_t(int64_t(X - BL) * Case.SW / BW), int32_t(int64_t(Y - BT) * Case.SH / BH))
                               : 0x123456;
        Wrong += C.BitmapPixel(X, Y) != Want;
        if (Case.TFormat == pf32bit) Wrong += Target.ScanLine(Y)[X * 4] != 255;
      }
    EXPECT_EQ(Wrong, 0);
  }
}

// Lines at a slant and curves sampled per pixel are drawn at the bitmap's
// own density: not the scale-1 drawing doubled.
TEST(Canvas, ScaledSlantsAndCurvesUseEveryPixel) {
  auto Doubled = [](TCanvas& C2) {
    for (int32_t Y = 0; Y + 1 < C2.Bitmap().Height(); Y += 2)
      for (int32_t X = 0; X + 1 < C2.Bitmap().Width(); X += 2) {
        const TColor P = C2.BitmapPixel(X, Y);
        if (C2.BitmapPixel(X + 1, Y) != P || C2.BitmapPixel(X, Y + 1) != P || C2.BitmapPixel(X + 1, Y + 1) != P)
          return false;
      }
    return true;
  };
  TRawBitmap B(40, 40, pf32bit);
  TCanvas C(B);
  C.Scale = 2;
  C.Pen.Color = 0xFF;
  // A slant from unit (1, 1) to (16, 6): each column of pixels holds the
  // line two pixels thick, within a pixel of the ideal line.
  C.MoveTo(1, 1);
  C.LineTo(16, 6);
  EXPECT_FALSE(Doubled(C));
  for (int32_t X = 2; X < 32; ++X) {
    const double Ideal = 2 + (X - 2) * 10.0 / 30.0;
    int32_t Ink = 0;
    for (int32_t Y = 0; Y < 40; ++Y)
      if (C.BitmapPixel(X, Y) == 0xFF) {
        ++Ink;
        EXPECT_LE(std::abs(Y - Ideal), 2.0) << X << ", " << Y;
      }
    EXPECT_GE(Ink, 2) << X;
  }
  // A curve through bitmap points: one point per pixel, each drawn.
  TRawBitmap D(40, 40, pf32bit);
  TCanvas Curve(D);
  Curve.Scale = 2;
  Curve.Pen.Color = 0xFF;
  Curve.MoveToBitmap(0, 20);
  for (int32_t X = 1; X < 40; ++X) Curve.LineToBitmap(X, 20 + (X % 3));
  EXPECT_FALSE(Doubled(Curve));
  EXPECT_EQ(Curve.PenX(), 20);  // the pen position in units
}

}  // namespace
}  // namespace kromel
