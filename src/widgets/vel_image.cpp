/*
 * Implements the picture controls. TVelImage paints a copy of its background picture inside the
 * bevel and fills the rest with its colour. It draws the caption in an 18-pixel band at the
 * bottom, frames the whole with the bevel colour and then passes the canvas to OnPaint.
 * TVelImageDraggable adds pointer movement into XShift, and into a YShift kept within YMin..YMax,
 * while the chosen button is held. TDragImage moves its parent widget with the pointer, optionally
 * snapping to edges and rounding to a grid. GlyphBitmapFromText renders text-pattern glyphs
 * through a 64-bit image.
 */
#include "widgets/vel_image.h"

#include <utility>

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

#include "images/image64.h"
#include "images/image64_draw.h"
#include "widgets/draw_helpers.h"

namespace kromel {

TVelImage::TVelImage(QWidget* Parent) : TVelWidget(Parent) { setFocusPolicy(Qt::StrongFocus); }

void TVelImage::SetBackground(const TImage32& Picture, double Density) {
  TImage32 Copy;
  // Copy stays unallocated when Picture has no area or allocation fails, and that empty image
  // becomes the background; a non-positive Density falls back to 1.0.
  if (HasArea(Picture) && Copy.Alloc(Picture.Width, Picture.Height)) Copy.Copy(Picture);
  FBackground.Take(Copy, Density > 0 ? Density : 1.0);
  update();
}

void TVelImage::SetBevel(int32_t Value) {
  FBevel = Value;
  update();
}

void TVelImage::SetBevelColor(TColor Value) {
  // An unchanged colour skips the repaint, while SetBevel always repaints.
  if (Value == FBevelColor) return;
  FBevelColor = Value;
  update();
}

void TVelImage::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  update();
}

void TVelImage::Paint(TImage32& Canvas) {
  const TPaintScale S = PaintScale();
  const int32_t W = width(), H = height(), B = FBevel;
  const int32_t PW = FBackground.Empty() ? 0 : FBackground.Width();
  const int32_t PH = FBackground.Empty() ? 0 : FBackground.Height();
  // The picture sits at (B, B), just inside the frame.
  if (PW > 0) DrawPicture(Canvas, FBackground, B, B, S, false);
  // The fill is forced fully opaque whatever alpha Color() carries.
  const uint32_t Fill = ColorToBGRA(Color()) | 0xFF000000u;
  // These two fills cover what the picture does not: the band right of it and the strip below it.
  // Example: W=100, H=80, B=2 and a 40x30 picture fill x 42..98, y 0..78, then x 0..42, y 32..78.
  // Without a picture, PW and PH are 0 and the first fill covers x B..W-B.
  FillRect32(Canvas, S(PW + B), 0, S(W - B), S(H - B), Fill);
  FillRect32(Canvas, 0, S(PH + B), S(PW + B), S(H - B), Fill);
  if (!FCaption.empty()) {
    TFont F = Font;
    F.Color = FontColor();
    // The caption box spans x 1 to W-2 along the bottom 18 logical pixels, drawn over the fill.
    DrawTextBox(Canvas, FCaption, F, Color(), 1, H - 18, W - 3, 18, 2, S);
  }
  // The frame comes after the picture and the caption, so its four B-wide strips overdraw their
  // edges.
  if (B > 0) {
    const uint32_t Frame = ColorToBGRA(FBevelColor) | 0xFF000000u;
    FillRect32(Canvas, 0, 0, S(W), S(B), Frame);
    FillRect32(Canvas, 0, 0, S(B), S(H), Frame);
    FillRect32(Canvas, S(W - B), 0, S(W), S(H), Frame);
    FillRect32(Canvas, 0, S(H - B), S(W), S(H), Frame);
  }
  // OnPaint runs last and can draw over everything, the frame included.
  if (OnPaint) OnPaint(this, Canvas);
}

void TVelImage::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  update();
  TVelWidget::MouseMove(Shift, X, Y);
}

void TVelImage::MouseEnter() {
  TVelWidget::MouseEnter();
  update();
}

void TVelImage::MouseLeave() {
  TVelWidget::MouseLeave();
  update();
}

void TVelImage::focusInEvent(QFocusEvent* Event) {
  TVelWidget::focusInEvent(Event);
  update();
}

TVelImageDraggable::TVelImageDraggable(QWidget* Parent) : TVelImage(Parent) {}

void TVelImageDraggable::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TVelImage::MouseDown(Button, Shift, X, Y);
  setFocus(Qt::MouseFocusReason);
  LastX = X;
  LastY = Y;
  // Without DragRightClick only the left button drags, with it only the right, and DragBothButtons
  // lets either drag. OnDragged fires on every press, even when no drag starts.
  if (Button == mbLeft && (!DragRightClick || DragBothButtons)) Dragging = true;
  if (Button == mbRight && (DragRightClick || DragBothButtons)) Dragging = true;
  if (OnDragged) OnDragged(this);
}

