// The waveform viewer's model without widgets: the visible range of a sound,
// pixel <-> frame mapping, zoom and wheel scroll with their clamps, the
// min/max columns of the view, the peak profile and the marker editing
// (hit tests, drags, adding and deleting). The widget draws what it holds.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/peak_profile.h"
#include "audio/surround_sample.h"
#include "audio/wave_markers.h"
#include "audio/wave_record.h"
#include "controls/control_input.h"
#include "images/sample.h"
#include "platform/raw_bitmap.h"

namespace kromel {

class TWaveFormView {
public:
  TWaveFormView();
  ~TWaveFormView();
  TWaveFormView(const TWaveFormView&) = delete;
  TWaveFormView& operator=(const TWaveFormView&) = delete;

  // Markers may be dragged, added and deleted with the mouse.
  bool MoveMarkers = true;
  // One value per pixel column (owned).
  TSample32 MinColumns, MaxColumns;
  // Not owned; Surround is shown (channel 0, or 0 and 1) when Wave is null.
  TWave* Wave = nullptr;
  TSurroundSample32* Surround = nullptr;
  // Pixel column x shows column ColumnOffset + x ColumnStep.
  int32_t ColumnOffset = 0;
  int32_t ColumnStep = 1;
  // Not owned.
  TWaveMarkersList* MarkerList = nullptr;
  bool ShowMarkers = false;
  bool ShowLoopMarkers = false;
  int32_t DraggedMarker = -1;
  // Highlighted when SelStart < SelEnd.
  int32_t SelStart = 0, SelEnd = 0;
  // The visible frames; ViewEnd -1: the whole sound at the next rebuild.
  int32_t ViewStart = 0, ViewEnd = -1;
  int32_t PlayCursor = 0;
  bool MarkerMoved = false;
  // Values -1..1 around the middle; false: 0..1 from the bottom.
  bool Bipolar = true;
  // Columns drawn as atan(3 v) / atan(3).
  bool ShapeColumns = true;
  // Keep a peak profile of a mono wave (see UpdatePeakProfile).
  bool CreateProfile = false;
  // Above 0: rebuilding and painting are skipped.
  int32_t UpdateLock = 0;
  // The control's size in pixels.
  int32_t Width = 0, Height = 0;

  // After every change of the visible range; after a marker drag ends;
  // whenever the picture is to be drawn again.
  std::function<void()> OnScroll;
  std::function<void()> OnMarkersChange;
  std::function<void()> OnRepaint;

  // The owned profile, null when none.
  const TWaveProfile* Profile() const { return FProfile.get(); }

  // The sound's frame count: of Wave, else Surround, else of the columns.
  int32_t Length() const;
  // A Wave or Surround with samples to show.
  bool HasSound() const;
  // A new size; the owner rebuilds.
  void SetSize(int32_t W, int32_t H);

  // The frame under pixel X, 0 .. Length - 1 (ViewStart on a control of one
  // pixel).
  int32_t PixelToFrame(int32_t X) const;
  // The pixel of Frame; 0 without a sound or a valid range.
  int32_t FrameToPixel(int32_t Frame) const;

  // The columns of the visible range again, then a repaint.
  void Rebuild();
  void ZoomIn();
  void ZoomOut();
  // The view's width times Times / Parts about its centre.
  void ZoomAboutCentre(int64_t Times, int64_t Parts);
  void ZoomFull();
  // Brings the selection into view; the caller rebuilds.
  void ZoomToSelection();
  void CenterOnPlayCursor();
  // Builds or drops the profile as CreateProfile says, then rebuilds.
  void UpdatePeakProfile();
  void SetPlayCursor(int32_t Frame);

  // A wheel turn of Delta (120 a notch): with Ctrl a zoom, else a scroll.
  void MouseWheel(bool Ctrl, int32_t Delta);
  // Marker editing. True when the press took a marker (the widget's own
  // handler is then not called); nothing happens unless a marker list is
  // given and MoveMarkers and ShowMarkers are set.
  bool MouseDown(TPressButton Button, int32_t X, int32_t Y);
  void MouseMove(int32_t X, int32_t Y);
  void MouseUp(int32_t X, int32_t Y);
  bool EditsMarkers() const { return MarkerList != nullptr && MoveMarkers && ShowMarkers; }

  // Rows of the grid lines: the middle and the two at four fifths.
  int32_t Mid() const { return Height / 2; }
  int32_t Amp() const { return Height / 2 - 1; }
  // The rows of the low and high end of pixel column X.
  void ColumnEnds(int32_t X, int32_t& YMin, int32_t& YMax) const;

private:
  // The range's shared clamps, then rebuild and OnScroll.
  void ClampAndRebuild();
  void SetView(int64_t Start, int64_t End);
  void Repaint();
  std::unique_ptr<TWaveProfile> FProfile;
};

// The colour (0xBBGGRR) a marker of Kind is drawn in.
TColor MarkerColor(TMarkerKind Kind);

}  // namespace kromel
