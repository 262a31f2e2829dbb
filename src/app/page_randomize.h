// "Randomize current tab": the page's own randomize command, run as its
// button or menu item runs it (one undo step of the page's own name).
#pragma once
#include "session/pages/page_catalogue.h"

namespace kromel {

class TKromelMainForm;

// Runs the randomize command of Page: Channels, A/B, Curves, 2DCurves and
// Mask have one; the other pages do nothing. True when one ran.
bool RandomizePage(TKromelMainForm& Form, TPageId Page);

}  // namespace kromel
