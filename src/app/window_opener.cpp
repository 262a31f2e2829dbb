/*
 * Keeps the window catalogue and the makers table in step, and opens every other window. Form
 * makes a row's model and form on first request and records them in FMade by id; a form's
 * destruction erases its entry. Begin starts the model and then lets the form show it. End lets
 * the form write back and then ends the model, and the Open flag makes End run only once per
 * opening. Non-modal forms are shown or hidden, and their menu items tick through Tick and the
 * Show/Hide event filter. Modal forms run through RunModal or exec, and are deleted afterwards
 * unless they were made earlier. Models open windows through Host, which calls back into Open.
 */
#include "app/window_opener.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QEvent>
#include <QPointer>

#include "app/menu_bar.h"

namespace kromel {

bool AddWindow(const TWindowRow& Row, TWindowMaker Make) {
  // A duplicate id is refused before either table changes.
  if (FindWindow(Row.Id) != nullptr) return false;
  WindowCatalogue().push_back(Row);
  WindowMakers()[Row.Id] = std::move(Make);
  return true;
}

void RemoveWindow(const std::string& Id) {
  std::vector<TWindowRow>& Rows = WindowCatalogue();
  Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [&](const TWindowRow& Row) { return Row.Id == Id; }),
             Rows.end());
  // A form already made for this id is not touched here.
  WindowMakers().erase(Id);
}

TWindowOpener::TWindowOpener(TSessionRoot& Root, QWidget& Main) : QObject(&Main), FRoot(Root), FMain(Main) {
  setObjectName("WindowOpener");
  FHost.Open = [this](const std::string& Id, TWindowArgs* Args) { return Open(Id, Args); };
}

TWindowOpener::~TWindowOpener() {
  // A form shows its model to the end.
  std::map<std::string, TMade> Made = std::move(FMade);
  FMade.clear();
  for (auto& [Id, M] : Made) delete M.Form;
}

void TWindowOpener::AddMenus(QMenuBar* Bar) {
  for (const TWindowRow& Row : WindowCatalogue()) {
    if (Row.Menu == nullptr) continue;
    const std::string Id = Row.Id;
    QAction* A = AddMenuAction(FindOrAddMenu(Bar, Row.Menu), Row.Caption, QKeySequence(QString::fromUtf8(Row.Key)),
                               this, [this, Id](bool On) {
                                 // A modal row's item does not tick: it opens.
                                 const TWindowRow* R = FindWindow(Id);
                                 if (R != nullptr && R->Modal)
                                   Open(Id);
                                 else
                                   Show(Id, On);
                               });
    A->setObjectName(QString::fromUtf8(Row.ItemName));
    // Modal rows get no checkbox, so their items only open.
    A->setCheckable(!Row.Modal);
    FActions[Id] = A;
  }
}

QAction* TWindowOpener::Action(const std::string& Id) const {
  const auto It = FActions.find(Id);
  return It == FActions.end() ? nullptr : It->second;
}

TWindowOpener::TMade* TWindowOpener::Find(const std::string& Id) {
  const auto It = FMade.find(Id);
  return It == FMade.end() ? nullptr : &It->second;
}

TKromelWindow* TWindowOpener::Made(const std::string& Id) const {
  const auto It = FMade.find(Id);
  return It == FMade.end() ? nullptr : It->second.Form;
}

TKromelWindow* TWindowOpener::Form(const std::string& Id) {
  if (TKromelWindow* Done = Made(Id)) return Done;
  const auto It = WindowMakers().find(Id);
  // No row, no makers, or makers without a form factory all give nullptr. A missing model factory
  // gives a model that does nothing.
  if (FindWindow(Id) == nullptr || It == WindowMakers().end() || !It->second.Form) return nullptr;
  std::unique_ptr<TWindowModel> Model =
      It->second.Model ? It->second.Model(FRoot, FHost) : std::make_unique<TWindowModel>();
  if (Model == nullptr) return nullptr;
  TKromelWindow* W = It->second.Form(FRoot, *Model, &FMain);
  if (W == nullptr) return nullptr;
  // The filter ticks the item and ends the model when the form is shown or hidden.
  W->installEventFilter(this);
  FMade[Id] = TMade{W, std::move(Model), false};
  // The model goes with its form.
  QObject::connect(W, &QObject::destroyed, this, [this, Id] { FMade.erase(Id); });
  return W;
}

