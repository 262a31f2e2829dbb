// What the A/B and C/L grid boxes draw over their dots: the change arrow
// from the picked colour to where the grid takes it, the lines from the
// chart's reference colours to its sampled ones, and the frames round the
// dots near the colour under the pointer. Positions are in grid units; the
// box maps them to its pixels.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "images/image_header.h"

namespace kromel {

class TCanvas;
class TImage32;
struct TPageContext;
class TSwatchList;

// The chart page's colour pairs (RGB 0..1, one per patch): empty without
// a chart. A patch counts when Active (its reference lightness is above 0).
struct TChartColourPairs {
  std::vector<std::array<float, 3>> Source, Reference;
  std::vector<bool> Active;
  float ExposureShift = 0;  // stops
  int32_t Count() const {
    return int32_t(std::min({Source.size(), Reference.size(), Active.size()}));
  }
};

// The View menu's switches of the A/B and C/L grid pictures.
struct TGridViewSwitches {
  bool ColourPlane = true;   // "Color plane"
  bool Distribution = true;  // "A/B and C/L color distribution"
  bool ChartPoints = false;  // "Color Chart points"
  bool ChangeArrow = true;   // "A/B and C/L color change arrow"
};

struct TGridOverlay {
  bool Arrow = false;
  TPoint Picked{0, 0}, Moved{0, 0};
  std::vector<std::pair<TPoint, TPoint>> ChartLines;  // reference to sample
  std::vector<TPoint> Frames;
};

// A/B: white arrow, line and target mark, square frames. C/L grid 1: blue
// arrow; grid 2: blue line with a white head; both with round frames.
enum class TGridOverlayStyle { AB, CL1, CL2 };

void PaintGridOverlay(TCanvas& Canvas, const TGridOverlay& Overlay, TGridOverlayStyle Style,
                      const std::function<TPoint(TPoint)>& ToPixels);

// BGRA (blue lowest, alpha 255) of RGB 0..1, each channel rounded.
uint32_t BGRAOfRGB(float R, float G, float B);
inline uint32_t BGRAOfRGB(const std::array<float, 3>& C) { return BGRAOfRGB(C[0], C[1], C[2]); }
// The same of the current colour model's (L, A, B).
uint32_t BGRAOfModel(float L, float A, float B);

// The current colour model's (L, A, B) of every global swatch, in list
// order (none without swatches).
std::vector<std::array<float, 3>> GlobalSwatchModels(const TSwatchList* Swatches);
// A black cross at (X, Y) with strokes from From to To box pixels, drawn
// at Ratio device pixels per box pixel (strokes as thick as one box pixel),
// clipped to the image. Inside: the centre moved so that the whole cross
// lies in the image.
void DrawBlackCross(TImage32& Image, int32_t X, int32_t Y, int32_t From, int32_t To, double Ratio = 1,
                    bool Inside = false);
// A swatch's mark: a black cross with strokes from -3 to +4 box pixels.
inline void DrawSwatchCross(TImage32& Image, int32_t X, int32_t Y, double Ratio = 1) {
  DrawBlackCross(Image, X, Y, -3, 4, Ratio);
}

// The picker's colour, set from a grid box under the pointer, read out
// with its colour through the LUT.
void ShowGridReadout(TPageContext& Context);

// Grid units of a model value (10 per unit), rounded and kept in range.
int32_t GridUnits(float ModelValue);

}  // namespace kromel
