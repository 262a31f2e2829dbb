// The commands that compute with the external LUT: compile the grading into
// it, swap it with the grading, take it apart into RGB curves, a channel
// mixer matrix and an A/B grid, apply it to itself, report its statistics,
// convert its colour profile and load or delete the preset it carries.
//
// Each command that changes the preset is one undo step. A command either
// completes or leaves the preset exactly as it found it: one that goes
// through intermediate presets (reset, reload) puts the original back
// whatever fails on the way. The compiles run as jobs (the session's
// RunJob) on a copy of the preset, reporting to the session's Progress; the
// live preset is never left changed while the window takes events. Cancel
// changes nothing; a preset edited while a compile ran is left as it is and
// the command refused. The calculator's stage LUTs and the published main
// LUT are never written.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lut/lut_statistics.h"

namespace kromel {

class TSessionPresets;
class TKromelSession;
class TJobScope;
struct TLutCompileInput;

// The items of "Convert LUT Color Profile...", all from sRGB.
enum class TExtLutProfileTarget : int32_t { AdobeRGB, MelissaRGB, ProPhoto };

// The name a compiled external LUT takes.
inline constexpr const char* CompiledExtLutName = "Compiled 3DLUT from Kromel";

class TExternalLutCommands {
 public:
  explicit TExternalLutCommands(TSessionPresets& Presets);

  // When set, the compile job calls it on its thread in place of compiling
  // its copy of the preset at Size (tests inject failures); null: failed.
  std::function<std::unique_ptr<T3DLUTWithStatistics>(int32_t Size)> Compile;

  // "Compile 3DLUT, load it as external LUT and reset" (Reset) and
  // "Compile 3DLUT and copy it as external LUT": the grading compiled at
  // the export size becomes the external LUT at "Input", switched on.
  bool CompileToExternalLut(bool Reset);
  // "Swap current and external LUT": the grading becomes the external LUT
  // and the preset the external LUT carries becomes the working preset.
  // A preset that brings back an external LUT of its own keeps it; then a
  // grading that adds something is refused with a message, nothing changed.
  bool Swap();
  // "Extract RGB Curves from Ext. LUT": the RGB curves read off the LUT's
  // grey axis and taken out of it (ExtractCurvesFromExternalLut).
  bool ExtractCurves();
  // "Extract channel mixer from Ext. LUT": a matrix fitted to the LUT goes
  // to the mixer, its inverse into the LUT. A fit that cannot be inverted
  // is refused.
  bool ExtractChannelMixer();
  // "Extract A/B grid from Ext. LUT": the A/B grids fitted to the LUT
  // (weighted by the preview's colours; Optimize: every model and shape
  // tried), the external LUT then off.
  bool ExtractABGrid(bool Optimize);
  // "Extract RGB Curves + A/B grid from Ext. LUT": the curves go into an
  // input LUT, the rest of the LUT into the A/B grids.
  bool ExtractCurvesAndABGrid();
  // "Process Ext. LUT by itself (Double effect)".
  bool DoubleEffect();
  // "Show LUT Statistics...": the LUT's description and its statistics,
  // shown as a message and returned.
  std::string Statistics();
  // "Convert LUT Color Profile..." from sRGB to Target.
  bool ConvertProfile(TExtLutProfileTarget Target);
  // "Load Ext.LUT Preset (Discarding current preset tools)".
  bool LoadEmbeddedPreset();
  // "Delete External LUT Preset".
  bool DeleteEmbeddedPreset();

  // The message when a LUT can't be had for lack of memory.
  static std::string NotEnoughMemoryText();
  // The message when the preset was edited while its LUT compiled.
  static std::string EditedMeanwhileText();

 private:
  TSessionPresets& FPresets;
  TKromelSession& FSession;
  // Main thread: compiles In as a job while the window serves its events.
  // Null with the memory message on failure, with EditedMeanwhileText when
  // the preset changed meanwhile, and silently when cancelled or closed.
  // The job names the LUT Name and offers the step its chunk; Also (on
  // copies only) runs in the same job after the compile.
  std::unique_ptr<T3DLUTWithStatistics> CompileJob(TLutCompileInput& In, const std::string& Name,
                                                   const std::function<bool()>& Also = {});
  // Main thread: Work (on copies only) as a job labelled Label. False
  // silently when cancelled or closed, with the memory message when Work
  // failed, and with EditedMeanwhileText when the preset changed meanwhile.
  bool LutJob(const std::string& Label, const std::function<bool(TJobScope& Job)>& Work);
  // Main thread, after a swap loaded Carried: offers the step the chunk of
  // the external LUT it brought, found in Carried by a short job; false
  // with the memory message when that failed.
  bool OfferCarriedLutChunk(const TMemoryStream& Carried);
};

}  // namespace kromel
