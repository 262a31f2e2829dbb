// The volume page on screen: the volume dot on the colour plane, its
// channel factors (double click to type them), the bars and modes, and the
// page's popup menu.
#pragma once
#include "app/pages/mixer_grid_box.h"
#include "app/pages/page_view.h"
#include "session/pages/volume_page.h"

class QMenu;

namespace kromel {

class TVolumeView : public TPageView {
 public:
  TVolumeView(TVolumePage& Model, QWidget* Parent);
  void Retranslate() override;

  TVolumePage& Page() const { return FPage; }
  TMixerGridBox& Grid() const { return *FGrid; }
  QLabel& Label() const { return *FLabel; }
  QMenu& PopupMenu() const { return *FMenu; }
  void EnterValues();
  TAskText AskText = AskRGBValues;

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

 private:
  void ShowValues();

  TVolumePage& FPage;
  TMixerGridBox* FGrid = nullptr;
  TEntryLabel* FLabel = nullptr;
  QMenu* FMenu = nullptr;
};

}  // namespace kromel
