// The main window's one-shot commands on the external LUT, the RGB curves
// and the work image, as the command line and the menus call them. Each
// follows the page-handler contract: programmatic changes under the update
// lock, then invalidation, an undo step and an image update.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "session/session_presets.h"

namespace kromel {

struct T3DLut;
struct TLutCompileInput;
class T3DLUTWithStatistics;
class TJobScope;
class TKromelPreset;
class TEnvelopeDots;

// A changed LUT's name carries exactly one "*" at its end.
void MarkLutNameChanged(T3DLut& Lut);

// FileName read by its extension (ExternalLutReaderOf), then the external
// LUT switched on, an image update and the step "Load External LUT from " +
// FileName; a failed read changes nothing.
bool LoadExternalLut(TSessionPresets& Presets, const std::string& FileName);
// What a failed LoadExternalLut of FileName says.
std::string ExternalLutFailureText(const std::string& FileName);
// The external LUT's place in the chain, 0..5 ("Input" .. "Masked alt.");
// False, nothing changed, for another index.
bool SetExternalLutPosition(TSessionPresets& Presets, int32_t Index);
// The RGB curves read off the external LUT's grey axis and removed from it
// (on its output side at "Input" and "Middle", on its input side at
// "Output"). False, with the message, for an empty LUT or another position.
bool ExtractCurvesFromExternalLut(TSessionPresets& Presets);
// The parts of that extraction. In: what stands between an input LUT and
// the RGB curves (the preset without the external LUT, the curves and what
// follows them), copied on the main thread.
bool PrepareBetweenInputAndCurves(TKromelSession& S, TLutCompileInput& In);
// In compiled (any thread), at 129 levels at least; null when it moves no
// colour by a quarter of a code value or can't be had.
std::unique_ptr<T3DLUTWithStatistics> CompileBetweenInputAndCurves(TLutCompileInput& In, TJobScope& Job,
                                                                   double From, double To);
// True when the preset's RGB curves are on and not the identity.
bool RGBCurvesInUse(const TKromelPreset& P);
// On copies (any thread): the curves R, G, B read off Ext, the external LUT
// at Position, and removed from it; with CurvesInUse the curves given are
// folded in first. Between as compiled above. At the input (Position 0),
// false with Inexact set when the picture would change by more than
// MaxExtractionMiss at the LUT's nodes, midway between them or at a shadow
// code: the stages between can't pass what the new curves need, or the
// curves read at the nodes bend away from the LUT between them.
bool ExtractCurvesFromLutCopy(T3DLut& Ext, int32_t Position, bool CurvesInUse, TEnvelopeDots& R,
                              TEnvelopeDots& G, TEnvelopeDots& B, const T3DLut* Between,
                              bool* Inexact = nullptr);
// How far (0..1) what the curves give may move in such an extraction.
inline constexpr float MaxExtractionMiss = 1.0f / 256;
// The RGB curves shown, as after an extraction.
void ShowCurvesPage(TKromelSession& S);
// A master curve that is not the identity is folded into the R, G and B
// curves and reset; an identity master is derived from them instead.
void MasterCurveToRGB(TSessionPresets& Presets);

}  // namespace kromel
