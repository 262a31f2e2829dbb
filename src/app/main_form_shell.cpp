/*
 * Wires the main window's shell together. The constructor sets the catalogue folder, adds the
 * history submenu and the next-window item, and fills the window host's callbacks. It also puts
 * the style selector in the status bar, starts a one-second timer and filters every event of the
 * application. Key presses and releases of the main window's widgets go through eventFilter to
 * MapKeyDown or MapKeyUp, and RunKeyAction carries out the resulting actions. Commands that belong
 * to the pages go out through hooks such as OnSelectTool and OnCollectChartPatches. The destructor
 * clears the host callbacks it set and deletes the history window while the session still exists.
 */
#include "app/main_form_shell.h"
#include "app/online_menu.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "widgets/guarded.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include "app/main_form.h"
#include "app/main_form_display.h"
#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/cl_grid_view.h"
#include "analysis/image_spectrum.h"
#include "widgets/non_modal_message.h"
#include "fileio/raw_files.h"
#include "foundation/numeric.h"
#include "fileio/file_dialogs.h"
#include "foundation/date_time.h"
#include "foundation/debug_log.h"
#include "foundation/number_format.h"
#include "foundation/platform_helpers.h"
#include "platform/folders.h"
#include "platform/language.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/about_text.h"
#include "session/session_plugin.h"
#include "session/window_commands.h"
#include "session/pages/switch_steps.h"
#include "session/window_shell.h"
#include "session/session_view_colour.h"
#include "widgets/control_binder.h"
#include "widgets/image_with_zoom.h"
#include "widgets/vel_combo_box.h"
#include "widgets/style_gui.h"

#ifndef KROMEL_BUILD_LOCALE_DIR
// Without a build-supplied folder this default is empty, and InitCatalogueFolder stores it when no
// installed catalogue is found.
#define KROMEL_BUILD_LOCALE_DIR ""
#endif

namespace kromel {

namespace {

// The mask channels of the extended highlights mode: item for item the
// stored channels of the usual list, the last, the 3D HSL mask, named
// "3D Cube".
const char* const ExtendedMaskChannels =
    N_("Red;Green;Blue;CMYK Cyan;CMYK Magenta;CMYK Yellow;CMYK K;RGBW White;Luminance;Hue;Saturation;Warmth;"
       "LAB AB distance;LAB LAB distance;HSPe AB distance;A HSP sat;A HSP phase;RGB distance;Difference;"
       "Color difference;HSP;LCH;3D Cube");

// The catalogues beside an installed program, else those of the build.
void InitCatalogueFolder() {
  // A folder that is already set is kept, so creating the shell never replaces it.
  if (!CatalogueFolder().empty()) return;
  // Looks for the catalogues relative to the executable: a program in prefix/bin looks in
  // prefix/share/locale.
  const QString Installed = QCoreApplication::applicationDirPath() + "/../share/locale";
  if (QDir(Installed).exists())
    SetCatalogueFolder(QDir(Installed).absolutePath().toStdString());
  else
    SetCatalogueFolder(KROMEL_BUILD_LOCALE_DIR);
}

}  // namespace

// The shell is parented to the form, so Qt deletes it with the window; the catalogue folder is set
// before any menu is added.
TMainFormShell::TMainFormShell(TKromelMainForm& AForm) : QObject(&AForm), Form(AForm) {
  InitCatalogueFolder();
  AddMenus();
  StyleGui1 = new TStyleGui(&Form);
  StyleGui1->setObjectName("StyleGui1");
  StyleGui1->Loading = true;
  StyleGui1->SetStyleType(stBlack);
  StyleGui1->Loading = false;
  SetTranslatedToolTip(StyleGui1, "Shift+Ctrl+click: next style");
  Form.statusBar()->addPermanentWidget(StyleGui1);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  // Each tick runs inside Guarded under a handler name, like every callback of the shell.
  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Guarded("Timer1Timer", [&] { Timer1Timer(); }); });
  Timer1->start();
  // An application-wide filter sees every object's events, which is why eventFilter narrows them
  // down by type and window; the destructor removes it.
  qApp->installEventFilter(this);
  // The history window as it was, once the window is up.
  if (Form.Session().SessionSettings().Main.WindowHistory)
    QTimer::singleShot(0, this, [this] { Guarded("MenuWindowHistoryClick", [&] { Form.Windows().Show("History", true); }); });
}

