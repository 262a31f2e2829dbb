// The curves page on screen: the luminance/saturation box and the
// master/RGB box with their selectors, switches, resets and menus, the
// mode and order selectors, the blend bar, the wheels and the rings bar of
// the wheel modes, the command buttons, and the histograms behind the
// curves. Every command goes to the page's model.
#pragma once
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/pages/page_view.h"
#include "session/pages/curves_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kromel {

class TViewContext;

class TCurveEditorWidget;
class TVelColorWatch;

// The keyboard's modifiers now (the commands' Shift, Alt and Command
// variants).
TModifiers KeyboardModifiers();

// A row of selector buttons, each with an on/off switch when its item
// begins with "[x".
class TCurveSelector : public QWidget {
 public:
  explicit TCurveSelector(QWidget* Parent);
  // Items as the model keeps them (markup, hidden items of code 0).
  void SetItems(const std::array<std::string, 4>& Items);
  void SetIndex(int32_t Index);
  int32_t Index() const { return FIndex; }
  void SetSwitch(int32_t Index, bool On);
  QCheckBox* Switch(int32_t Index) const { return FSwitches[size_t(Index)]; }
  QToolButton* Button(int32_t Index) const { return FButtons[size_t(Index)]; }
  // The width that shows every visible caption whole.
  int32_t NeededWidth() const;
  std::function<void(int32_t)> OnSelect;
  std::function<void(int32_t Index, bool On)> OnSwitchClick;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Arrange();
  // The cell of item I: its switch, its caption and the gap after it.
  int32_t CellNeed(size_t I) const;
  std::array<QToolButton*, 4> FButtons{};
  std::array<QCheckBox*, 4> FSwitches{};
  std::array<bool, 4> FVisible{true, true, true, true};
  int32_t FIndex = 0;
};

class TCurvesView : public TPageView {
 public:
  TCurvesView(TCurvesPage& Page, TViewContext& Context, QWidget* Parent);
  ~TCurvesView() override;

  void Retranslate() override;
  void AddMenus(QMenuBar* Bar) override;
  // ---- TSessionView: the histograms follow a new calculation.
  void LutCalculated(bool Succeeded) override;
  void SourceImageChanged() override;

  TCurvesPage& Page() const { return FPage; }
  TCurveEditorWidget& Box(TCurvesBox Which) const { return *FBoxes[size_t(Which)]; }
  TCurveSelector& Selector(TCurvesBox Which) const { return *FSelectors[size_t(Which)]; }
  QComboBox& ModeSelector() const { return *FMode; }
  QWidget* Wheel(int32_t Index) const { return FWheels[size_t(Index)]; }
  QWidget* Rings() const { return FRings; }
  bool IsStacked() const { return FStacked; }
  // The analysis options of the commands that build curves from images.
  QComboBox& MethodSelector() const { return *FMethod; }
  QCheckBox& MaskedSwitch() const { return *FMasked; }
  QCheckBox& InvertedImportSwitch() const { return *FInverted; }
  // The page's own targeted-adjustment type and the picker colour's
  // controls ("P", the colour, "L-", "L+").
  QComboBox& ModelTatSelector() const { return *FModelTat; }
  QToolButton& PickerSwitch() const { return *FPickerSwitch; }
  TVelColorWatch& PickerShape() const { return *FPickerShape; }
  QToolButton& NudgeButton(bool Plus) const { return *FNudge[Plus ? 1 : 0]; }
  // The hue and gamut bars of the extended curves mode (null when the
  // controls are missing).
  QWidget* HueBar() const { return FHue; }
  QWidget* GamutBar() const { return FGamut; }
  void ToolsChanged() override;
  // Selects curve Envelope of a box (the Edit menu's items).
  void EditCurve(TCurvesBox Which, int32_t Envelope);
  // The histograms again (measured on a worker) and the boxes'
  // backgrounds from them when they arrive.
  void RefreshHistograms();

 protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void Build();
  void Arrange();
  void Sync();
  // The page model told of a new curve mode; the mode.
  int32_t FollowMode();
  void UpdateBackgrounds();
  void UpdateLineColours();
  void SyncPickerControls();
  void UpdateRingsRail();
  bool ExtendedCurves();
  void BuildTools();
  void SelectMRGB(int32_t Index);
  void ModeSelected(int32_t Mode);
  // Shrinks an editor's operation captions until they fit their buttons.
  static void FitButtonCaptions(QWidget& Editor);
  QPushButton* AddCommand(const char* Caption, const char* Hint, std::function<void()> Fn);

  TCurvesPage& FPage;
  TViewContext& FContext;
  std::array<TCurveEditorWidget*, 2> FBoxes{};
  // The boxes show the page's curves through these.
  std::array<std::unique_ptr<TCurveLink>, 2> FLinks;
  std::array<TCurveSelector*, 2> FSelectors{};
  std::array<QToolButton*, 2> FResets{};
  std::array<QToolButton*, 2> FMenuButtons{};
  std::array<QMenu*, 2> FMenus{};
  QComboBox* FMode = nullptr;
  QComboBox* FOrder = nullptr;
  QWidget* FDepth = nullptr;
  std::array<QWidget*, 3> FWheels{};
  QWidget* FRings = nullptr;
  std::vector<QPushButton*> FCommands;
  QComboBox* FMethod = nullptr;
  QCheckBox* FMasked = nullptr;
  QCheckBox* FInverted = nullptr;
  QComboBox* FModelTat = nullptr;
  QToolButton* FPickerSwitch = nullptr;
  TVelColorWatch* FPickerShape = nullptr;
  std::array<QToolButton*, 2> FNudge{};
  QWidget* FHue = nullptr;
  QWidget* FGamut = nullptr;
  std::array<QLabel*, 2> FBarLabels{};
  TCurvesBox FDotDragBox = TCurvesBox::MasterRGB;
  int32_t FModeShown = -1;
  bool FStacked = true;
  bool FSyncing = false;
  bool FExtended = false;
  // A drag under way: its calculations leave the histograms to HistogramTimer.
  bool FDragging = false;
  QTimer* FHistogramTimer = nullptr;
};

}  // namespace kromel
