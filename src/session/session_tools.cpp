/*
 * Turns tool presses and picked colours into edits of the current preset, and keeps the tool state
 * consistent. Picked BGRA colours are converted into each page's own coordinates: model L/A/B
 * scaled by 10 for the grids, 0..1000 for the 2D curves, 0..16384 for the RGB curves, and HSP or
 * LCh values for the mask. Each edit then runs as a step through TSessionPresets::Apply, or
 * through a drag when the mask must be rebuilt before the step is recorded. TToolState's ToolItem
 * and TAT type indices are parked or reset together as tools and pages change, and ToolCursors
 * derives the cursor indices from that state.
 */
#include "session/session_tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "colour/channel_mixer.h"
#include "colour/colour_models.h"
#include "colour/log_gamma.h"
#include "colour/hsp_models.h"
#include "colour/rgb_lab_xyz.h"
#include "engine/ab_grid.h"
#include "engine/channel_mixer_unit.h"
#include "engine/cl_grid.h"
#include "engine/curves_2d.h"
#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "engine/rgb_curves.h"
#include "controls/main_controls.h"
#include "controls/scroll_bar_controls.h"
#include "images/image32.h"
#include "lut/lut.h"
#include "lut/lut_measure.h"
#include "params/dot_grid.h"
#include "platform/translate.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

// Blue is the lowest byte. Example: 0x00FF8000 gives R 1, G 128/255 ≈ 0.502 and B 0.
void ChannelsOfBGRA(uint32_t BGRA, float& R, float& G, float& B) {
  R = static_cast<float>((BGRA >> 16) & 255) / 255.0f;
  G = static_cast<float>((BGRA >> 8) & 255) / 255.0f;
  B = static_cast<float>(BGRA & 255) / 255.0f;
}

void ModelOfBGRA(uint32_t BGRA, float& L, float& A, float& B) {
  float R, G, Bl;
  ChannelsOfBGRA(BGRA, R, G, Bl);
  // The result depends on whichever colour model is current at the time of the call.
  CurrentColorModel().Forward(R, G, Bl, L, A, B);
}

int32_t RoundUnits(float V, float Scale) {
  // nearbyint rounds in the current rounding mode (ties to even by default); the result is clamped
  // to ±1e6, and a non-finite product gives 0. Example: V 1.234 with Scale 10 gives 12.
  const double G = std::nearbyint(double(V) * Scale);
  return std::isfinite(G) ? static_cast<int32_t>(std::clamp(G, -1e6, 1e6)) : 0;
}

float ZoomFactorOfPress(int32_t Code, bool Alt) {
  // Alt reverses the direction of both zoom tools; any other code returns 0.
  if ((Code == ToolZoomIn && !Alt) || (Code == ToolZoomOut && Alt)) return 1.33333f;
  if ((Code == ToolZoomOut && !Alt) || (Code == ToolZoomIn && Alt)) return 0.7500018f;
  return 0.0f;
}

void TToolState::ToolChanged(int32_t Count, bool (*EmptyItem)(int32_t)) {
  // Count 0 leaves ToolItem at -1. An item that the callback reports as empty steps back one
  // place.
  if (ToolItem >= Count) ToolItem = Count - 1;
  if (ToolItem > 0 && EmptyItem != nullptr && EmptyItem(ToolItem)) --ToolItem;
  const int32_t C = Code();
  if (C >= 0) {
    if (ABTatType >= 0) ABTatType = ParkedIndex(ABTatType);
    if (CurvesTatType >= 0) CurvesTatType = ParkedIndex(CurvesTatType);
    ResetPickers();
  }
  // Code is read again because ResetPickers can change ToolItem.
  const int32_t Now = Code();
  // The marquee selects only on the A/B and C/L grid pages; the alpha marquee and the zoom window
  // select on every page.
  SelectionMode = (Now == ToolMarquee && (Page == TABGridPage::Id || Page == TCLGridPage::Id)) ||
                  Now == ToolAlphaMarquee || Now == ToolZoomWindow;
  AllowPointsMove = Now != ToolPullIn && Now != ToolPushOut;
}

