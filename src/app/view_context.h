// What a view of the main window may ask of the window it sits in: the
// root, the preview, the status line, the page shown, the tools and pick
// mode, the window's style, and opening another window. Views get one at
// construction and never look for the window themselves.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/main_controls.h"
#include "session/keyboard_map.h"
#include "widgets/vel_widget.h"

class QObject;
class QWidget;

namespace kromel {

class TImageWithZoom;
class TKromelWindow;
struct TWindowArgs;
class TPageView;
class TSessionRoot;
class TStyleGui;
struct TChartMeasurement;

// What the window asks of the chart tool.
struct TChartHooks {
  // The tools changed (the grid follows).
  std::function<void()> ToolsSynced;
  // The space key or the pin changed what is shown.
  std::function<void()> UpdateGrid;
  // The patches and the exposure for the patch dump; false for none.
  std::function<bool(std::vector<TChartMeasurement>& Patches, std::string& Exposure)> CollectPatches;
  // The corners as a command line; Clipboard gets the text to copy.
  std::function<std::string(std::string& Clipboard)> CornerDump;
};

class TViewContext {
 public:
  virtual ~TViewContext() = default;

  virtual TSessionRoot& Root() = 0;
  // The zoomable preview (overlays are its children).
  virtual TImageWithZoom& Preview() = 0;
  // The parent of a view's dialogs and the owner of its helpers.
  virtual QWidget* DialogParent() = 0;
  // Text in the status bar for a while.
  virtual void ShowStatus(const std::string& Text) = 0;

  // ---- pages
  virtual void SelectPage(TPageId Id) = 0;
  // The view of page Id (nullptr for none).
  virtual TPageView* PageView(TPageId Id) const = 0;
  // The window's style (nullptr until the window is whole).
  virtual TStyleGui* Style() const = 0;
  // The hidden modes of the keyboard (defaults until the window is whole).
  virtual TKeyboardState Keys() const = 0;

  // ---- tools and pick mode
  virtual void SetTool(int32_t Code) = 0;
  // The tools bar follows the tool and pick state.
  virtual void SyncToolControls() = 0;
  // A panel's colour plate as a colour source (TColor; Global: a reference
  // colour, used as it is).
  virtual void PlateColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift,
                               int32_t X, int32_t Y) = 0;
  virtual void PlateColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y) = 0;
  virtual void PlateColourUp() = 0;

  // ---- what the preview shows
  // The preview shows the picture before the grade.
  virtual bool ShowsBefore() const = 0;
  // The preview shows the graded picture alone (no reference, no compare).
  virtual void ShowGradedOnly() = 0;

  // ---- other windows
  // Opens the window of the window catalogue's row Id (shown and raised, or
  // run when modal) with the caller's Args, read back after it closes.
  // True when shown or accepted.
  virtual bool OpenWindow(const std::string& Id, TWindowArgs* Args = nullptr) = 0;
  // The chart tool's answers to the window's commands.
  virtual void SetChartHooks(TChartHooks Hooks) = 0;
};

}  // namespace kromel
