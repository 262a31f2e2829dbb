/*
 * The mask page model: mask edits become undo steps that also rebuild the mask, and the page draws
 * the mask pictures and handles clicks on the image. Every edit runs through MaskEdit, which calls
 * Session.MaskChanged inside the drag step before DragEnd records it under the step's name. The
 * bound controls change their parameters themselves; ControlChanging sends a user's change to the
 * row's handler, which names the step and rebuilds. UpdateHistogram fills the keyed histograms and
 * their occupied range, which the curve backgrounds and Randomize use. Dirty flags and
 * OnLayoutChanged tell the view what to redraw after an edit.
 */
#include "session/pages/mask_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/image_histograms.h"
#include "colour/hsp_models.h"
#include "controls/multi_value_controls.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/mask_preview.h"
#include "engine/mask_unit.h"
#include "engine/preset_snapshot.h"
#include "foundation/numeric.h"
#include "foundation/platform_helpers.h"
#include "images/sample.h"
#include "lut/lut_apply.h"
#include "lut/lut_mask.h"
#include "lut/lut_smooth.h"
#include "platform/raw_bitmap.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// The index of the page switch that curve, channel and preview edits turn on and that a curve
// reset turns off.
constexpr int32_t MaskSwitch = 6;
// Each of the three histograms holds this many bins.
constexpr int32_t HistogramBins = 256;

// Curve 1 maps to Curve2 and curve 2 to Curve3. Every other index, 0 or out of range, maps to
// Curve1, so callers check the range where it matters.
TControlledParameterCurve* CurveOf(TMaskAdjustments& M, int32_t Curve) {
  return Curve == 1 ? M.Curve2 : Curve == 2 ? M.Curve3 : M.Curve1;
}

const TControlledParameterCurve* CurveOf(const TMaskAdjustments& M, int32_t Curve) {
  return Curve == 1 ? M.Curve2 : Curve == 2 ? M.Curve3 : M.Curve1;
}

// The enable switch of a curve, with the same index mapping as CurveOf.
TControlledParameterInteger* CurveSwitchOf(TMaskAdjustments& M, int32_t Curve) {
  return Curve == 1 ? M.Curve2Enable : Curve == 2 ? M.Curve3Enable : M.Curve1Enable;
}

}  // namespace

// Destinations 7 and 8 hide the method. Channels 12..17 show the reference colour. Channel 22
// shows the 3D panel instead of curve 1. Channels 20 and 21 add curves 2 and 3 and shrink curve 1
// to 80 from 230. For example channel 20 with destination 0 shows method, curve 1 at 80 and curves
// 2 and 3.
TMaskLayout MaskLayoutFor(int32_t Channel, int32_t Destination) {
  TMaskLayout L;
  L.Method = Destination != 7 && Destination != 8;
  L.Reference = Channel >= 12 && Channel <= 17;
  L.Panel3D = Channel == 22;
  L.Curve1 = Channel != 22;
  L.Curves23 = Channel == 20 || Channel == 21;
  L.Circular = MaskCurveWraps(Channel);
  L.Curve1Height = L.Curves23 ? 80 : 230;
  return L;
}

int32_t NudgeMaskReference(int32_t Color, TMaskNudge Nudge) {
  const uint32_t C = uint32_t(Color);
  // The colour is packed with red in the lowest byte; the result is packed back in the same order.
  float R = float(C & 255u) / 255, G = float((C >> 8) & 255u) / 255, B = float((C >> 16) & 255u) / 255;
  float H, S, P;
  RGBtoHSP2Single(R, G, B, H, S, P);
  switch (Nudge) {
    case TMaskNudge::HueMinus: H -= 0.005f; break;
    case TMaskNudge::HuePlus: H += 0.005f; break;
    case TMaskNudge::SatMinus: S -= 0.01f; break;
    case TMaskNudge::SatPlus: S += 0.01f; break;
  }
  // Saturation is clamped to 0..1, but hue wraps only once. For example HueMinus on hue 0.003
  // gives -0.002, which becomes 0.998.
  S = std::clamp(S, 0.0f, 1.0f);
  if (H > 1) H -= 1;
  if (H < 0) H += 1;
  HSP2toRGBSingle(H, S, P, R, G, B);
  // Non-finite channels become 0; the others are rounded and clamped to 0..255.
  auto Byte = [](float V) {
    const float X = V * 255;
    return std::isfinite(X) ? int32_t(std::clamp(std::nearbyint(X), 0.0f, 255.0f)) : 0;
  };
  return Byte(R) + 256 * Byte(G) + 65536 * Byte(B);
}

