/*
 * Models the volume page: a volume grid of one or two dots in the preset, the mode control, four
 * captioned bars and the page's switch, which is button 1 of the page switches. Edits go through
 * the session presets as recorded steps, drags or gestures; most of them switch the page on, and
 * Reset switches it off. The first dot's X, Y and Z convert to red, green and blue factors for the
 * label and the numeric entry, and typed values convert back. A mode change rebuilds the grid to
 * two columns and captions them, and an Alt press on the grid previews shadows and highlights
 * until the release.
 */
#include "session/pages/volume_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/channel_mixer.h"
#include "colour/rgb_lab_xyz.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/model_curves.h"
#include "engine/preview_modes.h"
#include "engine/volume_unit.h"
#include "images/image32.h"
#include "lut/lut_apply.h"
#include "params/envelope_dots.h"
#include "params/volume_mixer_mapping.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/luminance_curve.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Button index of this page among the page switches, handed to SetPageSwitch.
constexpr int32_t VolumeSwitch = 1;

// Rounds to the nearest whole percent, so 33.33 gives "33%".
std::string Percent(float V) { return std::to_string(int32_t(std::nearbyint(V))) + "%"; }

// Text cut to at most Count characters (not bytes).
std::string FirstCharacters(const std::string& Text, size_t Count) {
  size_t End = 0;
  // Each pass moves past one lead byte and then any UTF-8 continuation bytes (top bits 10), so the
  // cut never splits a multibyte character.
  for (size_t N = 0; End < Text.size() && N < Count; ++N)
    do ++End;
    while (End < Text.size() && (uint8_t(Text[End]) & 0xC0) == 0x80);
  return Text.substr(0, End);
}

}  // namespace

TVolumePage::TVolumePage(TPageContext& Context) : TPageModel(Context) {
  TMainWindowControls& C = Context.Session.Controls;
  FMode = C.Get<TSwitchControl>("VolumeModeComboBox");
  size_t I = 0;
  // FBars keeps this order: lighten, darken, gamma, change limit.
  for (const char* Name : {"VolumeLightenGlyphScrollBar", "VolumeDarkenGlyphScrollBar",
                           "VolumeGammaGlyphScrollBar", "VolumeChangeLimitGlyphScrollBar"})
    FBars[I++] = C.Get<TCaptionedScrollBarControl>(Name);
}

bool TVolumePage::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  // Events other than Change pass through, and every change is let proceed.
  if (Event != TControlEvent::Change) return true;
  if (&Control == FMode) {
    ModeChanged();
  } else if (User && std::find(FBars.begin(), FBars.end(), &Control) != FBars.end()) {
    // A user's move of a bar switches the page on.
    Context.Presets().WithGesture([this](TKromelPreset&) {
      SetPageSwitch(Context.Session, VolumeSwitch, true);
      return true;
    });
  }
  return true;
}

const TVolumeAdjustments& TVolumePage::Unit() const { return *Context.Session.Preset().Volume; }

TVolumeAdjustments& TVolumePage::Unit(TKromelPreset& P) { return *P.Volume; }

void TVolumePage::Factors(float& R, float& G, float& B) const {
  // Equal thirds are the answer when the grid holds no dot.
  R = G = B = 1.0f / 3;
  const T2DEnvelopeDots& Grid = Unit().VolumeGrid->Grid;
  if (Grid.Cols() < 1 || Grid.Rows() < 1) return;
  const TDotPoint& D = Grid.Dots[0][0];
  // X and Y are stored in thousandths and Z in VolumeZPerExponent units per exponent step, so Z 50
  // gives exponent 2.
  VolumeXYToRGB(R, G, B, MixerGridGeometry, true, false, D.X / 1000.0f, D.Y / 1000.0f,
                D.Z / VolumeZPerExponent);
  // Scaled to percent, so a factor of 1/3 shows as 33% in the label.
  R *= 100;
  G *= 100;
  B *= 100;
}

