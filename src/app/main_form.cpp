/*
 * Builds and runs the main window: the tools column with its page buttons, switches and pages
 * beside the zoomable preview, the menus, and the handlers the session calls back. The constructor
 * ties the session and presets to this form and builds the form and menus. It then creates the
 * opener, shell, wiring and command objects, which read what was built, so that order matters.
 * FBuilt marks the end of construction; until it is set, every session callback returns at once.
 * Files handed over before the first show wait in FPendingFiles and load after the first paint.
 * Closing asks for confirmation when the preset has changed, then stores placement and settings.
 * The destructor unhooks the window from the session.
 */
#include "app/main_form.h"

#include "app/online_menu.h"

#include <algorithm>
#include "session/pages/channel_mixer_page.h"
#include "windows/control_persistence.h"
#include "widgets/flow_layout.h"
#include "widgets/guarded.h"
#include "widgets/scroll_wheel_latch.h"
#include "app/menu_bar.h"
#include "app/page_randomize.h"
#include "app/host_menu.h"
#include "app/external_lut_menu.h"
#include "app/lut_export_command.h"
#include "matching/tetrahedralization_viewer.h"
#include "platform/main_thread.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QScreen>
#include <QSizePolicy>
#include <QSplitter>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>

#include "app/main_form_commands.h"
#include "app/main_view_context.h"
#include "app/window_opener.h"
#include "session/window_models.h"
#include "app/main_form_shell.h"
#include "session/export_inputs.h"
#include "session/headless_session.h"
#include "session/session_images.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/page_registry.h"
#include "app/pages/mixer_grid_box.h"
#include "app/pages/page_view.h"
#include "app/main_form_wiring.h"
#include "app/view_colour_menu.h"
#include "fileio/file_dialogs.h"
#include "foundation/error_sink.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/translate.h"
#include "platform/folders.h"
#include "session/command_line_passes.h"
#include "session/window_commands.h"
#include "session/save_names.h"
#include "session/pages/switch_steps.h"
#include "session/window_shell.h"
#include "session/window_view_settings.h"
#include "app/main_form_display.h"
#include "widgets/glyph_switch.h"
#include "widgets/style_gui.h"
#include "widgets/image_with_zoom.h"
#include "windows/progress_dialog.h"

