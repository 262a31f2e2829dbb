/*
 * Handles the edits made by pressing and dragging on the image: a one-shot A/B colour replace,
 * dragging A/B or C/L grid dots, reshaping the channel mixer with a hue and saturation drag, and
 * placing or moving RGB curve dots for a targeted-adjustment type. Each drag object first ends any
 * drag it still holds, then opens one with BeginDrag and makes every change through FDrag.Step on
 * the preset. At release, a drag that changed nothing is cancelled and leaves no undo step;
 * otherwise it closes under one step name. Picked BGRA colours are turned into model coordinates
 * or 0..1 channels before any grid or curve is touched.
 */
#include "session/session_tools_drag.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_models.h"
#include "colour/contrast_clip.h"
#include "controls/main_controls.h"
#include "engine/rgb_curves.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "params/dot_grid.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_tools.h"

namespace kromel {


bool ABColourReplaceClick(TSessionPresets& Presets, uint32_t Stage1Colour, uint32_t TargetColor,
                          int32_t TatType) {
  // An unknown replace type shows the message and changes nothing, so no undo step is opened.
  const TColourReplaceMode Mode = ColourReplaceMode(TatType);
  if (!Mode.Known) {
    PlatformShowMessage(_("No tool selected"));
    return false;
  }
  float L, A, B, Lt, At, Bt;
  ModelOfBGRA(Stage1Colour, L, A, B);
  // The target arrives as a TColor (red lowest), so it is turned into BGRA before it is mapped
  // into model coordinates, the same way as the picked colour.
  ModelOfBGRA(ColorToBGRA(TargetColor), Lt, At, Bt);
  return Presets.Apply(_(Mode.StepName), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    T2DEnvelopeDots* Grid = ABGridByLightness(P, Presets.Session.Controls, L);
    if (Grid == nullptr) return false;
    TDotGridEditor Box;
    Box.Grid = Grid;
    // Lightness stays in model units while A and B are scaled by 10 into grid units; the three
    // Mode flags decide whether the cell takes the target's position, radius or brightness.
    Box.ShiftCellDots(RoundUnits(L, 1), RoundUnits(A, 10), RoundUnits(B, 10), RoundUnits(Lt, 1),
                      RoundUnits(At, 10), RoundUnits(Bt, 10), Mode.MovePosition, Mode.SetRadius,
                      Mode.SetBrightness);
    // Dots the shift did not touch are interpolated again, so the grid stays smooth around the
    // edited cell.
    Box.Grid->InterpolateUntouchedDots();
    P.ABGrid->Enabled->SetValue(1);
    return true;
  });
}

bool TABGridDrag::Start(TSessionPresets& Presets, uint32_t Stage1Colour, bool Four, bool Shift,
                        int32_t PointerX, int32_t PointerY) {
  float L, A, B;
  ModelOfBGRA(Stage1Colour, L, A, B);
  return Begin(Presets, false, Four, Shift, PointerX, PointerY,
               [&](TKromelPreset& P, int32_t& X, int32_t& Y) {
                 // Grid units are model units times 10; for example A = 12.34 gives X = 123.
                 X = RoundUnits(A, 10);
                 Y = RoundUnits(B, 10);
                 T2DEnvelopeDots* Grid = ABGridByLightness(P, Presets.Session.Controls, L);
                 if (Grid != nullptr) P.ABGrid->Enabled->SetValue(1);
                 return Grid;
               });
}

bool TABGridDrag::StartCL(TSessionPresets& Presets, uint32_t Stage2Colour, bool Four, bool Shift,
                          int32_t PointerX, int32_t PointerY) {
  return Begin(Presets, true, Four, Shift, PointerX, PointerY,
               [&](TKromelPreset& P, int32_t& X, int32_t& Y) -> T2DEnvelopeDots* {
                 if (P.CLGrid == nullptr) return nullptr;
                 int32_t Unused = 0;
                 // Only the chroma on the turned A axis and the lightness are used: the L/A grid's
                 // X is that chroma and its Y is that lightness.
                 CLGridPointOf(P, Presets.Session.Pipeline().CLAxisScale, Stage2Colour, X, Unused, Y);
                 P.CLGrid->Enabled->SetValue(1);
                 return &P.CLGrid->AL->Grid;
               });
}

