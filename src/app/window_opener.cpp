#include "app/window_opener.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QEvent>
#include <QPointer>

#include "app/menu_bar.h"
#include "windows/analyzer_window.h"
#include "windows/batch_window.h"
#include "windows/color_matrix_dialog.h"
#include "windows/export_dialogs.h"
#include "windows/image_window.h"
#include "windows/lut_smoothing_dialog.h"
#include "windows/colour_match_dialog.h"
#include "windows/lut_manager_window.h"
#include "windows/lut_submit_dialog.h"
#include "windows/preferences_form.h"
#include "windows/small_windows.h"
#include "windows/gradient_match_dialog.h"
#include "windows/tetrahedralization_form.h"
#include "windows/wave_window.h"
#include "platform/qt/qt_translate.h"
#include "widgets/wave_form_viewer.h"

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
      {"Wave", Made<TWaveWindowForm>()},
      {"Tetrahedralization", Made<TTetrahedralizationForm>()},
      {"Image", Made<TKromelImageWindowForm>()},
      {"ExportPng", Made<TKromelPNGSaveDialogForm>()},
      {"ExportIcc", Made<TKromelICCSaveDialogForm>()},
      {"ExportDcp", Made<TKromelDCPSaveDialogForm>()},
      {"Smoothing", Made<TLutSmoothingDialog>()},
      {"ColourMatrix", Made<TColorMatrixDialog>()},
      {"ColourMatch",
       [](TSessionRoot& Root, QWidget* Parent) -> TKromelWindow* { return new TColourMatchDialog(Root, {}, Parent); }},
      {"GradientMatch",
       [](TSessionRoot& Root, QWidget* Parent) -> TKromelWindow* { return new TGradientMatchDialog(Root, {}, Parent); }},
      {"LutSubmit", Made<TLutSubmitDialog>()},
  };
  return Forms;
}

bool AddWindow(const TWindowRow& Row, TWindowFormFactory Make) {
  if (FindWindow(Row.Id) != nullptr) return false;
  WindowCatalogue().push_back(Row);
  WindowFormRegistry()[Row.Id] = std::move(Make);
  return true;
}

void RemoveWindow(const std::string& Id) {
  std::vector<TWindowRow>& Rows = WindowCatalogue();
  Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [&](const TWindowRow& Row) { return Row.Id == Id; }),
             Rows.end());
  WindowFormRegistry().erase(Id);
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
                                 // A modal row's item does not tick: it opens.
                                 const TWindowRow* R = FindWindow(Id);
                                 if (R != nullptr && R->Modal)
                                   Open(Id);
                                 else
                                   Show(Id, On);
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

void TWindowOpener::SetHooks(const std::string& Id, TWindowHooks Hooks) { FHooks[Id] = std::move(Hooks); }

bool TWindowOpener::Opening(const std::string& Id, TKromelWindow& W, const TPrepare& Prepare) {
  if (const auto It = FHooks.find(Id); It != FHooks.end() && It->second.Opening && !It->second.Opening(W))
    return false;
  return !Prepare || Prepare(W);
}

bool TWindowOpener::Open(const std::string& Id, const TPrepare& Prepare, const TFinish& Finish) {
  const TWindowRow* Row = FindWindow(Id);
  if (Row == nullptr) return false;
  if (!Row->Modal) {
    TKromelWindow* W = Form(Id);
    // The row's Opening when it comes up; Prepare each time.
    if (W == nullptr || (!W->isVisible() && !Opening(Id, *W, {})) || (Prepare && !Prepare(*W))) return false;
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
  bool Accepted = false;
  if (Opening(Id, *W, Prepare)) {
    if (RunModal) {
      Accepted = RunModal(*W);
    } else {
      Accepted = W->exec() == QDialog::Accepted;
    }
    if (W != nullptr) {
      if (Finish) Finish(*W, Accepted);
      if (const auto It = FHooks.find(Id); It != FHooks.end() && It->second.Closed) It->second.Closed(*W, Accepted);
    }
  }
  if (!Kept && W != nullptr) {
    FForms.erase(Id);
    delete W.data();
  }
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
    if (W == nullptr) return;
    if (!W->isVisible() && !Opening(Id, *W, {})) {
      Tick(Id, false);
      return;
    }
    W->show();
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
  if (Event->type() != QEvent::Show && Event->type() != QEvent::Hide) return false;
  for (const auto& [Id, W] : FForms) {
    if (W != Watched) continue;
    const TWindowRow* Row = FindWindow(Id);
    if (Row == nullptr || Row->Modal) break;
    const bool Shown = Event->type() == QEvent::Show;
    Tick(Id, Shown);
    // Closed by the user or by a part (not by the window manager's minimizing).
    if (!Shown && !Event->spontaneous())
      if (const auto It = FHooks.find(Id); It != FHooks.end() && It->second.Closed) {
        const auto Closed = It->second.Closed;  // a hook may set the hooks again
        Closed(*W, false);
      }
    break;
  }
  return false;
}

void TWindowOpener::NextWindow() {
  std::vector<QWidget*> Shown = {&FMain};
  for (const TWindowRow& Row : WindowCatalogue())
    if (TKromelWindow* W = Made(Row.Id); W != nullptr && W->isVisible()) Shown.push_back(W);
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

bool OpenWaveWindow(TWindowOpener& Windows, TWave& Wave, const char* Caption, TWaveMarkersList* Markers) {
  return Windows.Open("Wave", [&](TKromelWindow& W) {
    auto* Form = dynamic_cast<TWaveWindowForm*>(&W);
    if (Form == nullptr) return false;
    if (Caption != nullptr) SetTranslatedTitle(Form, Caption);
    Form->WaveFormViewer1->SetMarkerList(Markers);
    Form->WaveFormViewer1->View().ShowMarkers = Markers != nullptr;
    Form->WaveFormViewer1->SetWave(&Wave);
    return true;
  });
}

bool OpenTetrahedralizationViewer(TWindowOpener& Windows, TTetrahedralization& Prepared, bool Mode, float R,
                                  float G, float B) {
  return Windows.Open("Tetrahedralization", [&](TKromelWindow& W) {
    auto* Form = dynamic_cast<TTetrahedralizationForm*>(&W);
    if (Form == nullptr) return false;
    Form->Load(std::move(Prepared), Mode, R, G, B);
    return true;
  });
}

}  // namespace kromel
