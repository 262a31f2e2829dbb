// The on-image tools that drag or replace: the one-dot and four-dot grid
// drags, the colour replace of the A/B targeted-adjustment types, the
// channel mixer's hue drag and the curves targeted adjustment. Each gesture
// records one undo step.
#pragma once
#include <cstdint>
#include <functional>

#include "colour/channel_mixer.h"
#include "controls/dot_grid_editor.h"
#include "images/pixel128.h"
#include "params/envelope_dots.h"
#include "session/session_presets.h"

namespace kromel {

class TRGBCurvesAdjustments;
class TKromelPreset;
class TSessionPresets;

// The colour replace on the A/B page (TatType 0 Exact, 1 Color, 2 Hue,
// 3 Luminance): the grid cell that holds the source colour (BGRA through
// stage 1) moves, turns or takes the brightness of the target colour
// (TColor, the reference colour), the A/B stage is switched on and the
// type's undo step recorded. False, with "No tool selected", for other
// types.
bool ABColourReplaceClick(TSessionPresets& Presets, uint32_t Stage1Colour, uint32_t TargetColor,
                          int32_t TatType);

// The one-dot (Four false) and four-dot tools on the A/B grid of the
// colour's lightness, or on the C/L page's L/A grid. No box on screen takes
// the drag: a grid box model of BoxSize pixels over the grid does, the
// pointer's moves on the preview moving the dots pixel for pixel of that
// box. The release records "Move A/B grid point" or "Transform AL Grid
// Move".
class TABGridDrag {
 public:
  static constexpr int32_t BoxSize = 400;
  // Starts on the colour (BGRA through stage 1) with the pointer at
  // (PointerX, PointerY); Shift drags the brightness instead.
  bool Start(TSessionPresets& Presets, uint32_t Stage1Colour, bool Four, bool Shift,
             int32_t PointerX, int32_t PointerY);
  // The same on the L/A grid with the colour through stage 2.
  bool StartCL(TSessionPresets& Presets, uint32_t Stage2Colour, bool Four, bool Shift,
               int32_t PointerX, int32_t PointerY);
  void Move(int32_t PointerX, int32_t PointerY);
  // True when the gesture changed the grid (one undo step).
  bool End();
  bool Active() const { return FDrag.Active(); }

 private:
  TSessionPresets::TDrag FDrag;
  TDotGridEditor FBox;
  bool FMoved = false, FCL = false;
  // Starts on the grid that Choose picks at the point (X, Y) of it.
  bool Begin(TSessionPresets& Presets, bool CL, bool Four, bool Shift, int32_t PointerX,
             int32_t PointerY,
             const std::function<T2DEnvelopeDots*(TKromelPreset&, int32_t&, int32_t&)>& Choose);
};

// The channel mixer's hue drag (the one-dot tool on the mixer page): the
// picked linear colour keeps its place while the drag turns it about the
// grey axis (sideways, 400 pixels a radian) and saturates it (upwards,
// doubled 300 pixels up); Shift scales it instead. The release records
// "Change color hue/saturation with Channel Mixer".
class TMixerHueDrag {
 public:
  bool Start(TSessionPresets& Presets, float R, float G, float B, bool Shift, int32_t X, int32_t Y);
  void Move(int32_t X, int32_t Y);
  bool End();
  bool Active() const { return FDrag.Active(); }

 private:
  TSessionPresets::TDrag FDrag;
  TChannelMixerParams FPressMatrix{};
  TBGRAPixel128 FColour{}, FRotated{};
  bool FShift = false, FMoved = false;
  int32_t FX = 0, FY = 0;
};

// The curves targeted adjustment (TatType 0 Grey, 1 Exact, 2 Color, 3 Hue,
// 4 Sat, 5 Lum). The press puts a selected dot on each of the red, green
// and blue curves (and the master curve for Exact in the CMYK and RGBW
// modes; none in the 3-Way and S/M/H modes) where the picked colour lies,
// with the output the type's rule gives. Towards the reference colour
// (TatBrushColor: no Shift, or a type below 3) the drag moves those dots
// to the colour under the pointer; with Shift on Hue, Sat or Lum
// (TatSameColor) the press pins the curves at the colour and the vertical
// drag edits the colour itself (Lum: 8 pixels a unit of S; Sat: doubled
// 300 pixels up, none 300 down; Hue: a turn per 800 pixels). The release
// records "Change RGB curves " and the type's name.
class TCurvesTatDrag {
 public:
  // Shift with Hue, Sat or Lum; false for other types. CurvesColour: the
  // colour (BGRA) before the RGB curves.
  bool Start(TSessionPresets& Presets, uint32_t CurvesColour, int32_t TatType, int32_t PointerY);
  // Towards TargetColor (TColor, red lowest) for any type 0..5.
  bool StartTowards(TSessionPresets& Presets, uint32_t CurvesColour, int32_t TatType,
                    uint32_t TargetColor);
  // The same with the picked colour as R, G, B in 0..1.
  bool StartAt(TSessionPresets& Presets, const float (&Pick)[3], int32_t TatType, bool SameColour,
               uint32_t TargetColor, int32_t PointerY);
  // A drag step of TatSameColor.
  void Move(int32_t PointerY);
  // A drag step of TatBrushColor: the colour under the pointer before the
  // curves.
  void MoveTowards(uint32_t CurvesColour);
  void MoveTowards(const float (&Source)[3]);
  bool End();
  bool Active() const { return FDrag.Active(); }
  bool SameColour() const { return FDrag.Active() && FSame; }
  // The picked colour through the curves as they were at the press.
  const float (&ThroughCurves() const)[3] { return FThrough; }

 private:
  // Sets or moves the dots for Source towards Target (R, G, B 0..1).
  void SetPoint(TRGBCurvesAdjustments& C, const float (&Source)[3], const float (&Target)[3],
                bool Start);
  TSessionPresets::TDrag FDrag;
  int32_t FType = -1, FMode = 0, FPressY = 0;
  uint32_t FTarget = 0;
  float FPick[3]{}, FThrough[3]{};
  bool FSame = false, FChanged = false;
  // The master, red, green and blue curves at the press.
  TEnvelopeDots FStart[4];
};

// The undo name of a curves targeted-adjustment type ("None" for others).
const char* CurvesTatTypeName(int32_t TatType);

}  // namespace kromel