void MaskHistogramRange(const std::vector<float>& Histogram, int32_t& Low, int32_t& High) {
  const int32_t Count = int32_t(Histogram.size());
  Low = 0;
  High = Count - 1;
  // An empty histogram returns with Low = 0 and High = -1. Otherwise Low goes to the first
  // non-zero bin and High to the last one, but High never goes below 1. For example, non-zero bins
  // 10..200 give Low = 10 and High = 200.
  if (Count <= 0) return;
  while (Low < Count - 1 && Histogram[size_t(Low)] == 0) ++Low;
  while (High > 1 && Histogram[size_t(High)] == 0) --High;
  // An all-zero histogram drives Low to Count - 1 and High to 1; this resets them to the full
  // range.
  if (Low > High) {
    Low = 0;
    High = Count - 1;
  }
}

// ---- the page

TMaskPage::TMaskPage(TPageContext& Context) : TPageModel(Context), Random(RandomInteger) {
  // Histograms start as zeros, so a picture drawn before any UpdateHistogram has bins to read.
  for (std::vector<float>& H : Histograms) H.assign(HistogramBins, 0.0f);
  BindControls();
}

TMaskPage::~TMaskPage() = default;

// Null when the live preset has no mask unit.
const TMaskAdjustments* TMaskPage::Unit() const { return Context.Session.Preset().MaskUnit(); }

TMaskAdjustments* TMaskPage::Unit(TKromelPreset& P) { return P.MaskUnit(); }

// Gives -1 without a mask unit, which ColourPress treats as no curve to pick on.
int32_t TMaskPage::Channel() const {
  return Context.Session.ReadPreset([](const TKromelPreset& P) {
    const TMaskAdjustments* M = P.MaskUnit();
    return M != nullptr ? M->MaskType->Value : -1;
  });
}

int32_t TMaskPage::Destination() const {
  return Context.Session.ReadPreset([](const TKromelPreset& P) { return P.MaskDestination->Value; });
}

bool TMaskPage::MaskEdit(const std::string& Step, int32_t Level,
                         const std::function<bool(TMaskAdjustments&)>& Change, bool Notify) {
  // The mask key and the mask are rebuilt with the change, so the image
  // the edit asks for already shows the new mask.
  const bool Changed = DragStep(Level, [&](TKromelPreset& P) {
    TMaskAdjustments* M = P.MaskUnit();
    // A missing unit or a Change that returns false makes no step, and MaskEdit then returns
    // false.
    if (M == nullptr || !Change(*M)) return false;
    Context.Session.MaskChanged();
    return true;
  });
  if (!Changed) return false;
  // An empty Step leaves the drag open, so repeated changes can share one step that a later
  // DragEnd closes, as CurveChangeEnd does.
  if (!Step.empty()) DragEnd(Step, nullptr, TStepMerge::None, Notify);
  return true;
}

// ---- the bound controls: the edit path moves them; the page names their
// steps and rebuilds the mask

