/*
 * Builds the About box text as one string: the product and version, the licence lines and versions
 * of FreeImage, LibRaw and Little CMS, then this run's counters from the session and the current
 * undo list as formatted by AboutStatisticsText, and the count of 3D LUT calculations.
 */
#include "session/about_text.h"

#include <FreeImage.h>
#include <lcms2.h>
#include <libraw/libraw_version.h>

#include "fileio/raw_files.h"
#include "foundation/numeric.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/window_shell.h"

namespace kromel {

std::string AboutBoxText(TKromelSession& S, TSessionPresets& P) {
  TUndoRedoList& List = P.CurrentUndoList();
  std::string T = std::string(ProductName) + "\n" + _("Version: ") + ProgramVersion + "\n\n";
  T += _("This software uses the FreeImage open source image library.") + "\n";
  // Lines passed through _() are translated; the library and licence lines written as plain
  // literals stay in English.
  T += "FreeImage is used under the FIPL, version 1.0.\n";
  T += std::string("FreeImage version ") + FreeImage_GetVersion() + "\n";
  T += "This software uses LibRaw under LGPL license, version " LIBRAW_VERSION_STR "\n";
  std::string Caps;
  GetLibRawCapabilitiesText(Caps);
  T += "LibRaw capabilities: " + Caps + "\n";
  T += _("This software uses Little CMS under the MIT license, version ") +
       std::to_string(cmsGetEncodedCMMversion()) + "\n\n";
  TAboutStatistics Stats;
  Stats.MemoryBytes = int64_t(GetMemoryUsed());
  Stats.HistorySteps = List.Count();
  Stats.HistoryBytes = List.GetTotalSize();
  // The session counters are separate atomics loaded one after another, so during a running
  // calculation they can come from slightly different moments.
  Stats.CalcTimeTotal = S.CalcTimeTotal.load();
  Stats.CalcCount = S.CalcCount.load();
  Stats.MatchTimeTotal = S.MatchTimeTotal.load();
  Stats.MatchCount = S.MatchCount.load();
  Stats.LastChartMatchTime = S.LastChartMatchTime.load();
  Stats.Tetrahedral = S.Preferences().ChartTetrahedralization;
  T += AboutStatisticsText(Stats) + "\n";
  T += _("3DLUT calculations: ") + std::to_string(S.CalculationCount()) + "\n";
  return T;
}

}  // namespace kromel
