/*
 * Holds the model behind the curves page: the Master/RGB curves, the four model curves (Luminance,
 * Sat/Luma, Luma/Sat, Saturation), the colour wheels of the 3-Way and SMH modes, and commands that
 * build curves from images and files. RGBCurve and ModelCurve reach curves by index, and every
 * edit runs inside a Presets() step (Apply, DragStep or ProposeCurve) on the preset it is handed;
 * most edits also turn on the curve's switch and the page. ColourPress, ColourDrag and
 * ColourRelease route image picks either to a dot drag (FDotDragBox) or to the targeted-adjustment
 * drag FDrag. Whole-image jobs run through RunJob on snapshots, and they are not applied if the
 * curves they would replace changed meanwhile. Histograms are measured either at once or through a
 * background job that keeps only the latest request.
 */
#include "session/pages/curves_page.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "analysis/image_curves_extract.h"
#include "analysis/image_histograms.h"
#include "colour/colour_wheels.h"
#include "controls/multi_value_controls.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/preset_snapshot.h"
#include "fileio/curves_acv.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_cube1d.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio/curves_xmp.h"
#include "fileio/dcp_export.h"
#include "fileio/image_files.h"
#include "foundation/files.h"
#include "foundation/platform_helpers.h"
#include "fileio/file_extension.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"
#include "colour/colour_models.h"
#include "colour/contrast_clip.h"
#include "engine/lut_pipeline.h"
#include "engine/lut_procedures.h"
#include "engine/mask_unit.h"
#include "engine/preset_calculator.h"
#include "lut/lut_apply.h"
#include "lut/lut_lookup.h"
#include "lut/lut_mask.h"
#include "params/colour_wheel_curves.h"
#include "lut/lut_file_cube.h"
#include "platform/message_sink.h"
#include "session/job_progress.h"
#include "session/pages/latest_job.h"
#include "platform/translate.h"
#include "session/headless_session.h"
#include "session/session_actions.h"
#include "session/session_files.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

// Radio group holding the Master (0) and RGB (1) switches.
const char* const MRGBGroup = "CurvesMRGBRadioGroup";
// Radio group holding one switch per model curve, indexed like ModelCurve.
const char* const SatLumGroup = "SatLumRadioGroup";
const char* const PagesGroup = "PagesRadioGroup";
// Index of this page's button in the pages radio group.
constexpr int32_t CurvesPageSwitch = 4;
// Flat neutral of the Sat/Luma and Luma/Sat curves (not 16384).
constexpr int32_t FlatNeutral = 16387;

// Does nothing when the session has no group by that name.
void SetSwitch(TKromelSession& S, const char* Group, int32_t Index, bool On) {
  if (TRadioGroupControl* G = S.Controls.FindGroup(Group)) G->SetButtonSwitchState(Index, On);
}

void PageSwitchOn(TKromelSession& S, bool On = true) { SetSwitch(S, PagesGroup, CurvesPageSwitch, On); }

// Index 0 Master, 1 Red, 2 Green, 3 Blue; an out-of-range index falls back to Master.
const TEnvelopeDots& RGBCurve(const TKromelPreset& P, int32_t Index) {
  const TRGBCurvesAdjustments& C = *P.RGBCurves;
  const TControlledParameterCurve* Curves[4] = {C.Master, C.Red, C.Green, C.Blue};
  return Curves[Index < 0 || Index > 3 ? 0 : Index]->Curve;
}

// Index 0 Luminance, 1 Sat/Luma, 2 Luma/Sat, 3 Saturation; an out-of-range index falls back to
// Luminance.
const TEnvelopeDots& ModelCurve(const TKromelPreset& P, int32_t Index) {
  const TModelCurvesAdjustments& C = *P.ModelCurves;
  const TControlledParameterCurve* Curves[4] = {C.Luminance, C.SatLuma, C.LumaSat, C.Saturation};
  return Curves[Index < 0 || Index > 3 ? 0 : Index]->Curve;
}

// The same curves in the preset an edit hands over.
TEnvelopeDots& RGBCurve(TKromelPreset& P, int32_t Index) {
  // Reuses the const lookup. P is non-const here, so the curve returned may be written.
  return const_cast<TEnvelopeDots&>(RGBCurve(std::as_const(P), Index));
}

TEnvelopeDots& ModelCurve(TKromelPreset& P, int32_t Index) {
  return const_cast<TEnvelopeDots&>(ModelCurve(std::as_const(P), Index));
}

// The dots of C (to tell an edit made while a job ran).
std::vector<TCurveDotPoint> DotsOf(const TEnvelopeDots& C) {
  // Skips the first two entries of Dots and takes NumDots of them, clamped to 0..EnvelopeMaxDots;
  // NumDots = 5 gives Dots[2] through Dots[6].
  const int32_t N = std::clamp(C.NumDots, 0, EnvelopeMaxDots);
  return {C.Dots.begin() + 2, C.Dots.begin() + 2 + N};
}

// What a whole-image job of the page sets: the curve mode and the R, G, B
// curves (or, with Dot, only the dot it moves: 0 the first, 1 the last).
std::vector<TCurveDotPoint> RGBJobPart(const TKromelPreset& P, int32_t Dot = -1) {
  const TRGBCurvesAdjustments& C = *P.RGBCurves;
  // Starts with an entry holding the curve mode and Dot, so a change of mode or of the dot asked
  // for also makes two snapshots differ.
  std::vector<TCurveDotPoint> Part{{C.CurveMode->Value, Dot, -1}};
  for (const TControlledParameterCurve* Curve : std::initializer_list<const TControlledParameterCurve*>{C.Red, C.Green, C.Blue}) {
    const std::vector<TCurveDotPoint> Dots = DotsOf(Curve->Curve);
    if (Dot < 0)
      Part.insert(Part.end(), Dots.begin(), Dots.end());
    else if (!Dots.empty())
      Part.push_back(Dot == 0 ? Dots.front() : Dots.back());
    // Each curve closes with a {-1, -1, -1} separator, so a dot moved from one curve to the next
    // still changes the vector. With Dot = 1, each curve contributes only its last dot.
    Part.push_back({-1, -1, -1});
  }
  return Part;
}

// A job's result would replace what was edited while it ran: it is not
// applied, and said so.
void SayJobCancelledByEdit(TSessionPresets& Presets, const std::string& StepName) {
  // The translated template's first "%s" receives the step name; a template without one is shown
  // unchanged.
  std::string Text = _("%s cancelled: the curves were changed while it ran");
  const size_t At = Text.find("%s");
  if (At != std::string::npos) Text.replace(At, 2, StepName);
  Presets.ShowPopupNotification(Text);
}

void ModelCurveNeutral(TEnvelopeDots& C, int32_t Index) {
  // Sat/Luma and Luma/Sat (1 and 2) go flat at FlatNeutral; Luminance and Saturation go back to
  // the identity diagonal.
  if (Index == 1 || Index == 2)
    C.ResetHorizontal(FlatNeutral, 2);
  else
    C.ResetDiagonal(2);
}

void AllModelCurvesNeutral(TKromelSession& S, TKromelPreset& P) {
  for (int32_t I = 0; I < 4; ++I) ModelCurveNeutral(ModelCurve(P, I), I);
  // Turns all four model curve switches off, in the order 0, 1, 3, 2.
  for (int32_t I : {0, 1, 3, 2}) SetSwitch(S, SatLumGroup, I, false);
}

void SmoothAndThin(TEnvelopeDots& C) {
  // Smooths first and thins the dots afterwards.
  C.SmoothXY();
  C.ThinOut();
}

template <class TControl>
TControl* Find(TKromelSession& S, const char* Name) {
  return S.Controls.Get<TControl>(Name);
}

TColorWheelValue WheelOf(const TControlledParameterColorWheel* W) { return W->WheelValue(); }

// The number of levels of "Degrade points" (items 5 .. 60).
int32_t DegradeLevels(const TKromelSession& S) {
  // Preference items 0..5 map to these levels, so item 4 gives 40; any other item gives 20.
  static const int32_t Levels[] = {5, 10, 15, 20, 40, 60};
  const int32_t Item = S.Preferences().CurvesDegrade;
  return Item >= 0 && Item < 6 ? Levels[Item] : 20;
}

// Image through Lut (as published for the readouts; none: unchanged).
void ThroughStageLut(const T3DLut* Lut, TImage32& Image, bool Dither) {
  // No-op for a null or empty LUT or an empty image, so the image then passes through unchanged.
  if (Lut == nullptr || Lut->IsEmpty() || Image.Width <= 0) return;
  TImage32 Out;
  Out.Alloc(Image.Width, Image.Height);
  ProcessImage(*Lut, Image, Out, Dither);
  // The pixels keep their alpha (the extraction counts only opaque ones).
  for (int64_t I = 0; I < Image.Size; ++I) Out.Pixels[I].BGRA.A = Image.Pixels[I].BGRA.A;
  Image.Copy(Out);
}

// Uses the stage LUT published for the readouts, or none when that stage has no LUT yet.
void ThroughStage(const TKromelSession& S, int32_t Stage, TImage32& Image, bool Dither) {
  ThroughStageLut(S.Pipeline().Readouts().Stage(Stage).get(), Image, Dither);
}

void MakeOpaque(TImage32& Image) {
  // Sets every pixel's alpha to 255, so that masking and extraction count every pixel.
  for (int64_t I = 0; I < Image.Size; ++I) Image.Pixels[I].BGRA.A = 255;
}

// Text with Value in place of its "%s".
std::string WithValue(const std::string& Text, const std::string& Value) {
  std::string S = Text;
  const size_t At = S.find("%s");
  if (At != std::string::npos) S.replace(At, 2, Value);
  return S;
}

// Resizes Values to Count zeros and points a TSample32 view at its buffer. Values must outlive S
// and must not be resized while S is in use.
struct TSamples {
  explicit TSamples(std::vector<float>& Values, int32_t Count) {
    Values.assign(size_t(Count), 0.0f);
    S.Count = Count;
    S.Data = Values.data();
  }
  TSample32 S;
};

}  // namespace

// ---- picks on the image