bool TABGridDrag::Begin(TSessionPresets& Presets, bool CL, bool Four, bool Shift, int32_t PointerX,
                        int32_t PointerY,
                        const std::function<T2DEnvelopeDots*(TKromelPreset&, int32_t&, int32_t&)>& Choose) {
  // Any earlier drag is finished first, so its step is recorded or cancelled before this one
  // opens.
  End();
  bool Started = false;
  FDrag = Presets.BeginDrag(TSessionPresets::NoInvalidation);
  FDrag.Step([&](TKromelPreset& P) {
    int32_t X = 0, Y = 0;
    T2DEnvelopeDots* Chosen = Choose(P, X, Y);
    if (Chosen == nullptr) return false;
    T2DEnvelopeDots& Grid = *Chosen;
    FBox.Grid = &Grid;
    // The zoom is the grid's extent, at least 1, so a grid whose MinX equals MaxX still gets a
    // nonzero zoom.
    FBox.ZoomX = std::max(1, Grid.MaxX - Grid.MinX);
    FBox.ZoomY = std::max(1, Grid.MaxY - Grid.MinY);
    FBox.SetSize(BoxSize, BoxSize);
    FBox.UpdateCalibration();
    FBox.BrightnessDrag = Shift;
    // The start value -10000 makes the first move count as a new Y position for the brightness
    // drag.
    FBox.LastDragY = -10000;
    if (Four) {
      FBox.BeginDotDrag(X, Y, PointerX, PointerY);
      // The cell's dots keep their places relative to the dragged one.
      FBox.SaveDotsSnapshot();
    } else
      FBox.StartDragDotNear(X, Y, PointerX, PointerY);
    // The drag only counts as started when the editor has made a cell current; otherwise the flags
    // are reset and the drag is cancelled, so a press outside any cell leaves nothing behind.
    Started = Grid.CurCol >= 0 && Grid.CurRow >= 0;
    return Started;
  });
  if (!Started) {
    FBox.Dragging = FBox.BrightnessDrag = false;
    FDrag.Cancel();
    return false;
  }
  FMoved = false;
  FCL = CL;
  return true;
}

void TABGridDrag::Move(int32_t PointerX, int32_t PointerY) {
  if (!FDrag.Active()) return;
  FDrag.Step([&](TKromelPreset&) {
    FBox.MouseMove(0, PointerX, PointerY);
    return true;
  });
  // FMoved is set even when the step reports no change, so any move after the press leads to an
  // undo step at End.
  FMoved = true;
}

bool TABGridDrag::End() {
  if (!FDrag.Active()) return false;
  FBox.Dragging = FBox.BrightnessDrag = FBox.MoveSelection = false;
  // The editor points back at its own grid so that it keeps no pointer into the preset once the
  // drag is over.
  FBox.Grid = &FBox.OwnGrid;
  // A press without any move is cancelled, so a bare click leaves no undo step.
  if (!FMoved) {
    FDrag.Cancel();
    return false;
  }
  FDrag.End(FCL ? _("Transform AL Grid Move") : _("Move A/B grid point"));
  return true;
}

bool TMixerHueDrag::Start(TSessionPresets& Presets, float R, float G, float B, bool Shift, int32_t X,
                          int32_t Y) {
  End();
  bool Ok = false;
  // The mixer's matrix at the press is saved; every move builds on it, never on the previous
  // move's result.
  Presets.Session.ReadPreset([&](const TKromelPreset& P) {
    if (P.ChannelMixer == nullptr) return false;
    P.ChannelMixer->GetMatrix(FPressMatrix);
    return Ok = true;
  });
  if (!Ok) return false;
  FColour.Init(R, G, B, 1);
  // A second sample, the picked colour with its hue turned by a quarter circle, is held fixed by
  // the fit in Move, so the fit is not left free to change all other colours.
  RotateHue128To(FColour, FRotated, float(M_PI / 2));
  FShift = Shift;
  FX = X;
  FY = Y;
  FMoved = false;
  FDrag = Presets.BeginDrag(0);
  return true;
}

