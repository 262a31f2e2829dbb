/*
 * Draws a sound's min/max columns into the widget's device-pixel buffer and passes mouse and wheel
 * input to a TWaveFormView. That view holds the wave, view range, selection and markers, and asks
 * for repaints through OnRepaint. Paint draws in layers: a black canvas with guide lines, an
 * optional background picture, the selection, the wave, then the play cursor and markers XORed on
 * top. TLinePen draws every one of these lines one logical pixel wide at the paint scale. Methods
 * that use pixel positions first call SyncSize, so the view's column layout matches the widget.
 */
#include "widgets/wave_form_viewer.h"

#include <QResizeEvent>
#include <algorithm>
#include <cstdlib>

#include "widgets/draw_helpers.h"

namespace kromel {

namespace {

// Lines into an image painted at a scale: logical end points, the end
// point itself left out as on the canvas, one logical pixel wide; Xor
// inverts what lies under the line by the colour.
class TLinePen {
public:
  // Keeps the pen position in logical pixels and scales it only when a line is stroked.
  TLinePen(TImage32& Image, const TPaintScale& Scale) : FImage(Image), FScale(Scale) {}
  uint32_t Colour = 0;
  bool Xor = false;

  void MoveTo(int32_t X, int32_t Y) {
    FX = X;
    FY = Y;
  }
  void LineTo(int32_t X, int32_t Y) {
    Stroke(FScale(FX), FScale(FY), FScale(X), FScale(Y));
    FX = X;
    FY = Y;
  }

private:
  void Plot(int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= FImage.Width || Y >= FImage.Height) return;
    uint32_t& P = FImage.Row(Y)[X].Value;
    // Xor forces the alpha byte back to 0xFF so the buffer stays opaque; a plain plot stores
    // Colour as it is.
    P = Xor ? (P ^ Colour) | 0xFF000000u : Colour;
  }
  // Device line from (X1, Y1) up to, not including, (X2, Y2), drawn as
  // parallel one-pixel lines side by side for a wider pen.
  void Stroke(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    // W copies of the line are drawn, each shifted one more device pixel across the main
    // direction: a steep line shifts in X, a flat one in Y. For example, a horizontal line with W
    // of 2 covers rows Y1 and Y1 + 1.
    const int32_t W = FScale.Length(1);
    const int64_t DX = std::llabs(int64_t(X2) - X1), DY = std::llabs(int64_t(Y2) - Y1);
    const bool Steep = DY > DX;
    for (int32_t K = 0; K < W; ++K) {
      const int32_t OX = Steep ? K : 0, OY = Steep ? 0 : K;
      int64_t X = X1 + OX, Y = Y1 + OY;
      const int64_t EX = X2 + OX, EY = Y2 + OY;
      const int64_t SX = X < EX ? 1 : -1, SY = Y < EY ? 1 : -1;
      // Bresenham error term; 64-bit arithmetic keeps far off-image ends from overflowing.
      int64_t Err = DX - DY;
      // Stops on reaching the end point, which is never plotted; a line from a point to itself
      // draws nothing.
      while (X != EX || Y != EY) {
        Plot(int32_t(X), int32_t(Y));
        const int64_t E2 = 2 * Err;
        if (E2 > -DY) {
          Err -= DY;
          X += SX;
        }
        if (E2 < DX) {
          Err += DX;
          Y += SY;
        }
      }
    }
  }

  TImage32& FImage;
  TPaintScale FScale;
  int32_t FX = 0, FY = 0;
};

TPressButton PressButtonOf(TMouseButton B) {
  // Any button other than right or middle counts as left.
  return B == mbRight ? TPressButton::Right : B == mbMiddle ? TPressButton::Middle : TPressButton::Left;
}

// A TColor as a pixel with full alpha.
uint32_t Opaque(TColor C) { return ColorToBGRA(C) | 0xFF000000u; }

}  // namespace

