/*
 * Holds the model behind the 2D curves page, which works on three dot grids (R/B, R/G, G/B) in the
 * preset's Curves2D unit, addressed by box index 0..2. Grid editors send proposals through
 * GridChanged, and GridChangeEnd closes each gesture as a named undo step. One-shot commands (pin,
 * reset, smooth, randomize, switch clicks) each run as one Presets().Apply step that edits the
 * preset copy it is handed. DistributionsStale is raised by edits that change the plots and is
 * cleared only when DrawDistributions succeeds. Hover and MarkOf translate between grid units
 * (0..1000) and picker colours, MarkOf through pipeline stage 5.
 */
#include "session/pages/curves2d_page.h"

#include <algorithm>
#include <cmath>

#include "analysis/colour_plane_plots.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/preset_snapshot.h"
#include "foundation/platform_helpers.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Index of this page's button in the "PagesRadioGroup" radio group.
constexpr int32_t Curves2DPageSwitch = 5;
// Control names of the per-grid on/off switches, in box order (0 R/B, 1 R/G, 2 G/B); SetGridSwitch
// indexes this table unchecked, so Box must be 0..2.
const char* const SwitchNames[3] = {"Curves2DRBGlyphSwitch", "Curves2DRGGlyphSwitch",
                                    "Curves2DGBGlyphSwitch"};

// Does nothing when the session has no pages radio group.
void PageSwitch(TKromelSession& S, bool On) {
  if (TRadioGroupControl* G = S.Controls.FindGroup("PagesRadioGroup"))
    G->SetButtonSwitchState(Curves2DPageSwitch, On);
}

// Enabled parameter of grid Box in P; the array is indexed unchecked, so Box must be 0..2.
TControlledParameterInteger* GridEnabled(TKromelPreset& P, int32_t Box) {
  T2DCurvesAdjustments& C = *P.Curves2D;
  TControlledParameterInteger* On[3] = {C.RBEnabled, C.RGEnabled, C.GBEnabled};
  return On[Box];
}

// Goes through the on-screen switch control when one is registered; without it, writes the grid's
// enabled parameter in P directly.
void SetGridSwitch(TKromelSession& S, TKromelPreset& P, int32_t Box, bool On) {
  if (TController* C = S.Controls.Find(SwitchNames[Box]))
    C->SetControllerValue(On ? 1 : 0);
  else
    GridEnabled(P, Box)->SetValue(On ? 1 : 0);
}

// Calls Fn(dot, column, row) for every dot of G, columns in the outer loop; the neutral commands
// select the diagonal, where C == R.
template <class TFn>
void ForEachDot(T2DEnvelopeDots& G, TFn Fn) {
  for (int32_t C = 0; C < G.Cols(); ++C)
    for (int32_t R = 0; R < G.Rows(); ++R) Fn(G.Dots[size_t(C)][size_t(R)], C, R);
}

}  // namespace

// An out-of-range Box falls back to 0, so GridName(7) gives "RB" instead of reading past the
// table.
const char* TCurves2DPage::GridName(int32_t Box) {
  static const char* const Names[3] = {"RB", "RG", "GB"};
  return Names[Box < 0 || Box > 2 ? 0 : Box];
}

// Reads the session's live preset; an out-of-range Box falls back to the R/B grid.
const T2DEnvelopeDots& TCurves2DPage::Grid(int32_t Box) const {
  const T2DCurvesAdjustments& C = *Session().Preset().Curves2D;
  const TControlledParameterGrid* Grids[3] = {C.RB, C.RG, C.GB};
  return Grids[Box < 0 || Box > 2 ? 0 : Box]->Grid;
}

// Static, so it works on whatever preset an Apply or ProposeGrid callback hands over rather than
// the live one; out-of-range boxes fall back to R/B as well.
T2DEnvelopeDots& TCurves2DPage::Grid(TKromelPreset& P, int32_t Box) {
  T2DCurvesAdjustments& C = *P.Curves2D;
  TControlledParameterGrid* Grids[3] = {C.RB, C.RG, C.GB};
  return Grids[Box < 0 || Box > 2 ? 0 : Box]->Grid;
}