void TMixerHueDrag::Move(int32_t X, int32_t Y) {
  if (!FDrag.Active()) return;
  // Vertical travel sets the factor: 300 pixels up gives 2, 150 up gives 1.5 and 300 down gives 0,
  // clamped to 0..2.
  const float F = std::clamp(float(FY - Y) / 300.0f + 1.0f, 0.0f, 2.0f);
  TBGRAPixel128 Target{};
  if (FShift) {
    // With Shift the drag only scales the colour's brightness; otherwise it changes saturation by
    // F and turns the hue by horizontal travel / 400 (400 pixels left turns it by 1).
    Pixel128ScaleRGB(FColour, Target, F);
  } else {
    TBGRAPixel128 Saturated{};
    Pixel128Saturate(FColour, Saturated, F);
    RotateHue128To(Saturated, Target, float(FX - X) / 400.0f);
  }
  TChannelMixerParams M;
  ChannelMixerSetDefault(M);
  // The fit asks M to map the picked colour to Target and to keep the rotated sample where it is;
  // when the fit fails, this move changes nothing.
  if (ChannelMixerFromColorSamples(M, FColour, FRotated, Target, FRotated, 1e-6f) == 0) return;
  // The picked colours go through M first, then through the mixer as it
  // was at the press.
  TChannelMixerParams Result = M;
  ChannelMixerMultiply(Result, FPressMatrix);
  // The offsets are those of the press matrix, so the drag only reshapes the 3x3 part.
  Result.OffsetR = FPressMatrix.OffsetR;
  Result.OffsetG = FPressMatrix.OffsetG;
  Result.OffsetB = FPressMatrix.OffsetB;
  FMoved |= FDrag.Step([&](TKromelPreset& P) {
    if (P.ChannelMixer == nullptr) return false;
    P.ChannelMixer->SetMatrix(Result);
    P.ChannelMixer->Enabled->SetValue(1);
    return true;
  });
}

bool TMixerHueDrag::End() {
  if (!FDrag.Active()) return false;
  if (!FMoved) {
    FDrag.Cancel();
    return false;
  }
  FDrag.End(_("Change color hue/saturation with Channel Mixer"));
  return true;
}

const char* CurvesTatTypeName(int32_t TatType) {
  static const char* const Names[] = {"Grey", "Exact", "Color", "Hue", "Saturation", "Luminance"};
  // Type codes outside 0..5 give "None".
  return TatType >= 0 && TatType < 6 ? Names[TatType] : "None";
}

bool TCurvesTatDrag::Start(TSessionPresets& Presets, uint32_t CurvesColour, int32_t TatType,
                           int32_t PointerY) {
  // Only types 3, 4 and 5 can be dragged vertically on the picked colour itself; other types end
  // any running drag and return false.
  if (TatType < 3 || TatType > 5) {
    End();
    return false;
  }
  float Pick[3];
  ChannelsOfBGRA(CurvesColour, Pick[0], Pick[1], Pick[2]);
  return StartAt(Presets, Pick, TatType, true, 0, PointerY);
}

bool TCurvesTatDrag::StartTowards(TSessionPresets& Presets, uint32_t CurvesColour, int32_t TatType,
                                  uint32_t TargetColor) {
  float Pick[3];
  ChannelsOfBGRA(CurvesColour, Pick[0], Pick[1], Pick[2]);
  // The target variant accepts every type 0..5, because the output comes from the target colour
  // instead of pointer travel.
  return StartAt(Presets, Pick, TatType, false, TargetColor, 0);
}

namespace {

// A TColor (red lowest) as R, G, B in 0..1.
void ChannelsOfColor(uint32_t Color, float (&C)[3]) {
  C[0] = float(Color & 255u) / 255.0f;
  C[1] = float((Color >> 8) & 255u) / 255.0f;
  C[2] = float((Color >> 16) & 255u) / 255.0f;
}

// Moves the selected dot, kept inside the curve's ranges and between its
// neighbours so that the dots stay in order.
void MoveSelectedDotInside(TEnvelopeDots& Curve, int32_t X, int32_t Y) {
  const int32_t K = Curve.SelectedDot;
  if (K < 0 || K >= Curve.NumDots) return;
  // The dot must keep at least one unit away from its neighbours; for example, with neighbours at
  // 4000 and 6000, an X of 7000 becomes 5999.
  const int32_t Low = K > 0 ? Curve.Dot(K - 1).X + 1 : 0;
  const int32_t High = K + 1 < Curve.NumDots ? Curve.Dot(K + 1).X - 1 : EnvelopeMaxX;
  // When the neighbours are adjacent the range is empty and X is kept unchanged.
  if (Low <= High) X = std::clamp(X, Low, High);
  Curve.MoveSelectedDot(X, std::clamp(Y, Curve.AllowNegative ? -EnvelopeMaxY : 0, EnvelopeMaxY));
}

}  // namespace

