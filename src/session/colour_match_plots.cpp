#include "session/colour_match_plots.h"

#include "platform/translate.h"
#include "session/colour_match.h"

namespace kromel {

bool MakeMatchDistributionPlot(const TColorMatchModel& Model, TMatchPlotControl Control, bool Command,
                               TMatchDistributionPlot& Plot) {
  Plot.Wave.Dispose();
  InitSampleRecord(Plot.Wave);
  const TColorMatchingProfile& Profile = Control == TMatchPlotControl::SourceDistribution
                                             ? Model.SourceProfile.Highlights
                                             : Model.ReferenceProfile.Highlights;
  const TSample32& From = Command ? Profile.Saturation.S : Profile.HueAmount.S;
  Plot.Caption = Command ? N_("Avg saturation distribution") : N_("Hue amount distribution");
  if (From.Data == nullptr || From.Count < 1) return false;
  // The window gets a copy: the dialog may recalculate its profiles while
  // the plot is shown, and the normalised one must not touch them.
  if (!Plot.Wave.Alloc(false, int32_t(From.Count))) return false;
  for (int64_t I = 0; I < From.Count; ++I) Plot.Wave.Mono.Data[I] = From.Data[I];
  Plot.Wave.SetSampleRate(44100);
  if (Command) Plot.Wave.Mono.Normalize();
  return true;
}

}  // namespace kromel
