/*
 * Maps logical coordinates to device pixels through TPaintScale and resamples images smoothly, so
 * glyphs stored at one density can be painted at another. Resampling is separable: Taps builds
 * tent-filter weights for each output position on one axis. Resample then filters rows and then
 * columns over premultiplied float channels, reading and writing pixels through format-specific
 * callbacks. DrawPicture resamples when a glyph's stored ratio differs from the canvas's, then
 * copies or blends it at the scaled position.
 */
#include "widgets/paint_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/glyph_picture.h"
#include "widgets/stroke_draw.h"

namespace kromel {

int32_t TPaintScale::operator()(int32_t Logical) const {
  if (Ratio == 1.0) return Logical;
  // The product is rounded to nearest and clamped to ±2e9 so the cast cannot overflow; for
  // example, 3 at ratio 1.5 gives 4, since 4.5 rounds to even.
  return static_cast<int32_t>(std::clamp(std::nearbyint(double(Logical) * Ratio), -2e9, 2e9));
}

int32_t TPaintScale::Length(int32_t Logical) const {
  // A positive length never vanishes: 1 at ratio 0.4 scales to 0 and is raised to 1. Zero and
  // negative lengths pass through unscaled.
  if (Ratio == 1.0 || Logical < 1) return Logical;
  return std::max((*this)(Logical), 1);
}

int32_t TPaintScale::Cover(int32_t Logical) const {
  if (Ratio == 1.0 || Logical < 1) return Logical;
  // Rounding up makes the extent fully covered, and the 1e-9 keeps float error from pushing an
  // exact product up. For example, 3 at 1.5 gives 5, and 2 at 1.5 gives 3.
  return static_cast<int32_t>(std::min(std::ceil(double(Logical) * Ratio - 1e-9), 2e9));
}

namespace {

// The taps of one target position along an axis: source index and weight.
struct TTap {
  int32_t Index;
  float Weight;
};

// For each of To positions over From source pixels, the tent filter's taps
// (radius one source pixel when enlarging, one target pixel when reducing).
std::vector<std::vector<TTap>> Taps(int32_t From, int32_t To) {
  std::vector<std::vector<TTap>> Out(static_cast<size_t>(To));
  // Step is source pixels per target pixel, and the radius is at least one source pixel, so
  // enlarging blends neighbours while reducing averages a wider span.
  const double Step = double(From) / To;
  const double Radius = std::max(1.0, Step);
  for (int32_t I = 0; I < To; ++I) {
    const double Centre = (I + 0.5) * Step - 0.5;
    // Lo and Hi are the integers strictly inside Centre ± Radius, since the boundary ones would
    // weigh zero.
    const int32_t Lo = int32_t(std::floor(Centre - Radius)) + 1;
    const int32_t Hi = int32_t(std::ceil(Centre + Radius)) - 1;
    double Sum = 0;
    std::vector<TTap>& T = Out[size_t(I)];
    for (int32_t J = Lo; J <= Hi; ++J) {
      const double W = 1.0 - std::fabs(J - Centre) / Radius;
      if (W <= 0) continue;
      // Out-of-range taps clamp to the edge pixel, so edges repeat. With From 4, To 2 and centre
      // 0.5, taps -1 to 2 weigh 0.25, 0.75, 0.75 and 0.25, normalised to 0.125, 0.375, 0.375 and
      // 0.125, and index -1 folds onto index 0.
      T.push_back({std::clamp(J, 0, From - 1), float(W)});
      Sum += W;
    }
    // A position with no positive tap takes the nearest pixel at full weight; otherwise the
    // weights are scaled to sum to 1.
    if (T.empty()) T.push_back({std::clamp(int32_t(std::nearbyint(Centre)), 0, From - 1), 1.0f});
    else
      for (TTap& P : T) P.Weight = float(P.Weight / Sum);
  }
  return Out;
}

// Premultiplied four-channel float planes through the two tent passes.
// Get(X, Y, C[4]) reads a source pixel as straight colour and alpha in
// 0..Max; Put(X, Y, C[4]) writes one.
template <class TGet, class TPut>
void Resample(int32_t SW, int32_t SH, int32_t W, int32_t H, float Max, TGet Get, TPut Put) {
  const auto TX = Taps(SW, W), TY = Taps(SH, H);
  // Rows first: SH rows of W premultiplied pixels.
  std::vector<float> Src(size_t(SW) * 4), Mid(size_t(SH) * size_t(W) * 4);
  for (int32_t Y = 0; Y < SH; ++Y) {
    for (int32_t X = 0; X < SW; ++X) {
      float* P = &Src[size_t(X) * 4];
      Get(X, Y, P);
      // Premultiplying by alpha keeps the colour of transparent pixels from bleeding into their
      // neighbours.
      const float A = P[3] / Max;
      for (int C = 0; C < 3; ++C) P[C] *= A;
    }
    for (int32_t X = 0; X < W; ++X) {
      float* O = &Mid[(size_t(Y) * size_t(W) + size_t(X)) * 4];
      for (const TTap& T : TX[size_t(X)])
        for (int C = 0; C < 4; ++C) O[C] += T.Weight * Src[size_t(T.Index) * 4 + size_t(C)];
    }
  }
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      float O[4] = {0, 0, 0, 0};
      for (const TTap& T : TY[size_t(Y)])
        for (int C = 0; C < 4; ++C) O[C] += T.Weight * Mid[(size_t(T.Index) * size_t(W) + size_t(X)) * 4 + size_t(C)];
      const float A = std::clamp(O[3], 0.0f, Max);
      // The colour is divided back by alpha, and a fully transparent result gets zero colour.
      for (int C = 0; C < 3; ++C) O[C] = A > 0 ? std::clamp(O[C] * Max / A, 0.0f, Max) : 0.0f;
      O[3] = A;
      Put(X, Y, O);
    }
}

template <class TImage>
bool Prepare(const TImage& Source, TImage& Target, int32_t Width, int32_t Height) {
  // An empty source or a non-positive size disposes the target and returns false, so nothing is
  // resampled.
  if (!HasArea(Source) || Width < 1 || Height < 1) {
    Target.Dispose();
    return false;
  }
  return Target.Alloc(Width, Height);
}

}  // namespace