void TMaskPage::BindControls() {
  TMainWindowControls& C = Context.Session.Controls;
  // The control has already changed its parameter, so the change is a no-op that only rebuilds the
  // mask under the named step. The name is translated when the handler runs.
  auto Rebuilt = [this](const char* Step) {
    return [this, Step] { MaskEdit(_(Step), 0, [](TMaskAdjustments&) { return true; }); };
  };
  auto Row = [&](TController* Control, std::function<void()> Handler) {
    // Controls that can't be found get no row, and their changes stay with the edit path.
    if (Control != nullptr) FRows.emplace_back(Control, std::move(Handler));
  };
  for (const char* Name : {"Mask1ChannelComboBoxController", "MaskMethodComboBox", "MaskDestinationComboBox"})
    Row(C.Get<TSwitchControl>(Name), [this] { SelectorChanged(); });
  for (const char* Name : {"Mask1EnableCurveGlyphSwitch", "Mask2EnableCurveGlyphSwitch", "Mask3EnableCurveGlyphSwitch"})
    if (auto* S = C.Get<TSwitchControl>(Name))
      Row(S, [this, S] {
        MaskEdit(S->State ? _("Switch mask curve On") : _("Switch mask curve Off"), 0,
                 [](TMaskAdjustments&) { return true; });
      });
  Row(C.Get<TSwitchControl>("MaskInvertGlyphSwitch"), Rebuilt(N_("Change Mask Invert")));
  Row(C.Get<TSwitchControl>("MaskPreviewGlyphSwitch"), [this] {
    // The preview also turns the mask page switch on and marks the signal path for redrawing.
    MaskEdit(_("Toggle Mask Preview"), 0, [this](TMaskAdjustments&) {
      SetPageSwitch(Context.Session, MaskSwitch, true);
      Context.Session.Dirty.SignalPathDirty = true;
      return true;
    });
  });
  Row(C.Get<TColorPlateControl>("ToolsMask1ColorShape"), [this] {
    // The histogram is marked dirty before the step.
    Context.Session.Dirty.MaskHistogramDirty = true;
    MaskEdit(_("Change Mask Reference color"), 0, [](TMaskAdjustments&) { return true; });
  });
}

bool TMaskPage::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  // A change made by the user is the page's own step; a programmatic one
  // (an echo of the parameter, a change under the update lock) stays the
  // edit path's.
  if (!User || Event != TControlEvent::Change) return true;
  // Only the first matching row runs. The page returns false for a change it handled and true for
  // any other control.
  for (const auto& [Row, Handler] : FRows)
    if (Row == &Control) {
      Handler();
      return false;
    }
  return true;
}

void TMaskPage::SelectorChanged() {
  const TMaskLayout L = Layout();
  // A channel without a reference colour also switches the mask picker off.
  if (!L.Reference) SetPicker(false);
  MaskEdit(_("Switch Mask channel"), 0, [&](TMaskAdjustments& M) {
    // Curve 1 wraps or not according to the new channel, inside the same step.
    M.Curve1->Curve.SetCircular(L.Circular);
    SetPageSwitch(Context.Session, MaskSwitch, true);
    return true;
  });
  // The flags and the layout callback come after the step, so they see the new channel.
  Context.Session.Dirty.SignalPathDirty = true;
  Context.Session.Dirty.MaskHistogramDirty = true;
  if (OnLayoutChanged) OnLayoutChanged();
}

std::unique_ptr<TCurveLink> TMaskPage::LinkEditor(int32_t Curve, TCurveEditor& Editor) {
  // The curve is looked up anew on each call. It is null without a unit or for an index outside
  // 0..2.
  return LinkCurves(Editor, 1, [this, Curve](int32_t) -> const TEnvelopeDots* {
    const TMaskAdjustments* M = Unit();
    const TControlledParameterCurve* C = M != nullptr && Curve >= 0 && Curve < 3 ? CurveOf(*M, Curve) : nullptr;
    return C != nullptr ? &C->Curve : nullptr;
  });
}

void TMaskPage::CurveChanged(int32_t Curve, const TEnvelopeDots& Proposal) {
  if (Curve < 0 || Curve > 2) return;
  // Level 0 is used only for destination 7; other destinations use NoInvalidation.
  const int32_t Level = Destination() == 7 ? 0 : TSessionPresets::NoInvalidation;
  // No step name here, so the step stays open until CurveChangeEnd closes it.
  MaskEdit({}, Level, [&](TMaskAdjustments& M) {
    TControlledParameterCurve* C = CurveOf(M, Curve);
    if (C == nullptr) return false;
    TakeCurveProposal(C->Curve, Proposal);
    // Changing a curve also enables that curve and the mask page switch.
    CurveSwitchOf(M, Curve)->SetValue(1);
    SetPageSwitch(Context.Session, MaskSwitch, true);
    return true;
  });
}

