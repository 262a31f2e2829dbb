/*
 * Shows the EQ frequency plot control. The widget owns a TEQFrequencyPlotControl as its model,
 * fills its background with its colour and draws the picture given to SetBackBitmap. Mouse
 * presses, moves, releases and wheel turns are passed to the plot, and most handlers first bring
 * the plot's size in line with the widget.
 */
#include "widgets/eq_frequency_plot.h"

#include <QResizeEvent>
#include <memory>

#include "widgets/paint_scale.h"

namespace kromel {

TEQFrequencyPlotWidget::TEQFrequencyPlotWidget(QWidget* Parent)
    : TControlWidget(std::make_unique<TEQFrequencyPlotControl>(), Parent) {
  setFocusPolicy(Qt::StrongFocus);
  SetColor(0);
  Plot().OnRepaint = [this] { update(); };
  Plot().SetSize(width(), height());
}

void TEQFrequencyPlotWidget::SetBackBitmap(const TImage32& Picture, double Density) {
  TEQFrequencyPlotControl& P = Plot();
  P.BackBitmap.Dispose();
  // The model gets its own copy of the picture, and FBack takes a second copy together with the
  // density. An empty picture leaves the model's copy empty.
  if (HasArea(Picture) && P.BackBitmap.Alloc(Picture.Width, Picture.Height)) P.BackBitmap.Copy(Picture);
  TImage32 Copy;
  if (HasArea(Picture) && Copy.Alloc(Picture.Width, Picture.Height)) Copy.Copy(Picture);
  // A density of zero or below counts as 1.
  FBack.Take(Copy, Density > 0 ? Density : 1.0);
  update();
}

void TEQFrequencyPlotWidget::resizeEvent(QResizeEvent* Event) {
  TControlWidget::resizeEvent(Event);
  Plot().SetSize(width(), height());
}

void TEQFrequencyPlotWidget::Paint(TImage32& Canvas) {
  Plot().SetSize(width(), height());
  Canvas.Fill(Color());
  if (!FBack.Empty()) DrawPicture(Canvas, FBack, 0, 0, PaintScale(), false);
}

void TEQFrequencyPlotWidget::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Plot().SetSize(width(), height());
  TControlWidget::MouseDown(Button, Shift, X, Y);
  // Only left and right presses reach the plot; other buttons go to the base handler alone.
  if (Button == mbLeft) Plot().MouseDown(TPressButton::Left, X, Y);
  if (Button == mbRight) Plot().MouseDown(TPressButton::Right, X, Y);
}

void TEQFrequencyPlotWidget::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TControlWidget::MouseMove(Shift, X, Y);
  // Moving over a visible, enabled plot takes the keyboard focus.
  if (isVisible() && isEnabled() && !hasFocus()) setFocus(Qt::MouseFocusReason);
  Plot().MouseMove(X, Y);
}

void TEQFrequencyPlotWidget::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Plot().MouseUp();
  TControlWidget::MouseUp(Button, Shift, X, Y);
}

bool TEQFrequencyPlotWidget::MouseWheel(TShiftState, int32_t WheelDelta, int32_t X, int32_t Y) {
  // A zero delta is reported as not taken; any other delta is taken.
  if (WheelDelta == 0) return false;
  Plot().SetSize(width(), height());
  Plot().MouseWheel(WheelDelta, X, Y);
  return true;
}

}  // namespace kromel