TMainFormShell::~TMainFormShell() {
  // qApp is checked because the shell can be destroyed after the application object has gone.
  if (qApp) qApp->removeEventFilter(this);
  // The host's parts that are the shell's go with it.
  TWindowHost& Host = Form.Windows().Host();
  // These four callbacks capture the shell, so they are cleared before it goes. ExperimentalMode
  // captures only the form and checks HasShell itself, so it stays.
  Host.UndoCaptionChanged = Host.SwitchLanguage = Host.ApplyBackground = Host.BorderPlanesChanged = nullptr;
  // The history window hears the session: it goes before the session does.
  delete Form.Windows().Made("History");
}

// ---------------------------------------------------------------- menus

void TMainFormShell::AddMenus() {
  QMenuBar* Bar = Form.menuBar();
  auto FindMenu = [Bar](const char* Title) { return FindOrAddMenu(Bar, Title); };
  auto Add = [this](QMenu* Menu, const char* Text, const QKeySequence& Key, auto Fn) {
    return AddMenuAction(Menu, Text, Key, this, Fn);
  };
  QMenu* Edit = FindMenu("&Edit");
  Edit->addSeparator();
  QMenu* History = AddTranslatedMenu(Edit, "History");
  History->setObjectName("MenuEditHistory");
  // The submenu is rebuilt each time it is about to show, so it lists the undo list as it is at
  // that moment.
  QObject::connect(History, &QMenu::aboutToShow, this, [this, History] { FillHistoryMenu(*History); });

  QMenu* Window = FindMenu("&Window");
  Window->addSeparator();
  Add(Window, N_("Next window"), QKeySequence("Ctrl+Tab"), [this] { Form.Windows().NextWindow(); });
  // What the windows' models ask of the main window.
  TWindowHost& Host = Form.Windows().Host();
  Host.UndoCaptionChanged = [this] { Form.UndoCaptionChanged(); };
  Host.SwitchLanguage = [this] { SwitchLanguage(); };
  Host.ApplyBackground = [this] { Form.ApplyPreviewBackground(); };
  // Either grid view is asked to redistribute only when its page view really has that type;
  // dynamic_cast yields null otherwise.
  Host.BorderPlanesChanged = [this] {
    if (auto* AB = dynamic_cast<TABGridView*>(Form.PageView(TABGridPage::Id))) AB->RequestDistribution();
    if (auto* CL = dynamic_cast<TCLGridView*>(Form.PageView(TCLGridPage::Id))) CL->RequestDistribution();
  };
  Host.ExperimentalMode = [&F = Form] { return F.HasShell() && F.Shell().Keys.ExperimentalMode; };
}

// One checkable item per undo state, with the item at List.Current ticked: with three states and
// Current 1, the second item is ticked. Each item keeps its own index I, and an empty list
// disables the menu.
void TMainFormShell::FillHistoryMenu(QMenu& Menu) {
  Menu.clear();
  TUndoRedoList& List = Form.Presets().CurrentUndoList();
  for (int32_t I = 0; I < List.Count(); ++I) {
    QAction* A = Menu.addAction(QString::fromStdString(List.State(I).Caption));
    A->setCheckable(true);
    A->setChecked(I == List.Current);
    QObject::connect(A, &QAction::triggered, this,
                     [this, I] { Guarded("HistoryListBoxClick", [&] { GoToHistoryStep(I); }); });
  }
  Menu.setEnabled(List.Count() > 0);
}

bool TMainFormShell::GoToHistoryStep(int32_t Index) {
  const bool Done = Form.Presets().GoToHistoryStep(Index);
  // The captions are refreshed whether or not the step was reached.
  Form.UndoCaptionChanged();
  return Done;
}

bool TMainFormShell::ShowPreferences() { return Form.Windows().Open("Preferences"); }

// ---------------------------------------------------------------- keyboard

