// The channel mixer page's model: the tools on the image turn the picked
// colour's hue and saturation with the mixer, or move it by the mixer's
// rules.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TChannelMixerPage : public TDraggingPage<TMixerHueDrag> {
 public:
  using TDraggingPage::TDraggingPage;
  TToolPage ToolPage() const override { return TToolPage::ChannelMixer; }
  void ColourPress(const TColourPress& Press) override;
};

}  // namespace kromel