void TToolState::ResetPickers() {
  CurvesPicker = MaskPicker = CLRotationPicker = WhiteBalancePicker = false;
  // Only the TAT types of pages other than the current one are parked here.
  if (Page != TABGridPage::Id && ABTatType >= 0) ABTatType = ParkedIndex(ABTatType);
  if (Page != TCurvesPage::Id && CurvesTatType >= 0) CurvesTatType = ParkedIndex(CurvesTatType);
  if (ToolItem < 0 && ABTatType < 0 && CurvesTatType < 0) ToolItem = ParkedIndex(ToolItem);
  ModelCurvesTatType = -1;
  CurvesPicker = false;
}

// Only the flags are cleared; ToolItem and the TAT indices are left as they are.
void TToolState::PickersOff() {
  CurvesPicker = MaskPicker = CLRotationPicker = WhiteBalancePicker = false;
}

// Unlike ResetPickers, this parks every active index whatever the page.
void TToolState::DeactivateTools() {
  PickersOff();
  ModelCurvesTatType = -1;
  if (ToolItem >= 0) ToolItem = ParkedIndex(ToolItem);
  if (ABTatType >= 0) ABTatType = ParkedIndex(ABTatType);
  if (CurvesTatType >= 0) CurvesTatType = ParkedIndex(CurvesTatType);
}

// The cursor is built in layers: first the tool code, then a TAT type on its page, then
// TatSameColor, then CurvesPicker. Grid takes this value only for codes 2, 3 and 34; Image also
// takes the picker and mask overrides below. Example: code 2 with Shift on the C/L grid page gives
// 10 + 2 = 12 for both.
TToolCursors ToolCursors(const TToolState& State, bool Alt, bool Shift, bool TatSameColor) {
  const int32_t Code = State.Code();
  const int32_t S = !Shift ? 0 : (State.Page == TCLGridPage::Id ? 2 : 1);
  int32_t C = -2;
  const bool AltKeeps = Code == 0 || Code == 1 || Code == 2 || Code == 3 || Code == 5 ||
                        Code == 6 || Code == 37 || Code == 69;
  // Alt turns every other code into cursor 5.
  if (Alt && !AltKeeps) {
    C = 5;
  } else if (Code < 0) {
    C = -2;
  } else {
    switch (Code) {
      case 0: case 1: C = 1; break;
      case 2: C = State.Page == TCurves2DPage::Id ? 12 : 10 + S; break;
      case 3: C = 13; break;
      case 4: C = 6; break;
      case 5: C = Alt ? 3 : 2; break;
      case 6: C = Alt ? 29 : (Shift ? 28 : 27); break;
      case 34: C = State.Page == TCurves2DPage::Id ? 9 : 7 + S; break;
      case 37: C = Alt ? 2 : 3; break;
      case 69: C = 4; break;
      default: C = -2; break;
    }
  }
  // Only TAT types 0..3 override the cursor on the A/B grid page.
  if (State.Page == TABGridPage::Id && State.ABTatType >= 0 && State.ABTatType <= 3)
    C = std::array<int32_t, 4>{19, 20, 21, 23}[size_t(State.ABTatType)];
  if (State.Page == TCurvesPage::Id && State.CurvesTatType >= 0) {
    const bool Shifted = Shift || TatSameColor;
    switch (State.CurvesTatType) {
      case 0: C = 18; break;
      case 1: C = 19; break;
      case 2: C = 20; break;
      case 3: C = Shifted ? 24 : 21; break;
      case 4: C = Shifted ? 25 : 22; break;
      case 5: C = Shifted ? 26 : 23; break;
      default: break;
    }
  }
  if (TatSameColor) C = 17;
  if (State.CurvesPicker) C = 5;
  TToolCursors Out;
  Out.Grid = (Code == 2 || Code == 3 || Code == 34) ? C : 0;
  // This override applies to Image only. On the mask page every code other than 5, 6, 37 and 69
  // shows cursor 5, including the no-tool code.
  if ((State.WhiteBalancePicker && State.Page == TABGridPage::Id) ||
      (State.CLRotationPicker && State.Page == TCLGridPage::Id) ||
      (State.Page == TMaskPage::Id && Code != 5 && Code != 6 && Code != 37 && Code != 69))
    C = 5;
  Out.Image = C;
  return Out;
}

