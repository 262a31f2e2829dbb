/*
 * Paints what a grid box draws over its dots and supplies the small helpers around it.
 * PaintGridOverlay maps every grid-unit position through the caller's ToPixels and draws the chart
 * lines, the change arrow and the frames, in that order, so the frames end up on top. The colour
 * helpers pack RGB 0..1 into BGRA, or first convert through the current colour model's functions,
 * which are loaded anew on each call. DrawBlackCross writes pixels straight into a 32-bit image,
 * and ShowGridReadout switches the picker's readout to the grid.
 */
#include "session/pages/grid_overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colour/colour_models.h"
#include "images/image32.h"
#include "platform/canvas.h"
#include "session/pages/page_model.h"
#include "session/session_core.h"
#include "session/session_picker.h"
#include "session/session_swatches.h"

namespace kromel {

namespace {

constexpr TColor White = 0xFFFFFF, Blue = 0xFF0000, FrameGrey = 0xD0D0D0;

void Line(TCanvas& C, TPoint A, TPoint B) {
  C.MoveTo(A.X, A.Y);
  C.LineTo(B.X, B.Y);
}

// A ring and a cross of half-size R round P.
void TargetMark(TCanvas& C, TPoint P, int32_t R) {
  // The far ends are one past P + R, matching the rectangle's right and bottom bounds, so the
  // cross and the square span the same 2R + 1 positions.
  Line(C, {P.X - R, P.Y}, {P.X + R + 1, P.Y});
  Line(C, {P.X, P.Y - R}, {P.X, P.Y + R + 1});
  // The clear brush keeps the square as an outline only, and it stays set on the canvas after this
  // call.
  C.Brush.Style = bsClear;
  C.Rectangle(P.X - R, P.Y - R, P.X + R + 1, P.Y + R + 1);
}

// The circle is 24 chords; each vertex is rounded to the nearest pixel. Shared vertices round the
// same way both times, so the chords meet. For example, K = 0 with R = 7 starts at (P.X + 7, P.Y).
void Circle(TCanvas& C, TPoint P, int32_t R) {
  constexpr int32_t Segments = 24;
  for (int32_t K = 0; K < Segments; ++K) {
    const double A0 = 2 * std::numbers::pi * K / Segments, A1 = 2 * std::numbers::pi * (K + 1) / Segments;
    Line(C, {P.X + int32_t(std::nearbyint(R * std::cos(A0))), P.Y + int32_t(std::nearbyint(R * std::sin(A0)))},
         {P.X + int32_t(std::nearbyint(R * std::cos(A1))), P.Y + int32_t(std::nearbyint(R * std::sin(A1)))});
  }
}

}  // namespace

uint32_t BGRAOfRGB(float R, float G, float B) {
  // Non-finite channels give 0; others are scaled, rounded and clamped. For example 0.5 gives
  // 127.5, which nearbyint rounds to 128 under the default mode, and 1.2 clamps to 255.
  auto Byte = [](float V) {
    return std::isfinite(V) ? uint32_t(std::clamp(int32_t(std::nearbyint(V * 255.0f)), 0, 255)) : 0u;
  };
  // Blue takes bits 0..7, green 8..15 and red 16..23, so (1, 0.5, 0) packs to 0xFFFF8000.
  return Byte(B) | (Byte(G) << 8) | (Byte(R) << 16) | 0xFF000000u;
}

uint32_t BGRAOfModel(float L, float A, float B) {
  float R = 0, G = 0, Bl = 0;
  CurrentModelToRGB.load()(L, A, B, R, G, Bl);
  return BGRAOfRGB(R, G, Bl);
}

// For example 1.234 gives 12.34, which rounds to 12. The clamp to ±1e6 keeps the product within
// int32 before conversion.
int32_t GridUnits(float ModelValue) {
  if (!std::isfinite(ModelValue)) return 0;
  return int32_t(std::nearbyint(std::clamp(ModelValue * 10.0f, -1e6f, 1e6f)));
}

void PaintGridOverlay(TCanvas& C, const TGridOverlay& O, TGridOverlayStyle Style,
                      const std::function<TPoint(TPoint)>& ToPixels) {
  const bool AB = Style == TGridOverlayStyle::AB;
  C.Pen = {White, 1, psSolid};
  for (const auto& [R, P] : O.ChartLines) Line(C, ToPixels(R), ToPixels(P));
  if (O.Arrow) {
    const TPoint S = ToPixels(O.Picked), D = ToPixels(O.Moved);
    C.Pen = {AB ? White : Blue, 1, psSolid};
    Line(C, D, S);
    TargetMark(C, S, 5);
    // The offsets are 64-bit, so squaring a large pixel distance cannot overflow.
    const int64_t Dx = int64_t(S.X) - D.X, Dy = int64_t(S.Y) - D.Y;
    const int64_t Dist = int64_t(std::nearbyint(std::sqrt(double(Dx * Dx + Dy * Dy))));
    // A zero length leaves the arrow without a head, which also avoids a division by zero.
    if (Dist > 0) {
      // The head at D points where the colour goes.
      const TPoint U{int32_t(Dx * 10 / Dist), int32_t(Dy * 10 / Dist)};
      // Only the head turns white for C/L grid 2; the shaft keeps the blue pen.
      if (Style == TGridOverlayStyle::CL2) C.Pen.Color = White;
      for (float Turn : {0.3f, -0.3f}) {
        const TPoint R = RotatePoint(U, Turn);
        Line(C, D, {D.X + R.X, D.Y + R.Y});
      }
    }
  }
  C.Pen = {FrameGrey, 1, psSolid};
  C.Brush.Style = bsClear;
  for (const TPoint& F : O.Frames) {
    const TPoint P = ToPixels(F);
    // A/B frames are 15 by 15 squares from P - 7 to P + 8; C/L frames are circles of radius 7.
    if (AB)
      C.Rectangle(P.X - 7, P.Y - 7, P.X + 8, P.Y + 8);
    else
      Circle(C, P, 7);
  }
}

std::vector<std::array<float, 3>> GlobalSwatchModels(const TSwatchList* Swatches) {
  std::vector<std::array<float, 3>> Models;
  if (Swatches == nullptr) return Models;
  for (const TColorSwatch& S : Swatches->Items) {
    if (!S.Global()) continue;
    std::array<float, 3> M{};
    // Color1 keeps red in its lowest byte, then green, then blue, and each byte is scaled to 0..1.
    CurrentRGBToModel.load()(float(S.Color1 & 255) / 255, float((S.Color1 >> 8) & 255) / 255,
                             float((S.Color1 >> 16) & 255) / 255, M[0], M[1], M[2]);
    Models.push_back(M);
  }
  return Models;
}

void ShowGridReadout(TPageContext& Context) {
  TPickerState& Pk = Context.Picker;
  // The readout flags are set before UpdatePicker, so the update already sees the grid readout
  // chosen.
  Pk.PickerUnprocessed = Pk.PlaneReadout = false;
  Pk.GridReadout = true;
  Context.Session.UpdatePicker();
}

void DrawBlackCross(TImage32& Image, int32_t X, int32_t Y, int32_t From, int32_t To, double Ratio,
                    bool Inside) {
  // The negated test also catches NaN, so any ratio that is not positive becomes 1.
  if (!(Ratio > 0)) Ratio = 1;
  const int32_t Thick = std::max(1, int32_t(std::lround(Ratio)));
  // Box pixel K covers device pixels from K x Ratio up to (K + 1) x Ratio.
  const int32_t First = int32_t(std::lround(From * Ratio));
  // Last is never below First, so even To < From draws one position.
  const int32_t Last = std::max(First, int32_t(std::lround((To + 1) * Ratio)) - 1);
  if (Inside) {
    // The lower bound -First is applied last, so on an image too small for the cross, its left or
    // top end stays inside and the far end is clipped by Set.
    X = std::max(std::min(X, Image.Width - 1 - Last - (Thick - 1)), -First);
    Y = std::max(std::min(Y, Image.Height - 1 - Last - (Thick - 1)), -First);
  }
  auto Set = [&Image](int32_t Px, int32_t Py) {
    if (Px >= 0 && Py >= 0 && Px < Image.Width && Py < Image.Height)
      Image.Pixels[int64_t(Py) * Image.Width + Px].Value = 0;
  };
  // The thickness grows right and down from the centre line; each stroke sets Value 0 on every
  // pixel that falls in the image.
  for (int32_t K = First; K <= Last; ++K)
    for (int32_t T = 0; T < Thick; ++T) {
      Set(X + K, Y + T);
      Set(X + T, Y + K);
    }
}

}  // namespace kromel