void TCurvesPage::ColourPress(const TColourPress& Press) {
  // Alt sets the brush colour from the raw pressed colour and does nothing else.
  if (Press.Alt()) {
    Context.SetBrushColor(BGRAToColor(Press.Colour));
    return;
  }
  // The curves picker sets the brush colour from stage 1, or from the reference colour as it is.
  if (Context.Tools.CurvesPicker) {
    Context.SetBrushColor(BGRAToColor(Press.FromReference ? Press.Colour : Context.Stage(1, Press.Colour)));
    return;
  }
  // Targeted adjustments and "add to RGB" work on the colour after stage 3.
  const uint32_t C3 = Context.Stage(3, Press.Colour);
  const int32_t Type = Context.Tools.CurvesTatType;
  // A type >= 0 means a targeted-adjustment type is selected; -1 means none, and lower values are
  // parked types.
  if (Type >= 0) {
    // Shift with Hue, Sat or Lum edits the picked colour itself.
    if (Press.ShiftKey() && Type >= 3)
      FDrag.Start(Context.Presets(), C3, Type, Press.Y);
    else
      FDrag.StartTowards(Context.Presets(), C3, Type, Context.BrushColor);
    // The drag cursor appears once a targeted drag has started.
    if (Context.OnCursorChanged) Context.OnCursorChanged();
  } else if ((Press.ShiftKey() && Press.Command()) || (IsShiftKeyDown() && IsCommandKeyDown())) {
    CurvesAddToRGBClick(Context.Presets(), C3);
  } else {
    // With no tool or modifier, the press adds or finds a dot on the active curve and starts
    // dragging it.
    PickDot(Press);
  }
}

// Returns the curve X of the colour for Envelope, in 0..16384. In the Sat/Lum box, envelopes 0 and
// 1 read lightness L/100, and 2 and 3 read chroma sqrt(a²+b²)/130, so chroma 65 gives 0.5, which
// scales to 8192. Other boxes read the mode's lightness for envelope 0 and channel C[envelope-1]
// for envelopes 1..3.
int32_t TCurvesPage::PickX(TCurvesBox Box, int32_t Envelope, uint32_t ModelColour, uint32_t CurvesColour,
                           int32_t Mode) {
  float X = 0;
  if (Box == TCurvesBox::SatLum) {
    float L = 0, A = 0, B = 0;
    ModelOfBGRA(ModelColour, L, A, B);
    X = Envelope < 2 ? L / 100 : std::sqrt(A * A + B * B) / 130;
  } else {
    float R = 0, G = 0, Bl = 0, C[3] = {}, Lc = 0;
    ChannelsOfBGRA(CurvesColour, R, G, Bl);
    RGBLightnessByMode(R, G, Bl, uint8_t(Mode), C[0], C[1], C[2], Lc);
    X = Envelope <= 0 ? Lc : C[std::min(Envelope, 3) - 1];
  }
  return std::clamp(RoundUnits(X, 16384), 0, 16384);
}

// Reuses a dot FindDot finds near X. Otherwise it adds one at X on the curve's current value
// GetValue(X) and returns its index.
int32_t TCurvesPage::FindOrAddDot(TEnvelopeDots& Curve, int32_t X) {
  const int32_t Found = Curve.FindDot(X, 321);
  return Found >= 0 ? Found : Curve.AddDot(X, Curve.GetValue(X), 100);
}

void TCurvesPage::PickDot(const TColourPress& Press) {
  // With no box active yet, picks land on the Sat/Lum box.
  if (ActiveBox < 0) ActiveBox = int32_t(TCurvesBox::SatLum);
  const TCurvesBox Box = TCurvesBox(ActiveBox);
  // The box decides which index applies: the Sat/Lum selection or the Master/RGB item, clamped to
  // 0..3.
  const int32_t Envelope = std::clamp(Box == TCurvesBox::SatLum ? SatLumIndex : MRGBItemIndex, 0, 3);
  // Model curves are measured after stage 2 and RGB curves after stage 3.
  const int32_t X = PickX(Box, Envelope, Context.Stage(2, Press.Colour), Context.Stage(3, Press.Colour),
                          CurveMode());
  int32_t Dot = -1;
  // The added dot is a step of the drag that follows.
  DragStep(TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    TEnvelopeDots& C = Box == TCurvesBox::SatLum ? ModelCurve(P, Envelope) : RGBCurve(P, Envelope);
    // Only the Master/RGB box marks the picker position on the curve.
    if (Box == TCurvesBox::MasterRGB) C.SetPickerPosition(X);
    const int32_t Before = C.NumDots;
    Dot = FindOrAddDot(C, X);
    if (Dot >= 0) C.SelectedDot = Dot;
    // The step counts as a change only when a dot was added; finding an existing dot changes only
    // the selection.
    return C.NumDots != Before;
  });
  // No dot means no drag, so the press ends here.
  if (Dot < 0) return;
  // Until release, these fields send ColourDrag and ColourRelease to the dot drag instead of
  // FDrag.
  FDotDragBox = ActiveBox;
  FDotDragEnvelope = Envelope;
  FDotDragDot = Dot;
  if (OnDotDragStart) OnDotDragStart(Box, Dot, Press.X, Press.Y);
}

void TCurvesPage::ColourDrag(const TColourPress& Drag) {
  // A dot drag in progress hands pointer moves to the view, which moves the dot.
  if (FDotDragBox >= 0) {
    if (OnDotDragMove) OnDotDragMove(Drag.X, Drag.Y);
    return;
  }
  // The colour under the pointer leads the drag towards the reference
  // colour.
  if (FDrag.SameColour())
    FDrag.Move(Drag.Y);
  else if (FDrag.Active())
    FDrag.MoveTowards(Context.Stage(3, Drag.Colour));
}

// Returns true when a dot drag ended or FDrag reported a change.
bool TCurvesPage::ColourRelease() {
  if (FDotDragBox >= 0) {
    const int32_t Box = FDotDragBox;
    // The drag state is cleared before the step is recorded, so the page is out of dot-drag mode
    // by the time the end callbacks run.
    FDotDragBox = -1;
    // The box's change end records the step; without a box on screen the
    // page does.
    if (OnDotDragEnd)
      OnDotDragEnd();
    else
      CurveChangeEnd(TCurvesBox(Box), FDotDragEnvelope, FDotDragDot);
    return true;
  }
  // Was captures whether a targeted drag was on before End finishes it, so the cursor is refreshed
  // only in that case.
  const bool Was = FDrag.Active();
  const bool Changed = FDrag.End();
  // The targeted adjustment's drag cursor gives way.
  if (Was && Context.OnCursorChanged) Context.OnCursorChanged();
  return Changed;
}

void TCurvesPage::PickerMoved() {
  const TPickerState& P = Context.Picker;
  TCurvesPickerInput In;
  // An unprocessed pick bypasses the stages. Otherwise the picked colour goes through stage 2 for
  // the model markers and stage 3 for the RGB markers.
  In.Stage2Colour = P.PickerUnprocessed ? P.PickerColor : Context.Stage(2, P.PickerColor);
  In.Stage3Colour = P.PickerUnprocessed ? P.PickerColor : Context.Stage(3, P.PickerColor);
  Context.CurvesMarkers = CurvesPickerMarkers(In);
}

// ---- the page's own targeted-adjustment type and the picker colour

void TCurvesPage::SetModelTatType(int32_t Index) {
  // -1 resets all pickers; values below -1 are ignored.
  if (Index < -1) return;
  TToolState& T = Context.Tools;
  T.CurvesPicker = false;
  if (Index < 0) {
    T.ResetPickers();
  } else {
    // Index >= 0 turns the other pickers off, parks the current tool item, clears the curves type
    // and selects model type Index.
    T.PickersOff();
    if (T.ToolItem >= 0) T.ToolItem = ParkedIndex(T.ToolItem);
    T.CurvesTatType = -1;
    T.ModelCurvesTatType = Index;
  }
  if (Context.OnCursorChanged) Context.OnCursorChanged();
}

void TCurvesPage::SetColourPicker(bool On) {
  TToolState& T = Context.Tools;
  // Turning the colour picker on first switches the other pickers off.
  if (On) T.PickersOff();
  T.CurvesPicker = On;
  // -1 is no type; parked types lie below it.
  if (On ? T.CurvesTatType >= 0 : T.CurvesTatType < -1) T.CurvesTatType = ParkedIndex(T.CurvesTatType);
  if (Context.OnCursorChanged) Context.OnCursorChanged();
}

// Converts the colour to S, X, Y, moves S by Step within 0..100, and converts back. The result
// keeps only three channel bytes, so the top byte of Colour is dropped.
uint32_t TCurvesPage::LightnessNudged(uint32_t Colour, float Step) {
  float S = 0, X = 0, Y = 0, R = 0, G = 0, B = 0;
  RGBtoSXYSingle(float(Colour & 255u) / 255, float((Colour >> 8) & 255u) / 255,
                 float((Colour >> 16) & 255u) / 255, S, X, Y);
  SXYtoRGBSingle(std::clamp(S + Step, 0.0f, 100.0f), X, Y, R, G, B);
  const auto Byte = [](float V) { return uint32_t(std::clamp(RoundUnits(V, 255), 0, 255)); };
  return Byte(R) | (Byte(G) << 8) | (Byte(B) << 16);
}

// Each nudge moves S by 2 units, up or down.
void TCurvesPage::NudgeLightness(bool Plus) { PickerShapeColour = LightnessNudged(PickerShapeColour, Plus ? 2 : -2); }

// ---- curve boxes

std::string TCurvesPage::CurveName(TCurvesBox Box, int32_t Envelope, int32_t Mode) {
  // Envelopes outside 0..3 are named "N/A".
  if (Envelope < 0 || Envelope > 3) return "N/A";
  static const char* const RGB[4] = {"Master", "Red", "Green", "Blue"};
  static const char* const CMYK[4] = {"Black", "Cyan", "Magenta", "Yellow"};
  static const char* const Model[4] = {"Luminance", "Sat/Luma", "Luma/Sat", "Sat/Sat"};
  if (Box == TCurvesBox::SatLum) return Model[Envelope];
  // The CMYK modes rename the Master/RGB curves to Black/Cyan/Magenta/Yellow; the Sat/Lum names do
  // not depend on the mode.
  return (Mode == rcmCMYK || Mode == rcmCMYK2) ? CMYK[Envelope] : RGB[Envelope];
}

int32_t TCurvesPage::CurveMode() const {
  // Read under ReadPreset rather than straight from the live preset.
  return Session().ReadPreset([](const TKromelPreset& P) { return P.RGBCurves->CurveMode->Value; });
}

std::unique_ptr<TCurveLink> TCurvesPage::LinkEditor(TCurvesBox Box, TCurveEditor& Editor) {
  // Four slots. The getter returns null while the preset lacks the box's curve unit, and it looks
  // curves up in the current preset on each call.
  return LinkCurves(Editor, 4, [this, Box](int32_t Slot) -> const TEnvelopeDots* {
    const TKromelPreset& P = Session().Preset();
    if (Box == TCurvesBox::SatLum ? !P.ModelCurves : !P.RGBCurves) return nullptr;
    return Box == TCurvesBox::SatLum ? &ModelCurve(P, Slot) : &RGBCurve(P, Slot);
  });
}

