// The waveform viewer: a sound drawn as min/max columns on black with a
// centre line and two level lines, an optional background picture, the
// selection, the markers and the play cursor; Ctrl+wheel zooms, the wheel
// scrolls, and with a marker list the mouse adds, drags and deletes
// markers. Model: TWaveFormView.
#pragma once
#include "controls/wave_viewer.h"
#include "widgets/glyph_picture.h"
#include "widgets/vel_widget.h"

namespace kromel {

class TWaveFormViewer : public TVelWidget {
public:
  explicit TWaveFormViewer(QWidget* Parent = nullptr);
  std::string ClassName() const override { return "TWaveFormViewer"; }

  TWaveFormView& View() { return FView; }
  const TWaveFormView& View() const { return FView; }

  // Shows Wave (not owned; null for none) whole.
  void SetWave(TWave* Wave);
  TWave* Wave() const { return FView.Wave; }
  // Not owned; null for none.
  void SetMarkerList(TWaveMarkersList* Markers);
  TWaveMarkersList* MarkerList() const { return FView.MarkerList; }
  void Rebuild();

  // Drawn over the grid lines; a copy is kept, Density device pixels per
  // logical pixel.
  void SetBackground(const TImage32& Picture, double Density = 1.0);
  void SetPlayCursor(int32_t Frame) { FView.SetPlayCursor(Frame); }

protected:
  void Paint(TImage32& Canvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y) override;
  void MouseEnter() override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  // The model takes the widget's size (a hidden widget hears of a resize
  // only when shown); a change rebuilds the columns.
  void SyncSize();
  void TakeFocus();
  TWaveFormView FView;
  TGlyphPicture FBackground;
};

}  // namespace kromel