bool TWindowOpener::Begin(TMade& M, TWindowArgs* Args) {
  if (!M.Model->Begin(Args)) return false;
  M.Open = true;
  if (M.Form->ModelBegun()) return true;
  // The form refused to show the model, so the model is ended at once, not accepted.
  End(M, false);
  return false;
}

void TWindowOpener::End(TMade& M, bool Accepted) {
  if (!M.Open) return;
  M.Open = false;
  M.Form->ModelEnding(Accepted);
  M.Model->End(Accepted);
}

bool TWindowOpener::Open(const std::string& Id, TWindowArgs* Args) {
  const TWindowRow* Row = FindWindow(Id);
  if (Row == nullptr) return false;
  if (!Row->Modal) {
    TKromelWindow* W = Form(Id);
    TMade* M = Find(Id);
    if (W == nullptr || M == nullptr) return false;
    if (!M->Open) {
      if (!Begin(*M, Args)) return false;
    } else if (Args != nullptr) {
      M->Model->Again(Args);
      M->Form->ModelBegun();
    }
    W->show();
    W->raise();
    W->activateWindow();
    Tick(Id, true);
    return true;
  }
  // A modal form lives for its run unless a part keeps it.
  const bool Kept = Made(Id) != nullptr;
  QPointer<TKromelWindow> W = Form(Id);
  if (W == nullptr) return false;
  // A visible modal form is already running, so it is only raised, and Open reports false.
  if (W->isVisible()) {
    W->raise();
    W->activateWindow();
    return false;
  }
  bool Accepted = false;
  if (Begin(*Find(Id), Args)) {
    if (RunModal)
      Accepted = RunModal(*W);
    else
      Accepted = W->exec() == QDialog::Accepted;
    // A form deleted during its run took its model along.
    if (W != nullptr) End(*Find(Id), Accepted);
  }
  if (!Kept && W != nullptr) delete W.data();
  return Accepted;
}

void TWindowOpener::Show(const std::string& Id, bool Visible) {
  const TWindowRow* Row = FindWindow(Id);
  if (Row == nullptr) return;
  if (Row->Modal) {
    if (Visible) Open(Id);
    return;
  }
  if (Visible) {
    TKromelWindow* W = Form(Id);
    TMade* M = Find(Id);
    if (W == nullptr || M == nullptr) return;
    // Show passes no Args. If the model refuses, the item is unticked.
    if (!M->Open && !Begin(*M, nullptr)) {
      Tick(Id, false);
      return;
    }
    W->show();
  } else if (TKromelWindow* W = Made(Id)) {
    // A programmatic hide is not spontaneous, so the event filter ends the model here.
    W->hide();
  }
  Tick(Id, Visible);
}

void TWindowOpener::Tick(const std::string& Id, bool On) {
  QAction* A = Action(Id);
  // The signal is blocked so that setting the tick does not call Show again.
  if (A == nullptr || !A->isCheckable() || A->isChecked() == On) return;
  const QSignalBlocker Block(A);
  A->setChecked(On);
}

bool TWindowOpener::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::Show && Event->type() != QEvent::Hide) return false;
  // A form that is going (hidden by the widget's destructor) ends nothing.
  if (dynamic_cast<TKromelWindow*>(Watched) == nullptr) return false;
  for (auto& [Id, M] : FMade) {
    if (M.Form != Watched) continue;
    const TWindowRow* Row = FindWindow(Id);
    // Modal forms are ended by Open, not here.
    if (Row == nullptr || Row->Modal) break;
    const bool Shown = Event->type() == QEvent::Show;
    Tick(Id, Shown);
    // Closed by the user or by a part (not by the window manager's minimizing).
    if (!Shown && !Event->spontaneous()) End(M, false);
    break;
  }
  return false;
}

void TWindowOpener::NextWindow() {
  // The cycle order is the main window first, then the shown forms in catalogue order.
  std::vector<QWidget*> Shown = {&FMain};
  for (const TWindowRow& Row : WindowCatalogue())
    if (TKromelWindow* W = Made(Row.Id); W != nullptr && W->isVisible()) Shown.push_back(W);
  const size_t Count = Shown.size();
  size_t Active = Count;
  for (size_t I = 0; I < Count; ++I)
    if (Shown[I]->isActiveWindow()) Active = I;
  // Nothing happens if no window in the list is active, or if only the main window is shown. For
  // example, with 3 windows and the third active, (2 + 1) % 3 selects the main window.
  if (Active == Count || Count < 2) return;
  QWidget* W = Shown[(Active + 1) % Count];
  W->activateWindow();
  W->raise();
  W->setFocus();
}

}  // namespace kromel