bool TCurvesTatDrag::StartAt(TSessionPresets& Presets, const float (&Pick)[3], int32_t TatType,
                             bool SameColour, uint32_t TargetColor, int32_t PointerY) {
  End();
  if (TatType < 0 || TatType > 5 || (SameColour && TatType < 3)) return false;
  std::copy(std::begin(Pick), std::end(Pick), FPick);
  FType = TatType;
  FSame = SameColour;
  FTarget = TargetColor;
  FPressY = PointerY;
  bool Ok = false;
  FDrag = Presets.BeginDrag(0);
  // FChanged takes the press step's result, so a press alone can still record the step at End.
  FChanged = FDrag.Step([&](TKromelPreset& P) {
    TRGBCurvesAdjustments* C = P.RGBCurves;
    if (C == nullptr) return false;
    Ok = true;
    FMode = C->CurveMode->Value;
    C->RGBEnabled->SetValue(1);
    // Curve modes 3 to 6 also use the master curve, so it is switched on for them.
    if (FMode >= 3 && FMode <= 6) C->MasterEnabled->SetValue(1);
    float Target[3];
    if (FSame)
      std::copy(std::begin(FPick), std::end(FPick), Target);
    else
      ChannelsOfColor(FTarget, Target);
    SetPoint(*C, FPick, Target, true);
    return true;
  });
  if (!Ok) {
    FDrag.Cancel();
    return false;
  }
  // The pages selector's button 4 is switched on once the curves actually changed.
  if (TRadioGroupControl* Pages = Presets.Session.Controls.FindGroup("PagesRadioGroup"))
    Pages->SetButtonSwitchState(4, true);
  return true;
}

void TCurvesTatDrag::SetPoint(TRGBCurvesAdjustments& C, const float (&Source)[3],
                              const float (&Target)[3], bool Start) {
  TEnvelopeDots* Curves[4] = {&C.Master->Curve, &C.Red->Curve, &C.Green->Curve, &C.Blue->Curve};
  const int32_t M = C.CurveMode->Value;
  // The curves as they are at the press are saved; later calls read the source through this copy,
  // not through curves the drag has already changed.
  if (Start)
    for (int32_t I = 0; I < 4; ++I) FStart[I].CopyFrom(Curves[I]);
  float P[3];
  for (int32_t I = 0; I < 3; ++I)
    P[I] = M < 3 ? FStart[I + 1].GetValueS(Source[I] * 16384.0f) / 32768.0f : Source[I];
  std::copy(std::begin(P), std::end(P), FThrough);
  // The type's output on 0..1 (Grey directly on 0..32768).
  float Out[3] = {Target[0], Target[1], Target[2]};
  int32_t Y[3];
  // Grey (type 0) gives every channel the same value: the brightness of the colour through the
  // curves, on 0..32768.
  if (FType == 0) {
    Y[0] = Y[1] = Y[2] = RoundUnits(ColorBrightnessSingle(P[0], P[1], P[2]), 32768);
  } else {
    if (FType >= 2) {
      float K[3], Q[3];
      if (FSame) {
        std::copy(std::begin(P), std::end(P), K);
        std::copy(std::begin(P), std::end(P), Q);
      } else {
        ChannelsOfColor(FTarget, K);
        std::copy(std::begin(Target), std::end(Target), Q);
      }
      float Hp, Cp, Sp, Ht, Ct, St, Hk, Ck, Sk, Hq, Cq, Sq;
      RGBtoSXYPolarSingle(P[0], P[1], P[2], Hp, Cp, Sp);
      RGBtoSXYPolarSingle(Target[0], Target[1], Target[2], Ht, Ct, St);
      RGBtoSXYPolarSingle(K[0], K[1], K[2], Hk, Ck, Sk);
      RGBtoSXYPolarSingle(Q[0], Q[1], Q[2], Hq, Cq, Sq);
      // Type 2 takes the target's hue and chroma; type 3 takes only K's hue; type 4 takes only K's
      // chroma; type 5 takes Q's S, and Q's chroma when it is above 0.001. Type 1 (Exact) keeps
      // the target itself.
      switch (FType) {
        case 2: SXYPolartoRGBSingle(Ht, Ct, Sp, Out[0], Out[1], Out[2]); break;
        case 3: SXYPolartoRGBSingle(Hk, Cp, Sp, Out[0], Out[1], Out[2]); break;
        case 4: SXYPolartoRGBSingle(Hp, Ck, Sp, Out[0], Out[1], Out[2]); break;
        default: SXYPolartoRGBSingle(Hp, Cq > 0.001f ? Cq : Cp, Sq, Out[0], Out[1], Out[2]); break;
      }
    }
    for (int32_t I = 0; I < 3; ++I) Y[I] = RoundUnits(Out[I], 32768);
  }
  auto Put = [&](TEnvelopeDots& Curve, int32_t X, int32_t Value) {
    if (Start)
      Curve.AddDotAndSelect(X, Value);
    else
      MoveSelectedDotInside(Curve, X, Value);
  };
  if (M < 3) {
    for (int32_t I = 0; I < 3; ++I)
      Put(*Curves[I + 1], RoundUnits(Start ? FPick[I] : Source[I], 16384), Y[I]);
  } else if (M <= 6) {
    float S[4], T[4];
    RGBLightnessByMode(Source[0], Source[1], Source[2], uint8_t(M), S[0], S[1], S[2], S[3]);
    RGBLightnessByMode(float(Y[0]) / 32768.0f, float(Y[1]) / 32768.0f, float(Y[2]) / 32768.0f,
                       uint8_t(M), T[0], T[1], T[2], T[3]);
    int32_t Channel[3];
    if (FType == 0) {
      // In Grey, modes 4 and 6 use the mean of the source's three channels; the other modes use
      // the full 32767.
      const float V = (M == 4 || M == 6) ? (S[0] + S[1] + S[2]) / 3.0f * 32767.0f : 32767.0f;
      Channel[0] = Channel[1] = Channel[2] = RoundUnits(V, 1);
    } else {
      for (int32_t I = 0; I < 3; ++I) Channel[I] = RoundUnits(T[I], 32768);
    }
    // Only Exact also puts a dot on the master curve, from the source lightness to the output
    // lightness; curve modes above 6 put no dot at all.
    if (FType == 1) Put(*Curves[0], RoundUnits(S[3], 16384), RoundUnits(T[3], 32768));
    for (int32_t I = 0; I < 3; ++I) Put(*Curves[I + 1], RoundUnits(S[I], 16384), Channel[I]);
  }
}