void TCurvesPage::CurveChanged(TCurvesBox Box, int32_t Envelope, const TEnvelopeDots& Proposal) {
  TKromelSession& S = Session();
  // Ignored before the session is Ready, and for envelopes outside 0..3.
  if (!S.Ready || Envelope < 0 || Envelope > 3) return;
  // ActiveBox follows the last box edited, even under the update lock, so later image picks land
  // there.
  ActiveBox = int32_t(Box);
  if (S.UpdateLockCount() > 0) return;
  ProposeCurve(
      TSessionPresets::NoInvalidation,
      [Box, Envelope](TKromelPreset& P) -> TEnvelopeDots* {
        if (Box == TCurvesBox::SatLum ? !P.ModelCurves : !P.RGBCurves) return nullptr;
        return Box == TCurvesBox::SatLum ? &ModelCurve(P, Envelope) : &RGBCurve(P, Envelope);
      },
      Proposal,
      [&](TKromelPreset&) {
        // An edit of Master turns on MRGB switch 0, and an edit of any R, G or B curve turns on
        // switch 1. Model curves turn on their own switch.
        if (Box == TCurvesBox::MasterRGB)
          SetSwitch(S, MRGBGroup, Envelope != 0 ? 1 : 0, true);
        else
          SetSwitch(S, SatLumGroup, Envelope, true);
        PageSwitchOn(S);
      });
}

void TCurvesPage::CurveChangeEnd(TCurvesBox Box, int32_t Envelope, int32_t SelectedDot,
                                 TGestureKind Gesture, const void* Key) {
  TKromelSession& S = Session();
  if (S.UpdateLockCount() > 0) return;
  const std::string Name = CurveName(Box, Envelope, CurveMode());
  std::string Text;
  // Dots are numbered from 1 in step names: SelectedDot 2 on Red gives "Red curve point 3 change".
  if (SelectedDot >= 0)
    Text = Name + WithValue(_(" curve point %s change"), std::to_string(SelectedDot + 1));
  else
    Text = WithValue(_("%s curve change"), Name);
  // Any curve change marks the 2D-curves distributions dirty.
  S.Dirty.Curves2DDistributionDirty = true;
  // Gesture decides through StepMergeOf how this step merges with the ones before it, and Key
  // identifies the gesture.
  DragEnd(Text, Key, StepMergeOf(Gesture));
}

// ---- selector and mode

void TCurvesPage::ModeChanged(int32_t Mode) {
  // English; the view shows them in the language selected.
  const auto Tr = [](const char* T) { return std::string(T); };
  std::array<std::string, 4> Items;
  bool Rewrite = false;
  // Items 2 and 3 become a single NUL character in the 3-Way and SMH modes.
  const std::string Hidden(1, '\0');
  if (Mode == rcmCMYK || Mode == rcmCMYK2) {
    Items = {Tr(N_("[x13]Black ")), Tr(N_("[x14]Cyan ")), Tr(N_("Magenta ")), Tr(N_("Yellow "))};
    // Items are rewritten only when they differ, so MRGBItemRewrites counts real changes. The
    // wheel modes compare item 1 because their item 0 matches the RGB set.
    Rewrite = MRGBItems[0] != Items[0];
  } else if (Mode == rcmRGBW || Mode == rcmRGBW2) {
    Items = {Tr(N_("[x13]White ")), Tr(N_("[x14]Red ")), Tr(N_("Green ")), Tr(N_("Blue "))};
    Rewrite = MRGBItems[0] != Items[0];
  } else if (Mode == rcm3Way || Mode == rcmSMH) {
    Items = {Tr(N_("[x13]Master ")), Tr(N_("[x14]Rings ")), Hidden, Hidden};
    Rewrite = MRGBItems[1] != Items[1];
  } else {
    Items = {Tr(N_("[x13]Master ")), Tr(N_("[x14]Red ")), Tr(N_("Green ")), Tr(N_("Blue "))};
    Rewrite = MRGBItems[0] != Items[0] || MRGBItems[1] != Items[1];
  }
  if (Rewrite) {
    MRGBItems = Items;
    ++MRGBItemRewrites;
  }
  // The wheel modes have only items 0 and 1, so a selection beyond them falls back to 1.
  if (Mode == rcm3Way || Mode == rcmSMH) {
    if (MRGBItemIndex > 1) MRGBItemIndex = 1;
    if (Mode == rcm3Way) {
      WheelCaptions = {"Offset", "Gamma", "Gain"};
      RingColours = {12632256, -1, 12632256};
    } else {
      WheelCaptions = {"Shadows", "Midtones", "Highlights"};
      RingColours = {14961942, 43751, 2769120};
    }
  }
  // Histograms depend on the mode, because the mode is passed to CalcImageHistograms.
  Session().Dirty.CurvesHistogramsDirty = true;
}

bool TCurvesPage::WheelsVisible() const {
  const int32_t Mode = CurveMode();
  // Wheels show only in the 3-Way and SMH modes, and not while the Master item is selected.
  return (Mode == rcm3Way || Mode == rcmSMH) && MRGBItemIndex != 0;
}

void TCurvesPage::ModeClicked(int32_t Previous, int32_t Mode) {
  TKromelSession& S = Session();
  Presets().Apply(_("Switch curves mode"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    const TColorWheelValue Lift = WheelOf(C.Offset), Gamma = WheelOf(C.Gamma),
                           Gain = WheelOf(C.Gain);
    // A wheel counts as set when any of X, Y or Brightness is non-zero.
    const auto Zero = [](const TColorWheelValue& W) { return W.X == 0 && W.Y == 0 && W.Brightness == 0; };
    const bool AnyOff = !Zero(Lift) || !Zero(Gamma) || !Zero(Gain);
    // Leaving 3-Way for a curve mode (Mode < 2) with any wheel set writes the wheels'
    // lift/gamma/gain into the R, G and B curves, so their effect carries over into the curves.
    if (Mode < 2 && AnyOff && Previous == rcm3Way) {
      TLiftGammaGain Values;
      CalcLiftGammaGain(Lift, Gamma, Gain, Values);
      LiftGammaGainToCurves(Values, C.Red->Curve, C.Green->Curve, C.Blue->Curve);
    } else if (Mode < 2 && AnyOff && Previous == rcmSMH) {
      TRangedWheelSet Set;
      Set.Shadows = ColorWheelToRGB(Lift);
      Set.Midtones = ColorWheelToRGB(Gamma);
      Set.Highlights = ColorWheelToRGB(Gain);
      // Ranges are stored as 0..1000 and used as 0..1, so 500 becomes 0.5.
      Set.K1 = float(C.Ranges->GetValue(0)) / 1000;
      Set.K2 = float(C.Ranges->GetValue(1)) / 1000;
      Set.K3 = float(C.Ranges->GetValue(2)) / 1000;
      RangedWheelsToCurves(Set, C.Red->Curve, C.Green->Curve, C.Blue->Curve);
    }
    // The mode is set only when it changes, through the on-screen control when one exists.
    if (C.CurveMode->Value != Mode) {
      if (TController* M = S.Controls.Find("CurvesMasterModeGlyphSwitch"))
        M->SetControllerValue(Mode);
      else
        C.CurveMode->SetValue(Mode);
    }
    return true;
  });
  // Updates the items, captions and histogram flag after the step, for the new mode.
  ModeChanged(Mode);
}

void TCurvesPage::MRGBSwitchClick(int32_t Index, TModifiers Mods, bool On) {
  TKromelSession& S = Session();
  // Ctrl resets Master (Index 0), or all three RGB curves, to the diagonal and turns that switch
  // off.
  if (CtrlHeld(Mods)) {
    Presets().Apply(Index == 0 ? _("Reset Master curve") : _("Reset RGB curves"), TSessionPresets::NoInvalidation,
                        [&](TKromelPreset& P) {
                          SetSwitch(S, MRGBGroup, Index, false);
                          if (Index == 0)
                            RGBCurve(P, 0).ResetDiagonal(2);
                          else
                            for (int32_t I = 1; I <= 3; ++I) RGBCurve(P, I).ResetDiagonal(2);
                          return true;
                        });
    return;
  }
  if ((Mods & modShift) != 0) {
    Presets().Apply(Index == 0 ? _("Smooth Master curve") : _("Smooth RGB curves"), TSessionPresets::NoInvalidation,
                        [&](TKromelPreset& P) {
                          SetSwitch(S, MRGBGroup, Index, true);
                          const int32_t First = Index == 0 ? 0 : 1, Last = Index == 0 ? 0 : 3;
                          // The curves' UpdateCount is raised on all of them before any smoothing
                          // and lowered only after every one has been thinned.
                          for (int32_t I = First; I <= Last; ++I) ++RGBCurve(P, I).UpdateCount;
                          for (int32_t I = First; I <= Last; ++I) RGBCurve(P, I).SmoothXY();
                          for (int32_t I = First; I <= Last; ++I) RGBCurve(P, I).ThinOut();
                          for (int32_t I = First; I <= Last; ++I) --RGBCurve(P, I).UpdateCount;
                          return true;
                        });
    return;
  }
  // Alt on Master first blends it 10 % toward the diagonal as its own step. It then falls through,
  // so the click records two steps.
  if ((Mods & modAlt) != 0 && Index == 0)
    Presets().Apply(_("Partial Master curve Reset"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
      SetSwitch(S, MRGBGroup, 0, true);
      RGBCurve(P, 0).BlendToDiagonal(0.1f);
      return true;
    });
  // Any click that gets this far marks both the 2D distributions and the signal path dirty.
  S.Dirty.Curves2DDistributionDirty = S.Dirty.SignalPathDirty = true;
  // After an Alt partial reset, the Master switch is forced on whatever state was clicked.
  if ((Mods & modAlt) != 0 && Index == 0) On = true;
  Presets().Apply((Index == 0 ? _("Switch Master curve ") : _("Switch RGB curves ")) +
                          (On ? "On" : "Off"),
                      TSessionPresets::NoInvalidation, [&](TKromelPreset&) {
                        SetSwitch(S, MRGBGroup, Index, On);
                        PageSwitchOn(S);
                        return true;
                      });
}

void TCurvesPage::SatLumSwitchClick(int32_t Index, TModifiers Mods, bool On) {
  if (Index < 0 || Index > 3) return;
  TKromelSession& S = Session();
  const std::string Name = CurveName(TCurvesBox::SatLum, Index, 0);
  // The step name comes from the modifiers: Shift on index 1 gives "Smooth Sat/Luma curve", and a
  // plain click gives "Turn on …" or "Turn off …".
  Presets().Apply(
      [&] {
        if (CtrlHeld(Mods)) return _("Reset ");
        if ((Mods & modShift) != 0) return _("Smooth ");
        return On ? _("Turn on ") : _("Turn off ");
      }() + Name + _(" curve"),
      0, [&](TKromelPreset& P) {
        // Ctrl returns the curve to neutral and turns it off; Shift smooths it and turns it on; a
        // plain click only sets the switch.
        if (CtrlHeld(Mods)) {
          ModelCurveNeutral(ModelCurve(P, Index), Index);
          SetSwitch(S, SatLumGroup, Index, false);
        } else if ((Mods & modShift) != 0) {
          SmoothAndThin(ModelCurve(P, Index));
          SetSwitch(S, SatLumGroup, Index, true);
        } else {
          SetSwitch(S, SatLumGroup, Index, On);
        }
        return true;
      });
}

