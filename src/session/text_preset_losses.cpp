/*
 * Works out what a text preset keeps of a preset and warns about the rest. TextPresetState reads a
 * file into a scratch preset, with its messages captured, to learn its colour model and whether it
 * turns on the external LUT or the custom log. ReadTextPreset uses that model to give the grids a
 * text layout for as long as the load runs. After a save, SayWhatTextPresetLeavesOut names the
 * LUTs the text drops, then reads the file back into a default preset and compares grade bytes;
 * after an open, SayWhatTextPresetLacks names switched-on LUTs that are not loaded.
 */
#include "session/text_preset_losses.h"

#include <memory>

#include "colour/colour_models.h"
#include "colour/log_curves.h"
#include "controls/main_controls.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/channel_mixer_unit.h"
#include "engine/curves_2d.h"
#include "engine/external_lut.h"
#include "engine/log_decoder.h"
#include "engine/mask_unit.h"
#include "engine/model_curves.h"
#include "engine/preset_xml.h"
#include "engine/rgb_curves.h"
#include "engine/volume_unit.h"
#include "foundation/text_tokens.h"
#include "foundation/byte_stream.h"
#include "foundation/files.h"
#include "lut/lut_chunks.h"
#include "params/composite_parameters.h"
#include "params/dot_grid.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_settings.h"