namespace kromel {

namespace {

// A page button: never narrower than its caption and a margin on each side,
// in any language (the hint follows every setText).
class TPageButton : public QToolButton {
public:
  using QToolButton::QToolButton;
  // Twelve pixels are added to the caption's width, six on each side. minimumSizeHint returns the
  // same value, so the flow layout cannot squeeze a button below it.
  QSize sizeHint() const override { return QToolButton::sizeHint() + QSize(12, 0); }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

#define KROMEL_RAW_MASKS                                                                             \
  "*.3fr;*.ari;*.arw;*.crw;*.cr2;*.cr3;*.dcr;*.dng;*.eip;*.fff;*.iiq;*.mef;*.mos;*.mrw;*.mxf;*.nef;" \
  "*.orf;*.pef;*.r3d;*.raf;*.rw2;*.srw;*.x3f"
// The filter is pairs of description and masks separated by '|'. The RAW masks are spliced into
// both the all-images entry and their own entry.
const char* const ImageFilter =
    "All images (*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr;" KROMEL_RAW_MASKS
    ")|*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr;" KROMEL_RAW_MASKS "|RAW files (" KROMEL_RAW_MASKS
    ")|" KROMEL_RAW_MASKS "|*.*|*";
#undef KROMEL_RAW_MASKS
const char* const PresetFilter = "Presets|*.luc|Text presets|*.lux|All files|*";
const char* const OpenPresetFilter =
    "Kromel Pro presets (*.luc;*.lux;*.3dl;*.cube)|*.luc;*.lux;*.3dl;*.cube|All files (*.*)|*";


// Calls Fn when the watched widget lays its children out anew (say, with
// the longer captions of another language).
class TLayoutWatcher : public QObject {
public:
  TLayoutWatcher(QWidget* Watched, std::function<void()> Fn) : QObject(Watched), FFn(std::move(Fn)) {
    // The watcher is a child of Watched, so it is deleted with the widget it watches.
    Watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::LayoutRequest) FFn();
    // Returning false lets the widget handle the layout request as usual; the watcher only
    // listens.
    return false;
  }

private:
  std::function<void()> FFn;
};

// A wait cursor for the scope of a long command.
class TBusyCursor {
public:
  // Qt stacks override cursors, so nested busy scopes each restore exactly one level.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

std::vector<const char*> TKromelMainForm::PageCaptions() {
  std::vector<const char*> Captions;
  // Every catalogue row is listed in catalogue order, including pages this window did not build.
  for (const TPageRow& Row : PageCatalogue()) Captions.push_back(Row.Caption);
  return Captions;
}

// This is a linear search over the built pages. It returns -1 for a page with no view here, and
// callers treat that as absent.
int32_t TKromelMainForm::PageIndex(TPageId Id) const {
  for (size_t I = 0; I < FPageIds.size(); ++I)
    if (FPageIds[I] == Id) return int32_t(I);
  return -1;
}

TPageView* TKromelMainForm::PageView(TPageId Id) const {
  const int32_t Index = PageIndex(Id);
  // BuildForm pushes ids and views together, so an index into FPageIds is also valid for
  // FPageViews.
  return Index >= 0 ? FPageViews[size_t(Index)] : nullptr;
}

TKromelMainForm::TKromelMainForm(TSessionRoot& Root, QWidget* Parent) : QMainWindow(Parent), FRoot(Root) {
  FViewContext = std::make_unique<TMainViewContext>(*this);
  FSession = FRoot.Session.get();
  FPresets = FRoot.Presets.get();
  FFiles = FRoot.Files.get();
  // The form subscribes before BuildForm, so callbacks arrive during the build; this is why they
  // check FBuilt.
  FSession->Subscribe(this);
  FPresets->View = this;
  // The dialog is parented to the form, so Qt deletes it with the window; the destructor nulls the
  // session's pointer to it.
  FSession->Progress = new TProgressDialog(this);
  // The session waits on jobs through these functions supplied by the window. The destructor
  // clears them, because they belong to the window.
  FSession->WaitForJob = ServeEventsUntil;
  FSession->WaitForShortJob = ServeEventsButInputUntil;
  FSession->ViewSourceFromWindow = true;
  FDisplay = std::make_unique<TMainFormDisplay>(*this);
  BuildForm();
  BuildMenus();
  // The opener is created after BuildMenus, so its menus follow the form's own; the viewer lambda
  // below relies on it.
  FWindows = new TWindowOpener(FRoot, *this);
  FWindows->AddMenus(menuBar());
  // The chart match's debug viewer, asked for from its worker too.
  SetTetrahedralizationViewer([this](TTetrahedralization& Prepared, bool Mode, float R, float G, float B) {
    TTetrahedralizationArgs Args;
    Args.Prepared = &Prepared;
    Args.Mode = Mode;
    Args.R = R;
    Args.G = G;
    Args.B = B;
    RunOnMainThreadBlocking([&] {
      // A window of its own in the middle of the match: what it raises is
      // shown as it is raised, even where the match keeps its own messages
      // (the command line's).
      const TUncapturedMessages Shown;
      FWindows->Open("Tetrahedralization", &Args);
    });
  });
  FShell = new TMainFormShell(*this);
  // The pages' switches and selectors are drawn by the window's skinner.
  std::vector<QWidget*> Panels(FPageViews.begin(), FPageViews.end());
  Panels.push_back(FBasic);
  // The panels are styled only after both they and the shell that owns the skinner exist.
  for (QWidget* Panel : Panels)
    FShell->StyleGui1->UpdateGui(Panel, true, SkinnerBackground);
  // Only rows marked as tools panels that were actually built are installed.
  for (const TPageRow& Row : PageCatalogue())
    if (Row.ToolsPanel && PageIndex(Row.Id) >= 0) FDisplay->InstallToolsPage(FPages, PageIndex(Row.Id));
  // From here on the session's callbacks take effect, and the objects created below may read the
  // finished form.
  FBuilt = true;
  FLutExport = std::make_unique<TLutExportCommand>(*this);
  FWiring = std::make_unique<TMainFormWiring>(*this);
  FCommands = new TMainFormCommands(*this);
  // Each page's own menus follow the main menus. KeepQuitLast runs after every menu has been
  // added.
  for (TPageView* Page : FPageViews) Page->AddMenus(menuBar());
  AddExternalLutMenus(menuBar(), FRoot, this, *FWindows);
  for (const TViewToolRow& Tool : ViewToolCatalogue())
    if (Tool.Make) Tool.Make(*FViewContext, this);
  FOnline = std::make_unique<TProgramOnline>(FRoot);
  AddOnlineMenus(*this, *FOnline);
  AddHostMenus(*this);
  KeepQuitLast(menuBar());
  setAcceptDrops(true);
  FitToolsColumn();
  // This is only the default size; the first showEvent applies the stored placement.
  resize(1280, 800);
  UpdateCaption();
  RefreshMenus();
}

TOnlineCommands& TKromelMainForm::Online() { return FOnline->Commands; }

TLutStorageService& TKromelMainForm::OnlineService() { return FOnline->Service; }

TKromelMainForm::~TKromelMainForm() {
  // The viewer is cleared first, because its lambda captures this.
  SetTetrahedralizationViewer({});
  delete FShell;
  FShell = nullptr;
  FOnline.reset();
  // These are the same closing steps closeEvent runs, repeated in the destructor. Guarded keeps an
  // exception from leaving the destructor.
  Guarded("FormDestroy", [&] {
    FRoot.Close();
    RestoreStoredPreferences();
    FRoot.SaveSettings();
  });
  // The root outlives the window: it hears nothing more from it.
  FSession->Unsubscribe(this);
  // The pointer is cleared only while it still points here, so a view set by another window is
  // kept.
  if (FPresets->View == this) FPresets->View = nullptr;
  FSession->Progress = nullptr;
  FSession->WaitForJob = nullptr;
  FSession->WaitForShortJob = nullptr;
}

void TKromelMainForm::ApplyPreviewBackground() {
  uint32_t Color = 0;
  bool BlackText = false;
  // When PreviewBackground returns false, the preview keeps its current background.
  if (PreviewBackground(FSession->Preferences().BackgroundColor, Color, BlackText))
    FPreview->SetBackgroundColor(Color);
}

void TKromelMainForm::BuildForm() {
  auto* Splitter = new QSplitter(this);
  // The tools column scrolls on a screen too short for it, so the window
  // never grows past the screen.
  auto* ToolsScroll = new QScrollArea(Splitter);
  ToolsScroll->setObjectName("ToolsScroll");
  ToolsScroll->setFrameShape(QFrame::NoFrame);
  ToolsScroll->setWidgetResizable(true);
  ToolsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  new TScrollWheelLatch(ToolsScroll);
  auto* Tools = new QWidget(ToolsScroll);
  auto* ToolsLayout = new QVBoxLayout(Tools);
  ToolsLayout->setContentsMargins(4, 4, 4, 4);
  // The column keeps the width the seven pages of the digit keys need side
  // by side; a page added past them wraps the row rather than widen it.
  auto* Selector = new QWidget(Tools);
  Selector->setObjectName("PageSelector");
  auto* SelectorLayout = new TFlowLayout(Selector);
  SelectorLayout->SetLeastOnOneLine(7);
  SelectorLayout->setContentsMargins(0, 0, 0, 0);
  SelectorLayout->setSpacing(2);
  FPageButtons = new QButtonGroup(this);
  FPageButtons->setExclusive(true);
  FPages = new QStackedWidget(Tools);
  // The selector pages are added to the page list before the catalogue is walked, because rows
  // without a model are skipped.
  FRoot.AddSelectorPages();
  for (const TPageRow& Row : PageCatalogue()) {
    TPageModel* Model = FRoot.Pages->Find(Row.Id);
    if (Model == nullptr) continue;
    const TPageId Id = Row.Id;
    auto* Cell = new QWidget(Selector);
    auto* CellLayout = new QVBoxLayout(Cell);
    CellLayout->setContentsMargins(0, 0, 0, 0);
    CellLayout->setSpacing(0);
    auto* Button = new TPageButton(Cell);
    SetTranslatedText(Button, Row.Caption);
    Button->setCheckable(true);
    Button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The button's id is the page id, so idClicked gives SelectPage the page directly.
    FPageButtons->addButton(Button, int(Id));
    CellLayout->addWidget(Button);
    QCheckBox* Switch = nullptr;
    if (Row.SwitchIndex >= 0) {
      Switch = new QCheckBox(Cell);
      SetTranslatedToolTip(Switch, "Turn this tab on or off");
      CellLayout->addWidget(Switch, 0, Qt::AlignHCenter);
      Switch->setObjectName(QString("PageSwitch%1").arg(int(Id)));
      QObject::connect(Switch, &QCheckBox::clicked, this, [this, Id](bool On) {
        Guarded("PagesRadioGroupSwitchClick", [&] { SetPageSwitch(Id, On); });
      });
      // Command-click resets the page (which leaves it off); a page with no
      // reset of its own is switched as by a plain click.
      new TCommandClick(*Switch, "PagesRadioGroupSwitchClick", [this, Id, Model] {
        // When ResetFromPageList returns false, the page has no reset, and the switch flips as it
        // would on a plain click. PagesChanged runs in both cases so that the check boxes match
        // the preset.
        if (!Model->ResetFromPageList()) SetPageSwitch(Id, !PageSwitch(Id));
        PagesChanged();
      });
    }
    // A page without a switch stores null, so FPageSwitches stays index-aligned with FPageIds and
    // FPageViews.
    FPageSwitches.push_back(Switch);
    SelectorLayout->addWidget(Cell);
    TPageView* Page = MakePageView(*Model, Row, *FViewContext, FPages);
    // Pages are named by their position among the built pages, not by page id.
    Page->setObjectName(QString("Page%1").arg(FPageViews.size()));
    FPageIds.push_back(Id);
    FPageViews.push_back(Page);
    FPages->addWidget(Page);
  }
  QObject::connect(FPageButtons, &QButtonGroup::idClicked, this,
                   [this](int Id) { Guarded("PagesRadioGroupChange", [&] { SelectPage(TPageId(Id)); }); });
  ToolsLayout->addWidget(Selector);
  ToolsLayout->addWidget(FPages, 1);
  FBasic = new TBasicCorrectionsView(*FRoot.Basic, *FSession, Tools);
  ToolsLayout->addWidget(FBasic);
  FPreview = new TImageWithZoom(Splitter);
  ApplyPreviewBackground();
  // The visible part is passed to the session only once it is Ready; changes before that are
  // dropped.
  FPreview->OnVisiblePartChanged = [this] {
    if (FSession->Ready) FSession->SetViewSource(FPreview->VisiblePart());
  };
  ToolsScroll->setWidget(Tools);
  // Every relayout, such as after a language switch with longer captions, recomputes the column's
  // least width.
  new TLayoutWatcher(Tools, [this] { FitToolsColumn(); });
  Splitter->addWidget(ToolsScroll);
  Splitter->addWidget(FPreview);
  Splitter->setStretchFactor(1, 1);
  // These are the starting widths; on first show, RestoreToolsWidth replaces them when a width was
  // stored.
  Splitter->setSizes({420, 860});
  setCentralWidget(Splitter);
  FStatus = new QLabel(this);
  statusBar()->addWidget(FStatus, 1);
  // This selects FCurrentPage's starting value. FWiring is still null here, so PageChanged is not
  // called.
  SelectPage(FCurrentPage);
}

void TKromelMainForm::BuildMenus() {
  auto Add = [this](QMenu* Menu, const char* Text, const QKeySequence& Key, auto Fn) {
    return AddMenuAction(Menu, Text, Key, this, Fn);
  };
  QMenu* File = AddTranslatedMenu(menuBar(), "&File");
  Add(File, N_("Open image..."), QKeySequence::Open, [this] {
    // In the loaded image's folder.
    const std::string& Loaded = Session().ImageFileName;
    // With no image loaded, an empty folder lets the dialog choose its own.
    const std::string Folder = Loaded.empty() ? std::string() : std::filesystem::path(Loaded).parent_path().string();
    const std::string F = NewOpenFileDialog(ImageFilter, Folder);
    if (!F.empty()) LoadAnyFile(F);
  });
  Add(File, N_("Open preset..."), QKeySequence("Ctrl+Shift+O"), [this] {
    const std::string F = NewOpenFileDialog(OpenPresetFilter, {});
    if (!F.empty()) OpenPreset(F);
  });
  Add(File, N_("Load external 3DLUT..."), QKeySequence("Ctrl+L"), [this] {
    const std::string F = NewOpenFileDialog(
        "3D LUTs|*.cube;*.3dl;*.csp;*.png;*.tif;*.icc;*.icm;*.dcp|All files|*", {});
    if (!F.empty()) LoadExternalLut(F);
  });
  // The recent lists, rebuilt each time they open.
  auto Recent = [this, File](const char* Text, TRecentFiles& List) {
    QMenu* Sub = AddTranslatedMenu(File, Text);
    // List is captured by reference, so the session's recent lists must outlive the menu.
    QObject::connect(Sub, &QMenu::aboutToShow, this, [this, Sub, &List] {
      Sub->clear();
      for (int32_t I = 0; I < List.Names.GetCount(); ++I) {
        const std::string Name = List.Names.Get(I);
        QAction* A = Sub->addAction(QString::fromStdString(Name));
        QObject::connect(A, &QAction::triggered, this,
                         [this, Name] { Guarded("RecentFileClick", [&] { LoadAnyFile(Name); }); });
      }
      Sub->setEnabled(!Sub->isEmpty());
    });
  };
  Recent(N_("Recent images"), FSession->RecentImages);
  Recent(N_("Recent presets"), FSession->RecentPresets);
  Recent(N_("Recent external LUTs"), FSession->RecentExternalLuts);
  File->addSeparator();
  Add(File, N_("Save preset as..."), QKeySequence("Ctrl+Alt+S"), [this] {
    std::string FilterName;
    // The dialog proposes the preset's name with .luc, in the dialog's default folder.
    const std::string F = NewSaveFileDialog(PresetFilter, {}, FPresets->PresetName + ".luc", -1, FilterName);
    if (!F.empty()) SavePresetAs(F);
  });
  Add(File, N_("Export 3DLUT..."), QKeySequence("Ctrl+E"), [this] { FLutExport->Run(); })
      ->setObjectName("Export3DLFile1");
  FSaveImage = Add(File, N_("Save image as..."), QKeySequence("Ctrl+Shift+S"), [this] { FCommands->AskAndSaveImage(); });
  File->addSeparator();
  Add(File, N_("Quit"), QKeySequence::Quit, [this] { close(); })->setObjectName("Exit1");

  QMenu* Edit = AddTranslatedMenu(menuBar(), "&Edit");
  FUndo = Add(Edit, N_("Undo"), QKeySequence::Undo, [this] { Undo(); });
  FRedo = Add(Edit, N_("Redo"), QKeySequence("Ctrl+Y"), [this] { Redo(); });
  // This gives Redo two keys; setShortcuts replaces the single one passed to AddMenuAction.
  FRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});

