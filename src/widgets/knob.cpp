/*
 * Qt widget for a knob whose value and geometry live in a TKnobControl model. Mouse, wheel and key
 * events are passed to the model, and the model calls back through OnInvalidate to queue a
 * repaint. Painting fills the control's colour, draws the glyph at the canvas's density, then
 * draws the pointer strokes the model computes for the buffer's pixel size. The destructor clears
 * OnInvalidate so a model owned elsewhere cannot call into a destroyed widget.
 */
#include "widgets/knob.h"

#include "widgets/cursors.h"
#include "widgets/stroke_draw.h"

namespace kromel {

TKnob::TKnob(QWidget* Parent) : TControlWidget(std::make_unique<TKnobControl>(), Parent) { Init(); }

TKnob::TKnob(TKnobControl& Model, QWidget* Parent) : TControlWidget(Model, Parent) { Init(); }

TKnob::~TKnob() { Knob().OnInvalidate = nullptr; }

void TKnob::Init() {
  resize(9, 10);
  setFocusPolicy(Qt::ClickFocus);
  // Hovering takes the focus, as every move does.
  setMouseTracking(true);
  Knob().OnInvalidate = [this](void*) { update(); };
}

void TKnob::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  // A glyph under two rows high counts as no glyph, so only the background is drawn and there is
  // no pointer.
  if (Glyph.Height() < 2) return;
  const TPaintScale P = PaintScale();
  DrawPicture(Canvas, Glyph, 0, 0, P, true);
  const TKnobControl& K = Knob();
  // An empty range (Min equal to Max) leaves no place for a pointer, so painting stops after the
  // glyph.
  if (K.Min == K.Max) return;
  // The pointer's geometry follows the buffer's size; its pens the ratio.
  const TKnobStrokes S = K.Strokes(Canvas.Width, Canvas.Height, hasFocus(), isEnabled());
  for (const TKnobStroke& T : S) {
    // Any pen mode other than Mask or Merge draws as Copy; the logical pen width goes through
    // Length, so it stays at least one device pixel.
    const TStrokeMode M = T.Mode == TKnobPenMode::Mask    ? TStrokeMode::Mask
                          : T.Mode == TKnobPenMode::Merge ? TStrokeMode::Merge
                                                          : TStrokeMode::Copy;
    DrawStroke(Canvas, T.From.X, T.From.Y, T.To.X, T.To.Y, P.Length(T.PenWidth), static_cast<TColor>(T.Color),
               M);
  }
}

void TKnob::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TKnobControl& K = Knob();
  // A Ctrl- or Meta-left-click reaches the model as a plain left press and then returns, with no
  // hint, cursor change or base-class handling.
  if (Button == mbLeft && (Shift & (ssCtrl | ssMeta)) != 0) {
    K.MouseDown(TPressButton::Left, Shift, X, Y);
    return;
  }
  if (K.MouseDown(static_cast<TPressButton>(Button), Shift, X, Y) && !Hint.empty()) ShowValueHint(Hint);
  if (Button == mbLeft && !K.Locked) {
    unsetCursor();
    update();
  }
  // A locked knob swallows the left press, while other buttons still reach the base class.
  if (Button == mbLeft && K.Locked) return;
  TControlWidget::MouseDown(Button, Shift, X, Y);
}

void TKnob::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!isVisible() || !isEnabled()) return;
  // Any move over a visible, enabled knob takes the focus, so the wheel and keys reach it after a
  // hover.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  TKnobControl& K = Knob();
  // While dragging, repaint paints at once instead of queueing, and the base class is skipped.
  if (K.Dragging) {
    K.MouseMove(X, Y);
    repaint();
    return;
  }
  TControlWidget::MouseMove(Shift, X, Y);
}

void TKnob::MouseUp(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  HideValueHint();
  // The hint hides for every button, but only a left release ends the model's press and restores
  // cursor index 1.
  if (Button != mbLeft) return;
  Knob().MouseUp(TPressButton::Left, X, Y);
  SetCursorIndex(*this, 1);
  update();
}

bool TKnob::MouseWheel(TShiftState, int32_t WheelDelta, int32_t, int32_t) {
  if (WheelDelta == 0) return false;
  Knob().MouseWheel(WheelDelta);
  return true;
}

void TKnob::KeyDown(uint16_t& Key, TShiftState) {
  if (Knob().KeyDown(Key)) Key = 0;
}

}  // namespace kromel
