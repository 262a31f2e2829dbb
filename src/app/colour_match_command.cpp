#include "app/colour_match_command.h"

#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/window_opener.h"
#include "audio/wave_record.h"
#include "session/colour_match.h"
#include "windows/colour_match_dialog.h"
#include "windows/gradient_match_dialog.h"

namespace kromel {

TColourMatchCommand::TColourMatchCommand(TKromelMainForm& Form) : FForm(Form), FWindows(&Form.Windows()) {
  FWindows->SetHooks("ColourMatch", {[this](TKromelWindow& W) {
                                       auto* D = dynamic_cast<TColourMatchDialog*>(&W);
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
  if (Dialog.isVisible() || (Open != nullptr && Open != &Dialog)) {
    if (Open == nullptr) Open = &Dialog;
    Open->raise();
    Open->activateWindow();
    return false;
  }
  if (!CanMatchColours(FForm.Root())) return false;
  // The preview shows the graded image, not the reference alone.
  if (!FForm.Commands().Compare() && FForm.ShowReference()) FForm.SetShowReference(false);
  Dialog.SetView(TakeView());
  // A distribution plotted as a sound.
  Dialog.OnPlotWave = [this](TWave& Wave, const char* Caption) {
    OpenWaveWindow(FForm.Windows(), Wave, Caption, nullptr);
  };
  if (Dialog.Begin()) return true;
  Closed();
  return false;
}

bool TColourMatchCommand::OpeningGradient(TGradientMatchDialog& Dialog) {
  if (Dialog.isVisible()) return false;
  Dialog.SetView(TakeView());
  if (Dialog.Begin()) return true;
  Closed();
  return false;
}

TColourMatchView TColourMatchCommand::TakeView() {
  const TViewMode Mode = FForm.ViewMode();
  FMode = Mode;
  FReference = FForm.ShowReference();
  TColourMatchView View;
  View.Compare = [this] { return FForm.Commands().Compare() && FForm.ShowReference(); };
  View.SetCompare = [this, Mode](bool On) {
    FForm.SetViewMode(On ? TViewMode::CompareSideBySide : (Mode == TViewMode::Before ? TViewMode::Result : Mode));
    FForm.SetShowReference(On);
  };
  View.SetShowEffect = [this](bool On) {
    if (!FForm.Commands().Compare()) FForm.SetViewMode(On ? TViewMode::Result : TViewMode::Before);
  };
  return View;
}

void TColourMatchCommand::Closed() {
  FForm.SetViewMode(FMode);
  FForm.SetShowReference(FReference);
  FForm.Commands().SyncViewItems();
  FForm.UndoCaptionChanged();
  FForm.UpdateCaption();
}

}  // namespace kromel