TWaveFormViewer::TWaveFormViewer(QWidget* Parent) : TVelWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Color is the wave's colour, not the background: Paint fills black and draws the wave in
  // Color().
  SetColor(0x40FF40);
  FView.OnRepaint = [this] { update(); };
  // Sizes the view and its column arrays to the starting width before any resize arrives.
  FView.SetSize(width(), height());
  FView.MinColumns.SetLength(width());
  FView.MaxColumns.SetLength(width());
}

void TWaveFormViewer::SyncSize() {
  // Rebuilds only when the size differs, so calling it before each paint and mouse event costs
  // little.
  if (FView.Width == width() && FView.Height == height()) return;
  FView.SetSize(width(), height());
  FView.Rebuild();
}

void TWaveFormViewer::Rebuild() {
  FView.SetSize(width(), height());
  FView.Rebuild();
}

void TWaveFormViewer::SetWave(TWave* Wave) {
  FView.SetSize(width(), height());
  FView.Wave = Wave;
  // A new wave resets the view start, view end and any dragged marker before the columns are
  // rebuilt.
  FView.ViewStart = 0;
  FView.ViewEnd = -1;
  FView.DraggedMarker = -1;
  FView.Rebuild();
}

void TWaveFormViewer::SetMarkerList(TWaveMarkersList* Markers) {
  FView.MarkerList = Markers;
  // A dragged marker index refers to the old list, so the drag is dropped.
  FView.DraggedMarker = -1;
  update();
}

void TWaveFormViewer::SetBackground(const TImage32& Picture, double Density) {
  TImage32 Copy;
  // Copies the picture so the caller keeps its own; an empty picture leaves Copy empty. A density
  // of zero or less is taken as 1.
  if (HasArea(Picture) && Copy.Alloc(Picture.Width, Picture.Height)) Copy.Copy(Picture);
  FBackground.Take(Copy, Density > 0 ? Density : 1.0);
  update();
}

void TWaveFormViewer::resizeEvent(QResizeEvent* Event) {
  TVelWidget::resizeEvent(Event);
  FView.SetSize(width(), height());
  FView.Rebuild();
}