void TCurves2DPage::ColourPress(const TColourPress& Press) {
  const int32_t Code = Context.Tools.Code();
  // Only the pull-in and push-out tools act on a press; every other tool leaves the grids alone.
  if (Code != ToolPullIn && Code != ToolPushOut) return;
  // A colour picked on the reference image is used as it is; a colour from the image is first
  // taken through stage 5, so the click is judged by the colour the grids receive.
  const uint32_t C5 = Press.FromReference ? Press.Colour : Context.Stage(5, Press.Colour);
  // The last argument is true for a push. Alt, on the press or held, flips the tool: pull-in gives
  // false != true = true (push), and push-out gives true != true = false (pull).
  Curves2DPullPushClick(Context.Presets(), 0, C5, (Code != ToolPullIn) != (Press.Alt() || IsAltKeyDown()));
}

void TCurves2DPage::Hover(int32_t Box, int32_t X, int32_t Y, bool Dragged) {
  // Out-of-range boxes are ignored. X and Y are clamped to the grid's 0..1000 range before being
  // used for the before colour.
  if (Box < 0 || Box >= GridCount) return;
  X = std::clamp(X, 0, 1000);
  Y = std::clamp(Y, 0, 1000);
  float QX = float(X), QY = float(Y), QZ = 0;
  // While a dot is dragged, (X, Y) is the dot's default place, and Interpolation maps it through
  // the grid to where it lands now; that point gives the after colour.
  if (Dragged) {
    Grid(Box).Interpolation(QX, QY, QZ);
    QX = std::clamp(QX, 0.0f, 1000.0f);
    QY = std::clamp(QY, 0.0f, 1000.0f);
  }
  // The plane's channels as bytes: R/B (B, R), R/G (R, G), G/B (B, G).
  const auto Pack = [Box](uint32_t H, uint32_t V) {
    // Byte shifts for the horizontal and vertical value of each box. For example, box 1 with H =
    // 128 and V = 64 packs to (128 << 16) | (64 << 8) = 0x804000; the third channel stays 0.
    const uint32_t Shift[3][2] = {{0, 16}, {16, 8}, {0, 8}};
    return (H << Shift[Box][0]) | (V << Shift[Box][1]);
  };
  // Scales a grid coordinate from 0..1000 to 0..255, rounds it with RoundUnits and clamps it to a
  // byte.
  const auto After = [](float V) { return uint32_t(std::clamp(RoundUnits(V * 255 / 1000, 1), 0, 255)); };
  TPickerState& Pk = Context.Picker;
  // Marks the readout as plane values, not as a colour under the pointer on the preview.
  Pk.PointerOverPreview = false;
  Pk.PlaneReadout = true;
  // The before colour uses integer division, which truncates: X = 500 gives 500*255/1000 = 127.
  Pk.PickerColor = Pack(uint32_t(X * 255 / 1000), uint32_t(Y * 255 / 1000));
  Pk.PickerColorAfter = Pack(After(QX), After(QY));
  // Pushes the new picker colours out to the readouts.
  Session().UpdatePicker();
}

bool TCurves2DPage::MarkOf(int32_t Box, int32_t& X, int32_t& Y) const {
  const std::shared_ptr<const T3DLut> Stage = Session().Pipeline().Readouts().Stage(5);
  // Without a stage 5 LUT there is no mark, because the position comes from the picked colour
  // taken through that stage.
  if (!Stage || Stage->IsEmpty()) return false;
  Curves2DPointOf(Box, Context.Stage(5, Context.Picker.PickerColor), X, Y);
  return true;
}

// Marks the grid as rotated in the preset selection before linking. LinkGrid gets a getter rather
// than a grid pointer, so each call looks up the grid in the current preset.
std::unique_ptr<TEditorLink> TCurves2DPage::LinkEditor(int32_t Box, TDotGridEditor& Editor) {
  // The editors show these grids turned by 45 degrees.
  Context.Presets().Select([&](TPresetSelection& P) { P.Of(Grid(Box)).SetRotated(true); });
  return LinkGrid(Editor, [this, Box] { return &Grid(Box); });
}