std::string TVolumePage::LabelText() const {
  float R, G, B;
  Factors(R, G, B);
  return _("Red:   ") + Percent(R) + "\t\t" + _("Green: ") + Percent(G) + "\t\t" + _("Blue:  ") +
         Percent(B);
}

std::unique_ptr<TEditorLink> TVolumePage::LinkEditor(TDotGridEditor& Editor) {
  // The lambda reads the grid again on each use, so the link sees the current preset and may get
  // nullptr.
  return LinkGrid(Editor, [this] { return VolumeGrid(); });
}

const T2DEnvelopeDots* TVolumePage::VolumeGrid() const {
  const TKromelPreset& P = Context.Session.Preset();
  // Gives nullptr when the preset has no volume unit or grid, where Unit() would dereference.
  return P.Volume != nullptr && P.Volume->VolumeGrid != nullptr ? &P.Volume->VolumeGrid->Grid : nullptr;
}

void TVolumePage::GridChanged(const T2DEnvelopeDots& Proposal) {
  // The first lambda finds the grid in the preset the edit hands over; the second switches the
  // page on within the same edit.
  ProposeGrid(1, [](TKromelPreset& P) { return &Unit(P).VolumeGrid->Grid; }, Proposal,
              [&](TKromelPreset&) { SetPageSwitch(Context.Session, VolumeSwitch, true); });
}

void TVolumePage::GridSelected(const T2DEnvelopeDots& Proposal) {
  TakeSelection(&Unit().VolumeGrid->Grid, Proposal);
}

void TVolumePage::GridChangeEnd() { DragEnd(_("Volume move")); }

void TVolumePage::Reset() {
  Context.Presets().Apply(_("Volume Reset"), 1, [&](TKromelPreset& P) {
    TVolumeAdjustments& U = Unit(P);
    T2DEnvelopeDots& Grid = U.VolumeGrid->Grid;
    // A grid without dots or without defaults keeps its dots; the controls below are reset either
    // way.
    if (Grid.Cols() >= 1 && Grid.Rows() >= 1 && !Grid.DefaultDots.empty()) {
      const TDotPoint Default = Grid.DefaultDots[0][0];
      for (int32_t Col = 0; Col < std::min(Grid.Cols(), 2); ++Col) {
        TDotPoint& D = Grid.Dots[size_t(Col)][0];
        // The first dot is always active; the second becomes active when the mode is above zero
        // and otherwise keeps its own flag, which is read before the copy below overwrites it.
        const bool Active = Col == 0 || U.Mode->Value > 0 ? true : D.Active;
        D = Default;
        D.Pinned = true;
        D.Active = Active;
      }
    }
    // Lighten and darken go to 0.5, gamma to its own default, the limit to 1, and the switch goes
    // off inside the same step.
    U.Lighten->SetValue(0.5f);
    U.Darken->SetValue(0.5f);
    U.Gamma->SetValue(U.Gamma->DefaultValue);
    U.Limit->SetValue(1);
    SetPageSwitch(Context.Session, VolumeSwitch, false);
    return true;
  });
}

std::string TVolumePage::EntryText() const {
  std::string T = LabelText();
  // Any text before "R:" is dropped when the label holds it; with no "R:", as in the untranslated
  // label, only trailing spaces go.
  const size_t At = T.find("R:");
  if (At != std::string::npos) T.erase(0, At);
  while (!T.empty() && T.back() == ' ') T.pop_back();
  return T;
}