uint8_t DragPreviewModeOfPress(const TToolState& State, bool Alt, bool Shift, bool LBBox) {
  const int32_t Code = State.Code();
  // Only Alt without Shift, on the move and grid codes, starts a drag preview; the mode then
  // depends on the page, and every other page gives 0.
  if (!Alt || Shift) return 0;
  if (Code != 0 && Code != 1 && Code != 2 && Code != 3 && Code != 34) return 0;
  switch (State.Page.Value) {
    case TABGridPage::Id.Value: return 5;
    case TCurves2DPage::Id.Value: return 9;
    case TCLGridPage::Id.Value: return LBBox ? 7 : 6;
    default: return 0;
  }
}

TColourReplaceMode ColourReplaceMode(int32_t TatType) {
  // Unknown types return a default-constructed mode.
  switch (TatType) {
    case 0: return {true, true, true, true, N_("Color Replace in Exact mode")};
    case 1: return {true, true, true, false, N_("Color Replace in Color mode")};
    case 2: return {true, true, false, false, N_("Color Replace in Hue mode")};
    case 3: return {true, false, false, true, N_("Color Replace in Luminance mode")};
    default: return {};
  }
}

void ReferenceShown(TToolState& State) {
  // A chosen chart grid tool falls back to item 0 and sub-tool 0, and ToolChanged reruns with its
  // defaults.
  if (State.ToolItem == ToolChartGrid) {
    State.ToolItem = 0;
    State.ToolSubTool = 0;
    State.ToolChanged();
  }
}

bool PullInPushOutGrid(T2DEnvelopeDots& Grid, int32_t X, int32_t Y, bool Push, bool Shift,
                       bool Ctrl, bool Alt, bool CLGrid) {
  // Ctrl or Alt declines without touching the grid. Push pulls with negative strength.
  if (Ctrl || Alt) return false;
  const bool Few = Grid.GetSelectedCount() <= 1;
  const float Strength = Push ? -0.2f : 0.2f;
  // Push works from where the grid has moved the colour to.
  float Px = float(X), Py = float(Y), Pz = 0;
  if (Push) Grid.Interpolation(Px, Py, Pz);
  if (CLGrid)
    Grid.PullInPushOut(Px, Py, Strength, true, Few, true, !Shift, false);
  else
    Grid.PullInPushOut(Px, Py, Strength, true, Few, true, true, Shift);
  return true;
}

T2DEnvelopeDots* ABGridByLightness(TKromelPreset& P, const TMainWindowControls& Controls, float L) {
  if (P.ABGrid == nullptr) return nullptr;
  // With the double grid on, the shadows grid serves L up to (Balance + 100) / 2 in integer
  // division: Balance 0 gives 50 and Balance -25 gives 37. Without the scroll bar, Balance stays
  // 0.
  if (P.ABGrid->Double->Value != 0) {
    int32_t Balance = 0;
    if (const auto* Bar = Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar"))
      Balance = Bar->GetDisplayPosition();
    if (L <= float((Balance + 100) / 2)) return &P.ABGrid->Shadows->Grid;
  }
  return &P.ABGrid->Highlights->Grid;
}

bool ABGridPullPushClick(TSessionPresets& Presets, uint32_t Stage1Colour, bool Push, bool Shift) {
  float L, A, Bm;
  // The model's A and B, scaled by 10 and rounded, are the A/B grid's coordinates.
  ModelOfBGRA(Stage1Colour, L, A, Bm);
  // The A/B grid is recalculated by every run: nothing to invalidate.
  return Presets.Apply(Push ? _("Push Out tool") : _("Pull In tool"),
                           TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
                             T2DEnvelopeDots* Grid = ABGridByLightness(P, Presets.Session.Controls, L);
                             if (Grid == nullptr) return false;
                             if (!PullInPushOutGrid(*Grid, RoundUnits(A, 10), RoundUnits(Bm, 10), Push,
                                                    Shift, false, false, false))
                               return false;
                             // A successful pull or push switches the A/B page on.
                             P.ABGrid->Enabled->SetValue(1);
                             return true;
                           });
}

