// A grade saved as a text preset and opened by the command line exports the
// LUT the window that saved it exports: whatever shape its grids have, after
// an old-version preset and after New preset; an external LUT the text does
// not keep is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "controls/binary_preset.h"
#include "engine/ab_grid.h"
#include "engine/cl_grid.h"
#include "engine/channel_mixer_unit.h"
#include "engine/curves_2d.h"
#include "engine/external_lut.h"
#include "engine/log_decoder.h"
#include "engine/mask_unit.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "engine/volume_unit.h"
#include "foundation/files.h"
#include "lut/lut_chunks.h"
#include "session/headless_session.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/session_test_support.h"
#include "session/window_commands.h"

namespace kromel::session_test {
namespace {

constexpr int32_t LutSize = 17;

class TextPresetRoundTrip : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    BuildTestRoot(Root, File("settings.xml"), LutSize);
    Root.Session->Show();
    Root.Session->Preferences().SetExportLutSize(LutSize);
    AB = std::make_unique<TABGridPage>(*Root.PageContext);
    CL = std::make_unique<TCLGridPage>(*Root.PageContext);
  }
  void TearDown() override {
    CL.reset();
    AB.reset();
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionPresets& P() { return *Root.Presets; }
  const TKromelPreset& Preset() { return Root.Session->Preset(); }

  // Three dots of each A/B grid moved and pinned, the rest spread, as a drag
  // leaves them.
  void DragThreeDots() {
    testing::EditPreset(P(), [](TKromelPreset& K) {
      for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{K.ABGrid->Highlights, K.ABGrid->Shadows}) {
        T2DEnvelopeDots& Grid = G->Grid;
        const int32_t N = Grid.Cols(), M = Grid.Rows();
        for (const auto& [C, R] : std::array<std::pair<int32_t, int32_t>, 3>{{{1, 1}, {N / 2, M - 2}, {N - 2, 1}}}) {
          TDotPoint& D = Grid.Dots[size_t(C)][size_t(R)];
          D.X += 140;
          D.Y -= 90;
          D.Z += 6;
          D.Pinned = true;
        }
        Grid.InterpolateUntouchedDots();
        Grid.DoChange();
      }
    });
  }

  // The window saves Name.lux and exports Name.cube; the command line opens
  // the .lux alone and exports Name.headless.cube. Empty when the two CUBE
  // files are byte-equal, else where they first differ.
  std::string Difference(const std::string& Name) {
    const std::string Lux = File(Name + ".lux"), Window = File(Name + ".cube"), Headless = File(Name + ".headless.cube");
    if (!P().SavePresetAs(Lux)) return "the window did not save " + Lux;
    if (!Root.Session->SaveLut(Window)) return "the window did not export " + Window;
    THeadlessSession H;
    H.SettingsFile = std::make_shared<TSettingsFile>(File(Name + ".settings.xml"));
    if (H.Run({"kromel", Lux, "/LUTSIZE:" + std::to_string(LutSize), "-ACTION:EXPORTLUT:" + Headless, "-QUIT"}) != 0)
      return "the command line failed on " + Lux;
    std::string A, B;
    if (!LoadFileToString(Window, A) || !LoadFileToString(Headless, B)) return "a CUBE is missing";
    const auto At = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    if (At.first == A.end() && At.second == B.end()) return {};
    const size_t Line = size_t(std::count(A.begin(), At.first, '\n')) + 1;
    return "the CUBE files differ from line " + std::to_string(Line) + " of " +
           std::to_string(std::count(A.begin(), A.end(), '\n'));
  }

  // A version-23 preset of the window's grade, its A/B grids square, as that
  // version wrote it: its colour model 12 reads as CMYK (14).
  void WriteOldVersionPreset(const std::string& FileName) {
    AB->SwitchGridSize(3, false);
    DragThreeDots();
    testing::EditPreset(P(), [](TKromelPreset& K) { K.ColorModel->SetValue(12); });
    const TKromelPreset& K = Preset();
    TMemoryStream S;
    WriteChunkTag(S, PresetStreamMagic);
    WriteChunkInt32(S, 0);
    WriteChunkInt32(S, 23);
    Root.Session->Controls.Controllers.SaveValuesToStream(S);
    for (const TControlledParameterGrid* G : {K.ABGrid->Highlights.get(), K.ABGrid->Shadows.get()})
      G->Grid.SaveToStream(S, "");
    for (const TControlledParameterCurve* C : {K.ModelCurves->Luminance.get(), K.ModelCurves->SatLuma.get(),
                                               K.RGBCurves->Master.get(), K.RGBCurves->Red.get(),
                                               K.RGBCurves->Green.get(), K.RGBCurves->Blue.get()})
      C->Curve.SaveToStream(S);
    for (const TControlledParameterGrid* G :
         {K.Curves2D->RG.get(), K.Curves2D->RB.get(), K.Curves2D->GB.get(), K.Volume->VolumeGrid.get(),
          K.ChannelMixer->ChannelMixerGrid.get(), K.CLGrid->AL.get(), K.CLGrid->BL.get()})
      G->Grid.SaveToStream(S, "");
    for (const TControlledParameterCurve* C :
         {K.MaskUnit()->Curve1.get(), K.MaskUnit()->Curve2.get(), K.MaskUnit()->Curve3.get()})
      C->Curve.SaveToStream(S);
    WriteChunkInt32(S, K.MaskUnit()->ReferenceColor->Value);
    WriteChunkInt32(S, K.LogDecoder->MaxColor->Value);
    WriteLut3DChunk(S, *K.ExternalLUT->ExternalLUT, false);
    ASSERT_TRUE(SaveStringToFile(FileName, S.Bytes(), nullptr));
  }