void TCurvesPage::SetMasterOrder(int32_t Position) {
  TKromelSession& S = Session();
  // The order decides how Master and RGB combine, so both downstream flags are raised.
  S.Dirty.Curves2DDistributionDirty = S.Dirty.SignalPathDirty = true;
  Presets().Apply(_("Switch Master/RGB curve order"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (TController* C = S.Controls.Find("CurvesMasterBeforeAfterGlyphSwitch"))
      C->SetControllerValue(Position);
    else
      P.RGBCurves->MasterBefore->SetValue(Position);
    return true;
  });
}

// Wraps the wheel and rings handlers once, when the page is created.
TCurvesPage::TCurvesPage(TPageContext& Context) : TPageModel(Context) { BindWheelSteps(); }

TCurvesPage::~TCurvesPage() {
  // The histogram job, whose OnDone captures this page, is released before the handlers are
  // restored.
  FHistogramJob.reset();
  // Restores the saved handlers in reverse order of saving, so each slot gets back what it held
  // before binding.
  for (auto It = FWheelEnds.rbegin(); It != FWheelEnds.rend(); ++It) *It->first = std::move(It->second);
}

void TCurvesPage::BindWheelSteps() {
  // A non-empty FWheelEnds means the handlers are already wrapped; wrapping them again would chain
  // them twice.
  if (!FWheelEnds.empty()) return;
  TKromelSession& S = Session();
  const char* const Wheels[3] = {"ColorWheelOffset", "ColorWheelGamma", "ColorWheelGain"};
  for (int32_t I = 0; I < 3; ++I)
    if (auto* W = Find<TColorWheelControl>(S, Wheels[I])) {
      // A wheel moved by the user turns RGB and the page on, so the
      // preview follows the drag.
      FWheelEnds.emplace_back(&W->OnChange, W->OnChange);
      // The wrapper switches RGB and the page on only when no update lock is held and the change
      // is no parameter echo. It then calls the handler it replaced.
      W->OnChange = [this, W, Next = W->OnChange](void* Sender) {
        TKromelSession& Ses = Session();
        if (Ses.UpdateLockCount() == 0 && W->ParameterEcho == 0) {
          SetSwitch(Ses, MRGBGroup, 1, true);
          PageSwitchOn(Ses);
        }
        if (Next) Next(Sender);
      };
      FWheelEnds.emplace_back(&W->OnChangeEnd, W->OnChangeEnd);
      // A change end records a step named after wheel I. The gesture kind is read and reset to
      // Drag for the next gesture.
      W->OnChangeEnd = [this, I, W](void*) {
        WheelChangeEnd(I, std::exchange(W->Gesture, TGestureKind::Drag), W);
      };
    }
  if (auto* Rings = Find<TMultiRangeControl>(S, "RingsMultiRangeScrollBar")) {
    FWheelEnds.emplace_back(&Rings->OnChangeEnd, Rings->OnChangeEnd);
    // The rings' change end records the range step through RingsChangeEnd.
    Rings->OnChangeEnd = [this](void*) { RingsChangeEnd(); };
  }
}

// ---- one-shot commands

std::string TCurvesPage::BlendHint() const {
  TController* Depth = Session().Controls.Find("CurvesRGBDepthGlyphScrollBar");
  // Shows 100 % when the depth control is not present.
  return _("Blend: ") + std::to_string(Depth != nullptr ? Depth->GetControllerValue() : 100) + "%";
}

void TCurvesPage::ResetCurves(bool FromPageList) {
  TKromelSession& S = Session();
  Presets().Apply(_("Curves Reset"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    // When called from the page list, the model curves are reset as well.
    if (FromPageList) AllModelCurvesNeutral(S, P);
    for (int32_t I = 0; I < 4; ++I) RGBCurve(P, I).ResetDiagonal(2);
    if (TController* Depth = S.Controls.Find("CurvesRGBDepthGlyphScrollBar"))
      Depth->SetControllerValue(100);
    // Turns off Sat/Luma, Master, RGB and the page itself.
    SetSwitch(S, SatLumGroup, 1, false);
    SetSwitch(S, MRGBGroup, 0, false);
    SetSwitch(S, MRGBGroup, 1, false);
    PageSwitchOn(S, false);
    return true;
  });
  // The A/B and C/L distributions are marked dirty after the step.
  S.Dirty.ABDistributionDirty = S.Dirty.CLDistributionDirty = true;
}

void TCurvesPage::ResetMasterRGB() {
  TKromelSession& S = Session();
  Presets().Apply(_("Reset Master & RGB curves"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    for (int32_t I = 0; I < 4; ++I) RGBCurve(P, I).ResetDiagonal(2);
    for (const char* W : {"ColorWheelOffset", "ColorWheelGamma", "ColorWheelGain"})
      if (auto* C = Find<TColorWheelControl>(S, W)) C->ResetDot();
    for (int32_t I = 0; I < 4; ++I) SetSwitch(S, MRGBGroup, I, false);
    if (auto* Rings = Find<TMultiRangeControl>(S, "RingsMultiRangeScrollBar")) {
      Rings->SetDotPosition(0, 0);
      Rings->SetDotPosition(1, 500);
      // Rings go back to 0, 500 and 1000, the ends and the middle of their range.
      Rings->SetDotPosition(2, 1000);
    }
    return true;
  });
}

void TCurvesPage::Invert(int32_t CurrentEnvelope) {
  TKromelSession& S = Session();
  // Envelope 0 transposes Master; any other envelope transposes all three RGB curves.
  const bool RGB = CurrentEnvelope != 0;
  Presets().Apply(RGB ? _("RGB curves Invert") : _("Master curve Invert"), TSessionPresets::NoInvalidation,
                      [&](TKromelPreset& P) {
                        if (RGB)
                          for (int32_t I = 1; I <= 3; ++I) RGBCurve(P, I).Transpose();
                        else
                          RGBCurve(P, 0).Transpose();
                        SetSwitch(S, MRGBGroup, RGB ? 1 : 0, true);
                        PageSwitchOn(S);
                        return true;
                      });
}

void TCurvesPage::Smooth(int32_t CurrentEnvelope, bool Shift) {
  // Shift smooths Master whatever envelope is current.
  const bool Master = Shift || CurrentEnvelope == 0;
  Presets().Apply(Master ? _("Smooth Master curve") : _("Smooth RGB curves"), TSessionPresets::NoInvalidation,
                      [&](TKromelPreset& P) {
                        if (Master)
                          SmoothAndThin(RGBCurve(P, 0));
                        else
                          for (int32_t I = 1; I <= 3; ++I) SmoothAndThin(RGBCurve(P, I));
                        return true;
                      });
}

void TCurvesPage::MasterToRGB() { MasterCurveToRGB(Presets()); }

void TCurvesPage::RandomizeCurves() {
  TKromelSession& S = Session();
  const int32_t Mode = CurveMode();
  Presets().Apply(
      _("Randomize curves"), TSessionPresets::NoInvalidation,
      [&](TKromelPreset& P) {
        // The wheel modes randomize the three wheel points; the other modes randomize the R, G and
        // B curves.
        if (Mode == rcm3Way || Mode == rcmSMH) {
          for (TControlledParameterColorWheel* W : std::initializer_list<TControlledParameterColorWheel*>{P.RGBCurves->Offset, P.RGBCurves->Gamma, P.RGBCurves->Gain}) {
            W->Point.X = RandomInteger(61) - 30;
            W->Point.Y = RandomInteger(61) - 30;
            W->Point.Brightness = RandomInteger(21) - 10;
          }
        } else {
          for (int32_t I = 1; I <= 3; ++I) RGBCurve(P, I).Randomize(3);
        }
        // The RGB item is selected instead of Master, so the result is in view.
        if (MRGBItemIndex == 0) MRGBItemIndex = 1;
        SetSwitch(S, MRGBGroup, 1, true);
        PageSwitchOn(S);
        return true;
      },
      true);
}

// Runs Repair on RGB curves First..Last (0 Master, 1..3 R, G, B) as one named step.
void TCurvesPage::RepairCurves(const std::string& Step, int32_t First, int32_t Last,
                               void (*Repair)(TEnvelopeDots&)) {
  Session().Dirty.Curves2DDistributionDirty = true;
  Presets().Apply(Step, TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    for (int32_t I = First; I <= Last; ++I) Repair(RGBCurve(P, I));
    return true;
  });
}

void TCurvesPage::RemoveMasterShelf() {
  RepairCurves(_("Remove Master curve shelf areas"), 0, 0, [](TEnvelopeDots& C) { C.RemoveShelfAreas(); });
}

void TCurvesPage::RemoveRGBShelf() {
  RepairCurves(_("Remove RGB curves shelf areas"), 1, 3, [](TEnvelopeDots& C) { C.RemoveShelfAreas(); });
}

void TCurvesPage::RemoveRGBNonMonotonic() {
  RepairCurves(_("Remove non-monotonic points in RGB curves"), 1, 3,
               [](TEnvelopeDots& C) { C.RemoveNonMonotonicDots(); });
}

void TCurvesPage::MakeRGBMonotonous() {
  RepairCurves(_("Make RGB curves monotonous"), 1, 3, [](TEnvelopeDots& C) { C.MakeMonotonous(); });
}

void TCurvesPage::WheelChangeEnd(int32_t Wheel, TGestureKind Gesture, const void* Key) {
  // Ignored under the update lock and for wheels outside 0..2.
  if (Session().UpdateLockCount() > 0 || Wheel < 0 || Wheel > 2) return;
  static const char* const ThreeWay[3] = {N_("Change Offset ring"), N_("Change Gamma ring"),
                                          N_("Change Gain ring")};
  static const char* const Ranged[3] = {N_("Change Shadows ring"), N_("Change Midtones ring"),
                                        N_("Change Highlights ring")};
  // 3-Way names the wheels Offset/Gamma/Gain; every other mode uses Shadows/Midtones/Highlights.
  DragEnd(_(CurveMode() == rcm3Way ? ThreeWay[Wheel] : Ranged[Wheel]), Key, StepMergeOf(Gesture));
}