void CLGridPointOf(const TKromelPreset& P, float AxisScale, uint32_t Stage2Colour, int32_t& A,
                   int32_t& B, int32_t& L) {
  float Lm, Am, Bm;
  ModelOfBGRA(Stage2Colour, Lm, Am, Bm);
  // Rotation 0.5 means no turn, and 0 or 1 turns by -90° or +90°; without a C/L grid, 0.5 is used.
  const float Rotation = P.CLGrid != nullptr ? P.CLGrid->GridRotation->Limited() : 0.5f;
  const float Theta = (Rotation - 0.5f) * std::numbers::pi_v<float>;
  const float C = std::cos(Theta), S = std::sin(Theta);
  // Example: at rotation 0.5, A = round(Am · AxisScale · 10) and B likewise, while L is scaled by
  // 10 alone.
  A = RoundUnits((Am * C - Bm * S) * AxisScale, 10);
  B = RoundUnits((Bm * C + Am * S) * AxisScale, 10);
  L = RoundUnits(Lm, 10);
}

bool CLGridPullPushClick(TSessionPresets& Presets, uint32_t Stage2Colour, bool Push, bool Shift) {
  const float Scale = Presets.Session.Pipeline().CLAxisScale;
  return Presets.Apply(Push ? _("Push Out tool") : _("Pull In tool"),
                           TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
                             if (P.CLGrid == nullptr) return false;
                             int32_t A = 0, B = 0, L = 0;
                             CLGridPointOf(P, Scale, Stage2Colour, A, B, L);
                             // The AL grid is addressed by the rotated A and by L.
                             if (!PullInPushOutGrid(P.CLGrid->AL->Grid, A, L, Push, Shift, false, false, true))
                               return false;
                             P.CLGrid->Enabled->SetValue(1);
                             return true;
                           });
}

namespace {

// Change as step Step; the mask key and mask are rebuilt before the step
// is recorded. False, nothing recorded, when Change declines.
bool MaskEdit(TSessionPresets& Presets, const std::string& Step,
              const std::function<bool(TKromelPreset&)>& Change) {
  TSessionPresets::TDrag Drag = Presets.BeginDrag(0);
  if (!Drag.Step(Change)) return false;
  Presets.Session.MaskChanged();
  Drag.End(Step);
  return true;
}

}  // namespace

bool MaskPickClick(TSessionPresets& Presets, int32_t Selector, uint32_t Stage6Colour, bool Shift,
                   bool Alt) {
  // Only selector 20 (HSP) and selector 21 (LCh) pick; Alt wins over Shift, so Alt removes and
  // Shift adds.
  if (Selector != 20 && Selector != 21) return false;
  float R, G, B;
  ChannelsOfBGRA(Stage6Colour, R, G, B);
  const int32_t Flags = Alt ? PickRemove : (Shift ? PickAdd : 0);
  return MaskEdit(Presets, _("Change HSL Mask"), [&](TKromelPreset& P) {
    TMaskAdjustments* Mask = P.MaskUnit();
    if (Mask == nullptr) return false;
    if (Selector == 20) {
      float H, S, Pv;
      RGBtoHSP2pSingle(R, G, B, H, S, Pv);
      Mask->AddPickedColor(Flags, H, S, Pv / 100.0f);
    } else {
      float L, C, H;
      RGBtoLChSingle(R, G, B, L, C, H);
      // Chroma is divided by 128 (0.0078125) and lightness by 100.
      Mask->AddPickedColor(Flags, H, C * 0.0078125f, L / 100.0f);
    }
    // A changed mask switches its page on.
    Mask->Enabled->SetValue(1);
    return true;
  });
}