  QMenu* View = AddTranslatedMenu(menuBar(), "&View");
  const struct {
    const char* Text;
    const char* Key;
    TViewMode Mode;
  } Modes[] = {{N_("Result"), "", TViewMode::Result},
               {N_("Before"), "\\", TViewMode::Before},
               {N_("Reference"), "", TViewMode::Reference},
               {N_("Compare side by side"), "", TViewMode::CompareSideBySide},
               {N_("Compare stacked"), "", TViewMode::CompareStacked},
               {N_("Compare split"), "", TViewMode::CompareSplit}};
  auto* ModeGroup = new QActionGroup(this);
  for (const auto& M : Modes) {
    const TViewMode Mode = M.Mode;
    QAction* A = Add(View, M.Text, QKeySequence(QString::fromLatin1(M.Key)), [this, Mode] { SetViewMode(Mode); });
    A->setCheckable(true);
    // Each item is checked against the current mode; later changes arrive through ApplyViewMode.
    A->setChecked(Mode == FView.Mode());
    ModeGroup->addAction(A);
    // ApplyViewMode indexes FViewActions by the mode's integer value, so Modes must list the modes
    // in enum order, starting from zero.
    FViewActions.push_back(A);
  }
  View->addSeparator();
  Add(View, N_("Zoom to fit"), QKeySequence("Ctrl+0"), [this] { FPreview->ZoomFit(); });
  Add(View, N_("Zoom 100%"), QKeySequence("Ctrl+1"), [this] { FPreview->Zoom100(); });
  // The two factors are close to 4/3 and 3/4, so one step in followed by one step out returns near
  // the starting zoom.
  Add(View, N_("Zoom in"), QKeySequence("Ctrl+="), [this] { FPreview->ZoomAt(-1, -1, 1.33333f); })
      ->setShortcuts({QKeySequence("Ctrl+="), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)});
  Add(View, N_("Zoom out"), QKeySequence("Ctrl+-"), [this] { FPreview->ZoomAt(-1, -1, 0.750002f); })
      ->setShortcuts({QKeySequence("Ctrl+-"), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus)});
  FDisplay->BuildViewMenu(View);

  QMenu* Window = AddTranslatedMenu(menuBar(), "&Window");
  Add(Window, N_("Next tab"), QKeySequence("Ctrl+PgDown"), [this] { NextPage(true); });
  Add(Window, N_("Prev. tab"), QKeySequence("Ctrl+PgUp"), [this] { NextPage(false); });
  // SetPageSwitch ignores pages without a switch, so on such a page the key does nothing.
  Add(Window, N_("Turn current tab on/off"), QKeySequence("Ctrl+\\"),
      [this] { SetPageSwitch(FCurrentPage, !PageSwitch(FCurrentPage)); });
  Add(Window, N_("Randomize current tab"), QKeySequence("Ctrl+R"), [this] { RandomizePage(*this, FCurrentPage); })
      ->setObjectName("MenuRandomizeCurrentPage");
  FDisplay->BuildWindowMenu(Window);
}

void TKromelMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // Only the first show restores placement and loads pending files; later shows pass straight
  // through.
  if (FShown) return;
  FShown = true;
  Guarded("LoadWindowPlacement", [&] {
    ApplyPlacement(*this, FSession->SessionSettings().Placements[0]);
    RestoreToolsWidth();
    FWiring->AnalyzerMenu().ShowStoredView();
  });
  Guarded("FormShow", [&] {
    FSession->Show();
    FShell->SwitchLanguage();
    FDisplay->FormShow();
  });
  // The files load once the window has painted: a large picture decodes
  // while the window answers.
  QTimer::singleShot(0, this, [this] {
    Guarded("FormShowFiles", [&] {
      std::vector<std::string> Files;
      // The swap takes every pending file and leaves FPendingFiles empty.
      Files.swap(FPendingFiles);
      // Presets and LUTs before the pictures: the first frame shown is graded.
      std::stable_partition(Files.begin(), Files.end(),
                            [](const std::string& F) { return FileActionFor(F) != TFileAction::Picture; });
      // stable_partition keeps the given order within each group: for example, a.jpg, b.cube,
      // c.jpg becomes b.cube, a.jpg, c.jpg. Once a picture has given the image a width, a later
      // picture is loaded as the reference.
      for (const std::string& F : Files) {
        // As on a line with options: a picture after the first becomes the reference.
        if (OpensAsReference(FSession->Image.Width > 0, F)) {
          if (FWiring->LoadReference(F)) UpdateCaption();
        } else
          LoadAnyFile(F);
      }
      // The preview is refreshed once after all the files, not once per file.
      FSession->RefreshPreview();
    });
  });
}

