// The channel mixer page on screen: the grid of the three output dots,
// the matrix as text (double click to type a row), the hue and saturation
// steps, the bars and the page's popup menu.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "app/pages/mixer_grid_box.h"
#include "app/pages/page_view.h"
#include "session/pages/channel_mixer_page.h"

class QComboBox;
class QMenu;

namespace kromel {

class TSessionRoot;
class TViewContext;

class TChannelMixerView : public TPageView {
 public:
  TChannelMixerView(TChannelMixerPage& Model, TViewContext& Context, QWidget* Parent);
  void Retranslate() override;
  void AddMenus(QMenuBar* Bar) override;

  TChannelMixerPage& Page() const { return FPage; }
  TMixerGridBox& Grid() const { return *FGrid; }
  QMenu& PopupMenu() const { return *FMenu; }
  // Numeric entry of output row Row through AskText.
  void EnterRow(int32_t Row);
  TAskText AskText = AskRGBValues;
  // The colour matrix dialog (Base: it starts from the grid's matrix),
  // opened through the context; it records its own step. True when the
  // preset took the matrix.
  std::function<bool(QWidget* Parent, bool Base)> OnCreateColorSpaceMatrix;
  // Runs "Create color space transform matrix..." (Base: on the grid's
  // matrix, the Shift variant).
  void CreateColorSpaceMatrix(bool Base);

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

 private:
  // The page's commands: the popup menu and the menu bar's "Channel mixer".
  void FillMenu(QMenu* Menu);
  void RebuildRecentMenu();
  void ShowMatrix();

  TChannelMixerPage& FPage;
  TMixerGridBox* FGrid = nullptr;
  std::array<TEntryLabel*, 3> FRows{};
  std::array<QLabel*, 3> FTotals{};
  QComboBox* FMode = nullptr;
  QMenu* FMenu = nullptr;
  std::vector<QMenu*> FRecent;
  QWidget* FGamma = nullptr;
  QLabel* FAutoGammaHeader = nullptr;
  QLabel* FAutoGamma = nullptr;
};

}  // namespace kromel
