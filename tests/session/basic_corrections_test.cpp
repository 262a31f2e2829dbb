// The basic corrections: the log decoding and encoding lists (each item
// runs the curve it names, a stored value shows its own item, "Load Custom
// 1DLUT" acts) and the white balance picker.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "colour/log_curves.h"
#include "colour/log_gamma.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/log_decoder.h"
#include "engine/log_encoder.h"
#include "engine/lut_procedures.h"
#include "engine/lut_pipeline.h"
#include "fileio/image_save.h"
#include "images/owned_image.h"
#include "lut/lut_apply.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/page_model.h"
#include "foundation/byte_stream.h"
#include "session/pages/basic_corrections.h"
#include "session/session_root.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel {
namespace {

using session_test::SessionTest;

using TCurve = float (*)(float);

// Expected curves for the "Linear" item: decoding doubles the value, encoding passes it through.
float Twice(float X) { return 2 * X; }
float Same(float X) { return X; }

// Each shown name with the decoder and the encoder it stands for.
const std::map<std::string, std::pair<TCurve, TCurve>>& NamedCurves() {
  // Keyed by the combo's item text, so each key must match a caption exactly or the lookup in the
  // ramp test fails. The map is built once, on first call.
  static const std::map<std::string, std::pair<TCurve, TCurve>> Curves = {
      {"LogC", {LogCToLinear, LinearToLogC}},
      {"ACEScc", {ACESccToLinear, LinearToACEScc}},
      {"ACEScct", {ACEScctToLinear, LinearToACEScct}},
      {"BMD Film", {BMDFilmToLinear, LinearToBMDFilm}},
      {"BMDFilm 4K", {BMDFilm4KToLinear, LinearToBMDFilm4K}},
      {"BMDFilm 4.6K", {BMDFilm46ToLinear, LinearToBMDFilm46}},
      {"VisionLOG", {VisionLogToLinear, LinearToVisionLog}},
      {"Cinestyle", {CinestyleToLinear, LinearToCinestyle}},
      {"SLog", {SLogToLinear, LinearToSLog}},
      {"SLog2", {SLog2ToLinear, LinearToSLog2}},
      {"SLog3", {SLog3ToLinear, LinearToSLog3}},
      {"RedLog", {RedLogToLinear, LinearToRedLog}},
      {"RedLogFilm", {RedLogFilmToLinear, LinearToRedLogFilm}},
      {"Red LOG3G10", {RedLog3G10ToLinear, LinearToRedLog3G10}},
      {"DJI Inspire Log", {DJIInspireLogToLinear, LinearToDJIInspireLog}},
      {"DJI D-Log Ph3", {DLogPhantom3ToLinear, LinearToDLogPhantom3}},
      {"DJI D-Log Ph4Pro", {DLogPhantom4ProToLinear, LinearToDLogPhantom4Pro}},
      {"Cineon", {CineonToLinear, LinearToCineon}},
      {"V-Log", {PanasonicVLogToLinear, LinearToPanasonicVLog}},
      {"Canon Log", {CanonCLogToLinear, LinearToCanonCLog}},
      {"Canon Log 2", {CanonCLog2ToLinear, LinearToCanonCLog2}},
      {"Canon Log 3", {CanonCLog3ToLinear, LinearToCanonCLog3}},
      {"Fuji F-Log", {FujiFLogToLinear, LinearToFujiFLog}},
      {"Z CAM Zlog", {ZCamZLogToLinear, LinearToZCamZLog}},
      {"Insta360 I-Log", {Insta360ILogToLinear, LinearToInsta360ILog}},
      {"Linear", {Twice, Same}},
      {"Rec709", {GammaRec709ToLinear, LinearToGammaRec709}},
      {"PQ", {GammaPQToLinear, LinearToGammaPQ}},
  };
  return Curves;
}

// Combo fetches a selector by its control name. Items splits that selector's caption at each ';'.
class LogLists : public session_test::RootWithPagesTest {
 protected:
  TKromelSession& S() { return *Root.Session; }
  TSwitchControl& Combo(const char* Name) { return *S().Controls.Get<TSwitchControl>(Name); }
  std::vector<std::string> Items(const char* Name) {
    // The list starts with one empty item so characters before the first ';' have somewhere to go.
    // A caption without ';' gives one item, and two ';' in a row give an empty item.
    std::vector<std::string> List(1);
    for (char C : Combo(Name).Caption)
      if (C == ';')
        List.emplace_back();
      else
        List.back() += C;
    return List;
  }
};

TEST_F(LogLists, EveryItemRunsTheCurveItNamesOnAGreyRamp) {
  const std::vector<std::string> In = Items("InputLogComboBox");
  const std::vector<std::string> Out = Items("OutputLogComboBox");
  // The profiles in their stored order, then the custom entry and its loader.
  ASSERT_EQ(In.size(), size_t(LogProfileCount + 1));
  ASSERT_EQ(Out.size(), size_t(LogIndexPQ + 1));
  EXPECT_EQ(In[LogIndexCustom], "Custom");
  EXPECT_EQ(In.back(), "Load Custom 1DLUT");
  for (int32_t I = 0; I < LogProfileCount; ++I) {
    EXPECT_EQ(In[size_t(I)], LogProfileNames[I]) << I;
    if (I <= LogIndexPQ) EXPECT_EQ(Out[size_t(I)], LogProfileNames[I]) << I;
  }
  const TKromelPreset& P = S().Preset();
  // Item 0 is skipped. Both combos are set to the same index, so each unit's stored value must
  // equal I.
  for (int32_t I = 1; I <= LogIndexPQ; ++I) {
    SCOPED_TRACE(In[size_t(I)]);
    const auto Named = NamedCurves().find(In[size_t(I)]);
    ASSERT_NE(Named, NamedCurves().end());
    Combo("InputLogComboBox").SetSelectorPosition(I);
    Combo("OutputLogComboBox").SetSelectorPosition(I);
    ASSERT_EQ(P.LogDecoder->InputLog->Value, I);
    ASSERT_EQ(P.LogEncoder->OutputLog->Value, I);
    // Ten grey levels, 0.05 to 0.95. The decoder's tolerance grows with the result because decoded
    // values can exceed 1; the encoder's tolerance is absolute.
    for (float V = 0.05f; V < 1; V += 0.1f) {
      TBGRAPixel128 Grey{}, Decoded{};
      Grey.R = Grey.G = Grey.B = V;
      P.LogDecoder->DecodeColor(Decoded, Grey);
      EXPECT_NEAR(Decoded.G, Named->second.first(V), 1e-5f * (1 + std::fabs(Decoded.G))) << V;
      float X = V;
      // LinearToLogValue converts X in place and reports whether the index has an encoder.
      ASSERT_TRUE(LinearToLogValue(X, P.LogEncoder->OutputLog->Value));
      EXPECT_NEAR(X, Named->second.second(V), 1e-5f) << V;
    }
  }
}

// Each value is saved, the preset reset to input 0, then reloaded as an undo step. The combo must
// then show that item. The output value is capped at PQ because its list ends there.
TEST_F(LogLists, StoredValuesLoadToTheirOwnItem) {
  const TKromelPreset& P = S().Preset();
  for (int32_t I : {int32_t(LogIndexLogC), int32_t(LogIndexFujiFLog), int32_t(LogIndexInsta360ILog),
                    int32_t(LogIndexLinear), int32_t(LogIndexRec709), int32_t(LogIndexPQ),
                    int32_t(LogIndexCustom)}) {
    SCOPED_TRACE(LogProfileNames[I]);
    testing::EditPreset(*Root.Presets, [&](TKromelPreset& Pr) {
      Pr.LogDecoder->InputLog->SetValue(I);
      Pr.LogEncoder->OutputLog->SetValue(std::min<int32_t>(I, LogIndexPQ));
    });
    TMemoryStream Stream;
    ASSERT_TRUE(Root.Presets->SavePresetToStream(Stream, false));
    Root.Presets->ResetToDefaultPreset(false);
    ASSERT_EQ(P.LogDecoder->InputLog->Value, 0);
    // The stream is rewound after saving so the load reads from its start.
    Stream.SetPosition(0);
    ASSERT_TRUE(Root.Presets->LoadPresetAsStep(Stream, {"log", "Load log"}));
    EXPECT_EQ(Combo("InputLogComboBox").GetControllerValue(), I);
    EXPECT_EQ(Items("InputLogComboBox")[size_t(Combo("InputLogComboBox").SelectorPosition)],
              LogProfileNames[I]);
    EXPECT_EQ(Items("OutputLogComboBox")[size_t(Combo("OutputLogComboBox").SelectorPosition)],
              LogProfileNames[std::min<int32_t>(I, LogIndexPQ)]);
  }
}

TEST_F(LogLists, AnInvertingCustomCubeLoadedFromTheListInverts) {
  // A two-entry 1D cube mapping 0 to 1 and 1 to 0, so decoding gives 1−V: V 0.25 gives 0.75.
  const std::string Cube = File("invert.cube");
  {
    std::ofstream Out(Cube);
    Out << "LUT_1D_SIZE 2\n1 1 1\n0 0 0\n";
  }
  // The hook stands in for the file dialog; it is cleared right after so later selections don't
  // load again.
  Root.Basic->AskCustomInputLut = [&] { return Cube; };
  Combo("InputLogComboBox").SetSelectorPosition(LogProfileCount);  // "Load Custom 1DLUT"
  Root.Basic->AskCustomInputLut = nullptr;
  const TKromelPreset& P = S().Preset();
  EXPECT_EQ(P.LogDecoder->InputLog->Value, LogIndexCustom);
  EXPECT_EQ(Combo("InputLogComboBox").SelectorPosition, LogIndexCustom);
  for (float V = 0; V <= 1; V += 0.125f) {
    TBGRAPixel128 Grey{}, Decoded{};
    Grey.R = Grey.G = Grey.B = V;
    P.LogDecoder->DecodeColor(Decoded, Grey);
    EXPECT_NEAR(Decoded.R, 1 - V, 1e-4f) << V;
    EXPECT_NEAR(Decoded.B, 1 - V, 1e-4f) << V;
  }
}

// The warm greys are made grey through the fading gains, the warm white
// and the light grey card, which those gains could only make grey by
// turning the darker greys of their cast blue, through the mixer's gains;
// a white with a clipped channel is refused with one message and no step.
TEST_F(LogLists, ThePickerMakesWarmGreysAndWhitesGreyAndRefusesAClippedWhite) {
  // Patches side by side; each pick starts from the plain preset.
  const uint8_t Patches[][3] = {{200, 190, 178}, {150, 140, 125}, {90, 84, 76},
                                {242, 236, 224}, {208, 220, 208}, {255, 246, 230}};
  // The last patch has a clipped red channel, so its pick is refused.
  const bool Neutralised[] = {true, true, true, true, true, false};
  const int32_t Side = 16, Count = int32_t(std::size(Patches));
  TOwnedImage<TImage32> Photo;
  TImage32& I = Photo.Image;
  // The picture is 96×16: each patch fills a 16-pixel column, chosen by X / Side.
  I.Alloc(Side * Count, Side);
  for (int32_t Y = 0; Y < Side; ++Y)
    for (int32_t X = 0; X < Side * Count; ++X) {
      TBGRAPixel32& P = I.Pixels[int64_t(Y) * I.Width + X].BGRA;
      const uint8_t* C = Patches[X / Side];
      P.R = C[0];
      P.G = C[1];
      P.B = C[2];
      P.A = 255;
    }
  const std::string Path = File("patches.png");
  ASSERT_TRUE(SaveImage32ToFile(I, Path));
  ASSERT_TRUE(S().LoadPicture(Path, true, false, true));
  for (int32_t K = 0; K < Count; ++K) {
    const uint8_t* C = Patches[K];
    SCOPED_TRACE(std::to_string(C[0]) + "," + std::to_string(C[1]) + "," + std::to_string(C[2]));
    // Every pick starts from the default preset plus a "Start" step. The count taken here lets a
    // refused pick show it added no step.
    Root.Presets->ResetToDefaultPreset(false);
    Root.Presets->AddUndoStep("Start");
    const int32_t Steps = Root.Presets->CurrentUndoList().Count();
    Root.Basic->SetPicker(true);
    TColourPress Press;
    // Packed as 0xAARRGGBB with full alpha: 200,190,178 gives 0xFFC8BEB2.
    Press.Colour = 0xFF000000u | uint32_t(C[0]) << 16 | uint32_t(C[1]) << 8 | C[2];
    Root.Pages->Select(TABGridPage::Id);
    // Messages are cleared so a refused pick is judged by its own message alone.
    ClearMessages();
    Root.Pages->ColourPress(Press);
    Root.Basic->SetPicker(false);
    if (Neutralised[K]) {
      EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(), "White balance pick");
    } else {
      EXPECT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Root.Presets->CurrentUndoList().Count(), Steps);
    }
    // The image is updated before the transform is built, so the LUT reflects the pick just made.
    S().UpdateImage(true, true);
    T3DLut Lut;
    ASSERT_TRUE(S().Pipeline().CalcLutTransform(Lut));
    TImage32 Out;
    Out.Alloc(I.Width, I.Height);
    ProcessImage(Lut, I, Out, false);
    // The centre pixel of patch K: row 8, column K·16 + 8.
    const TBGRAPixel32& P = Out.Pixels[Side / 2 * I.Width + K * Side + Side / 2].BGRA;
    if (Neutralised[K]) {
      // A neutralised patch may differ by at most 2 levels between channels. A refused one stays
      // within 3 levels in total of its original colour.
      EXPECT_LE(std::max({P.R, P.G, P.B}) - std::min({P.R, P.G, P.B}), 2)
          << int(P.R) << "," << int(P.G) << "," << int(P.B);
    } else {
      EXPECT_LE(std::abs(int(P.R) - C[0]) + std::abs(int(P.G) - C[1]) + std::abs(int(P.B) - C[2]), 3)
          << int(P.R) << "," << int(P.G) << "," << int(P.B);
    }
  }
}

}  // namespace
}  // namespace kromel
