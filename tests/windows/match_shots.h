// Shared by the matching dialogs' window tests at either density: swatches
// for the gradient matching, pictures for the colour match, and a modal
// distribution plot read while it shows.
#pragma once
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave_record.h"
#include "images/image64.h"
#include "session/session_root.h"
#include "session/session_swatches.h"
#include "support/qt_test_support.h"
#include "widgets/wave_form_viewer.h"
#include "windows/colour_match_dialog.h"
#include "windows/wave_window.h"

namespace kromel::windows_test {

inline uint32_t Rgb(float R, float G, float B) {
  const auto Byte = [](float V) { return uint32_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
  return Byte(R) | (Byte(G) << 8) | (Byte(B) << 16);
}

// Warm swatches dark to light, and the reference: brighter and more
// colourful.
inline void AddWarmSwatches(TSessionRoot& Root, float Chroma = 0.08f) {
  for (int32_t I = 0; I < 8; ++I) {
    const float L = 0.15f + 0.09f * float(I);
    Root.Swatches.Add(Rgb(L + Chroma, L + 0.2f * Chroma, L - 0.8f * Chroma), false, nullptr);
    const float L2 = std::pow(L, 0.8f);
    Root.Swatches.Add(Rgb(L2 + 1.4f * Chroma, L2 + 0.28f * Chroma, L2 - 1.1f * Chroma), true, nullptr);
  }
}

inline TImage64 Wheel(int32_t W, int32_t H, float Turn, float Gain) {
  TImage64 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const float Dx = float(X - W / 2) / float(W / 2), Dy = float(Y - H / 2) / float(H / 2);
      const float Hue = std::atan2(Dy, Dx) + Turn;
      const float Chroma = Gain * 0.35f * std::min(1.0f, std::hypot(Dx, Dy));
      const float L = 0.25f + 0.5f * float(Y) / float(H);
      float C[3];
      for (int32_t K = 0; K < 3; ++K) C[K] = std::clamp(L + Chroma * std::cos(Hue - float(K) * 2.0944f), 0.0f, 1.0f);
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(C[0] * 65535), uint16_t(C[1] * 65535), uint16_t(C[2] * 65535),
                                        65535);
    }
  return I;
}

struct TShownPlot {
  QString Title;
  std::vector<float> Values;
  const float* Data = nullptr;
  int32_t Rate = 0;
};

// Double-clicks Picture with Keys and reads the modal plot as it shows.
inline TShownPlot PlotOf(TMatchPicture* Picture, Qt::KeyboardModifiers Keys, const char* Shot) {
  // Held apart from this call: a plot that never shows leaves the look on.
  auto Shown = std::make_shared<TShownPlot>();
  const std::string ShotName = Shot != nullptr ? Shot : "";
  testing::WhenShown<TWaveWindowForm>([Shown, ShotName](TWaveWindowForm& W) {
    Shown->Title = W.windowTitle();
    if (const TWave* Wave = W.WaveFormViewer1->Wave()) {
      Shown->Data = Wave->Mono.Data;
      Shown->Rate = Wave->GetSampleRate();
      Shown->Values.assign(Wave->Mono.Data, Wave->Mono.Data + Wave->Mono.Count);
    }
    if (!ShotName.empty()) testing::SaveScreenshot(W, "colour_match", ShotName);
    W.accept();
  });
  Picture->OnDoubleClick(Keys);
  return *Shown;
}

}  // namespace kromel::windows_test
