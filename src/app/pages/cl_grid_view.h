// The C/L grid page on screen: the tool panel (resets, smoothing, pins, the
// grid size and the axis bar) and the two colour-against-lightness grids.
#pragma once
#include <array>

#include "app/pages/page_view.h"

class QComboBox;
class QMenu;

namespace kromel {

class TCLGridPage;
class TDotGridEditorWidget;
class TKromelSession;

class TCLGridView : public TPageView {
 public:
  // The grid boxes bind to the session's C/L grids; the session's preset
  // goes before the view (the window closes the session first).
  TCLGridView(TCLGridPage& Model, TKromelSession& Session, QWidget* Parent);
  void PresetEdited(const TPresetEdit& Edit) override;
  void AddMenus(QMenuBar* Bar) override;

  TDotGridEditorWidget& GridBox(int32_t Index) const { return *FGrids[size_t(Index)]; }
  QMenu& PopupMenu() const { return *FMenu; }

 private:
  TCLGridPage& FPage;
  TKromelSession& FSession;
  std::array<TDotGridEditorWidget*, 2> FGrids{};
  QComboBox* FSize = nullptr;
  QMenu* FMenu = nullptr;
  // Fills Menu with the page's menu items.
  void FillMenu(QMenu* Menu);
  void Connect();
  void Refresh();
};

}  // namespace kromel
