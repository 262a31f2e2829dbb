/*
 * Holds the main window's display options: the clip-warning and separate-channel items of the View
 * menu, the separate image window item of the Window menu, the signal path diagram on the tools
 * page and the harmony mask preview. The checked menu items are the state itself. DisplayMode
 * combines the checked channel with the clip switch, and ApplyDisplayMode pushes the result to the
 * preview and the session. The preview widget moves between the main window's splitter, at index
 * 1, and an image window taken from the window catalogue, and the splitter and its sizes are
 * remembered when it leaves. An event filter on the main window stores the image window's
 * placement when the main window closes and hides the image window along with it.
 */
#include "app/main_form_display.h"
#include "windows/control_persistence.h"
#include "widgets/guarded.h"
#include "app/menu_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/main_form.h"
#include "app/window_opener.h"
#include "app/main_form_shell.h"
#include "app/signal_path_panel.h"
#include "foundation/debug_log.h"
#include "platform/translate.h"
#include "session/view_display_mode.h"
#include "session/window_shell.h"
#include "widgets/gui_skinner.h"
#include "widgets/image_with_zoom.h"
#include "widgets/style_gui.h"

namespace kromel {

namespace {

constexpr size_t ImageWindowPlacement = 2;  // "Image" in the stored placements

// Every action of a menu and its submenus.
void CollectActions(QMenu* Menu, QList<QAction*>& Out) {
  // Only leaf items are collected: a submenu's own action is replaced by its contents, and
  // separators are skipped.
  for (QAction* A : Menu->actions()) {
    if (A->menu() != nullptr)
      CollectActions(A->menu(), Out);
    else if (!A->isSeparator())
      Out.push_back(A);
  }
}

}  // namespace

TMainFormDisplay::TMainFormDisplay(TKromelMainForm& Form) : QObject(&Form), FForm(Form) {
  // Paired with Dispose in the destructor.
  FMaskPreview.Init();
  // The image window goes with the main window when it hides.
  Form.installEventFilter(this);
}

TMainFormDisplay::~TMainFormDisplay() {
  // The diagram panel is released first, before the image window is torn down.
  FSignalPath.reset();
  Guarded("FormDestroy", [&] {
    // The preview belongs to the main window's tree again before the
    // image window goes.
    if (FImageWindow != nullptr) {
      TImageWithZoom& Preview = FForm.Preview();
      // Deleting a widget deletes its children, so the preview is moved back into the splitter
      // before the image window goes.
      if (Preview.parentWidget() == FImageWindow && FSplitter != nullptr) FSplitter->insertWidget(1, &Preview);
      delete FImageWindow.data();
    }
  });
  FMaskPreview.Dispose();
}

// ---------------------------------------------------------------- menus

void TMainFormDisplay::BuildViewMenu(QMenu* View) {
  View->addSeparator();
  FClipWarnings = View->addAction(QString());
  SetTranslatedText(FClipWarnings, "Show clip warnings");
  FClipWarnings->setObjectName("Showclipwarnings1");
  FClipWarnings->setCheckable(true);
  // J toggles clip warnings, and the handler reapplies the display mode.
  FClipWarnings->setShortcut(QKeySequence("J"));
  QObject::connect(FClipWarnings, &QAction::triggered, this,
                   [this](bool On) { Guarded("Showclipwarnings1Click", [&] { SetClipWarnings(On); }); });
  QMenu* Channels = AddTranslatedMenu(View, "Show separate channels");
  FChannelsMenu = Channels;
  Channels->menuAction()->setObjectName("Showseparatechannels1");
  auto* Group = new QActionGroup(this);
  // One checkable item per FChannelItems slot, with caption, name and shortcut taken from
  // SeparateChannelItems at the same index. The first item starts checked, and the group keeps
  // exactly one checked.
  for (size_t I = 0; I < FChannelItems.size(); ++I) {
    const TSeparateChannelItem& Item = SeparateChannelItems()[I];
    QAction* A = Channels->addAction(QString());
    SetTranslatedText(A, Item.Caption);
    A->setObjectName(Item.Name);
    A->setShortcut(QKeySequence(Item.Shortcut));
    A->setCheckable(true);
    A->setChecked(I == 0);
    Group->addAction(A);
    FChannelItems[I] = A;
    QObject::connect(A, &QAction::triggered, this, [this, I] {
      Guarded("SingleChannelRGBClick", [&] { SelectSeparateChannel(int32_t(I)); });
    });
  }
}

void TMainFormDisplay::BuildWindowMenu(QMenu* Window) {
  Window->addSeparator();
  FSeparateWindow = Window->addAction(QString());
  SetTranslatedText(FSeparateWindow, "Separate image window");
  FSeparateWindow->setObjectName("MenuViewSeparateimageWindow");
  FSeparateWindow->setCheckable(true);
  // F4 moves the preview between the main window and the separate image window.
  FSeparateWindow->setShortcut(QKeySequence(Qt::Key_F4));
  QObject::connect(FSeparateWindow, &QAction::triggered, this, [this] {
    Guarded("MenuViewSeparateimageWindowClick", [&] { MenuViewSeparateimageWindowClick(); });
  });
}

void TMainFormDisplay::Retranslate() {
  // The menu items are translated with every other (their English is kept);
  // the diagram's captions are drawn.
  DrawSignalPath();
}

void TMainFormDisplay::FormShow() {
  // The preview moves to the image window again when the session settings say it was there.
  if (FForm.Session().SessionSettings().Main.SeparateImageWindow) SetSeparateImageWindow(true);
  DrawSignalPath();
}

// ---------------------------------------------------------------- display modes

bool TMainFormDisplay::ClipWarnings() const { return FClipWarnings != nullptr && FClipWarnings->isChecked(); }

// The index of the checked channel item, or 0 when none is checked, as before the menu is built.
int32_t TMainFormDisplay::SeparateChannel() const {
  for (size_t I = 0; I < FChannelItems.size(); ++I)
    if (FChannelItems[I] != nullptr && FChannelItems[I]->isChecked()) return int32_t(I);
  return 0;
}

uint8_t TMainFormDisplay::DisplayMode() const { return DisplayModeOf(SeparateChannel(), ClipWarnings()); }

void TMainFormDisplay::SetClipWarnings(bool On) {
  if (FClipWarnings == nullptr) return;
  // Also reached from code, so the check is set here and not only by the click.
  FClipWarnings->setChecked(On);
  FForm.UpdateCaption();
  // -1 changes no channel; it only applies the new mode.
  SelectSeparateChannel(-1);
}

void TMainFormDisplay::SelectSeparateChannel(int32_t Item) {
  // Out-of-range or missing items leave the checks as they are, but the mode is still applied.
  if (Item >= 0 && Item < int32_t(FChannelItems.size()) && FChannelItems[size_t(Item)] != nullptr)
    FChannelItems[size_t(Item)]->setChecked(true);
  ApplyDisplayMode();
}

void TMainFormDisplay::ApplyDisplayMode() {
  const uint8_t Mode = DisplayMode();
  TImageWithZoom& Preview = FForm.Preview();
  Preview.DisplayMode = Mode;
  // The same mode goes to both preview and session, and the before-image cache is invalidated
  // before the refresh.
  FForm.Session().PreviewDisplayMode = Mode;
  Preview.InvalidateBefore();
  FForm.Session().RefreshPreview(false);
}

// ---------------------------------------------------------------- image window

bool TMainFormDisplay::SeparateImageWindow() const {
  // True only while the preview is actually parented to the image window.
  return FImageWindow != nullptr && FForm.Preview().parentWidget() == FImageWindow;
}

void TMainFormDisplay::SetSeparateImageWindow(bool On) {
  if (FSeparateWindow == nullptr) return;
  FSeparateWindow->setChecked(On);
  // The handler reads the check set just above to decide the direction.
  MenuViewSeparateimageWindowClick();
}

void TMainFormDisplay::MenuViewSeparateimageWindowClick() {
  const bool Wanted = FSeparateWindow->isChecked();
  // Nothing happens when the preview is already where the check says it should be.
  if (Wanted == SeparateImageWindow()) return;
  TImageWithZoom& Preview = FForm.Preview();
  TSessionSettings& Settings = FForm.Session().SessionSettings();
  TWindowPlacement& Stored = Settings.Placements[ImageWindowPlacement];
  if (!Wanted) {
    // Back into the main window, beside the tools.
    StoreImageWindowPlacement();
    FImageWindow->hide();
    if (FSplitter != nullptr) {
      FSplitter->insertWidget(1, &Preview);
      FSplitter->setStretchFactor(1, 1);
      // The saved sizes are restored only when both panes were recorded.
      if (FSplitterSizes.size() == 2) FSplitter->setSizes(FSplitterSizes);
    }
    Preview.show();
    FForm.setMinimumWidth(600);
  } else {
    // The preview's current splitter and its sizes are taken before the preview moves; FSplitter
    // is null when the preview was not in a splitter.
    FSplitter = qobject_cast<QSplitter*>(Preview.parentWidget());
    if (FSplitter != nullptr) FSplitterSizes = FSplitter->sizes();
    if (FImageWindow == nullptr) {
      FImageWindow = dynamic_cast<TKromelImageWindowForm*>(FForm.Windows().Form("Image"));
      // When the catalogue has no image window nothing moves, and the setting below is not
      // written.
      if (FImageWindow == nullptr) return;
      // Closed for good while it shows the preview: the preview comes home.
      FImageWindow->OnGiveBack = [this](QWidget* W) {
        if (FSplitter != nullptr) FSplitter->insertWidget(1, W);
        W->show();
        if (FSeparateWindow != nullptr) {
          const QSignalBlocker Block(FSeparateWindow);
          FSeparateWindow->setChecked(false);
        }
        FForm.Session().SessionSettings().Main.SeparateImageWindow = false;
      };
      // The main window's shortcuts work while the image window is active.
      QList<QAction*> Actions;
      // All leaf actions of every top-level menu are added once, when the window is first set up.
      for (QAction* Menu : FForm.menuBar()->actions())
        if (Menu->menu() != nullptr) CollectActions(Menu->menu(), Actions);
      FImageWindow->addActions(Actions);
      FImageWindow->OnClosed = [this] {
        // Acts only once the session is ready and while the preview really sits in the image
        // window.
        if (!FForm.Session().Ready || !SeparateImageWindow()) return;
        Guarded("FormHide", [&] { SetSeparateImageWindow(false); });
      };
    }
    FImageWindow->Host(&Preview);
    Preview.show();
    // A stored placement is used only when it has a positive size; otherwise the window gets at
    // least 400 × 300, so a 350 × 500 preview gives 400 × 500.
    if (Stored.Width > 0 && Stored.Height > 0) {
      ApplyPlacement(*FImageWindow, Stored);
    } else {
      FImageWindow->resize(std::max(400, Preview.width()), std::max(300, Preview.height()));
    }
    // Clears any minimized or maximized state before showing the window.
    FImageWindow->setWindowState(Qt::WindowNoState);
    FImageWindow->show();
    FForm.setMinimumWidth(520);
  }
  // The setting is written for both directions, so the next FormShow restores the same choice.
  Settings.Main.SeparateImageWindow = Wanted;
}

void TMainFormDisplay::StoreImageWindowPlacement() {
  // A hidden window's geometry is not stored, which keeps the last visible placement.
  if (FImageWindow == nullptr || !FImageWindow->isVisible()) return;
  FForm.Session().SessionSettings().Placements[ImageWindowPlacement] = PlacementOf(*FImageWindow);
}

bool TMainFormDisplay::eventFilter(QObject* Watched, QEvent* Event) {
  // Acts only on the main window and only after an image window has been obtained.
  if (Watched == &FForm && FImageWindow != nullptr) {
    // Before the main window saves its settings on closing.
    if (Event->type() == QEvent::Close) StoreImageWindowPlacement();
    // The image window hides with the main window; it is not shown again here.
    if (Event->type() == QEvent::Hide && FImageWindow->isVisible()) FImageWindow->hide();
  }
  // Events are passed on unchanged through the base class.
  return QObject::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- tools page

void TMainFormDisplay::InstallToolsPage(QStackedWidget* Pages, int32_t Index) {
  // The panel is built on page Index of Pages, using the shell's style, the menu bar, the form and
  // the window catalogue.
  FSignalPath = std::make_unique<TSignalPathPanel>(FForm.Root(), *Pages, Index, *FForm.Shell().StyleGui1,
                                                   *FForm.menuBar(), FForm, FForm.Windows());
}

void TMainFormDisplay::DrawSignalPath() {
  // Does nothing until InstallToolsPage has created the panel.
  if (FSignalPath) FSignalPath->Draw();
}

// ---------------------------------------------------------------- harmony page

bool TMainFormDisplay::ShowHarmonyMask(int32_t Index) {
  // Shown stays false unless the mask preview was built and handed to the preview as its result.
  bool Shown = false;
  Guarded("ShowMask", [&] {
    if (!HarmonyMaskPreview(FForm.Session(), Harmony, Index, FMaskPreview)) return;
    FForm.Preview().SetResult(FMaskPreview);
    Shown = true;
  });
  return Shown;
}

}  // namespace kromel
