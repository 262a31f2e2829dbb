// What the colour match dialog's distribution plot shows: one hue profile
// of the source or the reference as a sound record for the waveform
// window, in a buffer of its own (the dialog's profiles stay as they are).
#pragma once
#include <string>

#include "audio/wave_record.h"

namespace kromel {

class TColorMatchModel;

// The control double-clicked: the source's distribution plot, or any other
// of the dialog's plots, hue scales and histograms (the reference's).
enum class TMatchPlotControl { SourceDistribution, Other };

// A mono record at 44,100 Hz owning a copy of the chosen buffer, and the
// window caption (English, shown translated).
class TMatchDistributionPlot {
 public:
  TMatchDistributionPlot() { InitSampleRecord(Wave); }
  ~TMatchDistributionPlot() { Wave.Dispose(); }
  TMatchDistributionPlot(const TMatchDistributionPlot&) = delete;
  TMatchDistributionPlot& operator=(const TMatchDistributionPlot&) = delete;

  TWave Wave;
  const char* Caption = "";
};

// The highlights' hue amounts of the chosen profile, or (Command) their
// mean saturations divided by the largest of them. False, Plot empty, when
// the profile holds nothing.
bool MakeMatchDistributionPlot(const TColorMatchModel& Model, TMatchPlotControl Control, bool Command,
                               TMatchDistributionPlot& Plot);

}  // namespace kromel
