// What the main window adds to its preview and menus: the tools bar and
// the presses on the image (mouse routing, cursors, rectangles), the colour
// picker's readout and the reference image's items, with the analyzer
// (TAnalyzerMenu) and the view's colour management (TViewColourMenu) as its
// parts. The choices and commands themselves are the session's; this wires
// them to widgets. Main thread only.
#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "session/pages/page_model.h"
#include "app/analyzer_menu.h"
#include "session/session_core.h"
#include "session/picker_readout.h"
#include "session/session_picker.h"
#include "session/reference_commands.h"
#include "session/session_reference.h"
#include "session/session_tools.h"
#include "session/session_view_colour.h"
#include "session/tool_selection.h"
#include "controls/dot_grid_editor.h"
#include "widgets/vel_widget.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace kromel {

class TAnalyzerMenu;
class TAnalyzerWindow;
class TVelColorWatch;
class TViewColourMenu;
class TKromelMainForm;
class TKromelSession;
class TSessionPresets;
class T3DLut;

class TMainFormWiring : public QObject, public TSessionView {
public:
  explicit TMainFormWiring(TKromelMainForm& Form);
  ~TMainFormWiring() override;

  // ---- tools (the root's state; the current page's model answers the
  // presses on the preview)
  TToolState& Tools;
  // Selects a tool by its code (item + 32 * sub-tool); a negative code
  // parks the selector.
  void SetTool(int32_t Code);
  // A tool key: item 0..7, moved on to its next sub-tool.
  void SelectToolKey(int32_t Item, bool NextSubTool);
  // The mask page's colour picker switch.
  void SetMaskPicker(bool Down);
  // The A/B page's colour replace type (0 Exact .. 3 Luminance; -1 none):
  // a chosen type parks the tool selector.
  void SetABReplaceType(int32_t Type);
  // The curves page's targeted-adjustment type (0 Grey .. 5 Lum; -1 none):
  // Shift with Hue, Sat or Lum drags the picked colour itself.
  void SetCurvesTatType(int32_t Type);
  // The tools bar's controls as the tool state says.
  void SyncToolControls();
  // Told at the end of every SyncToolControls (the chart tool follows).
  std::function<void()> OnToolsSynced;
  // A panel's colour plate as a colour source, as a swatch's (TColor;
  // Global: a reference colour, used as it is).
  void PlateColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift, int32_t X,
                       int32_t Y) {
    SwatchColourDown(Color, Global, Button, Shift, X, Y);
  }
  void PlateColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y) {
    SwatchColourMove(Color, Shift, X, Y);
  }
  void PlateColourUp() { SwatchColourUp(); }
  // The page shown changed (ByUser: a page button or key, which also
  // resets the page pickers): the replace and curves type selectors show
  // on their own pages only, the reference colour plate with either, and
  // the tool's cursor follows the page.
  void PageChanged(bool ByUser);
  // The reference colour of the colour replace and the curves targeted
  // adjustment (TColor, red lowest): set by an Alt click or a click on the
  // reference; shown by the Tools bar's plate.
  uint32_t BrushColor() const;
  void SetBrushColor(uint32_t Color);
  TVelColorWatch* BrushPlate() const { return FBrushPlate; }
  void UpdateToolCursor();
  // The preview's cursor number last applied.
  int32_t PreviewCursor() const { return FPreviewCursor; }
  bool PreviewMouseDown() const { return FPreviewMouseDown; }

  // ---- picker (the root's)
  TPickerState& Picker;
  // The readout line of the status bar, in readout format PickerFormat
  // (0..14: RGB, RGB %, linear RGB, HSV, HSL, HSP, Lab, LCh, the working
  // model's three pairs, XYZ, xyY, YUV, CMYK).
  std::string PickerText() const;
  // Text into the status bar's readout.
  void ShowPickerText(const QString& Text);
  int32_t PickerFormat = 0;
  // Marker positions on the curve and mask editors (input scale
  // 0..16384, -1 hidden) for the picked colour.
  const TCurvesPickerMarkers& CurvesMarkers() const;
  const std::array<int32_t, 3>& MaskMarkers() const;
  // A grid editor that shows the picked colour: the A/B plane, or the
  // lightness against A or B of the C/L page. The editor must outlive
  // the window or be removed first.
  using TPickerAxes = kromel::TPickerAxes;
  void AddPickerGrid(TDotGridEditor& Editor, TPickerAxes Axes) { FPickerGrids.Add(Editor, Axes); }
  void RemovePickerGrid(TDotGridEditor& Editor) { FPickerGrids.Remove(Editor); }

  // ---- analyzer
  TAnalyzerMenu& AnalyzerMenu() { return *FAnalyzerMenu; }
  TAnalyzerWindow& Analyzer() { return *FAnalyzer; }
  void ShowAnalyzer(bool Visible) { FAnalyzerMenu->Show(Visible); }
  // A colour swatch (TColor): shows the analyzer and its swatches.
  void AddColorSwatch(uint32_t Color, bool Global);
  // The view shows the unprocessed image: so does the analyzer.
  void SetShowBefore(bool Before) { FAnalyzerMenu->SetShowBefore(Before); }

  // ---- colour management of the view
  TViewColourManagement& Colour;  // the root's
  // Rebuilds the view after a colour management change.
  void ColourChanged();
  bool ExportImageProfile(const std::string& FileName);
  // Its menu items and the preview's display transforms.
  TViewColourMenu& ColourMenu() { return *FColourMenu; }

  // ---- reference image
  TSessionReference& Reference;  // the root's
  bool LoadReference(const std::string& FileName);
  bool SnapshotReference();
  bool SwapReference();
  void ShowReference(bool Show);
  // The window's view state set the "Show Reference" tick to Show.
  void ReferenceShownChanged(bool Show);

  // ---- TSessionView
  void SourceImageChanged() override;
  void LutCalculated(bool Succeeded) override;
  void UpdatePicker() override;

