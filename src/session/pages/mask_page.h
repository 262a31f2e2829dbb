// The mask page's model: the mask colour picker, the HSL picks, the 3D HSL
// mask paint and the picks on the mask curve, with the picked colour's
// markers on the mask curves.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools.h"

namespace kromel {

class TMaskPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::Mask; }
  bool PicksReferenceColour() const override { return false; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override;
  bool DragActive() const override { return FPaint.Active(); }
  bool ColourRelease() override { return FPaint.End(); }
  void PickerMoved() override;

 private:
  // The mask selector's item (-1 without a mask unit).
  int32_t Selector() const;
  TMaskBoxPaint FPaint;
};

}  // namespace kromel
