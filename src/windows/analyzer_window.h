// The analyzer window: histograms, waveform, vectorscope, the darkest,
// average and lightest colours, the sorted colour strip, the colour circle,
// the LUT's curves and statistics, the gradient of the swatches and the
// swatches themselves, placed by the analyzer layout. Its switches are read
// on the main thread into the session's analyzer settings; the pictures
// come from the session's last complete computation, which the renderer
// makes after each render. No widget is touched off the main thread.
#pragma once
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "session/analyzer_layout.h"
#include "session/session_core.h"
#include "session/session_swatches.h"
#include "session/window_view_settings.h"
#include "widgets/vel_widget.h"
#include "windows/kromel_window.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace kromel {

class T3DLut;
class TVelColorWatch;
class TScopeLabel;

class TAnalyzerWindow : public TKromelWindow {
public:
  // Root: its session built. Placed as "Analyzer".
  explicit TAnalyzerWindow(TSessionRoot& Root, QWidget* Parent = nullptr);
  ~TAnalyzerWindow() override;

  // The window's switches as the analyzer's settings (main thread).
  TAnalyzerSettings SettingsOfControls() const;
  // The panels' ticks and the window's visibility as the settings keep
  // them, and the ticks back from there (the window is not shown).
  void StoreView(TWindowViewState& State) const;
  void ShowView(const TWindowViewState& State);
  // Publishes the switches, computes on the main thread (the renderer
  // paused) and redraws.
  void SettingsChanged();
  // The picked colour's marks (BGRA after the LUT).
  void SetPickerColour(uint32_t ColourAfter);
  // The same with the colour before the LUT (the variability line).
  void SetPickerColours(uint32_t ColourBefore, uint32_t ColourAfter);

  // ---- colour swatches (the root's list is the model, the watches its view)
  TSwatchList& Swatches;
  // Adds a swatch (TColor); Color2 through the main LUT for a local one.
  // Shows the swatch panel and scrolls to the new swatch.
  void AddColorSwatch(uint32_t Color, bool Global);
  void ClearColorSwatches();
  void DeleteColorSwatch(size_t Index);
  void ToggleSwatchStatus(size_t Index);
  // Command held on a close box: that swatch and every one after it.
  void DeleteColorSwatchesFrom(size_t Index);
  void SwapSwatchKinds();
  void SortSwatchesByLuminance();
  // The .aco commands (the dispatcher's loader, the recent list, menus).
  bool LoadColorSwatches(const std::string& FileName);
  bool SaveColorSwatches(const std::string& FileName, bool IncludeLocal);
  // The watches in list order (tests).
  const std::vector<TVelColorWatch*>& SwatchWatches() const { return FSwatchWatches; }
  // Gestures on a swatch's plates: Color1 (TColor), whether it is global,
  // the point in the swatch.
  std::function<void(uint32_t Color, bool Global, TMouseButton, TShiftState, int32_t X, int32_t Y)>
      OnSwatchColorDown;
  std::function<void(uint32_t Color, TShiftState, int32_t X, int32_t Y)> OnSwatchColorMove;
  std::function<void()> OnSwatchColorUp;
  // A swatch changed its kind, or the list changed.
  std::function<void()> OnSwatchesChanged;
  // The main window's copy of the main LUT (nullptr while there is none).
  std::function<const T3DLut*()> MainLutSource;
  // A new main LUT: the local swatches and the variability line follow
  // (at the next refresh while the window is hidden).
  void MainLutChanged();

  // ---- switches (tests and the main window's menu), by TAnalyzerView
  std::array<QAbstractButton*, AnalyzerViewCount> Switches{};
  QAbstractButton* HistogramCheck = nullptr;
  QAbstractButton* WaveformCheck = nullptr;
  QAbstractButton* VectorscopeCheck = nullptr;
  QAbstractButton* AveragesCheck = nullptr;
  QAbstractButton* SwatchesCheck = nullptr;    // "Swat"
  QAbstractButton* StatisticsCheck = nullptr;  // "Stat"
  QComboBox* SourceCombo = nullptr;  // "Work", "Ref."
  QComboBox* MaskCombo = nullptr;    // "Full", "Inside", "Outside"
  QToolButton* PopupButton = nullptr;
  QMenu* PopupMenu = nullptr;
  // The popup's items.
  std::array<QAction*, 5> HistogramKindItems{};
  QAction* WaveformX2Item = nullptr;       // "Waveform / RGB Parade x2"
  QAction* ColorPlaneItem = nullptr;       // "Color Circle / Color plane"
  QAction* VectorscopeCubeItem = nullptr;  // "Vectorscope YUV / Cube"
  QAction* CurvesOppositeItem = nullptr;   // "Curves grayscale / opposite colors"
  QAction* CurvesNeutralItem = nullptr;    // "Curves - lock to neutral"
  void SetHistogramKind(THistogramKind Kind);
  // The waveform shows the RGB parade (a click on it toggles this).
  bool Parade() const { return FParade; }
  void SetParade(bool On);
  // The two vectorscope flags (right click: A; left click while A is off: B).
  bool VectorscopeFlagA() const { return FFlagA; }
  bool VectorscopeFlagB() const { return FFlagB; }
  // The horizontal drag total on the vectorscope (its gain is total / 200).
  int32_t VectorscopeDrag() const { return FVectorscopeDrag; }
  // Lightness of the colour plane / saturation of the colour circle.
  int32_t CircleLightness() const { return FCircleLightness; }
  void SetCircleLightness(int32_t Lightness);
  // Where the picked colour sits in the preview (the waveform's cursor line).
  void SetPickerPosition(int32_t X, int32_t PreviewWidth);
  // A colour picked from a panel (sort strip, circle): TColor; Phase 0
  // press, 1 move, 2 release.
  std::function<void(uint32_t Color, int32_t Phase)> OnPanelColour;
  bool ShowBefore = false;           // View > show before
  // View > "Swatches points": local swatches marked on the vectorscope.
  bool SwatchesOnVectorscope = false;

