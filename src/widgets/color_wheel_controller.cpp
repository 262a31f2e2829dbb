/*
 * Qt widget that draws and drives a colour wheel model, which either the widget owns or the caller
 * passes in. The model's OnInvalidate calls update() and is cleared on destruction. Mouse and key
 * events go to the model first, then the widget repaints and passes them to its base.
 */
#include "widgets/color_wheel_controller.h"

#include <algorithm>

#include "widgets/draw_helpers.h"
#include "widgets/stroke_draw.h"

namespace kromel {

TColorWheelController::TColorWheelController(QWidget* Parent)
    : TControlWidget(std::make_unique<TColorWheelControl>(), Parent) {
  Init();
}

TColorWheelController::TColorWheelController(TColorWheelControl& Model, QWidget* Parent)
    : TControlWidget(Model, Parent) {
  Init();
}

// Cleared so the model, which may outlive the widget, never calls update() on a destroyed widget.
TColorWheelController::~TColorWheelController() { Wheel().OnInvalidate = nullptr; }

void TColorWheelController::Init() {
  Wheel().OnInvalidate = [this](void*) { update(); };
  // The model keeps the widget's size, and resizeEvent keeps it current.
  Wheel().SetBounds(width(), height());
}

void TColorWheelController::SetCaption(const std::string& Text) {
  Wheel().Caption = Text;
  update();
}

void TColorWheelController::resizeEvent(QResizeEvent*) { Wheel().SetBounds(width(), height()); }
void TColorWheelController::focusInEvent(QFocusEvent*) { update(); }
void TColorWheelController::focusOutEvent(QFocusEvent*) { update(); }

void TColorWheelController::Paint(TImage32& Canvas) {
  TColorWheelControl& W = Wheel();
  const TPaintScale S = PaintScale();
  const int32_t Wd = width(), H = height(), One = S.Length(1);
  if (Background.Empty())
    Canvas.Fill(0xFFF0E8);
  else
    DrawPicture(Canvas, Background, 0, 0, S, false);
  for (const auto& [A, B] : W.RulerLines()) DrawStroke(Canvas, S(A.X), S(A.Y), S(B.X), S(B.Y), One, 0x606060);
  // The dot's model coordinates are calibrated to widget units, then scaled by S; the dot box
  // spans ±5 and the focus ring ±9.
  const TPoint P = W.Calibrate(W.Dot->X, W.Dot->Y, true);
  FillBox(Canvas, S(P.X - 5), S(P.Y - 5), S(P.X + 5), S(P.Y + 5), static_cast<TColor>(W.DotFillColor()));
  FrameBox(Canvas, S(P.X - 5), S(P.Y - 5), S(P.X + 5), S(P.Y + 5), static_cast<TColor>(W.CursorColor), One);
  FrameBox(Canvas, S(P.X - 9), S(P.Y - 9), S(P.X + 9), S(P.Y + 9), hasFocus() ? 0xFFFFFF : 0x808080, One);
  TFont Font;
  Font.Size = 12;
  Font.Color = 0xFFFFFF;
  if (W.EditingBrightness) {
    // The label moves above the dot near the bottom: with H 200 and dot Y 185, 195 exceeds 190, so
    // it is drawn at 163.
    const int32_t TY = P.Y + 10 > H - 10 ? P.Y - 22 : P.Y + 10;
    DrawTextBox(Canvas, std::to_string(W.Dot->Brightness), Font, 0x404040, P.X - 10, TY, 30, 14, 0, S);
  }
  if (!W.Caption.empty()) {
    // The caption sits on a black strip 15 units high along the bottom edge.
    FillBox(Canvas, 0, S(H - 15), Canvas.Width, Canvas.Height, 0);
    DrawTextBox(Canvas, W.Caption, Font, 0, 0, H - 15, Wd, 15, 2, S);
  }
  FrameBox(Canvas, 0, 0, Canvas.Width, Canvas.Height, hasFocus() ? 0xFFFFFF : 0, One);
}

void TColorWheelController::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Focus is taken first, so the repaint shows the white focus frames.
  setFocus(Qt::MouseFocusReason);
  Wheel().MouseDown(static_cast<TPressButton>(Button), Shift, X, Y);
  update();
  TControlWidget::MouseDown(Button, Shift, X, Y);
}

void TColorWheelController::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TColorWheelControl& W = Wheel();
  if (!isVisible() || !isEnabled()) return;
  // The value hint shows only when the model reports a change.
  if (W.MouseMove(Shift, X, Y)) ShowValueHint(W.Hint);
  if (W.Dragging || W.EditingBrightness) update();
  TControlWidget::MouseMove(Shift, X, Y);
}

void TColorWheelController::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Wheel().MouseUp();
  HideValueHint();
  update();
  TControlWidget::MouseUp(Button, Shift, X, Y);
}

void TColorWheelController::KeyDown(uint16_t& Key, TShiftState Shift) {
  // A key the model handles is zeroed so it counts as consumed.
  if (Wheel().KeyDown(Key, Shift)) Key = 0;
  update();
}

}  // namespace kromel
