/*
 * Runs the analysis window's computations on one image and keeps the latest results for the window
 * to read. Calc picks the image, may pass it through the mask, then has Compute draw histograms,
 * waveform, colour strip, vectorscope and average colours; full runs add the LUT statistics.
 * Settings and results share one mutex. Calc copies the settings at its start and replaces the
 * results whole, with Generation raised, so readers always copy a finished set. A partial run
 * redraws only the vectorscope and keeps the rest.
 */
#include "session/session_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/image_histograms.h"
#include "analysis/scopes.h"
#include "images/owned_image.h"
#include "images/sample.h"
#include "lut/lut.h"
#include "lut/lut_mask.h"
#include "lut/lut_measure.h"
#include "lut/lut_statistics.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// The sample only points into V, so V must stay alive and unresized while the sample is used.
TSample32 View(std::vector<float>& V) {
  TSample32 S;
  S.Count = static_cast<int64_t>(V.size());
  S.Data = V.data();
  return S;
}

std::vector<uint32_t> PixelsOf(const TImage32& I) {
  std::vector<uint32_t> V(static_cast<size_t>(std::max(0, I.Size)));
  for (size_t K = 0; K < V.size(); ++K) V[K] = I.Pixels[K].Value;
  return V;
}

uint8_t UnitByte(float V) {
  // A NaN or non-positive value gives 0, since the test is negated rather than V <= 0.
  if (!(V > 0.0f)) return 0;
  if (V >= 1.0f) return 255;
  return uint8_t(std::nearbyint(V * 255.0f));
}

// Rounded percent as text; NaN or out of range gives "0".
std::string PercentText(float V) {
  const double P = double(V) * 100.0;
  if (!std::isfinite(P) || std::fabs(P) > 1e9) return "0";
  return std::to_string(int64_t(std::nearbyint(P)));
}

}  // namespace

bool ComputeLutStatistics(T3DLUTWithStatistics& Lut, TAnalyzerResults& Out) {
  Out.LutStatisticsText.clear();
  Out.MaxAmplificationColor = Out.CastColor = 0;
  TLutStatistics S;
  if (!S.Calculate(Lut)) return false;
  S.AsString(Out.LutStatisticsText);
  // Only the low 24 bits are kept, which drops the top byte.
  Out.MaxAmplificationColor = S.MaxAmplificationColor & 0xFFFFFFu;
  // Red goes in the low byte. For a cast of (1, 0.5, 0), 0.5 * 255 = 127.5 rounds to 128, which
  // gives 0x0080FF.
  Out.CastColor = UnitByte(S.Cast.R) | (uint32_t(UnitByte(S.Cast.G)) << 8) | (uint32_t(UnitByte(S.Cast.B)) << 16);
  return true;
}

std::string LutVariabilityText(const T3DLut& Lut, uint32_t ColourBGRA) {
  float dH = 0, dS = 0, dL = 0;
  // Red is read from bits 16..23 and blue from the low byte, and they are passed in that order.
  GetHSLVariability(Lut, float((ColourBGRA >> 16) & 255u) / 255.0f, float((ColourBGRA >> 8) & 255u) / 255.0f,
                    float(ColourBGRA & 255u) / 255.0f, dH, dS, dL);
  std::string Format = _("Variability Hue: %4s%%\tSat: %4s%%\tContr: %4s%%");
  // Only the three %4s and %% are taken from the (translated) format.
  const std::string Values[3] = {PercentText(dH), PercentText(dS), PercentText(dL)};
  std::string Text;
  size_t Next = 0;
  // The format is copied character by character. For example, "Hue: %4s%%" with dH = 0.123 gives
  // "Hue:   12%", because "12" is padded to four characters.
  for (size_t I = 0; I < Format.size(); ++I) {
    if (Format[I] != '%') {
      Text += Format[I];
    } else if (Format.compare(I, 3, "%4s") == 0) {
      // A fourth or later %4s has no value and becomes four spaces.
      const std::string& V = Next < 3 ? Values[Next++] : std::string();
      if (V.size() < 4) Text.append(4 - V.size(), ' ');
      Text += V;
      I += 2;
    } else if (Format.compare(I, 2, "%%") == 0) {
      Text += '%';
      ++I;
    } else {
      // A lone '%' that starts neither pattern is kept literally.
      Text += '%';
    }
  }
  return Text;
}

uint32_t AverageGrey(uint32_t Color) {
  // The three low bytes are averaged with truncation and the top byte is dropped. For example,
  // 0x00FF0000 gives 85, which yields 0x555555.
  const uint32_t G = ((Color & 255) + ((Color >> 8) & 255) + ((Color >> 16) & 255)) / 3;
  return G | (G << 8) | (G << 16);
}

void TSessionAnalyzer::SetSettings(const TAnalyzerSettings& Settings) {
  std::lock_guard<std::mutex> Guard(FLock);
  FSettings = Settings;
}

TAnalyzerSettings TSessionAnalyzer::Settings() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FSettings;
}

TAnalyzerResults TSessionAnalyzer::Results() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FResults;
}