void ResampleSmooth(const TImage32& Source, TImage32& Target, int32_t Width, int32_t Height,
                    bool Opaque) {
  if (!Prepare(Source, Target, Width, Height)) return;
  Resample(
      Source.Width, Source.Height, Width, Height, 255.0f,
      [&](int32_t X, int32_t Y, float* C) {
        const TBGRAPixel32 P = Source.Row(Y)[X].BGRA;
        // Opaque reads every alpha as 255, so with weights summing to 1 the output alpha is 255
        // too.
        C[0] = P.R, C[1] = P.G, C[2] = P.B, C[3] = Opaque ? 255 : P.A;
      },
      [&](int32_t X, int32_t Y, const float* C) {
        auto Byte = [](float V) { return uint8_t(std::nearbyint(V)); };
        Target.Row(Y)[X].BGRA = {Byte(C[2]), Byte(C[1]), Byte(C[0]), Byte(C[3])};
      });
}

void ResampleSmooth(const TImage64& Source, TImage64& Target, int32_t Width, int32_t Height) {
  if (!Prepare(Source, Target, Width, Height)) return;
  Resample(
      Source.Width, Source.Height, Width, Height, 65535.0f,
      [&](int32_t X, int32_t Y, float* C) {
        const TPixel64& P = Source.Pixels[size_t(Y) * size_t(Source.Width) + size_t(X)];
        C[0] = P.R, C[1] = P.G, C[2] = P.B, C[3] = P.A;
      },
      [&](int32_t X, int32_t Y, const float* C) {
        auto Word = [](float V) { return uint16_t(std::nearbyint(V)); };
        Target.Pixels[size_t(Y) * size_t(Width) + size_t(X)] = {Word(C[0]), Word(C[1]), Word(C[2]), Word(C[3])};
      });
}

void DrawPicture(TImage32& Canvas, const TGlyphPicture& Picture, int32_t X, int32_t Y,
                 const TPaintScale& Scale, bool Blend) {
  if (Picture.Empty()) return;
  const TImage32* Source = &Picture.Image;
  TImage32 Resampled;
  // A picture stored at the canvas's ratio is drawn as it is; any other ratio goes through the
  // resampler.
  if (Picture.Ratio != Scale.Ratio) {
    // The picture's logical size, at the canvas's density.
    ResampleSmooth(Picture.Image, Resampled, Scale.Length(Picture.Width()), Scale.Length(Picture.Height()),
                   !Blend);
    Source = &Resampled;
  }
  // X and Y are logical and scaled here, just as the resampled size is scaled above.
  if (Blend)
    DrawImageBlended(Canvas, *Source, Scale(X), Scale(Y));
  else
    Canvas.DrawImage(*Source, Scale(X), Scale(Y));
}

}  // namespace kromel