void TKromelMainForm::StoreToolsWidth() {
  auto* Splitter = qobject_cast<QSplitter*>(centralWidget());
  TMainSettings& M = FSession->SessionSettings().Main;
  // Nothing is stored while the preview pane is hidden, since the tools column's width then says
  // nothing about the split.
  if (Splitter == nullptr || Splitter->count() < 2 || !Splitter->widget(1)->isVisible()) return;
  M.SplitterLeft = Splitter->sizes()[0];
  M.ViewStateStored = true;
}

void TKromelMainForm::RestoreToolsWidth() {
  auto* Splitter = qobject_cast<QSplitter*>(centralWidget());
  const TMainSettings& M = FSession->SessionSettings().Main;
  if (Splitter == nullptr || Splitter->count() < 2 || !M.ViewStateStored) return;
  // The handle's width is taken out, so the two new sizes add up to the room the panes share.
  const int W = Splitter->width() - Splitter->handleWidth();
  const int Tools = ToolsColumnWidth(M.SplitterLeft, W, Splitter->sizes()[0]);
  Splitter->setSizes({Tools, W - Tools});
}

void TKromelMainForm::FitToolsColumn() {
  auto* ToolsScroll = findChild<QScrollArea*>("ToolsScroll");
  if (ToolsScroll == nullptr || ToolsScroll->widget() == nullptr) return;
  // The layout is activated first, so the minimum hint reflects the current captions.
  if (QLayout* L = ToolsScroll->widget()->layout()) L->activate();
  // Room for the vertical scroll bar is added, so the column is not clipped once it starts to
  // scroll.
  const int Least = ToolsScroll->widget()->minimumSizeHint().width() + ToolsScroll->verticalScrollBar()->sizeHint().width();
  ToolsScroll->setMinimumWidth(Least);
  // A column shown narrower takes the room from the preview at once.
  auto* Splitter = qobject_cast<QSplitter*>(ToolsScroll->parentWidget());
  if (Splitter != nullptr && Splitter->count() >= 2 && Splitter->isVisible()) {
    const QList<int> Sizes = Splitter->sizes();
    // For example, sizes 300 and 900 with Least 350 become 350 and 850. The preview's share never
    // drops below zero.
    if (Sizes[0] < Least) Splitter->setSizes({Least, std::max(Sizes[0] + Sizes[1] - Least, 0)});
  }
}