void TCurves2DPage::GridChanged(int32_t Box, const T2DEnvelopeDots& Proposal) {
  TKromelSession& S = Session();
  // Proposals are ignored while the session's update lock count is above zero.
  if (S.UpdateLockCount() > 0) return;
  // The proposal replaces grid Box in the edited preset. The finisher switches on both the page
  // and that grid's switch, so the preview shows the edit.
  ProposeGrid(TSessionPresets::NoInvalidation, [Box](TKromelPreset& P) { return &Grid(P, Box); }, Proposal,
              [&](TKromelPreset& P) {
                PageSwitch(S, true);
                SetGridSwitch(S, P, Box, true);
              });
}

void TCurves2DPage::GridSelected(int32_t Box, const T2DEnvelopeDots& Proposal) {
  // Passes the editor's selection for the live grid Box to TakeSelection.
  TakeSelection(&Grid(Box), Proposal);
}

void TCurves2DPage::GridChangeEnd(int32_t Box) {
  // Skipped under the update lock, like GridChanged, so no step is recorded for locked changes.
  if (Session().UpdateLockCount() > 0) return;
  static const char* const Steps[3] = {N_("Move R/B 2D curves"), N_("Move R/G 2D curves"),
                                       N_("Move G/B 2D curves")};
  // Only box 2 leaves the flag alone; any other value, even one out of range, marks the
  // distributions stale.
  if (Box != 2) DistributionsStale = true;
  // An out-of-range box gets the generic step name "Move 2D curves".
  DragEnd(Box >= 0 && Box <= 2 ? _(Steps[Box]) : _("Move 2D curves"));
}

namespace {

// Replaces only the first "%s"; a translation without one comes back unchanged.
std::string WithName(const std::string& Text, const char* Name) {
  std::string S = Text;
  const size_t At = S.find("%s");
  if (At != std::string::npos) S.replace(At, 2, Name);
  return S;
}

}  // namespace

void TCurves2DPage::GridSwitchClick(int32_t Box, TModifiers Mods, bool On) {
  // Boxes outside 0..2 are ignored before any state changes.
  if (Box < 0 || Box > 2) return;
  TKromelSession& S = Session();
  const bool Shift = (Mods & modShift) != 0;
  // Any accepted click marks the distributions stale, even a plain on/off toggle.
  DistributionsStale = true;
  // A plain click, without Ctrl, only sets the grid's switch to On as one named step.
  if (!CtrlHeld(Mods)) {
    Presets().Apply(WithName(On ? _("Switch %s 2D Curve On") : _("Switch %s 2D Curve Off"), GridName(Box)),
                        TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
                          SetGridSwitch(S, P, Box, On);
                          return true;
                        });
    return;
  }
  // With Ctrl, Shift blends the grid 10 % toward its default and leaves the switch on. Without
  // Shift, the grid is reset fully and its switch is turned off, because SetGridSwitch receives
  // Shift as the state.
  Presets().Apply(
      WithName(Shift ? _("Partial restore of %s 2D curve") : _("Reset %s 2D curve"), GridName(Box)), TSessionPresets::NoInvalidation,
      [&](TKromelPreset& P) {
        PageSwitch(S, true);
        T2DEnvelopeDots& G = Grid(P, Box);
        if (Shift)
          G.BlendToDefault(true, false, 0.1f);
        else
          G.ResetToDefault();
        // DoChange signals that the dots changed. The bulk commands in this file call it after
        // editing a grid's dots.
        G.DoChange();
        SetGridSwitch(S, P, Box, Shift);
        return true;
      });
}

void TCurves2DPage::SetProportional(bool On) {
  TKromelSession& S = Session();
  DistributionsStale = true;
  Presets().Apply(_("Switch 2D curves Proportional mode"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    // Like SetGridSwitch, this prefers the on-screen control and falls back to the preset
    // parameter when there is none.
    if (TController* C = S.Controls.Find("Curves2DProportionalGlyphSwitch"))
      C->SetControllerValue(On ? 1 : 0);
    else
      P.Curves2D->Proportional->SetValue(On ? 1 : 0);
    return true;
  });
}

