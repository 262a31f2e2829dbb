// The 2D curves page on screen: the three grid boxes over their
// distributions, each with its switch, the blend bar, the proportional
// switch and the command buttons. Commands go to the page's model.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/pages/page_view.h"
#include "params/dot_grid.h"
#include "session/pages/curves2d_page.h"

class QCheckBox;
class QMenu;
class QToolButton;
class QPushButton;

namespace kromel {

class TDotGridEditorWidget;

class TCurves2DView : public TPageView {
 public:
  TCurves2DView(TCurves2DPage& Page, QWidget* Parent);
  ~TCurves2DView() override;

  void Retranslate() override;

  TCurves2DPage& Page() const { return FPage; }
  TDotGridEditorWidget& Box(int32_t Index) const { return *FBoxes[size_t(Index)]; }
  QCheckBox& GridSwitch(int32_t Index) const { return *FSwitches[size_t(Index)]; }
  // The distributions again (the update button's command).
  void UpdateDistributions();
  QPushButton& UpdateButton() const { return *FUpdate; }
  QMenu& PopupMenu() const { return *FMenu; }

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void Arrange();
  // AllBoxes false: only the boxes whose grid's dots changed since the
  // last call are repainted.
  void Sync(bool AllBoxes = true);
  void ShowDistributions();
  // The picked colour's cross on each grid.
  void ShowMarks();
  QPushButton* AddCommand(const char* Caption, const char* Hint, std::function<void()> Fn);

  TCurves2DPage& FPage;
  std::array<TDotGridEditorWidget*, 3> FBoxes{};
  std::array<std::unique_ptr<TEditorLink>, 3> FLinks;
  std::array<QCheckBox*, 3> FSwitches{};
  std::array<TDotColumns, 3> FShownDots;  // each box's grid at the last Sync
  QWidget* FBlend = nullptr;
  QCheckBox* FProportional = nullptr;
  QCheckBox* FPinAll = nullptr;
  QPushButton* FUpdate = nullptr;
  std::vector<QPushButton*> FCommands;
  QMenu* FMenu = nullptr;
  QToolButton* FMenuButton = nullptr;
};

}  // namespace kromel