void TCurvesTatDrag::Move(int32_t PointerY) {
  if (!FDrag.Active() || !FSame) return;
  const float Dy = float(PointerY - FPressY);
  float Rs, Gs, Bs, Ls;
  // The dots' X positions come from the picked colour as split by the curve mode at the press.
  RGBLightnessByMode(FPick[0], FPick[1], FPick[2], uint8_t(FMode), Rs, Gs, Bs, Ls);
  float H, C, S;
  RGBtoSXYPolarSingle(FThrough[0], FThrough[1], FThrough[2], H, C, S);
  switch (FType) {
    // For example, 80 pixels down lowers S by 10, and 150 pixels up multiplies the chroma by 1.5
    // (it reaches 0 at 300 down); the hue moves by 0.00125 per pixel.
    case 5: S = S - Dy * 0.125f; break;
    case 4: C = (300.0f - Dy) * C / 3.0f / 100.0f; break;
    default: H = H - Dy * 0.125f / 100.0f; break;
  }
  float R, G, B;
  SXYPolartoRGBSingle(H, C, S, R, G, B);
  float Rn, Gn, Bn, Ln;
  RGBLightnessByMode(R, G, B, uint8_t(FMode), Rn, Gn, Bn, Ln);
  FChanged |= FDrag.Step([&](TKromelPreset& P) {
    TRGBCurvesAdjustments* Cu = P.RGBCurves;
    if (Cu == nullptr) return false;
    Cu->Red->Curve.AddDot(RoundUnits(Rs, 16384), RoundUnits(Rn, 32768), 100);
    Cu->Green->Curve.AddDot(RoundUnits(Gs, 16384), RoundUnits(Gn, 32768), 100);
    Cu->Blue->Curve.AddDot(RoundUnits(Bs, 16384), RoundUnits(Bn, 32768), 100);
    return true;
  });
}

void TCurvesTatDrag::MoveTowards(uint32_t CurvesColour) {
  float Source[3];
  ChannelsOfBGRA(CurvesColour, Source[0], Source[1], Source[2]);
  MoveTowards(Source);
}

void TCurvesTatDrag::MoveTowards(const float (&Source)[3]) {
  // Only target drags move here; same-colour drags follow the pointer through Move instead.
  if (!FDrag.Active() || FSame) return;
  float Target[3];
  ChannelsOfColor(FTarget, Target);
  FChanged |= FDrag.Step([&](TKromelPreset& P) {
    if (P.RGBCurves == nullptr) return false;
    // Start false moves the dots selected at the press, each kept between its neighbours, instead
    // of adding new ones.
    SetPoint(*P.RGBCurves, Source, Target, false);
    return true;
  });
}

bool TCurvesTatDrag::End() {
  if (!FDrag.Active()) return false;
  if (!FChanged) {
    FDrag.Cancel();
    return false;
  }
  // FChanged is cleared so that a later End on this object does not record the step again.
  FChanged = false;
  // The type's name stays untranslated.
  FDrag.End(_("Change RGB curves ") + CurvesTatTypeName(FType));
  return true;
}

}  // namespace kromel
