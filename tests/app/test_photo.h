// The photograph-like picture the window tests open (gradients, a warm
// disc and fine bars, 900 x 600) and the window opened on it.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/image_histograms.h"
#include "app/main_form.h"
#include "app/main_form_fixture.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/sample.h"
#include "images/image64.h"
#include "lut/lut_renderer.h"
#include "session/session_presets.h"
#include "platform/main_thread.h"
#include "platform/prompt.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"

namespace kromel::testing {

// The red, green and blue histograms (256 bins each) of an image, as the
// analyzer's RGB kind computes them.
inline std::array<std::vector<float>, 3> RGBHistograms(const TImage32& I) {
  std::array<std::vector<float>, 3> H{std::vector<float>(256), std::vector<float>(256), std::vector<float>(256)};
  TSample32 S[3]{};
  for (int32_t K = 0; K < 3; ++K) {
    S[K].Count = 256;
    S[K].Data = H[size_t(K)].data();
  }
  CalcImageHistograms(I, nullptr, S[0], S[1], S[2], 0);
  return H;
}

struct TTestPhoto {
  bool Cool = false;      // red and blue swapped
  bool ClipBand = false;  // the top 60 rows white, for clip warnings
};

// The test photograph's pixel at (X, Y) of its 900 x 600.
inline void TestPhotoPixel(int32_t X, int32_t Y, TTestPhoto Kind, TPixel64& Pixel) {
  const int32_t Dx = X - 300, Dy = Y - 300;
  const bool Disc = Dx * Dx + Dy * Dy < 150 * 150;
  const bool Bar = X > 700 && (X / 6) % 2 == 0;
  const bool Clip = Kind.ClipBand && Y < 60;
  const uint16_t R = uint16_t(Clip ? 65535 : Disc ? 56000 : 20000 + X * 40);
  const uint16_t G = uint16_t(Clip ? 65535 : Bar ? 52000 : 10000 + Y * 60);
  const uint16_t B = uint16_t(Clip ? 65535 : Disc ? 12000 : 36000);
  Pixel.Init(Kind.Cool ? B : R, G, Kind.Cool ? R : B, 65535);
}

inline void WriteTestPhoto(const std::string& File, TTestPhoto Kind = {}) {
  TImage64 I;
  ASSERT_TRUE(I.Alloc(900, 600));
  for (int32_t Y = 0; Y < 600; ++Y)
    for (int32_t X = 0; X < 900; ++X) TestPhotoPixel(X, Y, Kind, I.Pixels[Y * 900 + X]);
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

// The test photograph scaled up to W x H (nearest pixel, with a little
// grain so that no two neighbours repeat), saved by File's extension: for
// what shows only on a large picture.
inline void WriteLargeTestPhoto(const std::string& File, int32_t W, int32_t H) {
  TImage64 I;
  ASSERT_TRUE(I.Alloc(W, H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TPixel64& P = I.Pixels[int64_t(Y) * W + X];
      TestPhotoPixel(int32_t(int64_t(X) * 900 / W), int32_t(int64_t(Y) * 600 / H), {}, P);
      const uint32_t Grain = uint32_t((uint64_t(Y) * uint64_t(W) + uint64_t(X)) * 0x9E3779B97F4A7C15ull >> 56) * 4;
      P.R = uint16_t(std::min<uint32_t>(65535, P.R + Grain));
      P.G = uint16_t(std::min<uint32_t>(65535, P.G + Grain));
    }
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

// Before the program's QApplication: an offscreen screen of Width x Height
// pixels (the default 800 x 600 is too small at ratio 2). Config goes in Dir.
inline void UseLargeOffscreenScreen(TTestTempDir& Dir, int Height, int Width = 3200) {
  if (QApplication::instance() != nullptr) return;
  const std::string Screen = Dir.File("screen.json");
  std::ofstream(Screen) << R"({"screens": [{"name": "Dense", "x": 0, "y": 0, "width": )" << Width
                        << R"(, "height": )" << Height << R"(, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Screen).c_str(), 1);
}

// A main window on Settings, W x H, shown and showing File's first frame.
// Ends a window test: what is queued runs, the grade counts as saved, and
// the window closes without the "save changes?" question.
inline void CloseWithoutPrompt(TKromelMainForm& F) {
  EXPECT_TRUE(WaitUntil([] { return DrainMainThreadCalls() == 0; }));
  F.Session().PresetUnmodified = true;
  const size_t Asked = DefaultHeadlessPrompt().Questions().size();
  EXPECT_TRUE(F.close());
  EXPECT_EQ(DefaultHeadlessPrompt().Questions().size(), Asked);
}

// One step "Grade" that bends the red curve and turns the curves on: a
// grade for the curves page's commands to read back.
inline void ApplyRedCurveGrade(TKromelMainForm& F) {
  F.Presets().Apply("Grade", 0, [](TKromelPreset& P) {
    TEnvelopeDots& C = P.RGBCurves->Red->Curve;
    C.Clear();
    for (auto [X, Y] : {std::pair{0, 0}, {6000, 14000}, {16384, 32767}}) C.AddDot(X, Y, 1);
    C.CalcSpline();
    P.RGBCurves->RGBEnabled->SetValue(1);
    P.CurvesEnabled->SetValue(1);
    return true;
  });
}

inline std::unique_ptr<TKromelMainForm> OpenWindowOn(const std::string& File,
                                                     std::shared_ptr<TSettingsFile> Settings,
                                                     int W = 1200, int H = 760) {
  auto Form = MakeMainForm(std::move(Settings));
  Form->resize(W, H);
  Form->OpenFiles({File});
  Form->show();
  // The picture loads after the first paint: its own frame is the one waited for.
  EXPECT_TRUE(WaitUntil([&] {
    return Form->Session().ImageFileName == File && Form->ShownRenders() > 0 &&
           Form->Preview().Layout.ResultReady;
  }));
  return Form;
}

// A picture of Widget, a part of the window F or F itself, once the preview
// shows its rendering at its size now (a page switch resizes it, and until
// it is rendered again it shows its background).
inline std::string SaveWindowScreenshot(TKromelMainForm& F, QWidget& Widget, const std::string& Suite,
                                        const std::string& Name) {
  EXPECT_TRUE(WaitUntil([&] {
    QApplication::processEvents();
    return F.Preview().Layout.ResultReady;
  })) << Name;
  return SaveScreenshot(Widget, Suite, Name);
}

// A client point of the preview over the warm disc ((-1, -1) when none).
inline QPoint WarmDiscPoint(TKromelMainForm& F) {
  TImageWithZoom& P = F.Preview();
  for (int Y = 4; Y < P.height(); Y += 6)
    for (int X = 4; X < P.width(); X += 6) {
      bool Ref = false;
      const uint32_t C = P.GetColorAt(X, Y, 1, Ref);
      if (((C >> 16) & 255u) > 200 && (C & 255u) < 60) return {X + 12, Y + 12};
    }
  return {-1, -1};
}

// A test on the photograph, in windows on a settings file of its own.
class TPhotoWindowTest : public ::testing::Test {
 protected:
  explicit TPhotoWindowTest(const char* DirName) : Dir(DirName) {}
  void SetUp() override {
    EnsureQtApplication();
    WriteTestPhoto(Photo);
    DefaultHeadlessPrompt().Clear();
  }
  // A window shown and showing Photo.
  std::unique_ptr<TKromelMainForm> Open() {
    return OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  }
  // Waits for the calculation of the preset as it stands now, and for a
  // render begun before it (on the LUT before) to have been shown.
  void Settle(TKromelMainForm& F) {
    F.Session().UpdateImage(true, true);
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    const TLutRenderer* R = F.Session().Renderer();
    EXPECT_TRUE(WaitUntil([&] { return R == nullptr || !R->Busy(); }));
  }

  // The preview after the latest calculation has been shown.
  TImage32 Shown(TKromelMainForm& F) {
    Settle(F);
    const int64_t Renders = F.ShownRenders();
    F.Session().UpdateImage(true, false);
    EXPECT_TRUE(WaitUntil([&] { return F.ShownRenders() > Renders; }));
    const TImage32& Pane = F.Preview().AfterPane();
    TImage32 Copy;
    Copy.Alloc(Pane.Width, Pane.Height);
    Copy.Copy(Pane);
    return Copy;
  }

  TTestTempDir Dir;
  std::string Photo = Dir.File("photo.png");
};

}  // namespace kromel::testing
