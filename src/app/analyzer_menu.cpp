/*
 * Connects the analyzer window to the main window's menus and to the session. The constructor
 * takes the analyzer form from the window opener and gives the session's file loaders a swatch
 * loader. The destructor clears that loader before deleting the form, so no loader call can reach
 * a deleted window. AddMenus adds Window-menu items that mirror the analyzer's own check boxes in
 * both directions, a View item for swatch points, and recent-swatch submenus that are refilled
 * each time they open. StoreView and ShowStoredView move the analyzer's panels and the view colour
 * into the session settings and back. Every member reads FAnalyzer, so the "Analyzer" catalogue
 * row must produce a TAnalyzerWindow.
 */
#include "app/analyzer_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/menu_bar.h"
#include "app/window_opener.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_files.h"
#include "session/session_root.h"
#include "session/window_view_settings.h"
#include "widgets/guarded.h"
#include "windows/analyzer_window.h"

namespace kromel {

TAnalyzerMenu::TAnalyzerMenu(TSessionRoot& Root, TWindowOpener& Windows) : FRoot(Root), FWindows(Windows) {
  // dynamic_cast gives null for a form of any other type, and the next line uses the pointer at
  // once, so the catalogue row must make a TAnalyzerWindow.
  FAnalyzer = dynamic_cast<TAnalyzerWindow*>(FWindows.Form("Analyzer"));
  FAnalyzer->resize(300, 720);
  // The loader captures this. The destructor resets it before the form is deleted, so the lambda
  // is never called on a deleted analyzer.
  FRoot.Files->Loaders.Swatches = [this](const std::string& F) { return FAnalyzer->LoadColorSwatches(F); };
}

TAnalyzerMenu::~TAnalyzerMenu() {
  // This is cleared first because a swatch load after this point would call into the window
  // deleted on the next line.
  FRoot.Files->Loaders.Swatches = nullptr;
  delete FAnalyzer;
  FAnalyzer = nullptr;
}

void TAnalyzerMenu::AddMenus(QMenuBar& Bar) {
  QMenu* Window = FindOrAddMenu(&Bar, "&Window");
  Window->addSeparator();
  // The panel switches mirror the analyzer's check boxes; one switched
  // either way shows the analyzer.
  const struct {
    const char* Name;
    const char* Text;
    const char* Key;
    QAbstractButton* Check;
  } Panels[] = {
      {"MenuViewHistogram", N_("  Histogram"), "F8", FAnalyzer->Switches[size_t(TAnalyzerView::Histogram)]},
      {"MenuViewWaveform", N_("  Waveform"), "F9", FAnalyzer->Switches[size_t(TAnalyzerView::Waveform)]},
      {"MenuViewVectorscope", N_("  Vectorscope"), "F10", FAnalyzer->Switches[size_t(TAnalyzerView::Vectorscope)]},
      {"MenuViewAverages", N_("  Averages"), "F11", FAnalyzer->Switches[size_t(TAnalyzerView::Averages)]},
      {"MenuViewColorSort", N_("  Color sort"), "Alt+F11", FAnalyzer->Switches[size_t(TAnalyzerView::ColorSort)]},
      {"MenuViewColorCircle", N_("  Color circle"), "Alt+F12",
       FAnalyzer->Switches[size_t(TAnalyzerView::ColorCircle)]},
      {"MenuViewLutCurves", N_("  3DLUT Curves"), "", FAnalyzer->Switches[size_t(TAnalyzerView::LutCurves)]},
      {"MenuViewGradientAnalyzer", N_("  Gradient Analyzer"), "",
       FAnalyzer->Switches[size_t(TAnalyzerView::GradientAnalyzer)]},
      {"MenuViewColorSwatches", N_("  Color Swatches"), "F12", FAnalyzer->SwatchesCheck},
      {"MenuViewLutStatistics", N_("  3DLUT Statistics"), "", FAnalyzer->StatisticsCheck}};
  for (const auto& P : Panels) {
    QAbstractButton* Check = P.Check;
    // A switch the analyzer did not create gets no item, so no menu entry is left with nothing to
    // mirror.
    if (Check == nullptr) continue;
    // Choosing the item shows the analyzer before setting its box, so even switching a panel off
    // brings the window up.
    QAction* A = AddMenuAction(Window, P.Text, QKeySequence(QString::fromLatin1(P.Key)), this, [this, Check](bool On) {
      Show(true);
      Check->setChecked(On);
    });
    A->setObjectName(P.Name);
    A->setCheckable(true);
    A->setChecked(Check->isChecked());
    // This is the reverse link: the box's toggled signal sets the item. The item's signals are
    // blocked during the call, so setChecked does not fire the item's handler and set the box a
    // second time. The connection has A as its context, so it goes away with the action.
    QObject::connect(Check, &QAbstractButton::toggled, A, [A](bool On) {
      const QSignalBlocker Block(A);
      A->setChecked(On);
    });
  }

  QMenu* View = FindOrAddMenu(&Bar, "&View");
  // The flag is set and the analyzer redrawn at once, so the points appear or vanish without
  // waiting for another change.
  QAction* Points = AddMenuAction(View, N_("Swatches points"), QKeySequence(), this, [this](bool On) {
    FAnalyzer->SwatchesOnVectorscope = On;
    FAnalyzer->UpdateAnalyzerWindow();
  });
  Points->setObjectName("MenuViewSwatchesOnVectorscope");
  Points->setCheckable(true);

  // The recent swatch files, rebuilt each time the list opens.
  // In the File menu and in the analyzer's popup.
  auto RecentSwatches = [this](QMenu* Parent) {
    QMenu* Recent = AddTranslatedMenu(Parent, "Recent swatches files");
    // The submenu is filled on aboutToShow, so it lists the session's recent files as they are
    // when it opens; clear() drops the entries built for the previous opening.
    QObject::connect(Recent, &QMenu::aboutToShow, this, [this, Recent] {
      Recent->clear();
      TRecentFiles& List = FRoot.Session->RecentSwatches;
      for (int32_t I = 0; I < List.Names.GetCount(); ++I) {
        const std::string Name = List.Names.Get(I);
        // Name is captured by value, so an entry still opens its own file even if the list changes
        // before the click.
        QObject::connect(Recent->addAction(QString::fromStdString(Name)), &QAction::triggered, this, [this, Name] {
          Guarded("RecentSwatchesClick", [&] {
            // When OnOpenFile is unset, a click does nothing.
            if (OnOpenFile) OnOpenFile(Name);
          });
        });
      }
    });
    return Recent;
  };
  RecentSwatches(FindOrAddMenu(&Bar, "&File"));
  // The popup copy is added only when the analyzer has a popup menu. Only that copy gets an object
  // name, which tells the two submenus apart.
  if (FAnalyzer->PopupMenu != nullptr)
    RecentSwatches(FAnalyzer->PopupMenu)->menuAction()->setObjectName("MenuAnalyzerRecentSwatchesfiles");
}

void TAnalyzerMenu::Show(bool Visible) { FWindows.Show("Analyzer", Visible); }

void TAnalyzerMenu::AddColorSwatch(uint32_t Color, bool Global) {
  Show(true);
  FAnalyzer->AddColorSwatch(Color, Global);
}

void TAnalyzerMenu::SetShowBefore(bool Before) {
  // An unchanged value returns without SettingsChanged, so repeated calls trigger no
  // recomputation.
  if (FAnalyzer->ShowBefore == Before) return;
  FAnalyzer->ShowBefore = Before;
  FAnalyzer->SettingsChanged();
}

void TAnalyzerMenu::StoreView() {
  TWindowViewState V;
  FAnalyzer->StoreView(V);
  // The view colour is written into V before V is stored in the session's main settings, so one
  // call stores both.
  StoreViewColour(*FRoot.ViewColour, V);
  StoreWindowView(V, FRoot.Session->SessionSettings().Main);
}

void TAnalyzerMenu::ShowStoredView() {
  TWindowViewState V;
  // V starts from the controls' current settings, and the stored ones are then read over it.
  V.Analyzer = FAnalyzer->SettingsOfControls();
  RestoreWindowView(FRoot.Session->SessionSettings().Main, V);
  FAnalyzer->ShowView(V);
  // Shown once the main window is up, above it.
  if (V.Analyzer.WindowVisible)
    QTimer::singleShot(0, FAnalyzer, [this] {
      // This runs from a zero-delay timer, after the pending events, so the main window is already
      // up. The timer is bound to FAnalyzer, so it is dropped if the form is destroyed first.
      Show(true);
      FAnalyzer->raise();
    });
}

}  // namespace kromel
