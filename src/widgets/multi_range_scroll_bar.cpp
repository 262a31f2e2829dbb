/*
 * Provides a horizontal scroll bar with several thumbs whose positions and hit-testing live in a
 * TMultiRangeControl model. SyncModel copies the widget size and the thumb picture's size into the
 * model before painting and before mouse handling. This keeps the thumb rectangles the model
 * computes in step with the widget. Painting draws the rail picture or background, then, for each
 * usable dot, either the thumb picture or a filled triangle in the dot's colour. A disabled bar
 * shows only the rail.
 */
#include "widgets/multi_range_scroll_bar.h"

#include "widgets/stroke_draw.h"

namespace kromel {

TMultiRangeScrollBar::TMultiRangeScrollBar(QWidget* Parent)
    : TControlWidget(std::make_unique<TMultiRangeControl>(), Parent) {
  Init();
}

TMultiRangeScrollBar::TMultiRangeScrollBar(TMultiRangeControl& Model, QWidget* Parent)
    : TControlWidget(Model, Parent) {
  Init();
}

TMultiRangeScrollBar::~TMultiRangeScrollBar() { Bar().OnInvalidate = nullptr; }

void TMultiRangeScrollBar::Init() {
  // The width stays as it is and the height is set to 16.
  resize(width(), 16);
  Bar().OnInvalidate = [this](void*) { update(); };
}

void TMultiRangeScrollBar::SyncModel() {
  TMultiRangeControl& M = Bar();
  M.Width = width();
  M.Height = height();
  // An empty picture is passed to the model as zero size.
  M.ThumbPictureWidth = PicThumb.Empty() ? 0 : PicThumb.Width();
  M.ThumbPictureHeight = PicThumb.Empty() ? 0 : PicThumb.Height();
}

void TMultiRangeScrollBar::Paint(TImage32& Canvas) {
  SyncModel();
  const TPaintScale S = PaintScale();
  TMultiRangeControl& M = Bar();
  if (PicRail.Empty())
    Canvas.Fill(BackgroundColor);
  else
    DrawPicture(Canvas, PicRail, 0, 0, S, false);
  if (!isEnabled()) return;
  const int32_t N = M.UsableDots();
  for (int32_t I = 0; I < N; ++I) {
    TRect T, R;
    M.UpdateThumbSize(I, T, R);
    const int32_t C = M.DotColors[static_cast<size_t>(I)];
    // A colour of -1 hides that dot, so neither the picture nor a triangle is drawn.
    if (C == -1) continue;
    if (!PicThumb.Empty()) {
      DrawPicture(Canvas, PicThumb, T.Left, T.Top, S, true);
      continue;
    }
    // The first dot gets a right-angled triangle on the thumb's left edge and the last (when there
    // is more than one) on its right edge. Other dots get a triangle centred on the thumb. A
    // single dot counts as first.
    const int32_t Side = I == 0 ? -1 : (I == N - 1 && N > 1) ? 1 : 0;
    // The height matches the apex at Top + 3; for example, a thumb from 0 to 16 gives H = 13.
    const int32_t H = T.Bottom - T.Top - 3;
    TPoint P[3];
    if (Side < 0) {
      P[0] = {T.Left + H, T.Bottom};
      P[1] = {T.Left, T.Bottom};
      P[2] = {T.Left, T.Top + 3};
    } else if (Side > 0) {
      P[0] = {T.Right - H, T.Bottom};
      P[1] = {T.Right, T.Bottom};
      P[2] = {T.Right, T.Top + 3};
    } else {
      const int32_t Mid = (T.Left + T.Right) / 2;
      P[0] = {Mid - H / 2 - 1, T.Bottom};
      P[1] = {Mid + H / 2 + 1, T.Bottom};
      P[2] = {Mid, T.Top + 3};
    }
    // Points are logical until here and are scaled to canvas pixels, and the outline is one
    // logical pixel wide.
    for (TPoint& Q : P) Q = S(Q);
    FillTriangle(Canvas, P, 0x404040, static_cast<TColor>(C), S.Length(1));
  }
}

void TMultiRangeScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWidget::MouseDown(Button, Shift, X, Y);
  // On a double click the base class still runs, but the model gets no second press.
  if (Shift & ssDouble) return;
  SyncModel();
  setFocus(Qt::MouseFocusReason);
  // When the model accepts the press a hint shows, with "-" when no hint text is set.
  if (Bar().MouseDown(static_cast<TPressButton>(Button), Shift, X, Y)) ShowValueHint(Hint.empty() ? "-" : Hint);
  update();
}

void TMultiRangeScrollBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  SyncModel();
  Bar().MouseMove(X, Y);
  if (Bar().Dragging) update();
  TControlWidget::MouseMove(Shift, X, Y);
}

void TMultiRangeScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWidget::MouseUp(Button, Shift, X, Y);
  HideValueHint();
  update();
  Bar().MouseUp();
}

}  // namespace kromel
