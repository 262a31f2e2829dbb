// The colour match dialog's distribution plot: Shift + Alt and a double
// click on one of its plots, hue scales or histograms shows a hue profile
// in the waveform window, modal over the dialog, from a copy of its own.
#pragma once
#include "session/colour_match_plots.h"

class QWidget;

namespace kromel {

class TColorMatchModel;
class TSessionRoot;

// Control: which picture was double-clicked; Command (Ctrl here): the
// normalised saturation instead of the hue amounts. The window's result,
// or -1 when the profile holds nothing to show.
int ShowMatchDistributionPlot(TSessionRoot& Root, QWidget* Parent, const TColorMatchModel& Model,
                              TMatchPlotControl Control, bool Command);

}  // namespace kromel