void TKromelMainForm::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::LanguageChange && FShell != nullptr)
    Guarded("FormLanguageChange", [&] { FShell->RetranslateTexts(); });
  // Each part is retranslated only once it exists, since a language change can arrive while the
  // form is still being built.
  if (Event->type() == QEvent::LanguageChange && FWiring != nullptr) FWiring->ColourMenu().Retranslate();
}

void TKromelMainForm::OpenFiles(const std::vector<std::string>& Files) {
  if (!FShown) {
    // Files are appended, so several calls made before the show keep their order.
    FPendingFiles.insert(FPendingFiles.end(), Files.begin(), Files.end());
    return;
  }
  for (const std::string& F : Files) LoadAnyFile(F);
}

int TKromelMainForm::RunCommandLine(const std::vector<std::string>& Args) {
  // Only the first command line saves the preferences as they were. The command line may change
  // them, and RestoreStoredPreferences puts them back before the settings are saved.
  if (!FStoredPreferences)
    FStoredPreferences = std::make_unique<TPreferences>(FSession->Preferences());
  // Status stays 1 if Guarded catches a failure before RunOnShownRoot returns.
  int Status = 1;
  Guarded("ProcessCommandLine", [&] {
    // The headless run works on this window's root, so its results appear in this window.
    THeadlessSession Run(FRoot);
    Run.MatchDialog = [this] { FCommands->MatchColorsToReference(); };
    // The chart page's debug switches hold for the rest of the run.
    Run.ChartDebugSwitches = [this](bool Viewer, bool Steps) {
      if (!FShell) return;
      if (Viewer) FShell->Keys.ExtendedCurvesMode = true;
      if (Steps) FShell->Keys.ExperimentalSteps = true;
    };
    Status = Run.RunOnShownRoot(Args);
  });
  // The chart options choose the chart tool.
  if (FWiring) FWiring->SyncToolControls();
  UpdateCaption();
  RefreshMenus();
  return Status;
}

void TKromelMainForm::RestoreStoredPreferences() {
  if (!FStoredPreferences) return;
  FSession->Preferences() = *FStoredPreferences;
  FStoredPreferences.reset();
}

bool TKromelMainForm::LoadAnyFile(const std::string& FileName) {
  // The busy cursor lasts for the whole load and is restored when the function returns, even by an
  // exception.
  TBusyCursor Busy;
  const TLoadOutcome Outcome = FFiles->OpenFile(FileName);
  UpdateCaption();
  RefreshMenus();
  // Only Loaded counts as success; every other outcome returns false.
  return Outcome == TLoadOutcome::Loaded;
}

bool TKromelMainForm::OpenPreset(const std::string& FileName) {
  TBusyCursor Busy;
  const bool Ok = OpenPresetFile(*FPresets, FileName);
  UpdateCaption();
  RefreshMenus();
  return Ok;
}

bool TKromelMainForm::LoadExternalLut(const std::string& FileName) {
  TBusyCursor Busy;
  const TLoadOutcome Outcome = FFiles->LoadExternalLut(FileName);
  RefreshMenus();
  return Outcome == TLoadOutcome::Loaded;
}

bool TKromelMainForm::SavePresetAs(const std::string& FileName) {
  TBusyCursor Busy;
  return FPresets->SavePresetAs(FileName);
}