  TSessionRoot Root;
  std::unique_ptr<TABGridPage> AB;
  std::unique_ptr<TCLGridPage> CL;
};

// Every size and shape the A/B grid selector offers, each started from a new
// preset, with three dots dragged.
TEST_F(TextPresetRoundTrip, GridsOfEveryShapeTheSelectorOffersExportTheSameLut) {
  for (const bool Circular : {false, true})
    for (int32_t Item = 0; Item < 8; ++Item) {
      const std::string Name = std::string(Circular ? "circular" : "square") + std::to_string(ABGridSizes[Item]);
      P().NewPreset();
      AB->SwitchGridSize(Item, Circular);
      DragThreeDots();
      ASSERT_EQ(Preset().ABGrid->Highlights->Grid.Circular, Circular) << Name;
      EXPECT_EQ(Difference(Name), "") << Name;
    }
  // A C/L grid of another size than the command line's default.
  P().NewPreset();
  CL->SetGridSize(4);
  testing::EditPreset(P(), [](TKromelPreset& K) {
    TDotPoint& D = K.CLGrid->AL->Grid.Dots[2][3];
    D.X += 120;
    D.Pinned = true;
  });
  EXPECT_EQ(Difference("cl"), "");
  EXPECT_TRUE(Silent());
}

// An old-version preset whose highlights grid is square, then New preset,
// which gives a fresh window's default preset whatever was open before.
TEST_F(TextPresetRoundTrip, AnOldVersionPresetAndANewPresetAfterItExportTheSameLut) {
  const std::string Default = P().PresetBytes();
  WriteOldVersionPreset(File("old.luc"));
  ASSERT_TRUE(OpenPresetFile(P(), File("old.luc")));
  ASSERT_EQ(Preset().ColorModel->Value, 14);
  ASSERT_FALSE(Preset().ABGrid->Highlights->Grid.Circular);
  EXPECT_EQ(Difference("old"), "");

  P().NewPreset();
  const T2DEnvelopeDots& Grid = Preset().ABGrid->Highlights->Grid;
  EXPECT_EQ(Grid.MaxX, 1170);
  EXPECT_TRUE(P().PresetBytes() == Default);
  for (const bool Circular : {false, true}) {
    P().NewPreset();
    ASSERT_TRUE(OpenPresetFile(P(), File("old.luc")));
    P().NewPreset();
    AB->SwitchGridSize(4, Circular);
    DragThreeDots();
    EXPECT_EQ(Difference(Circular ? "new-circular" : "new-square"), "") << Circular;
  }
  EXPECT_TRUE(Silent());
}

// A text preset does not keep the external LUT: the save says so and how to
// keep it, and a load that finds the LUT switched on and none held says so.
TEST_F(TextPresetRoundTrip, AnExternalLutATextPresetDoesNotKeepIsSaid) {
  const auto SaidOnce = [&](const std::string& FileName, const std::string& Also) {
    const std::vector<std::string> Said = Messages();
    Sink.Clear();
    return Said.size() == 1 && Said[0].find(FileName) != std::string::npos &&
           Said[0].find(Also) != std::string::npos;
  };
  ASSERT_TRUE(P().SavePresetAs(File("plain.lux")));
  testing::EditPreset(P(), [](TKromelPreset& K) { K.ExternalLUT->ExtLUTSwitch->SetValue(1); });
  ASSERT_TRUE(P().SavePresetAs(File("switch.lux")));
  EXPECT_TRUE(Silent()) << "no LUT, nothing left out";
  testing::EditPreset(P(), [](TKromelPreset& K) {
    T3DLut& Lut = *K.ExternalLUT->ExternalLUT;
    Lut.SetSize(5);
    Lut.SetDefault();
    Lut.R[7] = 0.25f;
    Lut.Name = "Teal";
  });
  ASSERT_TRUE(P().SavePresetAs(File("look.luc")));
  EXPECT_TRUE(Silent()) << "the binary preset keeps the LUT";
  ASSERT_TRUE(P().SavePresetAs(File("look.lux")));
  EXPECT_TRUE(SaidOnce(File("look.lux"), ".luc"));
  EXPECT_FALSE(Difference("look").empty()) << "the command line has no LUT";
  Sink.Clear();

  P().NewPreset();
  ASSERT_TRUE(Preset().ExternalLUT->ExternalLUT->IsEmpty());
  ASSERT_TRUE(OpenPresetFile(P(), File("plain.lux")));
  EXPECT_TRUE(Silent());
  ASSERT_TRUE(OpenPresetFile(P(), File("look.lux")));
  EXPECT_EQ(Preset().ExternalLUT->ExtLUTSwitch->Value, 1);
  EXPECT_TRUE(SaidOnce(File("look.lux"), ".luc"));
  // Whole from the binary preset; the text then finds the LUT held.
  ASSERT_TRUE(OpenPresetFile(P(), File("look.luc")));
  ASSERT_TRUE(OpenPresetFile(P(), File("look.lux")));
  EXPECT_TRUE(Silent());
}

}  // namespace
}  // namespace kromel::session_test
