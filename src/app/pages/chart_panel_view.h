// The colour chart tool of the main window: the grid of dots over the
// preview (drag the corners onto the photographed chart, a dot alone, Shift
// adds to the selection, Ctrl turns a dot off) and the chart panel with the
// type selector, the readouts, the rotate, reset, pin and close switches
// and the popup. Both show the root's TColourChartPanel; shown by tool 7.
#pragma once
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "session/pages/colour_chart_panel.h"
#include "session/session_core.h"

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QAction;

namespace kromel {

class TSessionRoot;

class TViewContext;
class TChartPanelWidget;

// The dots over the preview, in its logical pixels.
class TChartGridOverlay : public QWidget {
 public:
  TChartGridOverlay(TColourChartPanel& Panel, TViewContext& Context, QWidget* Parent);
  // Image pixels to the overlay's logical pixels and back.
  QPointF ToWidget(int32_t X, int32_t Y) const;
  void ToImage(const QPointF& P, int32_t& X, int32_t& Y) const;
  // The dot being dragged (-1 none).
  int32_t Dragged() const { return FDragged; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TColourChartPanel& FPanel;
  TViewContext& FContext;
  int32_t FDragged = -1;
};

class TChartTool : public QObject, public TSessionView {
 public:
  // Parent owns the tool; its widgets sit on the context's preview.
  TChartTool(TViewContext& Context, QObject* Parent);
  ~TChartTool() override;

  TColourChartPanel& Panel;
  TChartGridOverlay* Overlay() const { return FOverlay; }
  TChartPanelWidget* PanelWidget() const { return FPanelWidget; }
  // What the panel asks (tests answer themselves).
  TChartPrompts Prompts;
  // A matching warning with OK and Cancel: true for OK.
  std::function<bool(const std::string& Text)> ConfirmMatch;
  // The Match button: the chart (or the swatches) matched with the
  // selected mode; Shift, Alt and Command as held. True when the preset
  // took it.
  bool Match(bool Shift, bool Alt, bool Command);
  // Shows or hides grid and panel for the tool, the space key and the pin.
  void UpdateColorChartGrid();
  // Texts again in the current language.
  void Retranslate();

  // ---- TSessionView
  void SourceImageChanged() override;
  void LutCalculated(bool Succeeded) override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TViewContext& FContext;
  // The root outlives the window; the tool goes with the window's children,
  // when the form is no longer whole.
  TSessionRoot& FRoot;
  // Children of the preview, which may go first when the window closes.
  QPointer<TChartGridOverlay> FOverlay;
  QPointer<TChartPanelWidget> FPanelWidget;
  // The dispatcher's chart loader before the window took it over.
  std::function<bool(const std::string&)> FRootLoader;
  void SyncViewState();
};

// The chart panel's widgets.
class TChartPanelWidget : public QFrame {
 public:
  TChartPanelWidget(TChartTool& Tool, TViewContext& Context, QWidget* Parent);
  // The readouts and switches as the panel says.
  void Refresh();
  void Retranslate();
  QComboBox* TypeCombo() const { return FType; }
  QComboBox* ModeCombo() const { return FMode; }
  QToolButton* MatchButton() const { return FMatch; }
  QLabel* DeltaELabel() const { return FDeltaE; }
  QLabel* MaxDeltaELabel() const { return FMaxDeltaE; }
  QLabel* ExposureLabel() const { return FExposure; }
  QMenu* PopupMenu() const { return FPopup; }
  void ShowPopup();

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  TChartTool& FTool;
  TViewContext& FContext;
  QComboBox* FType = nullptr;
  QComboBox* FMode = nullptr;
  QToolButton* FMatch = nullptr;
  QLabel *FDeltaE = nullptr, *FMaxDeltaE = nullptr, *FSelected = nullptr, *FRefPlate = nullptr,
         *FCurPlate = nullptr, *FNoise = nullptr, *FContrast = nullptr, *FExposure = nullptr,
         *FDeviation = nullptr, *FNeutral = nullptr, *FRefCaption = nullptr, *FCurCaption = nullptr;
  QToolButton *FRotateCW = nullptr, *FRotateCCW = nullptr, *FReset = nullptr, *FPin = nullptr,
              *FMenuButton = nullptr, *FClose = nullptr;
  QMenu* FPopup = nullptr;
  QAction *FShiftItem = nullptr, *FAutoExposure = nullptr, *FTags = nullptr, *FMarkBig = nullptr,
          *FWhiteMenu = nullptr, *FAddSwatches = nullptr, *FWhite[3] = {};
  // The hidden commands of the experimental mode.
  QAction *FSampleBlacks = nullptr, *FSampleWhites = nullptr, *FApplyCompensation = nullptr;
  void TypeChanged(int32_t Index);
};

}  // namespace kromel