bool TKromelMainForm::ExportLut(const std::string& FileName, const TLutExportOptions* Options) {
  return ExportLutFromWindow(FRoot, FileName, Options);
}

bool TKromelMainForm::SaveImageAs(const std::string& FileName) { return SaveImageFromWindow(FRoot, FileName); }

void TKromelMainForm::Undo() {
  FPresets->UndoStep();
  RefreshMenus();
}

void TKromelMainForm::Redo() {
  FPresets->RedoStep();
  RefreshMenus();
}

void TKromelMainForm::SelectPage(TPageId Id) {
  const int32_t Index = PageIndex(Id);
  // A page that was not built is ignored, and the current page stays.
  if (Index < 0) return;
  FCurrentPage = Id;
  FRoot.Pages->Select(Id);
  // setChecked does not emit idClicked, so this call does not re-enter SelectPage.
  if (QAbstractButton* B = FPageButtons->button(int(Id))) B->setChecked(true);
  FPages->setCurrentIndex(Index);
  if (FWiring) FWiring->PageChanged(true);
}

void TKromelMainForm::NextPage(bool Forward) {
  std::vector<std::string> Captions;
  for (TPageId Id : FPageIds) Captions.push_back(FindPage(Id)->Caption);
  // Captions are passed in page order, and the returned index is range-checked before use.
  const int32_t Next = NextPageIndex(Captions, PageIndex(FCurrentPage), Forward);
  if (Next >= 0 && Next < PageCount()) SelectPage(FPageIds[size_t(Next)]);
}

bool TKromelMainForm::PageSwitch(TPageId Id) const { return PageTurnedOn(*FPresets, Id); }

void TKromelMainForm::SetPageSwitch(TPageId Id, bool On) {
  const TPageRow* Row = FindPage(Id);
  // An unknown id, or a page without a switch, changes nothing.
  if (Row == nullptr || Row->SwitchIndex < 0) return;
  TurnPage(*FPresets, Id, On);
  PagesChanged();
}

void TKromelMainForm::SetViewMode(TViewMode Mode) {
  FView.Select(Mode);
  ApplyViewMode();
}

void TKromelMainForm::SetShowReference(bool Show) {
  FView.SetShowReference(Show);
  ApplyViewMode();
}

void TKromelMainForm::SetGradedBefore(bool Before) {
  FView.SetGradedBefore(Before);
  ApplyViewMode();
}

void TKromelMainForm::ApplyViewMode() {
  const TViewMode Mode = FView.Mode();
  // The preview shows the before image either in the Before mode or when the graded pane is set to
  // before while comparing.
  const bool Before = FView.ShowBefore() || FView.GradedBefore();
  FPreview->SetShowBefore(Before);
  if (FWiring) FWiring->SetShowBefore(Before);
  FPreview->Layout.ShowReference = FView.ShowReference();
  FPreview->SetCompare(FView.Compare(), Mode == TViewMode::CompareSplit, Mode == TViewMode::CompareStacked);
  for (size_t I = 0; I < FViewActions.size(); ++I) FViewActions[I]->setChecked(int(I) == int(Mode));
  if (FWiring) FWiring->ReferenceShownChanged(FView.ShowReference());
  // The before/after key follows the mode, whoever changed it.
  if (FCommands != nullptr) FCommands->SyncViewItems();
}

void TKromelMainForm::ShowProcessedImage(const TImage32& WorkImage) {
  if (!FBuilt) return;  // the session calls back while the window is built
  FPreview->SetResult(WorkImage);
  ++FShownRenders;
}

void TKromelMainForm::SourceImageChanged() {
  if (!FBuilt) return;  // the session calls back while the window is built
  FPreview->SetSourceImage(&FSession->Image);
  FPreview->SetReferenceImage(FSession->ReferenceImage.Pixels ? &FSession->ReferenceImage : nullptr);
  // A new image is fitted to the window; the previous zoom is not kept.
  FPreview->ZoomFit();
  UpdateCaption();
  RefreshMenus();
}

void TKromelMainForm::UpdateCaption() {
  if (!FBuilt) return;  // the session calls back while the window is built
  TCaptionState S;
  S.ImageFileName = FSession->ImageFileName;
  // The profile text is shown only while an image is loaded.
  S.ImageProfileDescription = FSession->Image.Pixels ? FSession->ImageProfileDescription : "";
  S.PresetModified = !FSession->PresetUnmodified;
  S.Saving = FSession->SavingInProgress;
  S.ExtendedHighlights = FShell != nullptr && FShell->Keys.ExtendedHighlightsMode;
  S.ClipWarnings = FDisplay && FDisplay->ClipWarnings();
  setWindowTitle(QString::fromStdString(BuildCaption(S)));
}