void TVelImageDraggable::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TVelImage::MouseMove(Shift, X, Y);
  if (!Dragging) return;
  XShift += X - LastX;
  // XShift is unbounded, while YShift is clamped: with YMin 0, YMax 100 and YShift 95, a move of
  // +10 gives 100.
  YShift = std::max(std::min(YShift + (Y - LastY), YMax), YMin);
  // Storing the last point makes the next move add only its own change.
  LastX = X;
  LastY = Y;
  if (OnDragged) OnDragged(this);
}

void TVelImageDraggable::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Any button release ends the drag; the flag is cleared before the base call and OnDragged, so
  // the handler already sees the drag as over.
  Dragging = false;
  TVelImage::MouseUp(Button, Shift, X, Y);
  if (OnDragged) OnDragged(this);
}

TDragImage::TDragImage(QWidget* Parent) : TVelWidget(Parent) {}

void TDragImage::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  DrawPicture(Canvas, Picture, 0, 0, PaintScale(), false);
}

void TDragImage::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    setCursor(Qt::PointingHandCursor);
    FDragging = true;
    FPressX = X;
    FPressY = Y;
  }
  TVelWidget::MouseDown(Button, Shift, X, Y);
}

void TDragImage::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TVelWidget::MouseMove(Shift, X, Y);
  QWidget* O = parentWidget();
  // FMoving stops a move event that arrives during O->move or OnMoved from starting a second move.
  if (!FDragging || FMoving || O == nullptr) return;
  FMoving = true;
  // Adding the parent's position and subtracting the press point keeps the pressed spot under the
  // pointer: parent at x 100, press at 10 and pointer now at 25 give L = 115.
  int32_t L = X + O->x() - FPressX;
  int32_t T = Y + O->y() - FPressY;
  if (SnapToEdges)
    if (QWidget* Outer = O->parentWidget()) {
      // Within 7 pixels of an edge of the outer widget, the parent snaps flush to that edge.
      if (L < 7) L = 0;
      if (T < 7) T = 0;
      if (L > Outer->width() - O->width() - 7) L = Outer->width() - O->width();
      if (T > Outer->height() - O->height() - 7) T = Outer->height() - O->height();
    }
  const int32_t Step = std::max(GridStep, 1);
  // Integer division rounds toward zero to a multiple of the step, and a GridStep below 1 acts as
  // 1: L = 23 with step 10 moves to 20.
  O->move(L / Step * Step, T / Step * Step);
  if (OnMoved) OnMoved(this);
  FMoving = false;
}

void TDragImage::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    FDragging = false;
    unsetCursor();
  }
  TVelWidget::MouseUp(Button, Shift, X, Y);
}

bool GlyphBitmapFromText(const std::string& Pattern, TImage32& Glyph) {
  if (Pattern.size() <= 3) return false;
  if (Pattern[0] != '#' && Pattern[1] != '#' && Pattern[2] != '#') return false;
  // The width follows the first "#" found from the third character back: one at index 2 gives 48,
  // at index 1 gives 32, otherwise 16.
  const int32_t Width = Pattern[2] == '#' ? 48 : Pattern[1] == '#' ? 32 : 16;
  std::string Text = Pattern;
  std::erase(Text, ' ');
  // Each row takes Width/2 characters once spaces are removed, and one row's worth is subtracted:
  // 40 characters at width 16 give 40 / 8 - 1 = 4 rows.
  const int32_t Height = int32_t(Text.size()) / (Width / 2) - 1;
  if (Height <= 0) return false;
  TImage64 Work;
  if (!Work.Alloc(Width, Height)) return false;
  // The work image is opaque white at full 16-bit channels, and the glyph is drawn over it in
  // opaque black.
  Work.Fill(TPixel64{65535, 65535, 65535, 65535});
  DrawHexGlyph(Work, Width / 2, 0, Width, Text, TPixel64{0, 0, 0, 65535}, false);
  TImage32 Out;
  Work.CopyToImage32(Out);
  Work.Dispose();
  // Alpha is set to 255 after the conversion so the whole glyph is opaque.
  Out.SetAlpha(255);
  // Glyph is replaced only on success; every early false return leaves it untouched.
  Glyph = std::move(Out);
  return true;
}

void ShowBitmapWindow(const TImage32& Picture) {
  if (!HasArea(Picture)) return;
  QDialog Window;
  Window.resize(Picture.Width + 30, Picture.Height + 60);
  auto* Label = new QLabel(&Window);
  Label->setGeometry(0, 0, Picture.Width, Picture.Height);
  // QImage::copy gives the pixmap a deep copy of the pixels; exec then blocks until the dialog
  // closes, and the label, parented to Window, is destroyed with it.
  Label->setPixmap(QPixmap::fromImage(QImageOver(Picture).copy()));
  Window.exec();
}

}  // namespace kromel