  // The last layout and the panel widget of a view (tests).
  const TAnalyzerLayout& Layout() const { return FLayout; }
  QWidget* Panel(TAnalyzerView View) const { return FPanels[size_t(View)]; }
  bool AutoHeight() const { return FAutoHeight; }
  // Lays every panel out again (after a switch, a resize, the swatches).
  void ArrangePanels();
  // Wider, in more columns, where the desktop is too low for the views.
  void FitToScreen();
  bool FFitted = false;
  TAnalyzerLayoutInput LayoutInput() const;

  // The pictures shown (tests).
  const QImage& HistogramPicture() const { return FHistogram; }
  const QImage& ColorSortPicture() const { return FColorSort; }
  const QImage& ColorCirclePicture() const { return FColorCircle; }
  const QImage& CurvesPicture() const { return FCurves; }
  const QImage& GradientPicture() const { return FGradient; }
  std::string GradientText(size_t Index) const;
  const QImage& WaveformPicture() const { return FWaveform; }
  const QImage& VectorscopePicture() const { return FVectorscope; }
  // The vectorscope with the swatch and picker marks, before scaling.
  const QImage& MarkedVectorscopePicture() const { return FMarkedVectorscope; }
  std::string StatisticsText() const;
  std::string VariabilityText() const;
  // min, average, max TColor
  std::array<uint32_t, 3> Averages() const { return {FShown.MinColor, FShown.AverageColor, FShown.MaxColor}; }
  int64_t ShownGeneration() const { return FShown.Generation; }

  // ---- TSessionView
  void UpdateAnalyzerWindow() override;
  // ---- TKromelWindow: the texts composed with values too.
  void Retranslate() override;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  // Escape leaves the window open (a tool window, not a dialog).
  void keyPressEvent(QKeyEvent* Event) override;

private:
  // Each switch caption in a font small enough for its switch.
  void FitSwitchCaptions();
  TKromelSession& FSession;
  // Swatches coming in: one refresh at the end.
  bool FLoadingSwatches = false;
  // The session's update lock is up, or swatches are coming in.
  bool Quiet() const { return FLoadingSwatches || FSession.UpdateLockCount() > 0; }
  std::array<QWidget*, AnalyzerViewCount> FPanels{};
  TAnalyzerLayout FLayout;
  bool FAutoHeight = true;
  bool FArranging = false;
  bool FParade = false;
  bool FFlagA = false, FFlagB = false;
  int32_t FCircleLightness = 255;
  int32_t FVectorscopeDrag = 0, FScopeDragX = -1;
  int32_t FCircleDragY = -1;
  int32_t FSwatchDrag = -1;
  int32_t FPickerX = -1, FPreviewWidth = 1;
  TScopeLabel* FHistogramLabel = nullptr;
  TScopeLabel* FWaveformLabel = nullptr;
  TScopeLabel* FVectorscopeLabel = nullptr;
  TScopeLabel* FColorSortLabel = nullptr;
  TScopeLabel* FColorCircleLabel = nullptr;
  TScopeLabel* FCurvesLabel = nullptr;
  std::array<QLabel*, 3> FAverageLabels{};
  QImage FHistogram, FWaveform, FVectorscope, FMarkedVectorscope, FColorSort, FColorCircle, FCurves, FGradient;
  QLabel* FGradientLabel = nullptr;
  std::array<QLabel*, 6> FGradientTexts{};
  QScrollArea* FSwatchScroll = nullptr;
  QWidget* FSwatchPanel = nullptr;
  QLabel* FNoSwatchesLabel = nullptr;
  std::vector<TVelColorWatch*> FSwatchWatches;
  QWidget* FStatisticsPanel = nullptr;
  QLabel* FStatisticsLabel = nullptr;
  QLabel* FVariabilityLabel = nullptr;
  QLabel* FMaxAmplShape = nullptr;
  QLabel* FCastShape = nullptr;
  QLabel* FVariabilityShape = nullptr;
  // The local swatches wait for the window to show the new main LUT.
  bool FSwatchesStale = false;
  uint32_t FPickerBefore = 0;
  // The computation shown; the histogram is drawn again from it when the
  // picked colour moves its marker.
  TAnalyzerResults FShown;
  uint32_t FPickerAfter = 0;
  bool FHasPicker = false;

  void DrawHistogram(const TAnalyzerSettings& S);
  void DrawVectorscopeMarks(const TAnalyzerSettings& S);
  void DrawStatistics(const TAnalyzerSettings& S);
  // The darkest, average and lightest colours with their tooltips.
  void PaintAverages(const TAnalyzerResults& Res);
  void UpdateVariability();
  const T3DLut* MainLut() const { return MainLutSource ? MainLutSource() : nullptr; }
  // The watches follow the list: count, kind, colours, places.
  void SyncSwatches();
  void ArrangeColorSwatches();
  int32_t IndexOfSwatch(const QWidget* Watch) const;
  void SwatchesChanged();
  void BuildPopupMenu();
  void DrawColorCircle();
  void DrawCurves();
  void DrawGradient();
  void PaintWaveformOverlay(class QPainter& P);
  void SortStripMouse(QMouseEvent* Event, int32_t Phase);
  void CircleMouse(QMouseEvent* Event, int32_t Phase);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace kromel
