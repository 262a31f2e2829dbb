// The C/L grid page's model: the tools on the image work on its L/A grid
// at the colour's turned chroma and lightness.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TCLGridPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::CLGrid; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override { FDrag.Move(Drag.X, Drag.Y); }
  bool DragActive() const override { return FDrag.Active(); }
  bool ColourRelease() override { return FDrag.End(); }

 private:
  TABGridDrag FDrag;
};

}  // namespace kromel
