// The channel mixer page's model: the tools on the image turn the picked
// colour's hue and saturation with the mixer, or move it by the mixer's
// rules.
#pragma once
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TChannelMixerPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  TToolPage ToolPage() const override { return TToolPage::ChannelMixer; }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override { FDrag.Move(Drag.X, Drag.Y); }
  bool DragActive() const override { return FDrag.Active(); }
  bool ColourRelease() override { return FDrag.End(); }

 private:
  TMixerHueDrag FDrag;
};

}  // namespace kromel