void TWaveFormViewer::Paint(TImage32& Canvas) {
  SyncSize();
  const TWaveFormView& V = FView;
  // With no column step, or while updates are locked, the buffer keeps whatever was last painted.
  if (V.ColumnStep <= 0 || V.UpdateLock > 0) return;
  const TPaintScale S = PaintScale();
  const int32_t W = width(), H = height();
  Canvas.Fill(0);
  Canvas.SetAlpha(255);
  TLinePen Pen(Canvas, S);
  const auto Across = [&](int32_t Y) {
    Pen.MoveTo(0, Y);
    Pen.LineTo(W, Y);
  };
  const int32_t Mid = V.Mid(), Amp = V.Amp();
  Pen.Colour = Opaque(0x505050);
  Across(Mid);
  Pen.Colour = Opaque(0x404040);
  // Guide lines sit at four fifths of the amplitude: Mid 50 and Amp 40 give rows 50, 18 and 82.
  Across(Mid - Amp * 4 / 5);
  Across(Mid + Amp * 4 / 5);

  if (!FBackground.Empty()) DrawPicture(Canvas, FBackground, 0, 0, S, false);
  if (V.SelStart < V.SelEnd)
    FillRect32(Canvas, S(V.FrameToPixel(V.SelStart)), 0, S(V.FrameToPixel(V.SelEnd)), S(H), Opaque(0x502000));

  // Without a sound the cleared columns would draw a line over the middle.
  Pen.Colour = Opaque(Color());
  if (V.HasSound() && V.MinColumns.HoldsData() && V.MaxColumns.HoldsData())
    for (int32_t X = 0; X < W; ++X) {
      int32_t YMin = 0, YMax = 0;
      V.ColumnEnds(X, YMin, YMax);
      // The first column starts the pen at its own minimum, so no line is drawn in from the left
      // edge.
      if (X == 0) Pen.MoveTo(0, YMin);
      // Each column joins the previous column's end to this minimum, then runs to this maximum.
      Pen.LineTo(X, YMin);
      Pen.LineTo(X, YMax);
    }

  if (!V.ShowMarkers) return;
  Pen.Xor = true;
  // XOR colours have their alpha byte cleared, so Plot's XOR leaves alpha alone.
  Pen.Colour = ColorToBGRA(0x0000FF) & 0x00FFFFFFu;
  const int32_t Cursor = V.FrameToPixel(V.PlayCursor);
  Pen.MoveTo(Cursor, 0);
  Pen.LineTo(Cursor, H - 1);
  if (V.MarkerList == nullptr) return;
  for (int32_t I = 0; I < V.MarkerList->Count(); ++I) {
    const TWaveMarker& M = *V.MarkerList->GetMarker(I);
    // Disabled auto-beat markers are not drawn.
    if (M.Kind == TMarkerKind::mkAutoBeatMarkerDisabled) continue;
    const bool Loop = M.Kind == TMarkerKind::mkLoopStart || M.Kind == TMarkerKind::mkLoopEnd;
    if (Loop && !V.ShowLoopMarkers) continue;
    const int32_t X = V.FrameToPixel(M.Time);
    int32_t X2 = X;
    if (M.Kind == TMarkerKind::mkQuantizeMarker) {
      // A quantize marker slants from Time at the top to AltTime at the bottom; one without an
      // AltTime is skipped.
      if (M.AltTime < 0) continue;
      X2 = V.FrameToPixel(M.AltTime);
    }
    const TColor C = MarkerColor(M.Kind);
    Pen.Colour = ColorToBGRA(C) & 0x00FFFFFFu;
    if (!M.Name.empty()) {
      TFont F;
      F.Size = 8;
      F.Color = C;
      // The name box is 7 pixels per byte plus 2 wide and 12 high, just right of the line.
      DrawTextBox(Canvas, M.Name, F, 0, X + 1, 1, int32_t(M.Name.size()) * 7 + 2, 12, 0, S);
    }
    Pen.MoveTo(X, 0);
    Pen.LineTo(X2, H - 1);
    // Sample start and end markers get a flag at the bottom pointing inward; loop markers get one
    // at the top.
    if (M.Kind == TMarkerKind::mkSampleStart || M.Kind == TMarkerKind::mkSampleEnd) {
      const int32_t D = M.Kind == TMarkerKind::mkSampleStart ? 1 : -1;
      Pen.MoveTo(X2, H - 1);
      Pen.LineTo(X2 + 5 * D, H - 1);
      Pen.LineTo(X2 + D, H - 5);
      Pen.LineTo(X2 + D, 0);
    } else if (Loop) {
      const int32_t D = M.Kind == TMarkerKind::mkLoopStart ? 1 : -1;
      Pen.MoveTo(X2 + D, 0);
      Pen.LineTo(X2 + 5 * D, 0);
      Pen.LineTo(X2 + D, 5);
      Pen.LineTo(X2 + D, 0);
    }
  }
}

void TWaveFormViewer::TakeFocus() {
  // Focus follows the pointer, so keys and the wheel reach the viewer without a click.
  if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
}

void TWaveFormViewer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  SyncSize();
  // The view gets the press first; only a press it does not take reaches OnMouseDown.
  if (!FView.MouseDown(PressButtonOf(Button), X, Y)) TVelWidget::MouseDown(Button, Shift, X, Y);
}

void TWaveFormViewer::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  SyncSize();
  TVelWidget::MouseMove(Shift, X, Y);
  TakeFocus();
  FView.MouseMove(X, Y);
}

void TWaveFormViewer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FView.MouseUp(X, Y);
  TVelWidget::MouseUp(Button, Shift, X, Y);
}

bool TWaveFormViewer::MouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t, int32_t) {
  if (WheelDelta == 0) return false;
  SyncSize();
  // Passes on whether Ctrl is held; any nonzero step is reported as used, so the parent never
  // scrolls.
  FView.MouseWheel(CtrlHeld(Shift), WheelDelta);
  return true;
}

void TWaveFormViewer::MouseEnter() {
  TVelWidget::MouseEnter();
  TakeFocus();
}

}  // namespace kromel
