// The curves page's model: the targeted adjustment on the image, the
// Shift+Command press that puts the colour's dots on the RGB curves, and
// the picked colour's markers on the curves.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TCurvesPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::Curves; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override;
  bool DragActive() const override { return FDrag.Active(); }
  bool ColourRelease() override;
  void PickerMoved() override;
  // The Shift drag of Hue, Sat or Lum edits the picked colour itself.
  bool SameColourDrag() const { return FDrag.SameColour(); }

 private:
  TCurvesTatDrag FDrag;
};

}  // namespace kromel