private:
  void BuildMenus();
  void BuildToolBar();
  void SyncToolPage();
  void ReferenceChanged();
  // Keeps the reference's profile record true after the session changed
  // the images: a new work image brings the reference into its profile; a
  // conversion of both leaves the reference in the image profile.
  void PreviewMouseDownEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void PreviewMouseMoveEvent(TShiftState Shift, int32_t X, int32_t Y);
  void PreviewMouseUpEvent(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void PreviewSelection();
  void ColorSourceMouseDown(uint32_t Colour, TMouseButton Button, TShiftState Shift,
                            bool FromReference, int32_t X, int32_t Y);
  // A swatch's plates as a colour source.
  void SwatchColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift, int32_t X,
                        int32_t Y);
  // A colour under the pointer (TColor; Unprocessed: read as it is).
  void SwatchColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y, bool Unprocessed = false);
  // A drag under way goes on with the colour at the pointer (BGRA).
  bool DragActive() const;
  void ColorSourceMouseMove(uint32_t Colour, TShiftState Shift, int32_t X, int32_t Y);
  // The release: the drag's one undo step.
  void ColorSourceMouseUp();
  void SwatchColourUp();
  TPageSet& Pages();
  void RefreshMainLut();

  TKromelMainForm& FForm;
  TKromelSession& FSession;
  TSessionPresets& FPresets;
  TToolSelection FSelection;
  TReferenceCommands FReferenceCommands;
  std::unique_ptr<TAnalyzerMenu> FAnalyzerMenu;
  TAnalyzerWindow* FAnalyzer = nullptr;  // the menu's
  QLabel* FPickerLabel = nullptr;
  QString FPickerShape;  // of the readout the label was last measured for
  QToolBar* FToolBar = nullptr;
  QActionGroup* FToolGroup = nullptr;
  std::vector<std::pair<int32_t, QAction*>> FToolActions;
  QAction* FMaskPickerAction = nullptr;
  QAction* FShowReferenceAction = nullptr;
  std::unique_ptr<TViewColourMenu> FColourMenu;
  std::shared_ptr<const T3DLut> FMainLut;
  TVelColorWatch* FBrushPlate = nullptr;
  QComboBox* FReplaceCombo = nullptr;
  QComboBox* FCurvesTatCombo = nullptr;
  QAction* FReplaceItem = nullptr;
  QAction* FCurvesTatItem = nullptr;
  QAction* FBrushItem = nullptr;
  TPickerGrids FPickerGrids;
  bool FPreviewMouseDown = false;
  int32_t FPreviewCursor = 0;
};

}  // namespace kromel