bool TVolumePage::SetFromText(const std::string& Text) {
  float R, G, B;
  if (!ParseRGBText(Text, R, G, B)) {
    PlatformShowMessage(_("Can not find Red, Green and Blue values in your input"));
    return false;
  }
  float X, Y, V;
  // Percent values are passed as fractions (50 gives 0.5) and come back as dot X, Y and the
  // exponent V.
  RGBToVolumeXY(X, Y, V, MixerGridGeometry, true, true, R / 100, G / 100, B / 100);
  // Non-finite results are refused with the same message before any step is recorded.
  if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(V)) {
    PlatformShowMessage(_("Can not find Red, Green and Blue values in your input"));
    return false;
  }
  return Context.Presets().Apply(_("Change Volume numeric values"), 1, [&](TKromelPreset& P) {
    T2DEnvelopeDots& Grid = Unit(P).VolumeGrid->Grid;
    // A grid with no dot makes the step return false.
    if (Grid.Cols() < 1 || Grid.Rows() < 1) return false;
    TDotPoint& D = Grid.Dots[0][0];
    // Stored in the dot's integer units: X 0.25 becomes 250, and V 2 becomes Z 50.
    D.X = int32_t(std::nearbyint(X * 1000));
    D.Y = int32_t(std::nearbyint(Y * 1000));
    D.Z = int32_t(std::nearbyint(V * VolumeZPerExponent));
    SetPageSwitch(Context.Session, VolumeSwitch, true);
    return true;
  });
}

bool TVolumePage::MakeLuminanceCurve() { return MakeLuminanceCurveFromGrade(Context.Presets()); }

void TVolumePage::ModeChanged() {
  // A move of the control's gesture: its click records the step.
  TSessionPresets::TDrag Move = Context.Presets().BeginDrag(TSessionPresets::NoInvalidation);
  // The rebuild runs on the preset the drag hands over, and ending with no name records nothing of
  // its own.
  Move.Step([](TKromelPreset& P) { return FollowMode(Unit(P)); });
  (void)Move.End({});
}

bool TVolumePage::FollowMode(TVolumeAdjustments& U) {
  T2DEnvelopeDots& Grid = U.VolumeGrid->Grid;
  // Without a row there is no dot to change.
  if (Grid.Rows() < 1) return false;
  if (Grid.Cols() < 2) {
    // The new dot starts where the first one's default is.
    Grid.SetColCount(2);
    Grid.Dots[0][0].Active = true;
    if (Grid.DefaultDots.size() >= 2 && !Grid.DefaultDots[0].empty())
      Grid.Dots[1][0] = Grid.DefaultDots[1][0] = Grid.DefaultDots[0][0];
    Grid.Dots[1][0].Pinned = true;
  }
  const int32_t Mode = U.Mode->Value;
  // The second dot is active only in modes above zero.
  Grid.Dots[1][0].Active = Mode > 0;
  Grid.Dots[1][0].Color = 0;
  // Labels are rebuilt as two columns of empty captions each time, so only mode 1 keeps captions
  // and other modes clear them.
  Grid.Labels.assign(2, std::vector<std::string>(size_t(Grid.Rows())));
  if (Mode == 1) {
    Grid.Labels[0][0] = FirstCharacters(_("Highlights"), 20);
    Grid.Labels[1][0] = FirstCharacters(_("Shadows"), 20);
  }
  return true;
}

void TVolumePage::GridPress(bool Alt, bool Shift) {
  // Only Alt without Shift starts the preview.
  if (!Alt || Shift) return;
  TKromelSession& S = Context.Session;
  // The session's distributions and histograms are marked dirty before the preview starts.
  S.Dirty.ABDistributionDirty = S.Dirty.CLDistributionDirty = S.Dirty.CurvesHistogramsDirty =
      S.Dirty.Curves2DDistributionDirty = true;
  DragPreview(smVolumeShadowsHighlights, nullptr, 1);
  // The drag step switches the page on while the preview runs.
  DragStep(1, [&](TKromelPreset&) { return SetPageSwitch(S, VolumeSwitch, true); });
}

void TVolumePage::GridRelease() {
  // A release with no shadows-highlights preview running leaves the preview mode alone.
  if (!Previewing()) return;
  DragPreviewEnd();
}

bool TVolumePage::Previewing() const {
  return Context.Session.Pipeline().PreviewMode == smVolumeShadowsHighlights;
}

std::unique_ptr<TPageModel> MakeVolumePage(TPageContext& Context) {
  return std::make_unique<TVolumePage>(Context);
}

}  // namespace kromel
