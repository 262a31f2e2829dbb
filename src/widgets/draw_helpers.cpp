/*
 * Draws frames, filled rectangles and text boxes onto a TCanvas or a TImage32. The image versions
 * take a TPaintScale: at unit scale they draw single lines, otherwise each logical edge pixel
 * becomes a filled band of device pixels. FillRect32 is the clipped fill that the scaled frame
 * relies on. DrawTextBox renders text through a temporary bitmap and canvas, then places the
 * opaque result on the image.
 */
#include "widgets/draw_helpers.h"

#include <algorithm>

namespace kromel {

void DrawFrame3D(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight) {
  // An empty or inverted rectangle draws nothing.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  // The caller's pen is saved here and restored at the end.
  const TPen Saved = Canvas.Pen;
  Canvas.Pen.Style = psSolid;
  Canvas.Pen.Width = 1;
  // LineTo leaves out its end pixel, so each edge runs one pixel further.
  Canvas.Pen.Color = TopLeft;
  Canvas.MoveTo(R.Left, R.Bottom - 1);
  // Example: for R = (0,0)-(10,10), the left edge runs from y 9 to y -1 and so covers rows 9 down
  // to 0.
  Canvas.LineTo(R.Left, R.Top - 1);
  Canvas.MoveTo(R.Left, R.Top);
  Canvas.LineTo(R.Right, R.Top);
  Canvas.Pen.Color = BottomRight;
  Canvas.MoveTo(R.Right - 1, R.Top + 1);
  Canvas.LineTo(R.Right - 1, R.Bottom);
  Canvas.MoveTo(R.Left + 1, R.Bottom - 1);
  Canvas.LineTo(R.Right, R.Bottom - 1);
  Canvas.Pen = Saved;
}

void DrawFrame3D(TImage32& Image, const TRect& R, TColor TopLeft, TColor BottomRight,
                 const TPaintScale& S) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  // Both colours have their alpha forced to opaque.
  const uint32_t TL = ColorToBGRA(TopLeft) | 0xFF000000u;
  const uint32_t BR = ColorToBGRA(BottomRight) | 0xFF000000u;
  if (S.IsUnit()) {
    // The edges end at Right - 1 and Bottom - 1, the last pixels inside R.
    Image.DrawLine(R.Left, R.Top, R.Right - 1, R.Top, TL);
    Image.DrawLine(R.Left, R.Top, R.Left, R.Bottom - 1, TL);
    Image.DrawLine(R.Right - 1, R.Top + 1, R.Right - 1, R.Bottom - 1, BR);
    Image.DrawLine(R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom - 1, BR);
    return;
  }
  // Each edge is the band of its logical pixels.
  const TRect D = S(R);
  // L1, T1, R1 and B1 are the device edges of the rectangle one logical pixel in. The right and
  // bottom bands start at T1 and L1, so the top-right and bottom-left corners stay TopLeft, as in
  // the unit-scale lines.
  const int32_t L1 = S(R.Left + 1), T1 = S(R.Top + 1), R1 = S(R.Right - 1), B1 = S(R.Bottom - 1);
  FillRect32(Image, D.Left, D.Top, D.Right, T1, TL);
  FillRect32(Image, D.Left, D.Top, L1, D.Bottom, TL);
  FillRect32(Image, R1, T1, D.Right, D.Bottom, BR);
  FillRect32(Image, L1, B1, D.Right, D.Bottom, BR);
}

void TileOnCanvas(const TImage32& Image, TCanvas& Canvas) {
  // Example: a 16 x 8 image fills canvas pixels 0 to 31 by 0 to 15, one SetPixel at a time.
  if (!HasArea(Image)) return;
  const int32_t W = Image.Width, H = Image.Height;
  for (int32_t TY = 0; TY < 2; ++TY)
    for (int32_t TX = 0; TX < 2; ++TX)
      for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
          Canvas.SetPixel(TX * W + X, TY * H + Y, BGRAToColor(Image.Row(Y)[X].Value));
}

}  // namespace kromel

namespace kromel {

void FillRect32(TImage32& Image, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                uint32_t BGRA) {
  if (!HasArea(Image)) return;
  // Bounds are clipped to the image; a rectangle lying wholly outside it gives an empty loop.
  const int32_t L = std::max(Left, 0), R = std::min(Right, Image.Width);
  const int32_t T = std::max(Top, 0), B = std::min(Bottom, Image.Height);
  for (int32_t Y = T; Y < B; ++Y)
    for (int32_t X = L; X < R; ++X) Image.Row(Y)[X].Value = BGRA;
}

void DrawTextBox(TImage32& Image, const std::string& Text, const TFont& Font, TColor Back,
                 int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Alignment,
                 const TPaintScale& S) {
  // Nothing is drawn for an empty box or empty text.
  if (Width <= 0 || Height <= 0 || Text.empty()) return;
  // The bitmap has the device size, but the canvas draws in logical units through Scale, so
  // FillRect and the text take Width and Height unscaled.
  TRawBitmap Bitmap(S.Length(Width), S.Length(Height), pf32bit);
  TCanvas Canvas(Bitmap);
  Canvas.Scale = S.Ratio;
  Canvas.Font = Font;
  Canvas.Brush.Color = Back;
  Canvas.FillRect(0, 0, Width, Height);
  DrawTextLines(Canvas, Text, 0, 0, Width, Height, Alignment);
  TImage32 Box;
  Box.CopyFrom(Bitmap);
  // Alpha 255 makes the box fully opaque when it is drawn onto Image.
  Box.SetAlpha(255);
  Image.DrawImage(Box, S(X), S(Y));
  Box.Dispose();
}

}  // namespace kromel
