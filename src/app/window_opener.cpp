#include "app/window_opener.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QEvent>

#include "app/menu_bar.h"
#include "windows/analyzer_window.h"
#include "windows/batch_window.h"
#include "windows/lut_manager_window.h"
#include "windows/lut_submit_dialog.h"
#include "windows/preferences_form.h"
#include "windows/small_windows.h"
#include "windows/wave_window.h"

namespace kromel {

namespace {

template <class TForm>
TWindowFormFactory Made() {
  return [](TSessionRoot& Root, QWidget* Parent) -> TKromelWindow* { return new TForm(Root, Parent); };
}

}  // namespace

std::map<std::string, TWindowFormFactory>& WindowFormRegistry() {
  static std::map<std::string, TWindowFormFactory> Forms = {
      {"Analyzer", Made<TAnalyzerWindow>()},        {"History", Made<TKromelHistoryForm>()},
      {"LookManager", Made<TLutManagerWindow>()},
      {"Batch", Made<TBatchWindow>()},              {"Preferences", Made<TKromelPreferencesForm>()},
      {"About", Made<TKromelAboutForm>()},          {"WhatsNew", Made<TKromelWhatsNewForm>()},
      {"Wave", Made<TWaveWindowForm>()},            {"LutSubmit", Made<TLutSubmitDialog>()},
  };
  return Forms;
}

TWindowOpener::TWindowOpener(TSessionRoot& Root, QWidget& Main) : QObject(&Main), FRoot(Root), FMain(Main) {
  setObjectName("WindowOpener");
}

void TWindowOpener::AddMenus(QMenuBar* Bar) {
  for (const TWindowRow& Row : WindowCatalogue()) {
    if (Row.Menu == nullptr) continue;
    const std::string Id = Row.Id;
    QAction* A = AddMenuAction(FindOrAddMenu(Bar, Row.Menu), Row.Caption, QKeySequence(QString::fromUtf8(Row.Key)),
                               this, [this, Id](bool On) {
                                 const TWindowRow* R = FindWindow(Id);
                                 if (R != nullptr && !R->Modal)
                                   Show(Id, On);
                                 else
                                   Open(Id);
                               });
    A->setObjectName(QString::fromUtf8(Row.ItemName));
    A->setCheckable(!Row.Modal);
    FActions[Id] = A;
  }
}

QAction* TWindowOpener::Action(const std::string& Id) const {
  const auto It = FActions.find(Id);
  return It == FActions.end() ? nullptr : It->second;
}

TKromelWindow* TWindowOpener::Made(const std::string& Id) const {
  const auto It = FForms.find(Id);
  return It == FForms.end() ? nullptr : It->second;
}

TKromelWindow* TWindowOpener::Form(const std::string& Id) {
  if (TKromelWindow* Done = Made(Id)) return Done;
  const auto It = WindowFormRegistry().find(Id);
  if (FindWindow(Id) == nullptr || It == WindowFormRegistry().end() || !It->second) return nullptr;
  TKromelWindow* W = It->second(FRoot, &FMain);
  if (W == nullptr) return nullptr;
  W->installEventFilter(this);
  FForms[Id] = W;
  QObject::connect(W, &QObject::destroyed, this, [this, Id] { FForms.erase(Id); });
  return W;
}

void TWindowOpener::SetOwnOpening(const std::string& Id, std::function<bool(bool Show)> Open) {
  FOwn[Id] = std::move(Open);
}

bool TWindowOpener::Open(const std::string& Id) {
  const TWindowRow* Row = FindWindow(Id);
  if (Row == nullptr) return false;
  if (const auto Own = FOwn.find(Id); Own != FOwn.end() && Own->second) return Own->second(true);
  TKromelWindow* W = Form(Id);
  if (W == nullptr) return false;
  if (Row->Modal) return W->exec() == QDialog::Accepted;
  W->show();
  W->raise();
  W->activateWindow();
  return true;
}

void TWindowOpener::Show(const std::string& Id, bool Visible) {
  if (const auto Own = FOwn.find(Id); Own != FOwn.end() && Own->second) {
    Own->second(Visible);
    return;
  }
  if (Visible) {
    Open(Id);
  } else if (TKromelWindow* W = Made(Id)) {
    W->hide();
  }
  Tick(Id, Visible);
}

void TWindowOpener::Tick(const std::string& Id, bool On) {
  QAction* A = Action(Id);
  if (A == nullptr || !A->isCheckable() || A->isChecked() == On) return;
  const QSignalBlocker Block(A);
  A->setChecked(On);
}

bool TWindowOpener::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Show || Event->type() == QEvent::Hide)
    for (const auto& [Id, W] : FForms)
      if (W == Watched) Tick(Id, Event->type() == QEvent::Show);
  return false;
}

void TWindowOpener::NextWindow() {
  std::vector<QWidget*> Shown = {&FMain};
  for (const TWindowRow& Row : WindowCatalogue())
    if (TKromelWindow* W = Made(Row.Id); W != nullptr && W->isVisible()) Shown.push_back(W);
  // Then the windows their own parts made (by a row's own opening).
  for (QWidget* W : QApplication::topLevelWidgets())
    if (dynamic_cast<TKromelWindow*>(W) != nullptr && W->isVisible() &&
        std::find(Shown.begin(), Shown.end(), W) == Shown.end())
      Shown.push_back(W);
  const size_t Count = Shown.size();
  size_t Active = Count;
  for (size_t I = 0; I < Count; ++I)
    if (Shown[I]->isActiveWindow()) Active = I;
  if (Active == Count || Count < 2) return;
  QWidget* W = Shown[(Active + 1) % Count];
  W->activateWindow();
  W->raise();
  W->setFocus();
}

}  // namespace kromel
