// The 2D curves page's model: pull and push on the R/B grid's dots.
#pragma once
#include "session/pages/page_model.h"

namespace kromel {

class TCurves2DPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::Curves2D; }
  bool PicksReferenceColour() const override { return false; }
  void ColourPress(const TColourPress& Press) override;
};

}  // namespace kromel
