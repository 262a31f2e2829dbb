/*
 * Hooks the window opener's ColourMatch and GradientMatch rows, so that each dialog's opening and
 * closing pass through this object. Opening records the preview's mode and reference setting in
 * TakeView and gives the dialog callbacks for Compare and "Show effect". Closed puts the recorded
 * mode and reference back. FWindows is a QPointer, so the destructor and the wave callback skip
 * the opener once it has been destroyed. The hooks capture this, which is why the destructor
 * clears them.
 */
#include "app/colour_match_command.h"

#include "app/window_opener.h"
#include "audio/wave_record.h"
#include "session/colour_match.h"
#include "windows/colour_match_dialog.h"
#include "windows/gradient_match_dialog.h"

namespace kromel {

TColourMatchCommand::TColourMatchCommand(TSessionRoot& Root, TWindowOpener& Windows, TMatchViewTarget View)
    : FRoot(Root), FWindows(&Windows), FView(std::move(View)) {
  FWindows->SetHooks("ColourMatch", {[this](TKromelWindow& W) {
                                       auto* D = dynamic_cast<TColourMatchDialog*>(&W);
                                       // A window of any other type answers false, so it stays
                                       // closed.
                                       return D != nullptr && Opening(*D);
                                     },
                                     [this](TKromelWindow&, bool) { Closed(); }});
  FWindows->SetHooks("GradientMatch", {[this](TKromelWindow& W) {
                                         auto* D = dynamic_cast<TGradientMatchDialog*>(&W);
                                         return D != nullptr && OpeningGradient(*D);
                                       },
                                       [this](TKromelWindow&, bool) { Closed(); }});
}

TColourMatchCommand::~TColourMatchCommand() {
  if (FWindows != nullptr) {
    FWindows->SetHooks("ColourMatch", {});
    FWindows->SetHooks("GradientMatch", {});
  }
}

bool TColourMatchCommand::Opening(TColourMatchDialog& Dialog) {
  // Open already: only focused.
  TColourMatchDialog* Open = TColourMatchDialog::Current();
  // This covers two cases: this dialog is already visible, or a different match dialog is current.
  // Either way that dialog is raised and this opening is refused.
  if (Dialog.isVisible() || (Open != nullptr && Open != &Dialog)) {
    // A null Open here means Dialog itself is the visible one.
    if (Open == nullptr) Open = &Dialog;
    Open->raise();
    Open->activateWindow();
    return false;
  }
  // The opening is refused before the view is touched, so nothing needs restoring.
  if (!CanMatchColours(FRoot)) return false;
  // The preview shows the graded image, not the reference alone.
  if (!FView.Compare() && FView.ShowReference()) FView.SetShowReference(false);
  Dialog.SetView(TakeView());
  // A distribution plotted as a sound.
  Dialog.OnPlotWave = [this](TWave& Wave, const char* Caption) {
    if (FWindows != nullptr) OpenWaveWindow(*FWindows, Wave, Caption, nullptr);
  };
  // TakeView has already changed the view, so a failed Begin calls Closed to put it back.
  if (Dialog.Begin()) return true;
  Closed();
  return false;
}

bool TColourMatchCommand::OpeningGradient(TGradientMatchDialog& Dialog) {
  // An already visible gradient dialog is refused without being raised, unlike the colour dialog.
  if (Dialog.isVisible()) return false;
  Dialog.SetView(TakeView());
  if (Dialog.Begin()) return true;
  Closed();
  return false;
}

TColourMatchView TColourMatchCommand::TakeView() {
  const TViewMode Mode = FView.Mode();
  FMode = Mode;
  FReference = FView.ShowReference();
  TColourMatchView View;
  View.Compare = [this] { return FView.Compare() && FView.ShowReference(); };
  View.SetCompare = [this, Mode](bool On) {
    // Turning Compare off returns to the mode recorded at opening, except that Before becomes
    // Result. For example, a dialog opened in Before, with Compare switched on and then off,
    // leaves the view on Result.
    FView.SetMode(On ? TViewMode::CompareSideBySide : (Mode == TViewMode::Before ? TViewMode::Result : Mode));
    FView.SetShowReference(On);
    // The picture that "Show effect" chose stays.
    if (FEffectHidden) ShowEffect(false);
  };
  View.SetShowEffect = [this](bool On) { ShowEffect(On); };
  // Each opening starts with "Show effect" on.
  FEffectHidden = false;
  return View;
}

void TColourMatchCommand::ShowEffect(bool On) {
  FEffectHidden = !On;
  // While comparing, the mode stays and only the graded pane switches. Otherwise the whole view
  // flips between Result and Before.
  if (FView.Compare()) {
    if (FView.SetGradedBefore) FView.SetGradedBefore(!On);
  } else {
    FView.SetMode(On ? TViewMode::Result : TViewMode::Before);
  }
}

void TColourMatchCommand::Closed() {
  FEffectHidden = false;
  // Graded-before is cleared before the mode is restored, so a later compare does not inherit it.
  if (FView.SetGradedBefore) FView.SetGradedBefore(false);
  FView.SetMode(FMode);
  FView.SetShowReference(FReference);
  FView.Restored();
}

}  // namespace kromel