void MixerLinearColour(TSessionPresets& Presets, int32_t ImageColorSpace, uint32_t BGRA, float& R,
                       float& G, float& B) {
  ChannelsOfBGRA(BGRA, R, G, B);
  // Without a channel mixer, the auto setting with gamma 2.4 applies. Otherwise the gamma is 3.5 ·
  // Limited + 0.5, so Limited 0.5 gives 2.25. The read itself changes nothing.
  bool Auto = true;
  float Gamma = 2.4f;
  Presets.Session.ReadPreset([&](const TKromelPreset& P) {
    if (P.ChannelMixer == nullptr) return false;
    Auto = P.ChannelMixer->AutoGamma->Value != 0;
    Gamma = 3.5f * P.ChannelMixer->ChannelMixerGamma->Limited() + 0.5f;
    return false;
  });
  for (float* C : {&R, &G, &B})
    *C = Auto ? GammaToLinearByProfile(static_cast<TImageProfile>(ImageColorSpace), *C)
              : ApplyGamma(*C, Gamma);
}

bool ChannelMixerToolClick(TSessionPresets& Presets, int32_t Code, float R, float G, float B, bool Alt,
                           const int32_t (&Rules)[3]) {
  // Only the move-four, pull-in and push-out tools act here; Alt reverses the direction of the hue
  // step.
  if (Code != ToolMoveFour && Code != ToolPullIn && Code != ToolPushOut) return false;
  return Presets.Apply(_("Channel mixer hue rotate"), 0, [&](TKromelPreset& P) {
    if (P.ChannelMixer == nullptr) return false;
    TChannelMixerParams M;
    P.ChannelMixer->GetMatrix(M);
    if (Code == ToolMoveFour)
      ChannelMixerShuffleKeepColor(M, R, G, B, 1.1f);
    else
      ChannelMixerPickHueStep(M, R, G, B, (Code == ToolPullIn) != Alt ? -0.01f : 0.01f, Rules[0],
                              Rules[1], Rules[2]);
    P.ChannelMixer->SetMatrix(M);
    P.ChannelMixer->Enabled->SetValue(1);
    return true;
  });
}

bool CurvesAddToRGBClick(TSessionPresets& Presets, uint32_t CurvesColour) {
  const int32_t Bytes[3] = {int32_t((CurvesColour >> 16) & 255u), int32_t((CurvesColour >> 8) & 255u),
                            int32_t(CurvesColour & 255u)};
  // The type's name stays untranslated.
  return Presets.Apply(_("Change RGB curves ") + "None", 0, [&](TKromelPreset& P) {
    TRGBCurvesAdjustments* C = P.RGBCurves;
    if (C == nullptr) return false;
    TControlledParameterCurve* Curves[3] = {C->Red, C->Green, C->Blue};
    for (int32_t I = 0; I < 3; ++I) {
      // Example: byte 128 gives 128 · 16384 / 255 = 8224. The dot is placed at the curve's current
      // value there, so the curve keeps its shape at that point.
      const int32_t X = Bytes[I] * 16384 / 255;
      Curves[I]->Curve.AddDot(X, Curves[I]->Curve.GetValue(X), 321);
    }
    return true;
  });
}

void Curves2DPointOf(int32_t Box, uint32_t BGRA, int32_t& X, int32_t& Y) {
  // Example: 0x00FF8000 gives R 1000, G 501 and B 0. Box 0 uses (B, R), box 1 uses (R, G) and the
  // others use (B, G), matching the RB, RG and GB grids.
  const int32_t R = int32_t((BGRA >> 16) & 255u) * 1000 / 255;
  const int32_t G = int32_t((BGRA >> 8) & 255u) * 1000 / 255;
  const int32_t B = int32_t(BGRA & 255u) * 1000 / 255;
  X = Box == 1 ? R : B;
  Y = Box == 0 ? R : G;
}

