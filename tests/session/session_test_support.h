// Shared helpers of the session tests: message capture, LUT comparisons and
// a preset that changes colours.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fileio/image_save.h"
#include "images/image32.h"
#include "images/image64.h"
#include "lut/lut.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_root.h"
#include "support/preset_edit.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel::session_test {

class SessionTest : public kromel::testing::TCaptureTest {
 protected:
  void ClearMessages() { Sink.Clear(); }
  std::string File(const std::string& Name) const { return Dir.File(Name); }
  kromel::testing::TTestTempDir Dir{"kromel_session"};
};

inline float MaxLutDifference(const T3DLut& A, const T3DLut& B) {
  if (A.Size != B.Size || A.R == nullptr || B.R == nullptr) return 1e9f;
  const int64_t Count = static_cast<int64_t>(A.Size) * A.Size * A.Size;
  float Max = 0;
  for (int64_t I = 0; I < Count; ++I)
    Max = std::max({Max, std::fabs(A.R[I] - B.R[I]), std::fabs(A.G[I] - B.G[I]),
                    std::fabs(A.B[I] - B.B[I])});
  return Max;
}

inline float MaxIdentityError(const T3DLut& Lut) {
  const int32_t N = Lut.Size;
  const float D = 1.0f / static_cast<float>(N - 1);
  float Max = 0;
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        const int64_t I = R + static_cast<int64_t>(N) * (G + static_cast<int64_t>(N) * B);
        Max = std::max({Max, std::fabs(Lut.R[I] - R * D), std::fabs(Lut.G[I] - G * D),
                        std::fabs(Lut.B[I] - B * D)});
      }
  return Max;
}

// A preset that visibly changes colours: exposure and temperature moved.
// Moves the grade a little, as the gesture under test would have (a
// composite's write, no step): an edit's end records a step only when the
// preset changed.
inline void Touch(TKromelSession& S) {
  kromel::testing::ComposePreset(S, [](TKromelPreset& P) {
    TControlledParameterSingle& E = *P.Basic->Exposure;
    E.SetValue(E.Value < 0.9f ? E.Value + 0.01f : 0.1f);
  });
}

// The grade changed without a step, the stages from 0 invalidated.
inline void MakeNonTrivial(TKromelSession& S, float Exposure = 0.55f, float Temperature = 0.6f) {
  kromel::testing::ComposePreset(S, [&](TKromelPreset& P) {
    P.Basic->Exposure->SetValue(Exposure);
    P.Basic->Temperature->SetValue(Temperature);
  });
  S.InvalidateLutStages(0);
}

// A photograph-like picture: gradients, a warm disc and fine bars.
inline TImage64 PhotoLike(int32_t W, int32_t H) {
  TImage64 I;
  I.Alloc(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const int32_t Dx = X - W / 3, Dy = Y - H / 2;
      const bool Disc = Dx * Dx + Dy * Dy < (H / 4) * (H / 4);
      const bool Bar = X > W * 3 / 4 && (X / 6) % 2 == 0;
      I.Pixels[int64_t(Y) * W + X].Init(uint16_t(Disc ? 56000 : 2000 + X * 60000 / W),
                                        uint16_t(Bar ? 52000 : 1000 + Y * 62000 / H),
                                        uint16_t(Disc ? 12000 : 36000), 65535);
    }
  return I;
}

// Writes a W x H opaque picture of varied colours to Path.
inline void WriteOpaquePicture(const std::string& Path, int32_t W, int32_t H) {
  TImage32 Img;
  Img.Alloc(W, H);
  for (int32_t I = 0; I < W * H; ++I) Img.Pixels[I].Value = 0xFF000000u | uint32_t(I * 7919 % 0xFFFFFF);
  EXPECT_TRUE(SaveImage32ToFile(Img, Path));
  Img.Dispose();
}

// A composition root on the settings file SettingsFile, its LUT at
// LutSize points.
inline void BuildTestRoot(TSessionRoot& Root, const std::string& SettingsFile, int32_t LutSize = 17) {
  Root.SettingsFile = std::make_shared<TSettingsFile>(SettingsFile);
  Root.LoadSettings(false);
  Root.Build(nullptr, nullptr, LutSize);
}

// A composition root with the catalogue's pages, shown, as the window
// builds it.
class RootWithPagesTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    BuildTestRoot(Root, File("settings.xml"));
    Root.AddSelectorPages();
    Root.Session->Show();
  }
  void TearDown() override {
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionRoot Root;
};

// A session with its preset commands, started from the default preset.
class SessionWithPresets : public SessionTest {
 protected:
  TKromelSession S{nullptr, nullptr, 33};
  TSessionPresets P{S};
  TPreferences Prefs;

  void SetUp() override {
    SessionTest::SetUp();
    P.Preferences = &Prefs;
    P.InitDefaultPreset();
    S.SetLoadRecorder(&P);
  }
};

}  // namespace kromel::session_test