// Out must already hold the last results when Partial is set, because only the vectorscope is
// drawn then.
void TSessionAnalyzer::Compute(const TAnalyzerSettings& S, const TImage32& I, bool Partial,
                               TAnalyzerResults& Out) {
  if (!Partial) {
    if (S.Histogram) {
      Out.HistR.assign(256, 0.0f);
      Out.HistG.assign(256, 0.0f);
      Out.HistB.assign(256, 0.0f);
      TSample32 R = View(Out.HistR), G = View(Out.HistG), B = View(Out.HistB);
      TOwnedImage<TImage64> Rows;
      Rows.Image.Alloc(256, 1);
      Rows.Image.Clear();
      switch (S.HistogramKind) {
        case THistogramKind::RGB: CalcImageHistograms(I, nullptr, R, G, B, 0); break;
        case THistogramKind::Saturation: CalcChromaRangeHistogram(I, R); break;
        case THistogramKind::Luminance: CalcLumaHistogramColored(I, Rows.Image, R); break;
        case THistogramKind::SaturationLum: CalcChromaByLumaColored(I, Rows.Image, R); break;
        case THistogramKind::Hue: CalcHueHistogramColored(I, Rows.Image, R); break;
      }
      // The other kinds fill only HistR, so it is copied to the green and blue channels.
      if (S.HistogramKind != THistogramKind::RGB) {
        Out.HistG = Out.HistR;
        Out.HistB = Out.HistR;
      }
      // The row of colours a coloured histogram drew is copied raw. It stays cleared for the RGB
      // and Saturation kinds, which never draw into it.
      Out.HistogramColorRows.assign(256 * 4, 0);
      std::memcpy(Out.HistogramColorRows.data(), Rows.Image.Pixels, 256 * sizeof(TPixel64));
    }
    if (S.Waveform && S.WaveformWidth > 0 && S.WaveformHeight > 1) {
      TOwnedImage<TImage32> W;
      if (W.Image.Alloc(S.WaveformWidth, S.WaveformHeight - 1)) {
        W.Image.Clear();
        if (S.Parade)
          BuildWaveformParade(I, W.Image, true);
        else
          BuildWaveform(I, W.Image, true);
        Out.Waveform = PixelsOf(W.Image);
        Out.WaveformWidth = W.Image.Width;
        Out.WaveformHeight = W.Image.Height;
      }
    }
    if (S.ColorSort) {
      TOwnedImage<TImage32> C;
      if (C.Image.Alloc(256, 50)) {
        C.Image.Clear();
        BuildSortedColorStrip(I, C.Image, S.ColorSortKey == 0);
        Out.ColorSort = PixelsOf(C.Image);
      }
    }
  }
  if (S.Vectorscope) {
    TOwnedImage<TImage32> V;
    if (V.Image.Alloc(512, 512)) {
      V.Image.Clear();
      BuildVectorscope(I, V.Image, S.VectorscopeMode, S.VectorscopeYUVCube,
                       static_cast<float>(S.VectorscopeZoom + 1),
                       static_cast<float>(S.VectorscopeDrag) / 200.0f);
      Out.Vectorscope = PixelsOf(V.Image);
    }
  }
  if (!Partial) {
    TColor Min = 0, Max = 0;
    Out.AverageColor = CalcAverageColor(I, Min, Max, true);
    Out.MinColor = Min;
    Out.MaxColor = Max;
  }
}

bool TSessionAnalyzer::Calc(const TAnalyzerSources& Sources, bool Partial) {
  // The settings are taken as a copy, so a SetSettings during the run does not affect it. A hidden
  // window counts as success with nothing computed.
  const TAnalyzerSettings S = Settings();
  if (!S.WindowVisible) return true;
  try {
    // The analysed image: the reference, the unprocessed source, or the
    // rendered image.
    TOwnedImage<TImage32> Before;
    const TImage32* I = Sources.Work;
    const TImage64* Q = Sources.Source16;
    if (S.AnalyzeReference) {
      I = Sources.Reference;
      Q = Sources.Reference16;
    } else if (S.ShowBefore && Sources.Source16 != nullptr && !Sources.Source16->IsEmpty()) {
      Before.Image.Alloc(Sources.Source16->Width, Sources.Source16->Height);
      // The Before image is the 16-bit source converted to 32-bit.
      Sources.Source16->CopyToImage32(Before.Image);
      I = &Before.Image;
    }
    if (I == nullptr || I->Pixels == nullptr || I->Size <= 0) return false;
    TOwnedImage<TImage32> Masked;
    // The mask is used only when the 16-bit image matches the analysed one in size. With
    // ShowBefore that is Source16, which matches Before.
    if (S.MaskMode != 0 && Sources.Mask != nullptr && Q != nullptr && I->Size > 1 &&
        Q->Size == I->Size && Masked.Image.Alloc(I->Width, I->Height)) {
      if (S.MaskMode == 1)
        ProcessMaskAlpha64(*Sources.Mask, *Q, *I, Masked.Image);
      else
        ProcessMaskAlphaInverted64(*Sources.Mask, *Q, *I, Masked.Image);
      I = &Masked.Image;
    }
    // MaskDone is called whether or not a mask was applied, and always before the analysis starts.
    if (Sources.MaskDone) Sources.MaskDone();
    TAnalyzerResults Out;
    {
      // Partial runs keep the other pictures of the last computation.
      std::lock_guard<std::mutex> Guard(FLock);
      // Without a whole computation to keep, a partial one does it all.
      if (Partial && FResults.Generation == 0) Partial = false;
      if (Partial) Out = FResults;
    }
    Compute(S, *I, Partial, Out);
    if (!Partial) {
      if (S.LutStatistics && Sources.MainLut != nullptr)
        ComputeLutStatistics(*Sources.MainLut, Out);
      else
        Out.LutStatisticsText.clear();
    }
    std::lock_guard<std::mutex> Guard(FLock);
    // Results are replaced only here, under the lock, with the Generation one above the previous
    // value.
    Out.Generation = FResults.Generation + 1;
    FResults = std::move(Out);
    return true;
  } catch (...) {
    // Any exception returns false and leaves the previous results as they were.
    return false;
  }
}

}  // namespace kromel