void TCurves2DPage::HighlightGrid(int32_t Box) {
  if (Box < 0 || Box > 2) return;
  // Preview mask per box, in box order. DragPreview shows the live grid's highlight until
  // EndHighlight calls DragPreviewEnd.
  static const TShowMaskType Modes[3] = {smCurves2DRB, smCurves2DRG, smCurves2DGB};
  DragPreview(Modes[Box], &Grid(Box));
}

void TCurves2DPage::EndHighlight() { DragPreviewEnd(); }

bool TCurves2DPage::AllPinned() const {
  // True only when all three grids report AllPinned; a single unpinned grid gives false.
  for (int32_t B = 0; B < GridCount; ++B)
    if (!Grid(B).AllPinned) return false;
  return true;
}

void TCurves2DPage::PinAll(bool On) {
  Presets().Apply(On ? _("2D curves Pin All") : _("2D curves Unpin All"), TSessionPresets::NoInvalidation,
                      [&](TKromelPreset& P) {
                        // Every grid is pinned or unpinned in the same single step.
                        for (int32_t B = 0; B < GridCount; ++B) {
                          if (On)
                            Grid(P, B).PinAll();
                          else
                            Grid(P, B).UnPinAll();
                        }
                        return true;
                      });
}

void TCurves2DPage::PinNeutrals() {
  DistributionsStale = true;
  Presets().Apply(_("Pin 2D Curves neutrals"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    // Sets only the pin flag of diagonal dots, where column equals row. Positions stay as they
    // were, and no DoChange follows.
    for (int32_t B = 0; B < GridCount; ++B)
      ForEachDot(Grid(P, B), [](TDotPoint& D, int32_t C, int32_t R) {
        if (C == R) D.Pinned = true;
      });
    return true;
  });
}

void TCurves2DPage::ResetNeutrals() {
  Presets().Apply(_("Reset 2D curves Neutral points"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    for (int32_t B = 0; B < GridCount; ++B) {
      T2DEnvelopeDots& G = Grid(P, B);
      // Walks the diagonal up to the smaller of the column and row counts. Each diagonal dot gets
      // its default back, and then it is pinned; the pin is set after the copy because the copy
      // overwrites Pinned too.
      for (int32_t K = 0; K < G.Cols() && K < G.Rows(); ++K) {
        TDotPoint& D = G.Dots[size_t(K)][size_t(K)];
        D = G.DefaultDots[size_t(K)][size_t(K)];
        D.Pinned = true;
      }
      G.DoChange();
    }
    return true;
  });
}

void TCurves2DPage::Reset(bool Shift) {
  TKromelSession& S = Session();
  DistributionsStale = true;
  Presets().Apply(Shift ? _("Reset 2D curves Brightness") : _("Reset 2D curves"), TSessionPresets::NoInvalidation,
                      [&](TKromelPreset& P) {
                        for (int32_t B = 0; B < GridCount; ++B) {
                          // Shift resets only Z (brightness) through ResetZ(false); without Shift,
                          // each grid goes fully back to its default.
                          if (Shift)
                            Grid(P, B).ResetZ(false);
                          else
                            Grid(P, B).ResetToDefault();
                          Grid(P, B).DoChange();
                        }
                        // Unlike the other commands, a reset turns the page switch off.
                        PageSwitch(S, false);
                        return true;
                      });
}

void TCurves2DPage::ResetLuma(bool Shift) {
  // The fraction of Z to remove: 1 zeroes it, and Shift's 0.1 keeps 90 %.
  const float T = Shift ? 0.1f : 1.0f;
  Presets().Apply(_("Reset 2D curves Luminance"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    for (int32_t B = 0; B < GridCount; ++B) {
      ForEachDot(Grid(P, B), [&](TDotPoint& D, int32_t, int32_t) {
        // With Shift, Z = 250 becomes nearbyint(250 * 0.9) = 225; without Shift, every Z becomes
        // 0.
        D.Z = int32_t(std::nearbyint(float(D.Z) * (1 - T)));
      });
      Grid(P, B).DoChange();
    }
    return true;
  });
}