void TMaskPage::CurveChangeEnd(TGestureKind Gesture, const void* Key) {
  // The gesture picks the merge, so the proposals of one gesture under the same Key can end up in
  // a single step.
  DragEnd(_("Mask curve change"), Key, StepMergeOf(Gesture));
}

void TMaskPage::ResetCurves() {
  // Clears the 3D mask if there is one, resets all three curves and switches the mask page off.
  MaskEdit(_("Reset Mask curve"), 0, [&](TMaskAdjustments& M) {
    if (M.MaskLUT) M.MaskLUT->ZeroData();
    for (int32_t I = 0; I < 3; ++I) CurveOf(M, I)->Curve.ResetMaximum(2);
    SetPageSwitch(Context.Session, MaskSwitch, false);
    return true;
  });
}

void TMaskPage::Randomize() {
  // Without a generator the type is 0.
  const int32_t Type = Random ? Random(8) : 0;
  // The type change gets no step name of its own. MaskChanged and UpdateHistogram then run on the
  // new type, so the curve below is placed within the new histogram's range.
  DragStep(0, [&](TKromelPreset& P) {
    TMaskAdjustments* M = P.MaskUnit();
    if (M == nullptr) return false;
    SetPageSwitch(Context.Session, MaskSwitch, true);
    M->MaskType->SetValue(Type);
    return true;
  });
  Context.Session.MaskChanged();
  UpdateHistogram();
  MaskEdit(_("Randomize mask"), 0, [&](TMaskAdjustments& M) {
    TEnvelopeDots& Curve = M.Curve1->Curve;
    Curve.SetCircular(false);
    Curve.ResetDiagonal(2);
    // A draw below a span of 0 or less is 0.
    auto Below = [this](int32_t Span) { return Span > 0 && Random ? Random(Span) : 0; };
    // For example, with Low = 10 and High = 200, Span = 190 * 64 = 12160, so D1.X lies from 640 up
    // to 12799.
    const int32_t Span = (HistogramHigh - HistogramLow) * 64;
    TCurveDotPoint& D1 = Curve.Dot(0);
    TCurveDotPoint& D2 = Curve.Dot(1);
    // D1.Y is 0 or 32768 and D2.Y is the other one, so the curve either rises or falls.
    D1.Y = Below(2) * 32768;
    D1.X = HistogramLow * 64 + Below(Span);
    D2.Y = 32768 - D1.Y;
    // For example, with High = 200 the bound is 200 * 16384 / 255 = 12850 in integer division, so
    // D1.X = 5000 puts D2.X from 5000 up to 12849. A D1.X at or past the bound leaves D2.X equal
    // to D1.X.
    D2.X = D1.X + Below(HistogramHigh * 16384 / 255 - D1.X);
    // The spline is marked invalid so that CalcSpline recomputes it from the moved dots.
    Curve.SplineValid = false;
    Curve.CalcSpline();
    return true;
  }, true);
  Context.Session.Dirty.MaskHistogramDirty = true;
  if (OnLayoutChanged) OnLayoutChanged();
}

void TMaskPage::Nudge(TMaskNudge Nudge) {
  MaskEdit(_("Change Mask Reference color"), 0, [&](TMaskAdjustments& M) {
    M.ReferenceColor->SetValue(NudgeMaskReference(M.ReferenceColor->Value, Nudge));
    return true;
  });
  // The histogram is marked dirty after the step.
  Context.Session.Dirty.MaskHistogramDirty = true;
}

