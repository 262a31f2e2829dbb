#include "widgets/paint_scale.h"

#include <gtest/gtest.h>

#include "widgets/glyph_picture.h"

namespace kromel {
namespace {

TEST(PaintScale, PositionsLengthsAndCoverage) {
  const struct {
    double Ratio;
    int32_t Logical, Position, Length, Cover;
  } Cases[] = {
      {1.0, 7, 7, 7, 7},    {1.0, 0, 0, 0, 0},    {2.0, 7, 14, 14, 14}, {2.0, -3, -6, -3, -3},
      {1.5, 3, 4, 4, 5},    {1.5, 1, 2, 2, 2},    {1.25, 1, 1, 1, 2},   {1.25, 2, 2, 2, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Ratio << " x " << C.Logical);
    const TPaintScale S{C.Ratio};
    EXPECT_EQ(S(C.Logical), C.Position);  // halves to even
    EXPECT_EQ(S.Length(C.Logical), C.Length);
    EXPECT_EQ(S.Cover(C.Logical), C.Cover);
  }
}

uint32_t Grey(int32_t V, int32_t A = 255) { return uint32_t(A) << 24 | uint32_t(V) * 0x010101u; }

TEST(PaintScale, SmoothResamplingBlendsNeighboursAndKeepsColoursOfTransparentEdges) {
  // Enlarged: black and white meet through two shades, no repeated pixels.
  TImage32 Two, Four;
  ASSERT_TRUE(Two.Alloc(2, 1));
  Two.Row(0)[0].Value = Grey(0);
  Two.Row(0)[1].Value = Grey(255);
  ResampleSmooth(Two, Four, 4, 1);
  ASSERT_EQ(Four.Width, 4);
  const uint32_t Enlarged[] = {Grey(0), Grey(64), Grey(191), Grey(255)};
  for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Four.Row(0)[X].Value, Enlarged[X]) << X;
  // Reduced: a flat picture stays flat, a pair of pixels is averaged.
  TImage32 Flat, Half;
  ASSERT_TRUE(Flat.Alloc(6, 4));
  Flat.Fill(0);
  Flat.SetAlpha(255);
  ResampleSmooth(Flat, Half, 3, 2);
  for (int32_t K = 0; K < Half.Size; ++K) EXPECT_EQ(Half.Pixels[K].Value, Grey(0));
  // A white face over a transparent ground keeps its colour on the edge:
  // only the coverage falls off (premultiplied colours).
  TImage32 Face, Big;
  ASSERT_TRUE(Face.Alloc(2, 1));
  Face.Row(0)[0].Value = Grey(0, 0);
  Face.Row(0)[1].Value = Grey(255);
  ResampleSmooth(Face, Big, 4, 1);
  EXPECT_EQ(Big.Row(0)[1].BGRA.A, 64);
  EXPECT_EQ(Big.Row(0)[1].BGRA.G, 255);
  // Opaque reads an alpha byte never set as full.
  Face.Row(0)[0].Value = 0;
  Face.Row(0)[1].Value = 0x00FFFFFF;
  ResampleSmooth(Face, Big, 4, 1, true);
  for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Big.Row(0)[X].Value, Enlarged[X]) << X;
}

TEST(PaintScale, PicturesMeetTheCanvasAtTheirLogicalSize) {
  const struct {
    double PictureRatio, CanvasRatio;
    int32_t PictureSide, DrawnSide;
  } Cases[] = {{2.0, 2.0, 8, 8}, {1.0, 2.0, 4, 8}, {2.0, 1.0, 8, 4}, {1.0, 1.0, 4, 4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.PictureRatio << " on " << C.CanvasRatio);
    TImage32 Pic;
    ASSERT_TRUE(Pic.Alloc(C.PictureSide, C.PictureSide));
    for (int32_t K = 0; K < Pic.Size; ++K) Pic.Pixels[K].Value = Grey(K * 7 % 256);
    TGlyphPicture G;
    G.Take(Pic, C.PictureRatio);
    EXPECT_EQ(G.Width(), 4);
    TImage32 Canvas;
    ASSERT_TRUE(Canvas.Alloc(20, 20));
    Canvas.Fill(0xFF);
    const TPaintScale S{C.CanvasRatio};
    DrawPicture(Canvas, G, 1, 1, S, false);
    // The picture covers its logical 4 x 4 at (1, 1) and nothing more.
    int32_t Covered = 0;
    for (int32_t K = 0; K < Canvas.Size; ++K) Covered += Canvas.Pixels[K].Value != RGBAToBGRA32(0xFF);
    EXPECT_LE(Covered, C.DrawnSide * C.DrawnSide);
    EXPECT_GE(Covered, C.DrawnSide * C.DrawnSide - 2);
    EXPECT_EQ(Canvas.Row(S(1) - 1)[S(1)].Value, RGBAToBGRA32(0xFF));
    // Same densities: pixel for pixel.
    if (C.PictureRatio == C.CanvasRatio)
      for (int32_t Y = 0; Y < C.PictureSide; ++Y)
        for (int32_t X = 0; X < C.PictureSide; ++X)
          EXPECT_EQ(Canvas.Row(S(1) + Y)[S(1) + X].Value, G.Image.Row(Y)[X].Value);
  }
}

}  // namespace
}  // namespace kromel
