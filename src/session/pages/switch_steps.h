// The steps that turn a page's processing or a switch on or off: one name
// each, the same in the window and on the command line.
#pragma once
#include <string>

#include "controls/main_controls.h"

namespace kromel {

class TSessionPresets;
struct TPageRow;

// "Turn on " or "Turn off " + What (translated), as the step's name.
std::string SwitchStepName(bool On, const std::string& What);
// The page whose switch is button Button of "PagesRadioGroup"; nullptr
// when none.
const TPageRow* PageOfSwitch(int32_t Button);
// Page Id's switch to On as the step "Turn on <page> tab" or "Turn off
// <page> tab"; nothing when it is so already or the page has none. True
// when the switch changed.
bool TurnPage(TSessionPresets& Presets, TPageId Id, bool On);
// Page Id's switch is on (false for a page without one).
bool PageTurnedOn(const TSessionPresets& Presets, TPageId Id);
// The bound switch Name to On as the step SwitchStepName(On, What); true
// when it changed.
bool TurnSwitch(TSessionPresets& Presets, const char* Name, bool On, const std::string& What);

}  // namespace kromel