void TKromelMainForm::LutCalculated(bool Succeeded) {
  if (!FBuilt) return;  // the session calls back while the window is built
  // A later calculation that succeeds takes back the word of an earlier one.
  const QString Failed = QString::fromStdString(_("The LUT could not be calculated"));
  // For example, a failure followed by a success clears the status. A success leaves any other
  // text in place, such as a notification.
  if (!Succeeded)
    FStatus->setText(Failed);
  else if (FStatus->text() == Failed)
    FStatus->clear();
}

void TKromelMainForm::ShowPopupNotification(const std::string& Text) {
  if (!FBuilt) return;  // the session calls back while the window is built
  FStatus->setText(QString::fromStdString(Text));
  // A notice needs no answer: it goes by itself.
  if (FPopupTimer == nullptr) {
    // The timer is made once and reused. start restarts it, so a new notice always gets the full
    // time.
    FPopupTimer = new QTimer(this);
    FPopupTimer->setSingleShot(true);
    QObject::connect(FPopupTimer, &QTimer::timeout, FStatus, &QLabel::clear);
  }
  FPopupTimer->start(PopupMilliseconds);
}

void TKromelMainForm::ShowResult() {
  if (!FBuilt) return;  // the session calls back while the window is built
  // This only leaves Before; compare modes and Reference stay as they are.
  if (FView.ShowBefore()) SetViewMode(TViewMode::Result);
}

void TKromelMainForm::PagesChanged() {
  if (!FBuilt) return;  // the session calls back while the window is built
  // Null entries belong to pages without a switch.
  for (size_t I = 0; I < FPageSwitches.size(); ++I)
    if (QCheckBox* Switch = FPageSwitches[I]) Switch->setChecked(PageSwitch(FPageIds[I]));
  if (FDisplay) FDisplay->DrawSignalPath();
}

void TKromelMainForm::PresetEdited(const TPresetEdit& Edit) {
  if (!FBuilt) return;  // the session calls back while the window is built
  // The page models heard the session before the window did.
  if (FBasic) FBasic->PresetEdited(Edit);
  // Edits that are not final reach only the basic panel. Switches and menus are updated on the
  // final edit.
  if (!Edit.Final()) return;
  PagesChanged();
  RefreshMenus();
}

void TKromelMainForm::UndoCaptionChanged() { RefreshMenus(); }

void TKromelMainForm::RefreshMenus() {
  if (!FBuilt) return;  // the session calls back while the window is built
  if (FUndo) {
    FUndo->setEnabled(FPresets->UndoEnabled);
    // An empty caption falls back to the plain word.
    FUndo->setText(QString::fromStdString(FPresets->UndoCaption.empty() ? _("Undo") : MenuText(FPresets->UndoCaption)));
  }
  if (FRedo) {
    FRedo->setEnabled(FPresets->RedoEnabled);
    FRedo->setText(QString::fromStdString(FPresets->RedoCaption.empty() ? _("Redo") : MenuText(FPresets->RedoCaption)));
  }
  if (FSaveImage) FSaveImage->setEnabled(FSession->Image.Pixels != nullptr);
}

bool TKromelMainForm::CanClose() {
  // An unchanged preset closes without asking.
  if (FSession->PresetUnmodified) return true;
  return Prompt().AskOkCancel(_("Confirmation"), _("Are you sure you want to close ") + ProductName + "?") ==
         TPromptAnswer::OK;
}

void TKromelMainForm::closeEvent(QCloseEvent* Event) {
  bool May = true;
  // May starts true, so if Guarded catches a failure inside CanClose, closing is not blocked.
  Guarded("CanClose", [&] { May = CanClose(); });
  if (!May) {
    Event->ignore();
    return;
  }
  Guarded("FormClose", [&] {
    // Placement, widths and the analyzer's view are stored before FRoot.Close and SaveSettings, so
    // they reach the saved settings.
    FSession->SessionSettings().Placements[0] = PlacementOf(*this);
    StoreToolsWidth();
    FWiring->AnalyzerMenu().StoreView();
    Online().SendUsageStatistics();
    Online().Shutdown();
    FRoot.Close();
    RestoreStoredPreferences();
    FRoot.SaveSettings();
  });
  Event->accept();
}

void TKromelMainForm::dragEnterEvent(QDragEnterEvent* Event) {
  // Any drop carrying URLs is accepted here; dropEvent filters out the non-local ones.
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TKromelMainForm::dropEvent(QDropEvent* Event) {
  for (const QUrl& Url : Event->mimeData()->urls()) {
    // Only files on this machine; names pass unchanged.
    if (!Url.isLocalFile()) continue;
    const std::string F = Url.toLocalFile().toStdString();
    // A folder goes to the LUT manager.
    if (DirectoryExists(F)) {
      // A folder opens the LookManager row and is never loaded as a file.
      Guarded("FormDropFiles", [&] {
        TLookManagerArgs Args;
        Args.Folder = F;
        FWindows->Open("LookManager", &Args);
      });
      continue;
    }
    // Each file is guarded on its own, so one failure does not stop the rest of the drop.
    Guarded("FormDropFiles", [&] { LoadAnyFile(F); });
  }
  Event->acceptProposedAction();
}

}  // namespace kromel
