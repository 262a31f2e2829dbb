// The C/L grid page on screen: the tool panel (resets, smoothing, pins, the
// grid size and the axis bar) and the two colour-against-lightness grids.
#pragma once
#include <array>

#include "app/pages/page_view.h"
#include "session/pages/cl_distribution.h"

class QComboBox;
class QToolButton;
class QMenu;
class QTimer;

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
  // The backgrounds' worker (tests wait on it).
  TCLDistributionJob& Distribution() { return FJob; }
  // Asks for new backgrounds now (a newer request abandons an older one).
  void RequestDistribution();
  // The View menu's switches (shared with the A/B page, whose items set them).
  bool& ColourPlane;
  bool& ColourDistribution;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TCLGridPage& FPage;
  TKromelSession& FSession;
  std::array<TDotGridEditorWidget*, 2> FGrids{};
  QComboBox* FSize = nullptr;
  QToolButton* FPinAll = nullptr;
  QMenu* FMenu = nullptr;
  // Fills Menu with the page's menu items.
  void FillMenu(QMenu* Menu);
  void Connect();
  void Refresh();
  void CheckBackgrounds();
  void Delivered(const TCLDistributionResult& Result);
  QTimer* FTimer = nullptr;
  TCLDistributionJob FJob;
  // What the latest request showed: a change asks again.
  struct TShown {
    int32_t Width = 0, Height = 0, SourceW = 0, SourceH = 0;
    float Angle = 0, Scale = 0;
    const void* Model = nullptr;
    bool Chart = false, Plane = true, Density = true;
    bool operator==(const TShown&) const = default;
  } FShown;
  TShown Wanted() const;
  uint64_t FStageGeneration = 0;
  bool FWaitForStage = false;
};

}  // namespace kromel