namespace kromel {

namespace {

// The translated format with Arg in place of %s.
std::string Format(const char* Text, const std::string& Arg) { return FillPlaces(_(Text), {Arg}); }

bool ExternalLutInUse(const TKromelPreset& P) {
  // In use only when switched on and holding data.
  return P.ExternalLUT->ExtLUTSwitch->Value > 0 && !P.ExternalLUT->ExternalLUT->IsEmpty();
}

bool CustomLogChosen(const TKromelPreset& P) { return P.LogDecoder->InputLog->Value == LogIndexCustom; }

bool CustomLogHeld(const TKromelPreset& P) {
  const T1DLut& Lut = *P.LogDecoder->CustomLog;
  // Held only with at least two entries and all three channels present.
  return Lut.Size > 1 && Lut.R != nullptr && Lut.G != nullptr && Lut.B != nullptr;
}

// Each number ends in a comma so neighbours cannot run together: 1 then 23 gives "1,23," but 12
// then 3 gives "12,3,".
void Append(std::string& Bytes, int64_t N) { Bytes += std::to_string(N) + ","; }

// What a grid gives the grade: layout, ranges and where each dot and its
// default lie; not what the dots hold for the editors and views.
void AppendGrid(std::string& Bytes, const T2DEnvelopeDots& G) {
  for (const int64_t N : {int64_t(G.Circular), int64_t(G.MinX), int64_t(G.MinY), int64_t(G.MaxX),
                          int64_t(G.MaxY), int64_t(G.Cols()), int64_t(G.Rows())})
    Append(Bytes, N);
  for (const TDotColumns* Array : {&G.Dots, &G.DefaultDots})
    for (const auto& Column : *Array)
      for (const TDotPoint& D : Column) {
        for (const int64_t N : {int64_t(D.X), int64_t(D.Y), int64_t(D.Z)}) Append(Bytes, N);
        // Pinned is appended only for the current dots, not for the defaults.
        if (Array == &G.Dots) Append(Bytes, D.Pinned);
      }
  // One line per grid keeps the grids apart in the bytes.
  Bytes += "\n";
}

// The grade of P as bytes: its text, its grids, curves and mask LUT; not the
// external LUT and the custom log curve, each said on its own.
std::string GradeBytes(const TKromelPreset& P) {
  std::string Bytes;
  // The XML text comes first, then the grids, curves and mask LUT in a fixed order, so two presets
  // give equal bytes only with the same values in the same places.
  P.SaveToXML(Bytes);
  for (const TControlledParameterGrid* G :
       {P.ABGrid->Highlights.get(), P.ABGrid->Shadows.get(), P.Curves2D->RG.get(), P.Curves2D->RB.get(),
        P.Curves2D->GB.get(), P.Volume->VolumeGrid.get(), P.ChannelMixer->ChannelMixerGrid.get(),
        P.CLGrid->AL.get(), P.CLGrid->BL.get()})
    AppendGrid(Bytes, G->Grid);
  const TModelCurvesAdjustments* MC = P.ModelCurves;
  const TRGBCurvesAdjustments* RC = P.RGBCurves;
  const TMaskAdjustments* Mask = P.MaskUnit();
  TMemoryStream Chunks;
  for (const TControlledParameterCurve* C :
       {MC->Luminance.get(), MC->SatLuma.get(), MC->Saturation.get(), MC->LumaSat.get(), RC->Master.get(),
        RC->Red.get(), RC->Green.get(), RC->Blue.get(), Mask->Curve1.get(), Mask->Curve2.get(), Mask->Curve3.get()})
    if (!C->Curve.SaveToStream(Chunks)) return {};
  if (!WriteLutSingleChannelChunk(Chunks, *Mask->MaskLUT)) return {};
  return Bytes + Chunks.Bytes();
}

}  // namespace

TTextPresetState TextPresetState(const TKromelPreset& Preset, const std::string& FileName) {
  // Returned as is when the file cannot be read or is not a preset: the caller's model, both LUT
  // flags off.
  TTextPresetState State{Preset.ColorModel->Value, false, false};
  std::string Text;
  if (!LoadFileToString(FileName, Text)) return State;
  TKromelPreset Probe;
  // The scratch preset starts at the caller's model, so a load that leaves the model alone reports
  // that model.
  Probe.ColorModel->SetValue(Preset.ColorModel->Value);
  const TPresetXml Xml = ReadPresetXml(Text, Probe);
  if (!Xml.IsPreset) return State;
  {
    // The load itself says what is wrong with the text.
    const TCapturedMessages Quiet;
    Probe.LoadFromXML(Xml.Text);
  }
  State.ColorModel = Probe.ColorModel->Value;
  // Only the switch is read; the text holds no external LUT itself.
  State.ExternalLutOn = Probe.ExternalLUT->ExtLUTSwitch->Value > 0;
  State.CustomLogOn = CustomLogChosen(Probe);
  return State;
}

TTextGridLayouts::TTextGridLayouts(TKromelPreset& Preset, int32_t Model)
    : AB{Preset.ABGrid->Highlights, Preset.ABGrid->Shadows}, CL{Preset.CLGrid->AL, Preset.CLGrid->BL} {
  const int32_t Circular = CircularGridRange(ColorModelRecord(Model).Scale);
  // The AB grids get a circular layout whose range comes from the model's scale; the CL grids get
  // {true, 0, 0}.
  for (TControlledParameterGrid* G : AB) G->TextLayout = {true, 1000, Circular};
  for (TControlledParameterGrid* G : CL) G->TextLayout = {true, 0, 0};
}

TTextGridLayouts::~TTextGridLayouts() {
  // The default layout comes back when the object goes out of scope, so the layouts hold for one
  // load only.
  for (TControlledParameterGrid* G : AB) G->TextLayout = {};
  for (TControlledParameterGrid* G : CL) G->TextLayout = {};
}

bool ReadTextPreset(TKromelPreset& Preset, const std::string& FileName, TTextPresetState& State) {
  State = TextPresetState(Preset, FileName);
  // Layouts lives until the return, covering LoadPresetFromFile; the model comes from the file,
  // not from Preset's current one.
  const TTextGridLayouts Layouts(Preset, State.ColorModel);
  return LoadPresetFromFile(Preset, FileName);
}

void SayWhatTextPresetLeavesOut(const TKromelPreset& P, const std::string& FileName) {
  if (ExternalLutInUse(P)) {
    PlatformShowMessage(Format(N_("The preset is saved to %s without its external LUT: a text preset does "
                                  "not keep it. Save the preset as .luc to keep the external LUT."),
                               FileName));
  }
  // Warns only when the custom log is both chosen and holding data.
  if (CustomLogChosen(P) && CustomLogHeld(P)) {
    PlatformShowMessage(Format(N_("The preset is saved to %s without its custom input log 1D LUT: a text "
                                  "preset does not keep it. Save the preset as .luc to keep the custom 1D LUT."),
                               FileName));
  }
  // The text read back as a fresh window reads it gives the same grade.
  const std::unique_ptr<TKromelPreset> Back = CreateDefaultPreset();
  bool Read = false;
  {
    // Messages from reading back are captured, so the user sees only the warnings here.
    const TCapturedMessages Quiet;
    TTextPresetState State;
    Read = ReadTextPreset(*Back, FileName, State);
  }
  const std::string Kept = GradeBytes(P);
  // The LUTs already said are not compared.
  if (Read && !Kept.empty() && GradeBytes(*Back) == Kept) return;
  PlatformShowMessage(Format(N_("The preset is saved to %s, but the text preset does not keep the whole "
                                "grade: opened again, it gives another LUT. Save the preset as .luc to keep "
                                "the grade whole."),
                             FileName));
}

void SayWhatTextPresetLacks(const TTextPresetState& State, const TKromelPreset& P,
                            const std::string& FileName) {
  // Warns only when the file switches the LUT on and P has none loaded.
  if (State.ExternalLutOn && P.ExternalLUT->ExternalLUT->IsEmpty())
    PlatformShowMessage(Format(N_("The preset %s switches the external LUT on, but a text preset does not "
                                  "keep the LUT and none is loaded: load the external LUT, or open the "
                                  "preset saved as .luc, which keeps it."),
                               FileName));
  // The same for the custom log: chosen in the file but not held by P.
  if (State.CustomLogOn && !CustomLogHeld(P))
    PlatformShowMessage(Format(N_("The preset %s chooses the custom input log 1D LUT, but a text preset does "
                                  "not keep the LUT and none is loaded: load it with \"Load Custom 1DLUT\", "
                                  "or open the preset saved as .luc, which keeps it."),
                               FileName));
}

}  // namespace kromel
