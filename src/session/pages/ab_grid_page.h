// The A/B grid page's model: the tools on the image move, pull and push
// the dots of the grid that holds the colour's lightness, and replace a
// colour with the reference colour.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TABGridPage : public TDraggingPage<TABGridDrag> {
 public:
  using TDraggingPage::TDraggingPage;
  TToolPage ToolPage() const override { return TToolPage::ABGrid; }
  void ColourPress(const TColourPress& Press) override;
};

}  // namespace kromel
