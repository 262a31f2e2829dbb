// The equaliser plot: its back picture, and the band editing of its model
// (TEQFrequencyPlotControl) under the mouse and the wheel. (The sample
// dialog's spectrum view in non_modal_message.h holds the plain name.)
#pragma once
#include "controls/eq_frequency_plot.h"
#include "widgets/control_widget.h"
#include "widgets/glyph_picture.h"

namespace kromel {

class TEQFrequencyPlotWidget : public TControlWidget {
public:
  explicit TEQFrequencyPlotWidget(QWidget* Parent = nullptr);
  std::string ClassName() const override { return "TEQFrequencyPlot"; }

  TEQFrequencyPlotControl& Plot() const { return static_cast<TEQFrequencyPlotControl&>(Controller()); }
  // A copy of Picture becomes the back picture, Density device pixels per
  // logical pixel.
  void SetBackBitmap(const TImage32& Picture, double Density = 1.0);

protected:
  void Paint(TImage32& Canvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  TGlyphPicture FBack;
};

}  // namespace kromel