bool Curves2DPullPushClick(TSessionPresets& Presets, int32_t Box, uint32_t Colour, bool Push) {
  int32_t X, Y;
  Curves2DPointOf(Box, Colour, X, Y);
  return Presets.Apply(Push ? _("Push out 2D curves") : _("Pull in 2D curves"), 0,
                           [&](TKromelPreset& P) {
                             T2DCurvesAdjustments* C = P.Curves2D;
                             if (C == nullptr) return false;
                             TControlledParameterGrid* Grids[3] = {C->RB, C->RG, C->GB};
                             // An out-of-range box is clamped to the nearest of the three grids.
                             TControlledParameterGrid* Grid = Grids[std::clamp(Box, 0, 2)];
                             if (Grid == nullptr) return false;
                             Grid->Grid.PullInPushOut(float(X), float(Y), Push ? -0.15f : 0.15f, true,
                                                      true, true, false, false);
                             C->Enabled->SetValue(1);
                             return true;
                           });
}

bool MaskReferencePickClick(TSessionPresets& Presets, uint32_t Stage6Colour) {
  // The reference is stored in TColor form, with red in the lowest byte.
  const int32_t Color = int32_t(BGRAToColor(Stage6Colour));
  return MaskEdit(Presets, _("Pick mask color"), [&](TKromelPreset& P) {
    TMaskAdjustments* Mask = P.MaskUnit();
    if (Mask == nullptr) return false;
    Mask->ReferenceColor->SetValue(Color);
    return true;
  });
}

bool MaskCurvePickClick(TSessionPresets& Presets, int32_t X) {
  // X outside 0..EnvelopeMaxX is refused before any step begins.
  if (X < 0 || X > EnvelopeMaxX) return false;
  return MaskEdit(Presets, _("Mask curve change"), [&](TKromelPreset& P) {
    TMaskAdjustments* Mask = P.MaskUnit();
    if (Mask == nullptr || Mask->Curve1 == nullptr) return false;
    TEnvelopeDots& Curve = Mask->Curve1->Curve;
    const int32_t Found = Curve.FindDot(X, 321);
    // An existing dot near X is only selected. Because the change then returns false, no step is
    // recorded and the mask is not rebuilt.
    if (Found >= 0) {
      Curve.SelectedDot = Found;
      return false;
    }
    Curve.SelectedDot = Curve.AddDot(X, Curve.GetValue(X), 100);
    return true;
  });
}

bool TMaskBoxPaint::Start(TSessionPresets& Presets, uint32_t Colour, bool Wide, bool Alt) {
  // Any earlier stroke is ended, and so recorded, before a new drag begins. If the first paint
  // fails, the new drag is cancelled.
  End();
  FPresets = &Presets;
  FDrag = Presets.BeginDrag(TSessionPresets::NoInvalidation);
  FWide = Wide;
  if (Paint(Colour, Alt)) return true;
  FDrag.Cancel();
  return false;
}

void TMaskBoxPaint::Move(uint32_t Colour, bool Alt) {
  // Moves outside an active stroke are ignored.
  if (FDrag.Active()) Paint(Colour, Alt);
}

bool TMaskBoxPaint::Paint(uint32_t Colour, bool Alt) {
  float R, G, B;
  ChannelsOfBGRA(Colour, R, G, B);
  // A wide brush passes a half-size of 1 on each axis, and a narrow one passes 0. Alt paints the
  // value 0 instead of 1.
  const int32_t Half = FWide ? 1 : 0;
  const bool Painted = FDrag.Step([&](TKromelPreset& P) {
    TMaskAdjustments* Mask = P.MaskUnit();
    if (Mask == nullptr || !Mask->MaskLUT || Mask->MaskLUT->R == nullptr) return false;
    PaintHSLBox(*Mask->MaskLUT, R, G, B, Alt ? 0.0f : 1.0f, 1.0f, 1.0f, Half, Half, Half);
    Mask->Enabled->SetValue(1);
    return true;
  });
  if (!Painted) return false;
  // The mask source, key and mask are rebuilt from the painted LUT.
  FPresets->Session.MaskChanged();
  // The image is updated after every painted step, not just at the end of the stroke.
  FPresets->Session.UpdateImage(true, false);
  return true;
}

bool TMaskBoxPaint::End() {
  // The whole stroke becomes one "Change 3D Mask" step. The call returns false when no stroke is
  // active.
  if (!FDrag.Active()) return false;
  FDrag.End(_("Change 3D Mask"));
  return true;
}

}  // namespace kromel
