// The main window: a thin Qt view over the session. It builds its menus
// and forms in code, shows the session's results in the zoomable preview
// and hands every command to the session.
#pragma once
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "session/pages/page_catalogue.h"
#include "session/session_root.h"
#include "session/view_display_mode.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace kromel {

class TBasicCorrectionsView;
class TImageWithZoom;
class TMainFormShell;
class TMainFormDisplay;
class TMainFormWiring;
class TMainFormCommands;
class TLutExportCommand;
class TWindowOpener;
class TOnlineCommands;
class TLutStorageService;
struct TProgramOnline;
struct TLutExportOptions;

class TKromelMainForm : public QMainWindow, public TSessionView, public TPresetRefreshView {
public:
  // The window over Root, built by the start-up code (BuildWindowRoot)
  // and outliving the window, so the views go before the models they show.
  explicit TKromelMainForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  ~TKromelMainForm() override;

  // Files named on the command line (image, preset, LUT), opened once shown.
  void OpenFiles(const std::vector<std::string>& Files);
  // The command line's options, files and actions on the shown window
  // (each action as the command line runs it); its preferences hold until
  // the window closes. The exit status the run gives (0 or 1).
  int RunCommandLine(const std::vector<std::string>& Args);
  // Opens any supported file by its extension; false when it failed.
  bool LoadAnyFile(const std::string& FileName);
  // "Load external 3DLUT...": FileName as the external LUT; false when it
  // failed.
  bool LoadExternalLut(const std::string& FileName);

  // ---- commands (menus and tests)
  // "Open preset...": a .lux, a .luc or the preset a LUT file carries.
  bool OpenPreset(const std::string& FileName);
  bool SavePresetAs(const std::string& FileName);
  // Options: the export dialogs' choices (none: read from the name).
  bool ExportLut(const std::string& FileName, const TLutExportOptions* Options = nullptr);
  bool SaveImageAs(const std::string& FileName);
  void Undo();
  void Redo();
  // Shows page Id (ignored when the window has none).
  void SelectPage(TPageId Id);
  TPageId CurrentPage() const { return FCurrentPage; }
  void NextPage(bool Forward);
  // Turns a page's processing on or off: one undo step, a recalculation.
  void SetPageSwitch(TPageId Id, bool On);
  bool PageSwitch(TPageId Id) const;
  void SetViewMode(TViewMode Mode);
  // The "Show Reference" tick (one state with the mode items).
  void SetShowReference(bool Show);
  bool ShowReference() const { return FView.ShowReference(); }
  // While comparing: the graded pane shows the image before the grade.
  void SetGradedBefore(bool Before);
  bool GradedBefore() const { return FView.GradedBefore(); }
  // The preview's background from the preferences.
  void ApplyPreviewBackground();
  TViewMode ViewMode() const { return FView.Mode(); }

  TKromelSession& Session() { return *FSession; }
  TSessionPresets& Presets() { return *FPresets; }
  // The file dispatcher (other windows add their loaders).
  TSessionFiles& Files() { return *FFiles; }
  TImageWithZoom& Preview() { return *FPreview; }
  // Keyboard, timer, language, history and preferences.
  TMainFormShell& Shell() { return *FShell; }
  bool HasShell() const { return FShell != nullptr; }
  // Display modes, the separate image window, the signal path.
  TMainFormDisplay& Display() { return *FDisplay; }
  // Tools on the image, picker, analyzer, view colour and reference.
  TMainFormWiring& Wiring() { return *FWiring; }
  bool HasWiring() const { return FWiring != nullptr; }
  // The File, Edit, Image, View and Window commands and the tool keys.
  TMainFormCommands& Commands() { return *FCommands; }
  // The window catalogue's windows: menus, forms, opening, the cycle.
  TWindowOpener& Windows() { return *FWindows; }
  // The online commands, and the program's HTTPS service under them.
  TOnlineCommands& Online();
  TLutStorageService& OnlineService();
  // "Export 3DLUT...": the save dialog, the options, the export.
  TLutExportCommand& LutExport() { return *FLutExport; }
  // The View menu's item of a view mode.
  QAction* ViewAction(TViewMode Mode) const {
    return size_t(Mode) < FViewActions.size() ? FViewActions[size_t(Mode)] : nullptr;
  }
  // The page captions in selector order (the page catalogue's).
  static std::vector<const char*> PageCaptions();
  int32_t PageCount() const { return int32_t(FPageViews.size()); }
  // The view of page Id (nullptr when the window has none).
  class TPageView* PageView(TPageId Id) const;
  // The basic corrections panel under the pages.
  TBasicCorrectionsView& BasicPanel() const { return *FBasic; }
  bool HasBasicPanel() const { return FBasic != nullptr; }
  // The root of settings, session, presets, files, tools and page models.
  TSessionRoot& Root() { return FRoot; }
  // Renders done since the window was made (tests wait on it).
  int64_t ShownRenders() const { return FShownRenders; }