void TCurvesPage::RingsChangeEnd() {
  // Ignored under the update lock, like the wheel ends.
  if (Session().UpdateLockCount() > 0) return;
  DragEnd(_("Change 3-Way correction range"));
}

// ---- luminance/saturation box

void TCurvesPage::ResetModelCurves() {
  TKromelSession& S = Session();
  Presets().Apply(_("Reset Model curves"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    AllModelCurvesNeutral(S, P);
    return true;
  });
}

void TCurvesPage::ResetAllModelCurves() {
  TKromelSession& S = Session();
  Presets().Apply(_("Model Curves Reset"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    AllModelCurvesNeutral(S, P);
    // Unlike ResetModelCurves, this also resets the RGB depth to 100 and marks the A/B and C/L
    // distributions dirty.
    if (TController* Depth = S.Controls.Find("CurvesRGBDepthGlyphScrollBar"))
      Depth->SetControllerValue(100);
    return true;
  });
  S.Dirty.ABDistributionDirty = S.Dirty.CLDistributionDirty = true;
}

void TCurvesPage::HighlightDot(int32_t SelectedX) {
  // Maps the dot's X from 0..16384 to 0..100, so 8192 becomes 50.
  DragPreview(smCurvesSatLuma, nullptr, 1, SelectedX * 100 / 16384);
}

bool TCurvesPage::Highlighting() const { return Session().Pipeline().PreviewMode == smCurvesSatLuma; }

void TCurvesPage::EndHighlight() {
  // Ends only this page's Sat/Luma preview, not a preview started by another page.
  if (!Highlighting()) return;
  DragPreviewEnd();
}

void TCurvesPage::SwapLuminanceMaster() {
  Presets().Apply(_("Swap Master and Luminance curves"), TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
    // Swaps the two curves through Work, so neither is lost part-way.
    TEnvelopeDots Work;
    Work.CopyFrom(&RGBCurve(P, 0));
    RGBCurve(P, 0).CopyFrom(&ModelCurve(P, 0));
    ModelCurve(P, 0).CopyFrom(&Work);
    return true;
  });
}

void TCurvesPage::RemoveLuminanceShelf() {
  Presets().Apply(_("Remove Luminance curve shelf areas"), TSessionPresets::NoInvalidation, [](TKromelPreset& P) {
    ModelCurve(P, 0).RemoveShelfAreas();
    return true;
  });
}

namespace {

// Every dot's distance through Map (chroma in, chroma out on 0..130);
// throws when a result is not a distance.
template <class TMap>
void MapDistances(T2DEnvelopeDots& Grid, TMap Map, float& Current,
                  const std::function<void(int32_t)>& Step) {
  // Index counts dots column by column, which is the order Step reports them in.
  int32_t Index = 0;
  for (int32_t C = 0; C < Grid.ColCount; ++C)
    for (int32_t R = 0; R < Grid.RowCount; ++R) {
      if (Step) Step(Index);
      ++Index;
      TDotPoint& D = Grid.Dots[size_t(C)][size_t(R)];
      // Distances are stored in tenths, so 650 becomes 65.0 on the 0..130 chroma scale.
      const float S = float(D.GetDistance()) / 10;
      // Current keeps the value being mapped, for the caller's error message.
      Current = S;
      const float V = Map(S);
      // A non-finite, negative or oversized result throws, which stops the whole step before any
      // live grid changes.
      if (!std::isfinite(V) || V < 0 || V > 100000) throw std::range_error("distance");
      D.SetDistance(int32_t(std::nearbyint(V * 10)));
      // Every mapped dot is pinned.
      D.Pinned = true;
    }
}

// The two A/B grids as work copies put back only when both are done.
struct TGridPair {
  // Work[0] is Highlights and Work[1] is Shadows; both start as copies of the live grids.
  explicit TGridPair(TKromelPreset& P) : Live{&P.ABGrid->Highlights->Grid, &P.ABGrid->Shadows->Grid} {
    for (int32_t I = 0; I < 2; ++I) Work[I].Assign(*Live[I]);
  }
  // Copies both work grids back and signals the change; callers reach this only when both were
  // mapped without error.
  void Commit() {
    for (int32_t I = 0; I < 2; ++I) {
      Live[I]->Assign(Work[I]);
      Live[I]->DoChange();
    }
  }
  T2DEnvelopeDots* Live[2];
  T2DEnvelopeDots Work[2];
};

}  // namespace

std::function<void(int32_t)> TCurvesPage::StepOf(int32_t Grid) const {
  // Returns null when no ExchangeStep is set, so MapDistances skips per-dot reporting.
  if (!ExchangeStep) return nullptr;
  return [this, Grid](int32_t Dot) { ExchangeStep(Grid, Dot); };
}

bool TCurvesPage::ApplySaturationToABGrid() {
  TKromelSession& S = Session();
  float Current = 0;
  const bool Done = Presets().Apply(_("Apply Saturation curve to A/B grid"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    const TEnvelopeDots& Sat = ModelCurve(P, 3);
    TGridPair Grids(P);
    try {
      for (int32_t I = 0; I < 2; ++I) {
        MapDistances(
            Grids.Work[I], [&](float Sv) { return Sat.GetValueS(Sv / 130 * 16384) / 32768 * 130; }, Current,
            StepOf(I));
        Grids.Work[I].InterpolateUntouchedDots();
      }
    } catch (...) {
      PlatformShowMessage("Exception in CurvesMenuApplySaturationCurveToAB, Sat=" +
                          FloatToStrD1(Current));
      // Returning false abandons the step; only the work copies were changed, so the live grids
      // stay as they were.
      return false;
    }
    Grids.Commit();
    // Turns on the A/B page (pages button 2) and turns off the saturation curve, whose effect now
    // lives in the grids.
    SetSwitch(S, PagesGroup, 2, true);
    SetSwitch(S, SatLumGroup, 3, false);
    return true;
  });
  if (Done) S.Dirty.ABDistributionDirty = true;
  return Done;
}

bool TCurvesPage::ExtractSaturationFromABGrid() {
  TKromelSession& S = Session();
  int32_t Index = 0;
  const bool Done = Presets().Apply(_("Extract Saturation curve from A/B grid"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    TGridPair Grids(P);
    TEnvelopeDots Sat;
    Sat.CopyFrom(&ModelCurve(P, 3));
    try {
      // Rebuilds the curve as a diagonal; each of its dots is then measured.
      Sat.ResetDiagonal(16);
      const bool Double = P.ABGrid->Double->Value > 0;
      for (Index = 0; Index < Sat.NumDots; ++Index) {
        // The dot's X (0..16384) becomes chroma: 8192 gives 65.
        const float Sv = float(Sat.Dot(Index).X) * (1.0f / 16384) * 130;
        float Max = 0;
        // With Double set, both grids are probed; otherwise only Highlights (Work[0]) is.
        for (int32_t G = 0; G < (Double ? 2 : 1); ++G)
          for (int32_t J = 0; J < 32; ++J) {
            // 32 directions, 11.25° apart, at chroma Sv (grid units are tenths). Each direction is
            // taken through the grid.
            const double Theta = J * M_PI / 16;
            float X = float(10 * Sv * std::cos(Theta)), Y = float(10 * Sv * std::sin(Theta)), Z = 0;
            Grids.Work[G].Interpolation(X, Y, Z);
            const float R = std::sqrt(X * X + Y * Y) / 10;
            if (!std::isfinite(R)) throw std::range_error("radius");
            Max = std::max(Max, R);
          }
        // The largest radius any direction reaches becomes the dot's Y on 0..32768, capped at
        // EnvelopeMaxY.
        Sat.Dot(Index).Y = std::min(EnvelopeMaxY, int32_t(std::nearbyint(Max / 130 * 32768)));
      }
      Sat.CalcSpline();
      TEnvelopeDots Inverse;
      float Unused = 0;
      Inverse.CopyFrom(&Sat);
      // The transposed curve maps chroma back, so the grids give up the saturation the curve now
      // adds.
      Inverse.Transpose();
      for (int32_t I = 0; I < 2; ++I)
        MapDistances(
            Grids.Work[I], [&](float Sv) { return Inverse.GetValueS(Sv / 130 * 16384) / 32768 * 130; },
            Unused, StepOf(I));
      for (T2DEnvelopeDots& G : Grids.Work) G.FixGridSavingAngle();
      for (T2DEnvelopeDots& G : Grids.Work) G.InterpolateUntouchedDots();
    } catch (...) {
      // Index tells which curve dot was being measured when the exception hit.
      PlatformShowMessage("Exception in ExtractSaturationcurvefromABgrid, I=" + std::to_string(Index));
      return false;
    }
    Grids.Commit();
    // Written only after the grids are committed, so a failure leaves both the curve and the grids
    // unchanged.
    ModelCurve(P, 3).CopyFrom(&Sat);
    // The look stays: the saturation the grids gave up is the curve's now.
    SetSwitch(S, SatLumGroup, 3, true);
    PageSwitchOn(S);
    return true;
  });
  if (Done) S.Dirty.ABDistributionDirty = true;
  return Done;
}

// ---- curves from images

bool TCurvesPage::WorkImage32(TImage32& Image, int32_t Stage, bool Dither) const {
  const TKromelSession& S = Session();
  // False with no session image loaded.
  if (S.Image.Width <= 0 || S.Image.Height <= 0) return false;
  S.Image.CopyToImage32(Image);
  // Stage -1 returns the image without applying any stage.
  if (Stage >= 0) ThroughStage(S, Stage, Image, Dither);
  return Image.Width > 0;
}

std::unique_ptr<T3DLut> TCurvesPage::MaskLutCopy() const {
  // Without DegradeMasked, no mask is applied.
  if (!DegradeMasked) return nullptr;
  // A mask that is switched off masks nothing.
  const bool MaskOn = Session().ReadPreset([](const TKromelPreset& P) {
    const TMaskAdjustments* M = P.MaskUnit();
    return M != nullptr && M->Enabled->Value > 0;
  });
  if (!MaskOn) return nullptr;
  TKromelPresetCalculator& Calc = Session().Pipeline().Calculator;
  // The calculator's mask LUT is read under its preset lock. The copy lets the caller use it after
  // the lock is released.
  std::unique_lock<TPresetLock> Stages(Calc.PresetLock);
  if (!Calc.LutMask || Calc.LutMask->IsEmpty()) return nullptr;
  auto Copy = std::make_unique<T3DLut>();
  if (!Copy->CopyFrom(*Calc.LutMask)) return nullptr;
  return Copy;
}

void TCurvesPage::ApplyMask(TImage32& Image) const {
  if (Image.Size <= 0) return;
  if (const std::unique_ptr<T3DLut> Mask = MaskLutCopy()) ApplyMaskLut(*Mask, Image);
}

