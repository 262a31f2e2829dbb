// The A/B grid page on screen: the highlights grid box (the only one in
// single mode) and the shadows grid box, the gradient strip and the balance
// bar beside them, the structure switches above and the hue, saturation
// and luminance boxes below, all over the page's model.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "app/pages/page_view.h"
#include "session/pages/page_model.h"
#include "engine/stage_readouts.h"
#include "session/pages/ab_distribution.h"

class QAction;
class QComboBox;
class QMenu;
class QTimer;
class QToolButton;

namespace kromel {

class TViewContext;

class TABGridPage;
class TDotGridEditorWidget;
class TLabelBox;
struct TPageRow;

class TABGridView : public TPageView {
 public:
  TABGridView(TABGridPage& Model, TViewContext& Context, QWidget* Parent);
  ~TABGridView() override;

  void Retranslate() override;
  void AddMenus(QMenuBar* Bar) override;
  // Another picking tool may have taken the replace type's place.
  void ToolsChanged() override;

  TABGridPage& Page() const { return FPage; }
  // Box 0 the highlights grid, 1 the shadows grid.
  TDotGridEditorWidget& Box(int32_t Index) const { return *FBoxes[size_t(Index)]; }
  TLabelBox& HueBox() const { return *FLabels[0]; }
  TLabelBox& SatBox() const { return *FLabels[1]; }
  TLabelBox& LumBox() const { return *FLabels[2]; }
  // The targeted-adjustment type buttons (Exact, Color, Hue, Luminance).
  QToolButton& TatTypeButton(int32_t Index) const { return *FTatTypes[size_t(Index)]; }
  QWidget& BalanceBar() const { return *FBar; }
  QWidget& Strip() const { return *FStrip; }
  // The backgrounds' worker (tests wait on it).
  TABDistributionJob& Distribution() { return FJob; }
  // Asks for new backgrounds now (a newer request abandons an older one).
  void RequestDistribution();
  // The View menu's switches (shared with the C/L page).
  bool& ColourPlane;
  bool& ColourDistribution;

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void LayOut();
  void StructureChanged();
  void ShowHueSat();
  void ShowCaptions();
  // The picked colour's ring on the grids and its lightness on the strip.
  void ShowPicked();
  void CheckBackgrounds();
  // The targeted-adjustment type buttons show the tools' state.
  void ShowTatType();
  void Delivered(const TABDistributionResult& Result);
  void EditLabel(int32_t Which);
  // The A/B grid menu: resets, pins, selections and whole-grid operations.
  void FillGridMenu(QMenu* Menu);
  // The hue boxes and both grid boxes show the selection again.
  void RepaintBoxes();

  TABGridPage& FPage;
  TViewContext& FContext;
  std::array<TDotGridEditorWidget*, 2> FBoxes{};
  std::array<std::unique_ptr<TEditorLink>, 2> FLinks;
  std::array<TLabelBox*, 3> FLabels{};
  QWidget* FStrip = nullptr;
  QWidget* FBar = nullptr;
  QWidget* FAffectHighlights = nullptr;
  QWidget* FAffectShadows = nullptr;
  QWidget* FDouble = nullptr;
  QWidget* FLumaMode = nullptr;
  QComboBox* FSize = nullptr;
  QComboBox* FShape = nullptr;
  QComboBox* FModel = nullptr;  // ColorModelComboBox
  QToolButton* FPin = nullptr;
  std::array<QToolButton*, 3> FCopy{};    // down, up, swap
  std::array<QToolButton*, 2> FTools{};   // smooth, reset
  std::array<QToolButton*, 3> FResets{};  // hue, sat, lum
  std::array<QToolButton*, 4> FTatTypes{};  // exact, colour, hue, luminance
  QTimer* FTimer = nullptr;
  QAction* FPinAction = nullptr;      // the Edit menu's Pin All
  QAction* FGridPinAction = nullptr;  // the A/B grid menu's
  TABDistributionJob FJob;
  TStageWatch FStage{1};  // the stage the density is drawn through
  int32_t FSourceW = 0, FSourceH = 0;
  bool FShowingHueSat = false;
  bool FStyled = false;
  // The label boxes' values at the press and after the last change.
  std::array<int32_t, 3> FLabelStart{}, FLabelLast{};
};

TPageView* MakeABGridView(TPageModel& Model, const TPageRow& Row, TViewContext& Context, QWidget* Parent);

}  // namespace kromel
