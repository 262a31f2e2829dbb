// The A/B grid page's model: the tools on the image move, pull and push
// the dots of the grid that holds the colour's lightness, and replace a
// colour with the reference colour.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TABGridPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::ABGrid; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override { FDrag.Move(Drag.X, Drag.Y); }
  bool DragActive() const override { return FDrag.Active(); }
  bool ColourRelease() override { return FDrag.End(); }

 private:
  TABGridDrag FDrag;
};

}  // namespace kromel
