// The window's bound controls on the one edit path: whatever shows a
// control (a page's widget, a test, a script), its change invalidates the
// stages from the control's Tag and updates the preview, and the end of a
// drag (a click of a switch or selector) records one undo step named by the
// rule of the end-of-drag handlers.
#pragma once
#include <string>

#include "controls/main_controls.h"

namespace kromel {

class TSessionPresets;

// "Change " + caption + " to " + the value as shown, for a captioned bar
// (its name while no page has given it a caption); the A/B page's switches,
// balance bar and luminance mode, the log and film curves, the log maximum
// plate, the mixer's offsets, switches and modes and the volume's modes
// by what they do; "Set controller " + its
// number for any other control.
std::string ControlStepName(const TControlDef& Def, TController& Control);

// Hooks every control of the table with a widget of its own (not the page
// switches of the radio groups, which their groups edit) to Presets' edit
// path. Once, when the root is built.
void BindControlsToEditPath(TSessionPresets& Presets);

}  // namespace kromel
