/*
 * Draws the processing-chain primitives onto a TCanvas laid out on a grid of 45-pixel columns and
 * 30-pixel rows. A cell at (Col, Row) has its box centred at x = Col*45+35, y = Row*30+2, and its
 * frame spans x from Col*45+17 to Col*45+53. A link leaves the source box's right frame edge, at
 * P+18, and ends just left of the target box. The wrapped variant draws a box two rows tall and
 * lets the text layout break the caption over several lines.
 */
#include "widgets/signal_path.h"

#include "images/image32.h"
#include "images/text_raster.h"

namespace kromel {

namespace {

// The brush-coloured outline of Left..Right-1 x Top..Bottom-1.
void FrameRect(TCanvas& C, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // Four one-pixel strips: top, bottom, left and right. The corners are filled twice, which makes
  // no difference with a solid brush.
  C.FillRect(Left, Top, Right, Top + 1);
  C.FillRect(Left, Bottom - 1, Right, Bottom);
  C.FillRect(Left, Top, Left + 1, Bottom);
  C.FillRect(Right - 1, Top, Right, Bottom);
}

void BoxStart(TCanvas& C, TColor BoxColor) {
  C.Pen.Color = 0xFFFFFF;
  C.Brush.Color = BoxColor;
  C.Brush.Style = bsSolid;
}

}  // namespace

void DrawSignalPathBlock(TCanvas& C, int32_t Col, int32_t Row, const std::string& Caption,
                         TColor BoxColor, TColor TextColor) {
  BoxStart(C, BoxColor);
  FrameRect(C, Col * 45 + 17, Row * 30 - 12, Col * 45 + 53, Row * 30 + 16);
  C.Brush.Style = bsClear;
  C.Font.Color = TextColor;
  // Centred by the caption's own width (no trailing space); a caption wider
  // than the 32 pixels inside the frame (a translated one) takes a smaller
  // size, down to 7.
  int32_t W = 0, H = 0;
  // Sizes are tried from 10 down to 7. The loop stops at the first size that fits in 32 pixels, or
  // at 7 even if the caption is still too wide.
  for (C.Font.Size = 10;; --C.Font.Size) {
    MeasureTextLine(Caption, C.Font.Name, C.Font.Size, C.Font.Style, W, H);
    if (W <= 32 || C.Font.Size <= 7) break;
  }
  // An empty caption measures as zero, so only the frame is drawn.
  if (W <= 0 || H <= 0) return;
  // For example, a 20-pixel-wide caption in column 1 starts at 45+35-10-1 = 69.
  DrawTextLines(C, Caption, Col * 45 + 35 - W / 2 - 1, Row * 30 + 2 - H / 2 - 1, W, H, 0);
}

void DrawSignalPathBlockWrapped(TCanvas& C, int32_t Col, int32_t Row, const std::string& Caption,
                                TColor BoxColor, TColor TextColor) {
  BoxStart(C, BoxColor);
  // The frame reaches Row*30+46, so it covers this row and the next.
  FrameRect(C, Col * 45 + 17, Row * 30 - 12, Col * 45 + 53, Row * 30 + 46);
  C.Brush.Style = bsClear;
  C.Font.Color = TextColor;
  DrawTextLines(C, Caption, Col * 45 + 13, Row * 30 + 2, 45, 30, 2);
}

void DrawSignalPathLink(TCanvas& C, int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2, int32_t Bend,
                        TColor Color) {
  const int32_t P = Col1 * 45 + 35, Q = Col2 * 45 + 35;
  const int32_t Y1 = Row1 * 30 + 2, Y2 = Row2 * 30 + 2;
  C.Pen.Color = Color;
  C.MoveTo(P + 18, Y1);
  C.LineTo(P + 22, Y1);
  // A straight link goes 4 pixels to the right, then vertically to the target row, then across to
  // Q-19, just before the target box's left frame at Q-18. The arrowhead is stroked back and forth
  // from its tip.
  if (Bend == 0) {
    C.LineTo(P + 22, Y2);
    C.LineTo(Q - 19, Y2);
    C.LineTo(Q - 22, Y2 - 3);
    C.LineTo(Q - 19, Y2);
    C.LineTo(Q - 23, Y2 + 4);
    return;
  }
  const int32_t S = Bend > 0 ? 1 : -1;
  // Bend offsets the horizontal run by 24 pixels per unit of Bend: Bend 1 runs 24 pixels below the
  // target row's centre, Bend -1 runs 24 pixels above. The run ends under or over the target box's
  // centre and then turns back toward the box.
  const int32_t O = Bend * 30 * 8 / 10;
  C.LineTo(P + 22, Y2 + O);
  C.LineTo(Q, Y2 + O);
  // The arrow tip sits at BY, and its barbs open away from the box on the side the link comes
  // from.
  const int32_t BY = Y2 + 15 * S + 1;
  C.LineTo(Q, BY);
  C.LineTo(Q - 4, BY + 4 * S);
  C.LineTo(Q, BY);
  C.LineTo(Q + 5, BY + 5 * S);
}

}  // namespace kromel