void TCurvesPage::ApplyMaskLut(const T3DLut& Mask, TImage32& Image) {
  // Alpha is reset first, because ProcessMaskAlpha writes the mask into the output's alpha.
  MakeOpaque(Image);
  TImage32 Out;
  Out.Alloc(Image.Width, Image.Height);
  ProcessMaskAlpha(Mask, Image, Image, Out);
  Image.Copy(Out);
}

bool TCurvesPage::DeGrade(bool Shift) {
  TKromelSession& S = Session();
  // Nothing is done without a session image.
  if (S.Image.Width <= 0 || S.Image.Height <= 0) return false;
  // One gesture: the mode switch and the curves are one step, and a
  // De-grade that builds nothing leaves the preset as it was.
  struct TGiveUp {
    TSessionPresets::TDrag& Drag;
    // An edit made meanwhile stays as it is (a drag of it goes on).
    bool Keep = false;
    // Cancels the drag unless Keep is set. When kept, it ends an active drag with no step name, so
    // edits made meanwhile stay.
    ~TGiveUp() {
      if (!Keep)
        Drag.Cancel();
      else if (Drag.Active())
        (void)Drag.End({});
    }
  } GiveUp{TPageModel::FDrag};
  // Modes above 1 are switched to mode 0 as the first step of the drag.
  if (CurveMode() > 1)
    DragStep(TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
      if (TController* M = S.Controls.Find("CurvesMasterModeGlyphSwitch"))
        M->SetControllerValue(0);
      else
        P.RGBCurves->CurveMode->SetValue(0);
      return true;
    });
  // What the job reads is taken here; the whole-image work runs off this
  // thread with the progress shown (the window is held meanwhile, so the
  // image stays as it is).
  const std::unique_ptr<T3DLut> Mask = MaskLutCopy();
  // The job reads the image through stage 6.
  const std::shared_ptr<const T3DLut> Stage = S.Pipeline().Readouts().Stage(6);
  const int32_t Levels = DegradeLevels(S);
  const int32_t Method = ExtractMethod;
  const std::string StepName = _("Calculate Degrade curve");
  TEnvelopeDots R, G, B;
  // Snapshot of the curve mode and the R, G, B curves, compared after the job to detect edits made
  // while it ran.
  const auto Part = [&] { return S.ReadPreset([](const TKromelPreset& P) { return RGBJobPart(P); }); };
  const std::vector<TCurveDotPoint> Started = Part();
  // The job starts from copies of the current curves, since ExtractCurvesFromImage writes into R,
  // G and B.
  S.ReadPreset([&](const TKromelPreset& P) {
    R.CopyFrom(&P.RGBCurves->Red->Curve);
    G.CopyFrom(&P.RGBCurves->Green->Curve);
    B.CopyFrom(&P.RGBCurves->Blue->Curve);
    return true;
  });
  bool Built = false;
  {
    TJobScope Job(S.Progress, StepName);
    const TImage64& Source = S.Image;
    S.RunJob([&] {
      TImage32 W;
      Source.CopyToImage32(W);
      if (W.Width <= 0) return;
      // Progress marks at 25 % and 60 %; a cancel at either point stops the job before its next
      // phase.
      Job.Step(0.25);
      if (Job.Cancelled()) return;
      if (Mask) ApplyMaskLut(*Mask, W);
      if (Stage && !Stage->IsEmpty()) {
        TImage32 Out;
        Out.Alloc(W.Width, W.Height);
        ProcessImage(*Stage, W, Out, false);
        // The pixels keep their alpha (the extraction counts only opaque ones).
        for (int64_t I = 0; I < W.Size; ++I) Out.Pixels[I].BGRA.A = W.Pixels[I].BGRA.A;
        W.Copy(Out);
      }
      Job.Step(0.6);
      if (Job.Cancelled()) return;
      // Shift is passed to ExtractCurvesFromImage inverted.
      Built = ExtractCurvesFromImage(W, &R, &G, &B, Method, !Shift, Levels);
    });
    // The window served its events meanwhile: the curves it would replace
    // may have been edited since.
    GiveUp.Keep = Part() != Started;
    // On cancel, GiveUp cancels the drag, so an earlier mode switch is undone too, unless the
    // preset was edited meanwhile.
    if (Job.Cancelled()) return false;
    Job.Succeed(Built);
  }
  if (!Built) return false;
  // An edit made while the job ran wins: the result is dropped and a popup says so.
  if (GiveUp.Keep) {
    SayJobCancelledByEdit(Presets(), StepName);
    return false;
  }
  // The built curves become the drag's second step, and DragEnd names the whole gesture. If
  // nothing is applied, GiveUp cancels the drag.
  const bool Applied = DragStep(TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    return BuildRGBCurvesIn(P, [&](TEnvelopeDots& R2, TEnvelopeDots& G2, TEnvelopeDots& B2) {
      R2.CopyFrom(&R);
      G2.CopyFrom(&G);
      B2.CopyFrom(&B);
      return true;
    });
  });
  if (Applied) DragEnd(StepName);
  return Applied;
}

bool TCurvesPage::BuildRGBCurves(const std::string& Step,
                                 const std::function<bool(TEnvelopeDots&, TEnvelopeDots&, TEnvelopeDots&)>& Build) {
  return Presets().Apply(Step, TSessionPresets::NoInvalidation,
                         [&](TKromelPreset& P) { return BuildRGBCurvesIn(P, Build); });
}

// Builds on copies of the R, G and B curves, so a Build that returns false leaves the preset's
// curves untouched.
bool TCurvesPage::BuildRGBCurvesIn(
    TKromelPreset& P, const std::function<bool(TEnvelopeDots&, TEnvelopeDots&, TEnvelopeDots&)>& Build) {
  TKromelSession& S = Session();
  {
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    TEnvelopeDots R, G, B;
    R.CopyFrom(&C.Red->Curve);
    G.CopyFrom(&C.Green->Curve);
    B.CopyFrom(&C.Blue->Curve);
    if (!Build(R, G, B)) return false;
    C.Red->Curve.CopyFrom(&R);
    C.Green->Curve.CopyFrom(&G);
    C.Blue->Curve.CopyFrom(&B);
    // After a build, the RGB item is selected and the RGB switch and the page are turned on.
    if (MRGBItemIndex == 0) MRGBItemIndex = 1;
    SetSwitch(S, MRGBGroup, 1, true);
    PageSwitchOn(S);
    return true;
  }
}

bool TCurvesPage::CurvesFromImage(TImage32& Image, const std::string& Step, bool Shift) {
  const TKromelSession& S = Session();
  const int32_t Levels = DegradeLevels(S);
  TImage32 W;
  // With ImportInverted, W is the session image, masked and taken through stage 3.
  if (ImportInverted) {
    if (!WorkImage32(W, -1, false)) return false;
    ApplyMask(W);
    ThroughStage(S, 3, W, true);
  }
  return BuildRGBCurves(Step, [&](TEnvelopeDots& R, TEnvelopeDots& G, TEnvelopeDots& B) {
    if (!ImportInverted) return ExtractCurvesFromImage(Image, &R, &G, &B, ExtractMethod, false, Levels);
    // W's curves, extracted with the flag true, are combined with the given image's curves through
    // ApplyCurve. Without Shift, all three are smoothed afterwards.
    if (!ExtractCurvesFromImage(W, &R, &G, &B, ExtractMethod, true, Levels)) return false;
    TEnvelopeDots WR, WG, WB;
    if (!ExtractCurvesFromImage(Image, &WR, &WG, &WB, ExtractMethod, false, Levels)) return false;
    R.ApplyCurve(&WR);
    G.ApplyCurve(&WG);
    B.ApplyCurve(&WB);
    if (!Shift)
      for (TEnvelopeDots* E : {&R, &G, &B}) E->SmoothXY();
    return true;
  });
}

bool TCurvesPage::ImportCurvesFromFile(const std::string& FileName, bool Shift) {
  // A pipe or a device would hold the reader for good.
  if (!CanReadRegularFile(FileName, 0)) {
    PlatformShowMessage(MissingFileText(FileName));
    return false;
  }
  TImage32 Image;
  // Watch shows the fallback message only if the loader has not shown one itself.
  const TMessageWatch Watch;
  if (!LoadImage32FromFile(Image, FileName) || Image.Width <= 0) {
    Watch.ShowUnlessShown("Kromel Pro: Exception in ExtractCurves from " + FileName);
    return false;
  }
  // The mask applies to the loaded image too, as it does for the reference in Grade.
  ApplyMask(Image);
  return CurvesFromImage(Image, _("Import curves from file"), Shift);
}

bool TCurvesPage::Grade(bool Shift) {
  TKromelSession& S = Session();
  const TImage64& Ref = S.ReferenceImage;
  // The reference image needs more than one pixel in each direction.
  if (Ref.Width <= 1 || Ref.Height <= 1 || Ref.Pixels == nullptr) {
    PlatformShowMessage(
        _("To copy grading curves from reference image, please load the reference image first."));
    return false;
  }
  TImage32 Image;
  Ref.CopyToImage32(Image);
  ApplyMask(Image);
  const bool Done = CurvesFromImage(Image, _("RGB curves grade to reference"), Shift);
  // The caption is updated only when curves were built.
  if (Done) S.Notify([](TSessionView& V) { V.UpdateCaption(); });
  return Done;
}

void TCurvesPage::MoveEndDots(TEnvelopeDots* const (&Curves)[3], TColor Colour, bool White) {
  for (int32_t K = 0; K < 3; ++K) {
    TEnvelopeDots& C = *Curves[K];
    TEnvelopeDots Start;
    Start.CopyFrom(&C);
    // Curve K takes byte K of Colour.
    const int32_t Byte = int32_t((Colour >> (8 * K)) & 255u);
    const int32_t Index = White ? C.NumDots - 1 : 0;
    // The first dot (black) or last dot (white) moves to X = byte*16384/255: 255 gives 16384, and
    // 128 gives 8224.
    C.Dot(Index).X = Byte * 16384 / 255;
    // StretchFrom adjusts the rest of the curve relative to Start.
    C.StretchFrom(&Start, Index);
    C.CalcSpline();
  }
}