void TMaskPage::Command3D(TMask3DCommand Command) {
  std::string Step;
  switch (Command) {
    case TMask3DCommand::Invert: Step = _("Invert 3D Mask"); break;
    case TMask3DCommand::Smooth: Step = _("Smooth 3D Mask"); break;
    case TMask3DCommand::Sharpen: Step = _("Sharpen 3D Mask"); break;
    case TMask3DCommand::Clear: Step = _("Clear 3D Mask"); break;
    case TMask3DCommand::Fill: Step = _("Fill 3D Mask"); break;
    case TMask3DCommand::Expand: Step = _("Expand 3D Mask"); break;
    case TMask3DCommand::Contract: Step = _("Contract 3D Mask"); break;
  }
  // No mask LUT, or a LUT without an R plane, makes no step.
  MaskEdit(Step, 0, [&](TMaskAdjustments& M) {
    if (!M.MaskLUT || M.MaskLUT->R == nullptr) return false;
    T3DLut& L = *M.MaskLUT;
    switch (Command) {
      case TMask3DCommand::Invert: Invert(L); break;
      case TMask3DCommand::Smooth: SmoothMaskChannel(L, L.R, 0.5f); break;
      case TMask3DCommand::Sharpen:
        // After MultiplyAdd, each of the R, G and B planes is clamped to 0..1 over all Count
        // entries.
        MultiplyAdd(L, 2, -0.1f);
        for (float* Plane : std::initializer_list<float*>{L.R, L.G, L.B})
          for (int32_t K = 0; K < L.Count; ++K) Plane[K] = std::clamp(Plane[K], 0.0f, 1.0f);
        break;
      case TMask3DCommand::Clear: L.ZeroData(); break;
      case TMask3DCommand::Fill: FillWhite(L); break;
      case TMask3DCommand::Expand: MaximumR(L); break;
      case TMask3DCommand::Contract: MinimumR(L); break;
    }
    return true;
  }, true);
}

void TMaskPage::SetPicker(bool On) {
  TToolState& T = Context.Tools;
  if (On) {
    // The on-image tools step aside so that the picker takes the mouse.
    T.DeactivateTools();
    T.MaskPicker = true;
    if (Context.OnCursorChanged) Context.OnCursorChanged();
  } else if (T.MaskPicker) {
    T.ResetPickers();
    if (Context.OnCursorChanged) Context.OnCursorChanged();
  }
}

// ---- pictures

void TMaskPage::UpdateHistogram() {
  TKromelSession& S = Context.Session;
  // The dirty flag is cleared first, so an early return still counts as updated and leaves zero
  // histograms at the full range.
  S.Dirty.MaskHistogramDirty = false;
  for (std::vector<float>& H : Histograms) H.assign(HistogramBins, 0.0f);
  HistogramLow = 0;
  HistogramHigh = HistogramBins - 1;
  if (Unit() == nullptr || S.SourceImage().GetWidth() <= 0) return;
  // A work copy runs the mask (the live unit stays untouched).
  TKromelPreset Work;
  // The mask runs on a copy of the preset without its LUT, so the live unit is not touched.
  if (!CopyPresetStateWithoutLut(S.Preset(), Work) || Work.MaskUnit() == nullptr) return;
  TMaskAdjustments* M = Work.MaskUnit();
  // The mask key of the preset as it is now (a published one may be older).
  T3DLut MaskSource, Key, Mask;
  if (!S.UpdateMaskKeyLut(MaskSource) || !Key.SetSize(MaskSource.Size)) return;
  // The key counts only if ProcessMask marks it valid and it is not empty.
  Key.Valid = false;
  T3DLut* Src = &MaskSource;
  T3DLut* K = &Key;
  T3DLut* Dst = &Mask;
  M->ProcessMask(Src, K, Dst, nullptr, nullptr, S.Pipeline().Settings);
  if (!Key.Valid || Key.IsEmpty()) return;
  TImage32 Source, Keyed;
  S.SourceImage().CopyToImage32(Source);
  if (Source.Width <= 0 || !Keyed.Alloc(Source.Width, Source.Height)) return;
  // The source image is passed through the mask key, and the histograms are taken of the result.
  ProcessImage(Key, Source, Keyed, false);
  TSample32 H[3];
  for (size_t I = 0; I < 3; ++I) {
    H[I].Count = HistogramBins;
    H[I].Data = Histograms[I].data();
  }
  const int32_t Type = Channel();
  // Channels 20 and 21 fill all three histograms; every other channel fills only the first, from
  // red.
  if (Type == 20 || Type == 21)
    CalcImageHistograms(Keyed, nullptr, H[0], H[1], H[2], 0);
  else
    CalcRedHistogram(Keyed, H[0]);
  // The range is always taken from the first histogram.
  MaskHistogramRange(Histograms[0], HistogramLow, HistogramHigh);
}