void TCurves2DPage::Smooth(bool Shift, bool Alt) {
  Presets().Apply(_("Smooth 2D Grids"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    for (int32_t B = 0; B < GridCount; ++B) {
      // Shift clears the first two flags passed to Smooth, and Alt is passed through as it is.
      Grid(P, B).Smooth(!Shift, !Shift, true, false, Alt, false);
      Grid(P, B).DoChange();
    }
    return true;
  });
}

void TCurves2DPage::Randomize(bool Shift, bool Alt) {
  TKromelSession& S = Session();
  Presets().Apply(
      _("Randomize 2D curves"), TSessionPresets::NoInvalidation,
      [&](TKromelPreset& P) {
        for (int32_t B = 0; B < GridCount; ++B) {
          T2DEnvelopeDots& G = Grid(P, B);
          // Alt randomizes the curve corners and Shift the edges. A plain call resets the grid to
          // default first, so the corners are randomized from a clean start.
          if (Alt) {
            G.RandomizeCurveCorners();
          } else if (Shift) {
            G.RandomizeEdges(400, true);
          } else {
            G.ResetToDefault();
            G.RandomizeCorners(400, true);
          }
          G.DoChange();
        }
        // The page switch goes on so the randomized grids show in the preview.
        PageSwitch(S, true);
        return true;
      },
      true);
}

bool TCurves2DPage::DrawDistributions(int32_t Width, int32_t Height, TColor Background) {
  TKromelSession& S = Session();
  // The dirty flag is cleared up front, even when drawing fails afterwards.
  S.Dirty.Curves2DDistributionDirty = false;
  // Empty target boxes or an empty source image give false, and DistributionsStale stays as it
  // was.
  if (Width <= 0 || Height <= 0 || S.SourceImage().GetWidth() <= 0) return false;
  try {
    TImage32 Image;
    S.SourceImage().CopyToImage32(Image);
    // When stage 5 exists, the image is taken through it, so the plots show the colours the grids
    // receive.
    if (const std::shared_ptr<const T3DLut> Stage = S.Pipeline().Readouts().Stage(5);
        Stage && !Stage->IsEmpty()) {
      TImage32 Out;
      Out.Alloc(Image.Width, Image.Height);
      ProcessImage(*Stage, Image, Out, true);
      Image.Copy(Out);
    }
    // Three identity LUTs at the session's LUT size receive the unit's output; a failed SetSize
    // gives up the whole draw.
    T3DLut L1, L2, L3;
    for (T3DLut* L : {&L1, &L2, &L3}) {
      if (!L->SetSize(S.LutSize())) return false;
      L->SetDefault();
    }
    // A copy of the unit: the live one keeps its highlight state.
    T2DCurvesAdjustments Unit(nullptr);
    std::string Text;
    TKromelPreset Work;
    // The unit gets the preset's grids by a round trip through XML from a copy of the preset, so
    // Process2i never runs on the live unit.
    if (!CopyPresetStateWithoutLut(S.Preset(), Work)) return false;
    Work.Curves2D->SaveToXML(Text);
    Unit.LoadFromXML(Text);
    // Cleared so the copy carries no preview mode or edited grid into the LUTs.
    Unit.PreviewMode = 0;
    Unit.EditedGrid = nullptr;
    // Process2i reads L1 and writes L1, L2 and L3; only L1 and L2 are passed on to the plot.
    Unit.Process2i(&L1, &L1, &L2, &L3, S.Pipeline().Settings);
    // Each of the three bitmaps is resized to the box size before it is drawn into.
    for (TRawBitmap& B : Distributions) {
      B.SetPixelFormat(pf32bit);
      B.SetSize(Width, Height);
    }
    Draw2DCurvesDistributionImage(Image, Distributions[0], Distributions[1], Distributions[2],
                                  Background, L1, L2);
  } catch (...) {
    PlatformShowMessage("Exception in Draw2DCurvesDistribution");
    return false;
  }
  DistributionsStale = false;
  return true;
}

std::unique_ptr<TPageModel> MakeCurves2DPage(TPageContext& Context) {
  // Factory used to create this page from its context.
  return std::make_unique<TCurves2DPage>(Context);
}

}  // namespace kromel