bool TCurvesPage::AutoBlackWhite(bool White) {
  TKromelSession& S = Session();
  if (S.Image.Width <= 0 || S.Image.Height <= 0) return false;
  const std::string StepName = White ? _("Curves Auto White") : _("Curves Auto Black");
  // The whole image is measured off this thread (the window is held
  // meanwhile, so the image stays as it is).
  const TImage64& Source = S.Image;
  const std::shared_ptr<const T3DLut> Stage = S.Pipeline().Readouts().Stage(3);
  // Preference 0 asks CalcAverageColor for averages.
  const bool Average = S.Preferences().CurvesAutoBW == 0;
  TColor Min = 0, Max = 0;
  bool Measured = false;
  // The result moves the end dot on the curves as they are then: only a
  // move of that dot meanwhile would be overwritten.
  const auto Part = [&] {
    return S.ReadPreset([&](const TKromelPreset& P) { return RGBJobPart(P, White ? 1 : 0); });
  };
  const std::vector<TCurveDotPoint> Started = Part();
  {
    TJobScope Job(S.Progress, StepName);
    S.RunJob([&] {
      TImage32 W;
      Source.CopyToImage32(W);
      // The image is halved before the stage and the three filter passes.
      W.DownSample2x();
      Job.Step(0.3);
      if (Job.Cancelled()) return;
      ThroughStageLut(Stage.get(), W, false);
      // White runs three FilterMin passes, and black runs three MaxFilter4 passes.
      for (int32_t I = 0; I < 3; ++I) {
        if (White)
          W.FilterMin();
        else
          W.MaxFilter4();
      }
      Job.Step(0.8);
      if (Job.Cancelled()) return;
      // White later uses Max and black uses Min.
      CalcAverageColor(W, Min, Max, Average);
      Measured = true;
    });
    if (Job.Cancelled()) return false;
    Job.Succeed(Measured);
  }
  if (!Measured) return false;
  // The snapshot compares only the end dot that will move, together with the curve mode.
  if (Part() != Started) {
    SayJobCancelledByEdit(Presets(), StepName);
    return false;
  }
  return Presets().Apply(StepName, TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    TEnvelopeDots* Curves[3] = {&RGBCurve(P, 1), &RGBCurve(P, 2), &RGBCurve(P, 3)};
    // Moves the last dot for white and the first for black on each of R, G and B.
    MoveEndDots(Curves, White ? Max : Min, White);
    SetSwitch(S, MRGBGroup, 1, true);
    PageSwitchOn(S);
    return true;
  });
}

bool TCurvesPage::EqualizeLuminanceCurve() {
  TKromelSession& S = Session();
  std::vector<float> L;
  bool Have = false;
  const auto Part = [&] {
    return S.ReadPreset([](const TKromelPreset& P) { return DotsOf(P.ModelCurves->Luminance->Curve); });
  };
  const std::vector<TCurveDotPoint> Started = Part();
  // Without an image nothing is measured, yet the step still turns the Luminance switch and the
  // page on.
  if (S.Image.Width > 0 && S.Image.Height > 0) {
    // The histogram of the whole image is measured off this thread.
    const TImage64& Source = S.Image;
    // Histograms are taken after stage 1.
    const std::shared_ptr<const T3DLut> Stage = S.Pipeline().Readouts().Stage(1);
    TJobScope Job(S.Progress, _("Equalize Luminance curve"));
    const bool Ran = S.RunJob([&] {
      TImage32 W;
      Source.CopyToImage32(W);
      if (W.Width <= 0) return;
      Job.Step(0.3);
      if (Job.Cancelled()) return;
      ThroughStageLut(Stage.get(), W, false);
      Job.Step(0.7);
      if (Job.Cancelled()) return;
      std::vector<float> CL, Ch;
      // 64 bins each; only L is kept after the job.
      TSamples SL(L, 64), SCL(CL, 64), SCh(Ch, 64);
      CalcLightnessChromaHistograms(W, SL.S, SCL.S, SCh.S, false);
      // Non-zero bins are lifted slightly: 0.5 becomes (0.5+0.02)/1.02, about 0.51.
      for (float& V : L)
        if (V != 0) V = (V + 0.02f) / 1.02f;
      Have = true;
    });
    if (Job.Cancelled()) return false;
    Job.Succeed(Ran && Have);
    // If RunJob reports failure, no histogram is used and a message is shown.
    if (!Ran) {
      Have = false;
      PlatformShowMessage("Kromel Pro: Exception in EqualizeLuminanceCurve");
    }
    // The curve it replaces was edited while it ran.
    if (Part() != Started) {
      SayJobCancelledByEdit(Presets(), _("Equalize Luminance curve"));
      return false;
    }
  }
  // With Have false, the step only turns the switches on.
  return Presets().Apply(_("Equalize Luminance curve"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (Have) {
      // The histogram as measured (a TSamples would clear it first).
      std::vector<float> Copy = L;
      TSample32 SL;
      SL.Count = int64_t(Copy.size());
      SL.Data = Copy.data();
      EqualizeHistogramByCurve(SL, ModelCurve(P, 0), 0, 255, DegradeLevels(S), false);
    }
    SetSwitch(S, SatLumGroup, 0, true);
    PageSwitchOn(S);
    return true;
  });
}

// ---- curve files

bool TCurvesPage::LoadRGBCurves(const std::string& FileName) {
  if (UpperFileExtension(FileName) == ".XMP") {
    // Written for other programs; the dispatcher ignores these files.
    PlatformShowMessage(_("Curves can't be loaded from Camera Raw settings (.xmp); load the "
                          ".acv, .lrtemplate or .copreset curves instead: ") + FileName);
    return false;
  }
  // A 1D cube (as the page saves the master curve) is refused by the
  // reader with the reason; a 3D one goes on to the dispatcher.
  if (UpperFileExtension(FileName) == ".CUBE" && !LoadFromCube(nullptr, FileName, true)) return false;
  // Every extension other than .ACV is handled by the session's file dispatcher.
  if (UpperFileExtension(FileName) != ".ACV") {
    TSessionFiles Files(Session(), Presets());
    return Files.LoadAnyFile(FileName, false, true) == TLoadOutcome::Loaded;
  }
  return Presets().Apply(_("Load RGB curves"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    // A failed ACV load returns false, which abandons the step.
    if (!LoadACVCurves(FileName, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve, &C.Blue->Curve))
      return false;
    // Shown at once: master, RGB and the page go on.
    SetSwitch(Session(), MRGBGroup, 0, true);
    SetSwitch(Session(), MRGBGroup, 1, true);
    PageSwitchOn(Session());
    return true;
  });
}

bool TCurvesPage::SaveRGBCurves(const std::string& FileName, std::string* Written) {
  TKromelSession& S = Session();
  const TKromelPreset& P = S.Preset();
  const TRGBCurvesAdjustments& C = *P.RGBCurves;
  const std::string Ext = UpperFileExtension(FileName);
  // The colour space comes from the context's callback when one is set, otherwise from the image
  // profile description.
  const TImageProfile Space = Context.ImageColorSpace
                                  ? TImageProfile(Context.ImageColorSpace())
                                  : ImageColorSpaceFromDescription(S.ImageProfileDescription);
  std::string Name = FileName;
  bool Saved = false;
  if (Ext == ".LUX") {
    // The writer takes a preset of its own.
    TKromelPreset Work;
    Saved = CopyPresetStateWithoutLut(P, Work) && SaveSectionPresetToFile(Work, Name, Work.RGBCurves);
  } else if (Ext == ".CUBE") {
    Saved = SaveCurveAs1DCube(Name, C.Master->Curve, Space);
  } else if (Ext == ".COPRESET") {
    Saved = SaveCaptureOneCurves(Name, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                                 &C.Blue->Curve, &P.ModelCurves->Luminance->Curve);
  } else if (Ext == ".RTC") {
    Saved = SaveRTCCurve(Name, C.Master->Curve);
  } else if (Ext == ".LRTEMPLATE" || Ext == ".XMP") {
    // Copies are converted from the image space to ipMelissaRGB, so the live curves stay
    // unchanged.
    TEnvelopeDots Copies[4];
    const TEnvelopeDots* Live[4] = {&C.Master->Curve, &C.Red->Curve, &C.Green->Curve, &C.Blue->Curve};
    for (int32_t I = 0; I < 4; ++I) {
      Copies[I].CopyFrom(Live[I]);
      ProcessCurveGammaChangeGammaProfile(Copies[I], Space, ipMelissaRGB);
    }
    Saved = Ext == ".XMP" ? SaveXMPCurves(Name, &Copies[0], &Copies[1], &Copies[2], &Copies[3], {})
                          : SaveLRTemplateCurves(Name, &Copies[0], &Copies[1], &Copies[2], &Copies[3], {});
  } else {
    // The name says what the file holds.
    if (Ext != ".ACV") Name += ".acv";
    Saved = SaveACVCurves(Name, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve, &C.Blue->Curve);
  }
  if (!Saved) PlatformShowMessage(_("Failed to save RGB curves to ") + Name);
  // Written receives the name actually written, which may have ".acv" appended, or an empty string
  // on failure.
  if (Written != nullptr) *Written = Saved ? Name : std::string();
  return Saved;
}

bool TCurvesPage::LoadSingleCurve(const std::string& FileName, int32_t Envelope) {
  if (Envelope < 0 || Envelope > 3) return false;
  return Presets().Apply(_("Load single ") + CurveName(TCurvesBox::SatLum, Envelope, 0) + _(" curve"), TSessionPresets::NoInvalidation,
                             [&](TKromelPreset& P) {
                               // Only the first curve slot of the ACV file is read, into the model
                               // curve.
                               if (!LoadACVCurves(FileName, &ModelCurve(P, Envelope), nullptr, nullptr, nullptr))
                                 return false;
                               // Shown at once: the curve's switch and the page go on.
                               SetSwitch(Session(), SatLumGroup, Envelope, true);
                               PageSwitchOn(Session());
                               return true;
                             });
}

bool TCurvesPage::SaveSingleCurve(const std::string& FileName, int32_t Envelope) {
  if (Envelope < 0 || Envelope > 3) return false;
  const TEnvelopeDots& Curve = ModelCurve(Session().Preset(), Envelope);
  // Writes .RTC files as RawTherapee curves and every other extension as ACV.
  if (UpperFileExtension(FileName) == ".RTC") return SaveRTCCurve(FileName, Curve);
  return SaveACVCurves(FileName, &Curve, nullptr, nullptr, nullptr);
}

// ---- histograms

