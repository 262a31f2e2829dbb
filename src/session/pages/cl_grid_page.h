// The C/L grid page's model: the tools on the image work on its L/A grid
// at the colour's turned chroma and lightness.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TCLGridPage : public TDraggingPage<TABGridDrag> {
 public:
  using TDraggingPage::TDraggingPage;
  TToolPage ToolPage() const override { return TToolPage::CLGrid; }
  void ColourPress(const TColourPress& Press) override;
};

}  // namespace kromel