bool TMaskPage::DrawCurveBackground(int32_t Box, int32_t W, int32_t H, TRawBitmap& Bitmap) const {
  if (W <= 0 || H <= 0) return false;
  const int32_t Type = Channel();
  const int32_t Reference = Context.Session.ReadPreset([](const TKromelPreset& P) {
    const TMaskAdjustments* M = P.MaskUnit();
    return M != nullptr ? M->ReferenceColor->Value : 0;
  });
  // Scale defaults to the channel, and channel 9 uses 23. For channels 20 and 21, box 0 uses 23 or
  // 24, box 1 uses 10 and any other box 8, each with the histogram of the box, clamped to 0..2.
  // For example channel 21 with box 1 gives scale 10 and histogram 1.
  int32_t Scale = Type;
  const std::vector<float>* Values = &Histograms[0];
  if (Type == 9) Scale = 23;
  if (Type == 20 || Type == 21) {
    Scale = Box == 0 ? (Type == 20 ? 23 : 24) : Box == 1 ? 10 : 8;
    Values = &Histograms[size_t(std::clamp(Box, 0, 2))];
  }
  Bitmap.SetPixelFormat(pf32bit);
  Bitmap.SetSize(W, H);
  GenerateMaskScale(Bitmap, Scale, Reference);
  TSample32 Sample;
  Sample.Count = int64_t(Values->size());
  Sample.Data = const_cast<float*>(Values->data());
  DrawDistributionCurve(Sample, Bitmap, true);
  return true;
}

bool TMaskPage::DrawHSLMask(TImage32& Image, int32_t W, int32_t H, int32_t YShift) const {
  if (W <= 0 || H <= 0 || !Image.Alloc(W, H)) return false;
  // The remainder keeps the sign of a negative turn.
  const float Turn = float(std::fmod(double(Rotation), 360.0) / 360.0 * 2 * std::numbers::pi);
  return Context.Session.ReadPreset([&](const TKromelPreset& P) {
    const TMaskAdjustments* M = P.MaskUnit();
    if (M == nullptr || !M->MaskLUT) return false;
    // YShift is in hundredths.
    Draw3DLUTHSLMask(Image, *M->MaskLUT, Turn, float(YShift) / 100);
    return true;
  });
}

// ---- on the image

void TMaskPage::ColourPress(const TColourPress& Press) {
  // The mask picker wins over the channel. Next come channels 20 and 21, then painting on channel
  // 22, then a curve pick on any other channel of 0 or more. Painting takes Alt from the press or
  // from the key held now.
  const int32_t Code = Context.Tools.Code();
  const int32_t Item = Channel();
  if (Context.Tools.MaskPicker)
    MaskReferencePickClick(Context.Presets(), Context.Stage(6, Press.Colour));
  else if (Item == 20 || Item == 21)
    MaskPickClick(Context.Presets(), Item, Context.Stage(6, Press.Colour), Press.ShiftKey(), Press.Alt());
  else if (Item == 22)
    FPaint.Start(Context.Presets(), Press.Colour, Code == ToolMoveFour, Press.Alt() || IsAltKeyDown());
  else if (Item >= 0)
    MaskCurvePickClick(Context.Presets(),
                       MaskPickerMarkers(Item, Press.Colour, Context.Stage(7, Press.Colour))[0]);
}

void TMaskPage::ColourDrag(const TColourPress& Drag) {
  // Drags reach the painter only while a stroke is under way.
  if (FPaint.Active()) FPaint.Move(Drag.Colour, Drag.Alt() || IsAltKeyDown());
}

bool TMaskPage::ColourRelease() {
  const bool Ended = FPaint.End();
  // The layout is refreshed only when a paint stroke actually ended.
  if (Ended && OnLayoutChanged) OnLayoutChanged();
  return Ended;
}

void TMaskPage::PickerMoved() {
  const TPickerState& P = Context.Picker;
  // The markers follow the picker's colour for the current channel.
  Context.MaskMarkers = MaskPickerMarkers(Channel(), P.PickerColor, Context.Stage(7, P.PickerColor));
}

std::unique_ptr<TPageModel> MakeMaskPage(TPageContext& Context) {
  return std::make_unique<TMaskPage>(Context);
}

}  // namespace kromel