  // ---- TSessionView
  void ShowProcessedImage(const TImage32& WorkImage) override;
  void SourceImageChanged() override;
  void UpdateCaption() override;
  void LutCalculated(bool Succeeded) override;
  // Shown in the status bar for PopupMilliseconds.
  void ShowPopupNotification(const std::string& Text) override;
  int PopupMilliseconds = 5000;
  // A grade change while the picture before it shows: the result shows.
  void ShowResult() override;
  // ---- TPresetRefreshView
  void PagesChanged() override;
  void UndoCaptionChanged() override;

protected:
  void PresetEdited(const TPresetEdit& Edit) override;

  void showEvent(QShowEvent* Event) override;
  // QEvent::LanguageChange sets every text again.
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  void BuildMenus();
  void BuildForm();
  void RefreshMenus();
  // The tools column as narrow as its controls allow in the language shown,
  // with room for the scroll bar.
  void FitToolsColumn();
  // Asks before an unsaved preset is lost; true when closing may go on.
  bool CanClose();

  // The one root of settings, session, presets and files (not owned).
  TSessionRoot& FRoot;
  TKromelSession* FSession = nullptr;
  TSessionPresets* FPresets = nullptr;
  TSessionFiles* FFiles = nullptr;

  TImageWithZoom* FPreview = nullptr;
  TMainFormShell* FShell = nullptr;
  TMainFormCommands* FCommands = nullptr;  // a child QObject
  TWindowOpener* FWindows = nullptr;       // a child QObject
  std::unique_ptr<TProgramOnline> FOnline;
  QStackedWidget* FPages = nullptr;
  QButtonGroup* FPageButtons = nullptr;
  std::vector<QCheckBox*> FPageSwitches;  // null for a page without one
  // The pages' ids and views in selector order (the views are children).
  std::vector<TPageId> FPageIds;
  std::vector<class TPageView*> FPageViews;
  // Page Id's place in the selector and the stacked pages; -1 for none.
  int32_t PageIndex(TPageId Id) const;
  TBasicCorrectionsView* FBasic = nullptr;
  QLabel* FStatus = nullptr;
  QTimer* FPopupTimer = nullptr;
  QAction* FUndo = nullptr;
  QAction* FRedo = nullptr;
  QAction* FSaveImage = nullptr;
  std::vector<QAction*> FViewActions;
  TPageId FCurrentPage = StartPage();
  // What the views may ask of the window.
  std::unique_ptr<class TViewContext> FViewContext;
  TViewModeState FView;
  void ApplyViewMode();
  bool FBuilt = false;
  bool FShown = false;
  int64_t FShownRenders = 0;
  std::vector<std::string> FPendingFiles;
  // The preferences before the command line changed them, put back before
  // the settings are saved.
  std::unique_ptr<TPreferences> FStoredPreferences;
  void RestoreStoredPreferences();
  // The tools column's width into the settings, and back at start.
  void StoreToolsWidth();
  void RestoreToolsWidth();
  std::unique_ptr<TLutExportCommand> FLutExport;
  std::unique_ptr<TMainFormWiring> FWiring;
  std::unique_ptr<TMainFormDisplay> FDisplay;  // last: goes first
};

}  // namespace kromel