namespace {

// Everything the job reads, captured on the calling thread. The stage LUTs are held by shared_ptr,
// so the job keeps them for as long as it runs.
struct THistogramInput {
  const TKromelSession* Session = nullptr;
  std::shared_ptr<const T3DLut> Stage2, Stage3;
  int32_t Mode = 0;
};

struct THistogramResult {
  uint64_t Generation = 0;
  // Slots 0..2: lightness, CL and chroma after stage 2. Slots 3..6: Y, R, G and B after stage 3.
  std::array<std::vector<float>, 7> Histograms;
};

THistogramInput HistogramInput(const TKromelSession& S, int32_t Mode) {
  return {&S, S.Pipeline().Readouts().Stage(2), S.Pipeline().Readouts().Stage(3), Mode};
}

// The histograms of the image shown, read under the session's source lock;
// false when abandoned.
bool MeasureHistograms(const THistogramInput& In, THistogramResult& Out, const std::function<bool()>& Abandoned) {
  // Every histogram starts as HistogramBins zeros, so an empty source still gives full-size
  // arrays.
  for (std::vector<float>& H : Out.Histograms) H.assign(TCurvesPage::HistogramBins, 0.0f);
  TImage32 Source;
  In.Session->ReadSourceImage([&](const TImageVBPP& Image) {
    if (Image.GetWidth() > 0) Image.CopyToImage32(Source);
    return true;
  });
  // No image gives true with all-zero histograms.
  if (Source.Width <= 0) return true;
  // A large display image (a screen of twice the density) adds nothing the
  // plots can show: an even grid of about 2^18 of its pixels is read.
  constexpr int64_t MaxPixels = int64_t(1) << 18;
  if (Source.Size > MaxPixels) {
    // Step = ceil(sqrt(size / 2^18)): a 1024×1024 image (2^20 pixels) gives Step 2 and a 512×512
    // grid.
    const int32_t Step = int32_t(std::ceil(std::sqrt(double(Source.Size) / double(MaxPixels))));
    TImage32 Grid;
    // If the smaller image cannot be allocated, the full image is measured.
    if (Grid.Alloc(std::max(Source.Width / Step, 1), std::max(Source.Height / Step, 1))) {
      Grid.ResampleNearestFrom(Source);
      Source = std::move(Grid);
    }
  }
  MakeOpaque(Source);
  // Abandonment is checked between the heavy phases, so a newer request cuts this one short.
  if (Abandoned && Abandoned()) return false;
  std::array<std::vector<float>, 7>& H = Out.Histograms;
  {
    TImage32 W;
    W.Alloc(Source.Width, Source.Height);
    W.Copy(Source);
    // A copy goes through stage 2 for the model-curve histograms, while Source is kept for stage
    // 3.
    ThroughStageLut(In.Stage2.get(), W, true);
    TSamples L(H[0], TCurvesPage::HistogramBins), CL(H[1], TCurvesPage::HistogramBins),
        C(H[2], TCurvesPage::HistogramBins);
    CalcLightnessChromaHistograms(W, L.S, CL.S, C.S, true);
  }
  if (Abandoned && Abandoned()) return false;
  ThroughStageLut(In.Stage3.get(), Source, true);
  TSamples Y(H[3], TCurvesPage::HistogramBins), R(H[4], TCurvesPage::HistogramBins),
      G(H[5], TCurvesPage::HistogramBins), B(H[6], TCurvesPage::HistogramBins);
  // Modes beyond rcmRGBW2 are measured as mode 0.
  CalcImageHistograms(Source, &Y.S, R.S, G.S, B.S, uint8_t(In.Mode <= rcmRGBW2 ? In.Mode : 0));
  return true;
}

}  // namespace

class TCurvesPage::THistogramJob : public TLatestJob<THistogramInput, THistogramResult> {
 public:
  // The job runs MeasureHistograms on its inputs.
  THistogramJob() : TLatestJob(MeasureHistograms) {}
};

void TCurvesPage::UpdateHistograms() {
  TKromelSession& S = Session();
  S.Dirty.CurvesHistogramsDirty = false;
  THistogramResult Result;
  // Synchronous: measures on the calling thread and never abandons.
  MeasureHistograms(HistogramInput(S, CurveMode()), Result, {});
  Histograms = std::move(Result.Histograms);
}

void TCurvesPage::RequestHistograms(std::function<void()> Done) {
  TKromelSession& S = Session();
  S.Dirty.CurvesHistogramsDirty = false;
  // Done is replaced on every request; only the latest one is called.
  FHistogramsDone = std::move(Done);
  if (FHistogramJob == nullptr) {
    FHistogramJob = std::make_unique<THistogramJob>();
    // OnDone is set once, when the job is created, and copies the result into Histograms before
    // calling Done.
    FHistogramJob->OnDone = [this](const THistogramResult& R) {
      Histograms = R.Histograms;
      if (FHistogramsDone) FHistogramsDone();
    };
  }
  // Each request carries the current stages and mode.
  FHistogramJob->Request(HistogramInput(S, CurveMode()));
}

bool TCurvesPage::HistogramsPending() const {
  // Pending while the latest request has not been delivered.
  return FHistogramJob != nullptr && FHistogramJob->Delivered() != FHistogramJob->Latest();
}

const std::vector<float>& TCurvesPage::HistogramFor(TCurvesBox Box, int32_t Envelope) const {
  // In Sat/Lum, envelope 0 (or less) uses slot 0, 1 uses slot 1, and 2 or 3 use slot 2 (chroma).
  // Other boxes use slot 3 + envelope, clamped.
  if (Box == TCurvesBox::SatLum) return Histograms[size_t(Envelope <= 0 ? 0 : Envelope == 1 ? 1 : 2)];
  return Histograms[size_t(3 + std::clamp(Envelope, 0, 3))];
}

bool TCurvesPage::Stacked(int32_t Width, int32_t Height) {
  // A 1000×700 page gives H = 559 and W = 980: 659 > 980 is false and W >= 700, so the boxes are
  // not stacked.
  const int32_t H = Height - 141, W = Width - 20;
  return H + 100 > W || W < 700;
}

uint32_t TCurvesPage::HueShifted(uint32_t Colour, float Degrees) {
  // Turned about the grey axis in the HSV hexagon.
  const float C[3] = {float(Colour & 255u), float((Colour >> 8) & 255u), float((Colour >> 16) & 255u)};
  const float Max = std::max({C[0], C[1], C[2]}), Min = std::min({C[0], C[1], C[2]}), D = Max - Min;
  // Greys (no spread) and zero rotations return the colour with its top byte cleared.
  if (D <= 0 || Degrees == 0) return Colour & 0xFFFFFFu;
  float H = 0;
  // Hue in sextants 0..6 from the largest channel.
  if (Max == C[0])
    H = std::fmod((C[1] - C[2]) / D + 6, 6.0f);
  else if (Max == C[1])
    H = (C[2] - C[0]) / D + 2;
  else
    H = (C[0] - C[1]) / D + 4;
  // Adding 36 keeps fmod's argument non-negative for rotations down to -2160°.
  H = std::fmod(H + Degrees / 60 + 36, 6.0f);
  const float X = D * (1 - std::fabs(std::fmod(H, 2.0f) - 1));
  float R = 0, G = 0, B = 0;
  // (255, 0, 0) turned by 120° gives H = 2, so G = 255 and B = X = 0, giving (0, 255, 0).
  switch (int32_t(H)) {
    case 0: R = D, G = X; break;
    case 1: R = X, G = D; break;
    case 2: G = D, B = X; break;
    case 3: G = X, B = D; break;
    case 4: R = X, B = D; break;
    default: R = D, B = X; break;
  }
  // Min is added back to restore the grey level.
  const auto Byte = [Min](float V) { return uint32_t(std::clamp(RoundUnits(V + Min, 1), 0, 255)); };
  return Byte(R) | (Byte(G) << 8) | (Byte(B) << 16);
}

float TCurvesPage::HueRotation() const {
  // A Limited() value of 0.5 gives 0°, and 1 gives 180°.
  return Session().ReadPreset([](const TKromelPreset& P) { return 360 * P.RGBCurves->HueRotation->Limited() - 180; });
}

bool TCurvesPage::RingsRail(TImage32& Rail, int32_t Width, int32_t Height) const {
  if (Height < 1 || Width < 1 || !Rail.Alloc(Width, Height)) return false;
  // The wheels' correction of the grey ramp, read off a small LUT.
  T3DLut Lut;
  // A 17-point LUT, default then corrected in place, is enough for a ramp.
  if (!Lut.SetSize(17)) return false;
  Lut.SetDefault();
  const bool Corrected = Session().ReadPreset([&](const TKromelPreset& P) {
    const TRGBCurvesAdjustments& C = *P.RGBCurves;
    const int32_t Mode = C.CurveMode->Value;
    // Outside 3-Way and SMH, the lower half shows the plain ramp too.
    if (Mode != rcm3Way && Mode != rcmSMH) return false;
    const TColorWheelValue Lift = C.Offset->WheelValue(), Gamma = C.Gamma->WheelValue(), Gain = C.Gain->WheelValue();
    TLGGRanges Ranges;
    ColorWheelsToPixels(Lift, Gamma, Gain, Ranges.Shift);
    Ranges.P1 = float(C.Ranges->GetValue(0)) / 1000;
    Ranges.P2 = float(C.Ranges->GetValue(1)) / 1000;
    Ranges.P3 = float(C.Ranges->GetValue(2)) / 1000;
    // Depth is doubled before it is passed to the LGG processing.
    const float Depth = 2 * C.RGBDepth->Limited();
    if (Mode == rcm3Way) {
      TLiftGammaGain LGG;
      CalcLiftGammaGain(Lift, Gamma, Gain, LGG);
      ProcessLGG(Lut, Lut, LGG, Depth, Ranges.P1, Ranges.P3);
    } else {
      ProcessLGGRanges(Lut, Lut, Ranges, Depth);
    }
    return true;
  });
  for (int32_t X = 0; X < Width; ++X) {
    // V runs from 0 at the left to 1 at the right; a one-pixel rail uses 0.
    const float V = Width > 1 ? float(X) / float(Width - 1) : 0;
    float R = V, G = V, B = V;
    if (Corrected) ProcessColorTetrahedralSingle(Lut, R, G, B);
    const auto Byte = [](float C) { return uint8_t(std::clamp(RoundUnits(C, 255), 0, 255)); };
    const uint8_t Plain = Byte(V);
    for (int32_t Y = 0; Y < Height; ++Y) {
      TBGRAPixel32& P = Rail.Pixels[int64_t(Y) * Width + X].BGRA;
      // The top half shows the plain ramp and the bottom half the corrected one, for comparison.
      const bool Lower = Y >= Height / 2;
      P.R = Lower ? Byte(R) : Plain;
      P.G = Lower ? Byte(G) : Plain;
      P.B = Lower ? Byte(B) : Plain;
      P.A = 255;
    }
  }
  // The outline.
  for (int32_t X = 0; X < Width; ++X)
    for (int32_t Y : {0, Height - 1}) Rail.Pixels[int64_t(Y) * Width + X].BGRA = {0x60, 0x60, 0x60, 255};
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X : {0, Width - 1}) Rail.Pixels[int64_t(Y) * Width + X].BGRA = {0x60, 0x60, 0x60, 255};
  return true;
}

// Factory used to create this page from its context.
std::unique_ptr<TPageModel> MakeCurvesPage(TPageContext& Context) {
  return std::make_unique<TCurvesPage>(Context);
}

}  // namespace kromel
