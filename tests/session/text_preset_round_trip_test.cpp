// A grade saved as a text preset and opened by the command line exports the
// LUT the window that saved it exports: whatever shape its grids have, after
// an old-version preset and after New preset; what the text does not keep
// (an external LUT, a custom input log LUT, any other loss) is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "colour/log_curves.h"
#include "controls/binary_preset.h"
#include "controls/curve_editor.h"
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
#include "session/pages/basic_corrections.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves_page.h"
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
  // files are byte-equal, else where they first differ. Entries: only the
  // LUT's entries and header, not the preset it carries in comment lines.
  std::string Difference(const std::string& Name, bool Entries = false) {
    const std::string Lux = File(Name + ".lux"), Window = File(Name + ".cube"), Headless = File(Name + ".headless.cube");
    if (!P().SavePresetAs(Lux)) return "the window did not save " + Lux;
    if (!Root.Session->SaveLut(Window)) return "the window did not export " + Window;
    THeadlessSession H;
    H.SettingsFile = std::make_shared<TSettingsFile>(File(Name + ".settings.xml"));
    if (H.Run({"kromel", Lux, "/LUTSIZE:" + std::to_string(LutSize), "-ACTION:EXPORTLUT:" + Headless, "-QUIT"}) != 0)
      return "the command line failed on " + Lux;
    std::string A, B;
    if (!LoadFileToString(Window, A) || !LoadFileToString(Headless, B)) return "a CUBE is missing";
    const auto WithoutComments = [](const std::string& T) {
      std::string Kept;
      for (size_t From = 0; From < T.size();) {
        const size_t End = std::min(T.find('\n', From), T.size() - 1) + 1;
        if (T[From] != '#') Kept += T.substr(From, End - From);
        From = End;
      }
      return Kept;
    };
    if (Entries) {
      A = WithoutComments(A);
      B = WithoutComments(B);
    }
    const auto At = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    if (At.first == A.end() && At.second == B.end()) return {};
    const size_t Line = size_t(std::count(A.begin(), At.first, '\n')) + 1;
    const auto LineAt = [](const std::string& T, std::string::const_iterator At) {
      const size_t Pos = size_t(At - T.begin());
      const size_t From = T.rfind('\n', Pos == 0 ? 0 : Pos - 1);
      const size_t Begin = From == std::string::npos ? 0 : From + 1;
      return T.substr(Begin, T.find('\n', Pos) - Begin);
    };
    return "the CUBE files differ from line " + std::to_string(Line) + " of " +
           std::to_string(std::count(A.begin(), A.end(), '\n')) + ": \"" + LineAt(A, At.first) + "\" and \"" +
           LineAt(B, At.second) + "\"";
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

  // A version-3 preset of the window's values, as that version wrote it: it
  // ends after the controls and the highlights grid.
  void WriteVersion3Preset(const std::string& FileName) {
    TMemoryStream S;
    WriteChunkTag(S, PresetStreamMagic);
    WriteChunkInt32(S, 0);
    WriteChunkInt32(S, 3);
    Root.Session->Controls.Controllers.SaveValuesToStream(S);
    Preset().ABGrid->Highlights->Grid.SaveToStream(S, "");
    ASSERT_TRUE(SaveStringToFile(FileName, S.Bytes(), nullptr));
  }

  // Messages since the last look, cleared; true when there are Count and
  // each names FileName and says to save as .luc.
  bool SaidNaming(size_t Count, const std::string& FileName) {
    const std::vector<std::string> Said = Messages();
    Sink.Clear();
    return Said.size() == Count && std::all_of(Said.begin(), Said.end(), [&](const std::string& M) {
             return M.find(FileName) != std::string::npos && M.find(".luc") != std::string::npos;
           });
  }

  // Shift-click on the master curve's editor between dots Dot and Dot + 1, as
  // the curves page's box hands it on.
  void ShiftClickMasterSegment(int32_t Dot) {
    TCurvesPage Page(*Root.PageContext);
    TCurveEditor Editor;
    Editor.NumberOfEnvelopes = 4;
    Editor.SetNumberOfButtons(0);
    Editor.SetSize(300, 300);
    const std::unique_ptr<TCurveLink> Link = Page.LinkEditor(TCurvesBox::MasterRGB, Editor);
    Editor.SetCurrentEnvelope(0);
    Editor.OnChange = [&](void*) {
      Page.CurveChanged(TCurvesBox::MasterRGB, Editor.CurrentEnvelope(), Editor.Proposal());
    };
    Editor.OnChangeEnd = [&](void*) {
      Page.CurveChangeEnd(TCurvesBox::MasterRGB, Editor.CurrentEnvelope(), Editor.Proposal().SelectedDot,
                          Editor.Gesture, Editor.CurrentDots);
    };
    const TEnvelopeDots& C = Editor.Proposal();
    const int32_t X = (Editor.CurveToPixelX(C.Dot(Dot).X) + Editor.CurveToPixelX(C.Dot(Dot + 1).X)) / 2;
    Editor.MouseDown(TEditButton::Left, modShift, X, Editor.CurveToPixelY(C.Dot(Dot).Y));
    Editor.MouseUp(TEditButton::Left, modShift, X, Editor.CurveToPixelY(C.Dot(Dot).Y));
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

// Grades a text preset once lost without a word, each as a user gives it:
// either the text keeps it (the command line exports the window's LUT
// entries and nothing is said) or the save, the command line's load and a window's load
// each say it once, naming the file and the .luc that keeps it.
TEST_F(TextPresetRoundTrip, EachGradeATextPresetOnceLostIsKeptOrSaid) {
  const std::string Cube1D = File("log.cube");
  {
    std::ofstream Out(Cube1D);
    Out << "LUT_1D_SIZE 5\n0 0 0\n0.5 0.45 0.4\n0.7 0.68 0.6\n0.85 0.85 0.8\n1 1 1\n";
  }
  struct TCase {
    const char* Name;
    std::function<void()> Grade;
    bool Kept;
  };
  const TCase Cases[] = {
      {"straight-segment",
       [&] {
         testing::EditPreset(P(), [](TKromelPreset& K) {
           TEnvelopeDots& C = K.RGBCurves->Master->Curve;
           C.NumDots = 3;
           C.Dot(0) = {0, 0, 0};
           C.Dot(1) = {6000, 20000, 0};
           C.Dot(2) = {16384, 32767, 0};
           C.CalcSpline();
         });
         const std::string Curved = P().PresetBytes();
         ShiftClickMasterSegment(0);
         ASSERT_EQ(Preset().RGBCurves->Master->Curve.Dot(0).Flags, 1);
         ASSERT_FALSE(P().PresetBytes() == Curved);
       },
       true},
      {"custom-1d-lut",
       [&] {
         TBasicCorrections Basic(*Root.PageContext);
         Basic.LoadCustomInputLut(Cube1D);
         ASSERT_EQ(Preset().LogDecoder->InputLog->Value, LogIndexCustom);
         ASSERT_EQ(Preset().LogDecoder->CustomLog->Size, 5);
       },
       false},
      {"old-preset-grid-range",
       [&] {
         WriteVersion3Preset(File("version3.luc"));
         ASSERT_TRUE(OpenPresetFile(P(), File("version3.luc")));
         testing::EditPreset(P(), [](TKromelPreset& K) {
           K.ABGrid->Double->SetValue(1);
           T2DEnvelopeDots& Grid = K.ABGrid->Shadows->Grid;
           for (const auto& [C, R] : std::array<std::pair<int32_t, int32_t>, 2>{{{1, 1}, {2, 3}}}) {
             TDotPoint& D = Grid.Dots[size_t(C)][size_t(R)];
             D.X += 150;
             D.Y -= 80;
             D.Pinned = true;
           }
           Grid.InterpolateUntouchedDots();
           Grid.DoChange();
         });
         const T2DEnvelopeDots& Grid = Preset().ABGrid->Shadows->Grid;
         ASSERT_TRUE(Grid.Circular);
         ASSERT_EQ(Grid.MaxX, 1170);
         ASSERT_NE(CircularGridRange(ColorModelRecord(Preset().ColorModel->Value).Scale), 1170);
       },
       true},
      {"external-lut",
       [&] {
         testing::EditPreset(P(), [](TKromelPreset& K) {
           K.ExternalLUT->ExtLUTSwitch->SetValue(1);
           T3DLut& Lut = *K.ExternalLUT->ExternalLUT;
           Lut.SetSize(5);
           Lut.SetDefault();
           Lut.R[7] = 0.25f;
           Lut.Name = "Teal";
         });
       },
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    P().NewPreset();
    C.Grade();
    Sink.Clear();
    const std::string Lux = File(std::string(C.Name) + ".lux");
    if (C.Kept) {
      EXPECT_EQ(Difference(C.Name, true), "");
      EXPECT_TRUE(Silent());
    } else {
      EXPECT_FALSE(Difference(C.Name, true).empty());
      EXPECT_TRUE(SaidNaming(2, Lux)) << "the save and the command line's load";
    }
    P().NewPreset();
    ASSERT_TRUE(OpenPresetFile(P(), Lux));
    EXPECT_TRUE(SaidNaming(C.Kept ? 0 : 1, Lux)) << "the window's load";
  }
}

// A grade the text cannot give back for a reason no message names (here a
// square A/B grid at another range than the text's square layout) is said
// on save, once; the default preset and ordinary grades over the pages are
// saved without a word.
TEST_F(TextPresetRoundTrip, ASaveSaysWhenTheTextGivesAnotherGradeAndOnlyThen) {
  ASSERT_TRUE(P().SavePresetAs(File("default.lux")));
  EXPECT_TRUE(Silent());
  testing::EditPreset(P(), [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.61f);
    K.Basic->Temperature->SetValue(0.43f);
    K.Basic->Tint->SetValue(0.58f);
    K.ABGrid->Double->SetValue(1);
    K.Master->MasterSwitch->SetValue(1);
    K.Master->Hue->SetValue(0.37f);
    TEnvelopeDots& Luma = K.ModelCurves->Luminance->Curve;
    Luma.AddDot(5000, Luma.GetValue(5000) + 1200, 100);
    TEnvelopeDots& Red = K.RGBCurves->Red->Curve;
    Red.AddDot(9000, Red.GetValue(9000) - 900, 100);
    for (TControlledParameterGrid* G : {K.CLGrid->AL.get(), K.Curves2D->RG.get(), K.Volume->VolumeGrid.get()}) {
      TDotPoint& D = G->Grid.Dots[0][0];
      D.X += 40;
      D.Z += 3;
      D.Pinned = true;
      G->Grid.DoChange();
    }
  });
  DragThreeDots();
  AB->SwitchGridSize(2, false);
  DragThreeDots();
  CL->SetGridSize(4);
  ASSERT_TRUE(P().SavePresetAs(File("grade.lux")));
  EXPECT_TRUE(Silent());
  EXPECT_EQ(Difference("grade"), "");
  EXPECT_TRUE(Silent());

  testing::EditPreset(P(), [](TKromelPreset& K) {
    T2DEnvelopeDots& Grid = K.ABGrid->Highlights->Grid;
    Grid.SetRanges(-1170, -1170, 1170, 1170);
    Grid.InitializeRectangular(true);
    Grid.DoChange();
  });
  ASSERT_TRUE(P().SavePresetAs(File("square.lux")));
  EXPECT_TRUE(SaidNaming(1, File("square.lux")));
  EXPECT_FALSE(Difference("square").empty());
  Sink.Clear();
  ASSERT_TRUE(P().SavePresetAs(File("square.luc")));
  EXPECT_TRUE(Silent());
}

// A text written before the dot flags and the circular grids' ranges were
// kept reads as it did: straight segments none, a circular A/B grid at its
// colour model's circle.
TEST_F(TextPresetRoundTrip, AnOlderTextWithoutFlagsOrRangesReadsAsBefore) {
  WriteVersion3Preset(File("version3.luc"));
  ASSERT_TRUE(OpenPresetFile(P(), File("version3.luc")));
  testing::EditPreset(P(), [](TKromelPreset& K) {
    K.RGBCurves->Master->Curve.Dot(0).Flags = 1;
    K.RGBCurves->Master->Curve.CalcSpline();
  });
  ASSERT_TRUE(P().SavePresetAs(File("new.lux")));
  Sink.Clear();
  std::string Text;
  ASSERT_TRUE(LoadFileToString(File("new.lux"), Text));
  ASSERT_NE(Text.find(" flags=\"1,"), std::string::npos);
  ASSERT_NE(Text.find(" ranges=\"-1170,-1170,1170,1170\""), std::string::npos);
  for (const char* Attribute : {" flags=\"", " ranges=\""})
    for (size_t At = Text.find(Attribute); At != std::string::npos; At = Text.find(Attribute))
      Text.erase(At, Text.find('"', At + std::string(Attribute).size()) + 1 - At);
  ASSERT_TRUE(SaveStringToFile(File("old.lux"), Text, nullptr));

  P().NewPreset();
  ASSERT_TRUE(OpenPresetFile(P(), File("old.lux")));
  const int32_t Circle = CircularGridRange(ColorModelRecord(Preset().ColorModel->Value).Scale);
  for (const TControlledParameterGrid* G : {Preset().ABGrid->Highlights.get(), Preset().ABGrid->Shadows.get()}) {
    EXPECT_TRUE(G->Grid.Circular);
    EXPECT_EQ(std::vector<int32_t>({G->Grid.MinX, G->Grid.MinY, G->Grid.MaxX, G->Grid.MaxY}),
              std::vector<int32_t>({-Circle, -Circle, Circle, Circle}));
  }
  const TEnvelopeDots& Master = Preset().RGBCurves->Master->Curve;
  for (int32_t I = 0; I < Master.NumDots; ++I) EXPECT_EQ(Master.Dot(I).Flags, 0) << I;
  // Read over a preset whose curve has a straight segment, the old text
  // still gives none.
  testing::EditPreset(P(), [](TKromelPreset& K) {
    K.RGBCurves->Master->Curve.Dot(0).Flags = 1;
    K.RGBCurves->Master->Curve.CalcSpline();
  });
  ASSERT_TRUE(OpenPresetFile(P(), File("old.lux")));
  EXPECT_EQ(Preset().RGBCurves->Master->Curve.Dot(0).Flags, 0);
  EXPECT_TRUE(Silent());
}

}  // namespace
}  // namespace kromel::session_test