bool TMainFormShell::eventFilter(QObject* Watched, QEvent* Event) {
  // Shift+Ctrl+click on the style selector cycles the style, but the press still returns false so
  // the selector also handles it.
  if (Watched == StyleGui1 && Event->type() == QEvent::MouseButtonPress) {
    const auto* M = static_cast<QMouseEvent*>(Event);
    if ((M->modifiers() & Qt::ShiftModifier) && (M->modifiers() & Qt::ControlModifier))
      Guarded("StyleGui1Click", [&] { CycleStyle(); });
    return false;
  }
  if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease) return false;
  auto* W = qobject_cast<QWidget*>(Watched);
  // Keys aimed at other top-level windows are left to them.
  if (W == nullptr || W->window() != &Form) return false;
  auto* K = static_cast<QKeyEvent*>(Event);
  // A key the receiver ignored travels up its parents; the window
  // previews it once, at the first receiver.
  if (K == FLastKey && int(Event->type()) == FLastKeyType && FLastReceiver && W != FLastReceiver &&
      W->isAncestorOf(FLastReceiver))
    return false;
  // Qt hands an ignored key to the parent with the same event object, so the event, its type and
  // its receiver are remembered. A repeat of the same event at an ancestor of the first receiver
  // is then skipped by the test above. FLastReceiver becomes null if that widget is destroyed.
  FLastKey = K;
  FLastKeyType = int(Event->type());
  FLastReceiver = W;
  const uint16_t Key = VirtualKeyOf(*K);
  // A key with no virtual key code passes through untouched.
  if (Key == 0) return false;
  bool Consumed = false;
  // Presses can consume the event, which then stops here. Releases never consume it and are
  // ignored when auto-repeated, so holding a key produces a single key-up.
  if (Event->type() == QEvent::KeyPress)
    Guarded("FormKeyDown", [&] { Consumed = FormKeyDown(Key, TKeyModifiers::Of(ShiftStateOf(K->modifiers(), Qt::NoButton))); });
  else if (!K->isAutoRepeat())
    Guarded("FormKeyUp", [&] { FormKeyUp(Key); });
  return Consumed;
}

bool TMainFormShell::FormKeyDown(uint16_t Key, const TKeyModifiers& Shift) {
  // MapKeyDown is told whether a line edit has focus.
  const bool EditFocused = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
  const TKeyDown R = MapKeyDown(Keys, Key, Shift, EditFocused);
  // Actions run in the order the map returns them.
  for (const TKeyAction& A : R.Actions) RunKeyAction(A);
  return R.Consumed;
}

void TMainFormShell::FormKeyUp(uint16_t Key) {
  for (const TKeyAction& A : MapKeyUp(Key)) RunKeyAction(A);
}

void TMainFormShell::ToggleSwitch(const char* Name, const char* StepName) {
  TController* C = Form.Session().Controls.Find(Name);
  // Turns the switch on when its value is 0 or below and off otherwise, as an undo step with the
  // translated name. An unknown control does nothing.
  if (C != nullptr) TurnSwitch(Form.Presets(), Name, C->GetControllerValue() <= 0, _(StepName));
}

void TMainFormShell::ShowImageSpectrum() {
  const TImage64& Image = Form.Session().Image;
  if (Image.Pixels == nullptr) {
    PlatformShowMessage(_("No image for processing. Can't continue."));
    return;
  }
  TSample32 Samples;
  // A failed allocation returns without a message.
  if (!Samples.Alloc(512)) return;
  Samples.Clear();
  // Example: a picture 2048 pixels wide gives N = 32768, so the dialog gets 64, 16384 and 32768.0.
  const int32_t N = 16 * Image.Width;
  CalcImage32FFT(Image, Samples, 256);
  // Its rows and columns are measured in blocks of 1024 pixels.
  if (Samples.Max() <= 0) {
    // A maximum of 0 or below means nothing was measured; the samples are freed before the
    // message.
    Samples.Dispose();
    PlatformShowMessage(_("The image spectrum needs a picture at least 1024 pixels wide or high."));
    return;
  }
  ShowSampleModalSpectrum(&Samples, &Form, false, N / 512, N / 2, float(N));
  // The samples are freed only after the modal dialog returns.
  Samples.Dispose();
}

