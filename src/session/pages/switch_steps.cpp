/*
 * Turns a page's processing or a bound switch on or off as a named step through
 * TSessionPresets::Apply, and answers whether a page's switch is on. Page switches are buttons of
 * the "PagesRadioGroup" control, found through a page row's SwitchIndex, while other switches are
 * controllers whose value above zero counts as on. Both kinds mark the signal-path background
 * stale before the step, and neither records a step when the switch already matches.
 */
#include "session/pages/switch_steps.h"

#include "controls/switch_controls.h"
#include "platform/translate.h"
#include "session/pages/page_catalogue.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

std::string SwitchStepName(bool On, const std::string& What) {
  // The text is marked with N_ and translated here before What is appended, so On with What
  // "Volume" gives "Turn on Volume".
  return _(On ? N_("Turn on ") : N_("Turn off ")) + What;
}

const TPageRow* PageOfSwitch(int32_t Button) {
  // A negative button never matches, as pages without a switch carry a negative SwitchIndex.
  if (Button < 0) return nullptr;
  for (const TPageRow& Row : PageCatalogue())
    if (Row.SwitchIndex == Button) return &Row;
  return nullptr;
}

bool TurnPage(TSessionPresets& Presets, TPageId Id, bool On) {
  TRadioGroupControl* Pages = Presets.Session.Controls.FindGroup("PagesRadioGroup");
  const TPageRow* Row = FindPage(Id);
  if (Pages == nullptr || Row == nullptr || Row->SwitchIndex < 0) return false;
  if (Pages->GetButtonSwitchState(Row->SwitchIndex) == On) return false;
  Presets.Session.BackgroundStale(TBackground::SignalPath);
  return Presets.Apply(SwitchStepName(On, _(Row->Caption) + _(" tab")), 0, [&](TKromelPreset&) {
    Pages->SetButtonSwitchState(Row->SwitchIndex, On);
    return true;
  });
}

bool PageTurnedOn(const TSessionPresets& Presets, TPageId Id) {
  const TRadioGroupControl* Pages = Presets.Session.Controls.FindGroup("PagesRadioGroup");
  const TPageRow* Row = FindPage(Id);
  return Pages != nullptr && Row != nullptr && Row->SwitchIndex >= 0 && Pages->GetButtonSwitchState(Row->SwitchIndex);
}

bool TurnSwitch(TSessionPresets& Presets, const char* Name, bool On, const std::string& What) {
  TController* C = Presets.Session.Controls.Find(Name);
  // Any positive controller value counts as on, so a value of 2 with On true records nothing.
  if (C == nullptr || (C->GetControllerValue() > 0) == On) return false;
  Presets.Session.BackgroundStale(TBackground::SignalPath);
  return Presets.Apply(SwitchStepName(On, What), 0, [&](TKromelPreset&) {
    C->SetControllerValue(On ? 1 : 0);
    return true;
  });
}

}  // namespace kromel
