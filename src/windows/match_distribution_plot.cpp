/*
 * Builds the distribution plot from the model, control and mode and opens its wave in the waveform
 * window; -1 when building fails.
 */
#include "windows/match_distribution_plot.h"

#include "windows/wave_window.h"

namespace kromel {

int ShowMatchDistributionPlot(TSessionRoot& Root, QWidget* Parent, const TColorMatchModel& Model,
                              TMatchPlotControl Control, bool Command) {
  TMatchDistributionPlot Plot;
  if (!MakeMatchDistributionPlot(Model, Control, Command, Plot)) return -1;
  return ShowWaveWindow(Root, Parent, Plot.Caption, Plot.Wave);
}

}  // namespace kromel