void TMainFormShell::RunKeyAction(const TKeyAction& A) {
  TKromelSession& S = Form.Session();
  // Searches the whole form for an action by object name; a name that is not found does nothing.
  auto TriggerNamed = [&](const char* Name) {
    if (QAction* Action = Form.findChild<QAction*>(Name)) Action->trigger();
  };
  switch (A.Command) {
    case TKeyCommand::ShowMaskPreview:
      TriggerNamed("Showmaskpreview1");
      break;
    case TKeyCommand::UpdateCaption:
      Form.UpdateCaption();
      // The experimental external-LUT fits show with the mode, in every
      // menu that carries them (the Edit menu and the panel's popup).
      for (const char* Name : {"ExtractABgridfromExtLUT1", "ExtractRGBCurvesABgridfromExtLUT1"})
        for (QAction* Action : Form.findChildren<QAction*>(Name)) Action->setVisible(Keys.ExperimentalMode);
      break;
    case TKeyCommand::UpdateImage:
      S.RefreshPreview();
      break;
    case TKeyCommand::ShowExperimentalFeatures:
      // The update lock is cleared before the hidden chart actions and every LUT storage glyph are
      // shown.
      S.ClearUpdateLock();
      for (const char* Name : {"ChartApplyBlackWhitecompensationtoimage", "MenuChartSampleblacks",
                               "MenuChartSamplewhites"})
        if (QAction* Action = Form.findChild<QAction*>(Name)) Action->setVisible(true);
      for (QWidget* Glyph : Form.findChildren<QWidget*>("LUTStorageGlyphSwitch")) Glyph->setVisible(true);
      break;
    case TKeyCommand::VariableBlur:
      VariableBlurEdit(Form.Presets());
      break;
    case TKeyCommand::ChartMeasurementDump: {
      std::vector<TChartMeasurement> Patches;
      std::string Exposure;
      // Without a picture there is nothing under the chart's grid to measure.
      if (S.Image.Pixels == nullptr)
        PlatformShowMessage(_("No image for processing. Can't continue."));
      else if (OnCollectChartPatches && OnCollectChartPatches(Patches, Exposure) && !Patches.empty())
        ChartMeasurementDump(Patches, Exposure);
      else
        PlatformShowMessage(_("No chart patches to measure: load a color chart and place its grid over the image."));
      break;
    }
    case TKeyCommand::ExportProcessedResult:
      if (S.Image.Pixels == nullptr) {
        PlatformShowMessage(_("No image to save"));
      } else {
        std::string FilterName;
        const std::string F =
            NewSaveFileDialog("TIFF 16-bit|*.tif|PNG|*.png|JPEG|*.jpg", {}, "processed.tif", -1, FilterName);
        // An empty name means the dialog was cancelled.
        if (!F.empty()) Form.SaveImageAs(F);
      }
      break;
    case TKeyCommand::DeveloperDumps: {
      // Shows up to three dumps in turn: the grey round trip (only with a view colour and
      // non-empty text), the controller dump, and, when hooked, the chart corners with their
      // placing command put on the clipboard.
      if (Form.Root().ViewColour)
        if (const std::string Greys = GreyLabRoundTripText(*Form.Root().ViewColour); !Greys.empty())
          PlatformShowMessage(Greys);
      std::string Text;
      S.Controls.Controllers.DumpToText(Text);
      PlatformShowMessage(Text);
      if (OnChartCornerDump) {
        std::string Clipboard;
        const std::string Corners = OnChartCornerDump(Clipboard);
        if (QClipboard* C = QApplication::clipboard()) C->setText(QString::fromStdString(Clipboard));
        PlatformShowMessage(Corners);
      }
      break;
    }
    case TKeyCommand::ShowImageSpectrum:
      ShowImageSpectrum();
      break;
    case TKeyCommand::ExtendedHighlightsChanged:
      // The extended mode's mask channels, or the usual ones back.
      if (auto* Channel = Form.findChild<TVelComboBoxController*>("Mask1ChannelComboBoxController")) {
        const TControlDef* Row = TControlBinder::Row("Mask1ChannelComboBoxController");
        // Switches the channel list between the extended mask channels and the control row's own
        // items, then repaints.
        Channel->SetCaption(Keys.ExtendedHighlightsMode ? _(ExtendedMaskChannels) : _(Row->Items));
        Channel->update();
      }
      break;
    case TKeyCommand::SelectTool:
    case TKeyCommand::NextSubTool:
      // The sub-tool flag is true only for NextSubTool.
      if (OnSelectTool) OnSelectTool(A.Index, A.Command == TKeyCommand::NextSubTool);
      break;
    case TKeyCommand::TogglePageSwitch:
      Form.SetPageSwitch(TPageId(A.Index), !Form.PageSwitch(TPageId(A.Index)));
      break;
    case TKeyCommand::ToggleExternalLut:
      ToggleSwitch("ExternalLUTGlyphSwitch", N_("External LUT"));
      break;
    case TKeyCommand::ToggleMaster:
      ToggleSwitch("MasterGlyphSwitch", N_("Master"));
      break;
    case TKeyCommand::SelectPage:
      // Pages with an empty caption cannot be selected by key.
      if (const TPageRow* Row = FindPage(TPageId(A.Index)); Row != nullptr && *Row->Caption != '\0')
        Form.SelectPage(Row->Id);
      break;
    case TKeyCommand::SpaceDown:
      SetSpaceKeyDown(true);
      break;
    case TKeyCommand::SpaceUp:
      SetSpaceKeyDown(false);
      break;
    case TKeyCommand::UpdateColorChartGrid:
      if (OnUpdateColorChartGrid) OnUpdateColorChartGrid();
      break;
    // The tool cursor, the chart grid, the spectrum dialog and the extended
    // modes' controls belong to the pages, which follow the state.
    default:
      break;
  }
}

bool TMainFormShell::ChartMeasurementDump(const std::vector<TChartMeasurement>& Patches,
                                          const std::string& Exposure) {
  const std::string File = ChartMeasurementsFileName();
  // The file's existing line count is passed in with the patches before the text is appended.
  const std::string Text = ChartMeasurementText(Patches, CountChartMeasurementLines(File), Exposure);
  // The clipboard and the message get the text even when writing the file fails.
  if (QClipboard* C = QApplication::clipboard()) C->setText(QString::fromStdString(Text));
  const bool Ok = AppendChartMeasurements(File, Text);
  if (!Ok) ErrorMessageProc("Could not write " + File);
  PlatformShowMessage(Text);
  return Ok;
}

// ---------------------------------------------------------------- timer

void TMainFormShell::Timer1Timer() {
  TKromelSession& S = Form.Session();
  // Ticks are counted only while the session is ready.
  if (!S.Ready) return;
  ++Timer1Tag;
  if (S.Plugin) S.Plugin->TimerTick();
  // At the 61st counted tick, about a minute in, the check starts once. UpdateCheckStarted is set
  // even when no check is due, so it is not tried again in this run.
  if (Timer1Tag > 60 && !UpdateCheckStarted) {
    UpdateCheckStarted = true;
    CheckForUpdate();
  }
}

bool TMainFormShell::UpdateCheckDue() const {
  // The timestamp is compared with one added, which the header describes as a day since the last
  // stored check.
  return NowLocal() >= Form.Session().SessionSettings().Main.LastUpdateCheck + 1.0;
}

void TMainFormShell::CheckForUpdate() {
  if (!UpdateCheckDue()) return;
  Form.Online().CheckForUpdate();
}

void TMainFormShell::UpdateCheckReply(const std::string& Text) { Form.Online().UpdateCheckReply(Text); }

// ---------------------------------------------------------------- window commands

std::string TMainFormShell::AboutText() const { return AboutBoxText(Form.Session(), Form.Presets()); }

// ---------------------------------------------------------------- language and style

void TMainFormShell::RetranslateTexts() {
  RetranslateWindow(&Form);
  // The texts composed in code: the undo captions, the caption, the diagram.
  Form.Presets().UpdateCaptionUndo();
  Form.UpdateCaption();
  Form.Display().Retranslate();
}

void TMainFormShell::SwitchLanguage() {
  TKromelSession& S = Form.Session();
  if (DebugLogEnabled()) DebugLogAdd("SwitchLanguage start", 0);
  // Returns early while updates are locked or the session is not ready, leaving LanguageSwitched
  // unchanged.
  if (S.UpdateLockCount() > 0 || !S.Ready) return;
  const std::string Code = LanguageCodeOfItem(S.Preferences().Language);
  // Before the first switch the texts are English already; "Auto" on a
  // system whose language has no catalogue stays with them too.
  if (!LanguageSwitched && Code == "EN") return;
  const std::string Current = CurrentLanguage();
  if (DebugLogEnabled()) DebugLogAdd("SwitchLanguage current language = " + Current, 0);
  // A language that is already switched to and selected is not switched again.
  if (LanguageSwitched && Current == Code && LanguageSelected()) return;
  if (DebugLogEnabled()) DebugLogAdd("SwitchLanguage start, LN = " + Code, 1);
  // Every window sets its texts again before this returns, starting nothing.
  bool Found = false;
  // The switch runs inside the presets' Quietly wrapper.
  Form.Presets().Quietly([&] { Found = SwitchApplicationLanguage(Code); });
  // "Auto" on a system whose language has no catalogue left them English.
  LanguageSwitched = LanguageSwitched || !Code.empty() || Found;
  if (DebugLogEnabled()) DebugLogAdd("SwitchLanguage finish", 0);
}

void TMainFormShell::CycleStyle() {
  QApplication::beep();
  // Steps through four styles with wrap-around: style 3 goes to 0. The window is then restyled and
  // repainted.
  StyleGui1->SetStyleType(TStyleType((int(StyleGui1->StyleType()) + 1) % 4));
  StyleGui1->UpdateGui(&Form, false, StyleGui1->BackgroundColor);
  Form.update();
}

}  // namespace kromel
