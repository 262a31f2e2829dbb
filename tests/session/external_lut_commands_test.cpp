#include "session/external_lut_commands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "engine/kromel_preset.h"
#include "engine/rgb_curves.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "lut/lut_apply.h"
#include "lut/lut_chunks.h"
#include "lut/lut_file_cube.h"
#include "lut/lut_tetrahedral.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/export_jobs.h"
#include "session/session_actions.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

// Largest 8-bit channel difference between the picture through A and
// through B.
int32_t MaxImageDifference(const T3DLut& A, const T3DLut& B, const TImage64& Photo) {
  TImage32 OutA, OutB;
  OutA.Alloc(Photo.Width, Photo.Height);
  OutB.Alloc(Photo.Width, Photo.Height);
  ProcessImage64To32(A, Photo, OutA, false);
  ProcessImage64To32(B, Photo, OutB, false);
  int32_t Max = 0;
  for (int64_t I = 0; I < OutA.Size; ++I) {
    const TBGRAPixel32 P = OutA.Pixels[I].BGRA, Q = OutB.Pixels[I].BGRA;
    Max = std::max({Max, std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)});
  }
  return Max;
}

class ExternalLutCommands : public SessionWithPresets {
 protected:
  TExternalLutCommands C{P};
  const TImage64 Photo = PhotoLike(240, 160);

  std::unique_ptr<T3DLUTWithStatistics> Grade() { return S.CompileLut(S.LutSize(), false); }
  const T3DLUTWithStatistics& External() { return *S.Preset().ExternalLUT->ExternalLUT; }
  // The external LUT written with no step of its own, as a composite
  // command's work: the setup's next step (or none) records it.
  void WriteExternal(const std::function<void(T3DLUTWithStatistics&)>& Fn) {
    testing::ComposePreset(P, [&](TKromelPreset& Q) { Fn(*Q.ExternalLUT->ExternalLUT); });
  }
  // The external LUT carries the preset Bytes.
  void CarryPreset(const std::string& Bytes) {
    WriteExternal([&](T3DLUTWithStatistics& E) { E.Preset = std::make_unique<TMemoryStream>(Bytes); });
  }
  bool ExternalOn() { return S.Preset().ExternalLUT->ExtLUTSwitch->Value > 0; }
  int32_t Position() { return S.Preset().ExternalLUTPosition->Value; }
  std::string Caption() { return P.CurrentUndoList().GetUndoCaption(); }
  std::string PresetBytes() {
    TMemoryStream Stream;
    P.SavePresetToStream(Stream, true);
    return Stream.Bytes();
  }
  // The external LUT filled with Fn over Size levels, at Position and on.
  template <class TFn>
  void SetExternal(int32_t Size, int32_t Pos, TFn Fn) {
    bool Sized = false;
    WriteExternal([&](T3DLUTWithStatistics& E) {
      if (!(Sized = E.SetSize(Size))) return;
      for (int32_t B = 0; B < Size; ++B)
        for (int32_t G = 0; G < Size; ++G)
          for (int32_t R = 0; R < Size; ++R) {
            const int32_t I = R + Size * (G + Size * B);
            Fn(R / float(Size - 1), G / float(Size - 1), B / float(Size - 1), E.R[I], E.G[I], E.B[I]);
          }
      E.Name = "look";
    });
    ASSERT_TRUE(Sized);
    testing::EditPreset(S, [&](TKromelPreset& P) { P.ExternalLUTPosition->SetValue(Pos); });
    testing::EditPreset(S, [&](TKromelPreset& P) { P.ExternalLUT->ExtLUTSwitch->SetValue(1); });
    S.InvalidateLutStages(0);
  }
};

void Tones(float R, float G, float B, float& OR, float& OG, float& OB) {
  OR = std::sqrt(R);
  OG = G * G;
  OB = 0.5f * (B + B * B);
}

TEST_F(ExternalLutCommands, CompileKeepsTheGradeInTheExternalLutAtInput) {
  for (const bool Reset : {true, false}) {
    SCOPED_TRACE(Reset);
    P.ResetToDefaultPreset(false);
    MakeNonTrivial(S);
    P.AddUndoStep("Graded");
    const auto Before = Grade();
    ASSERT_TRUE(Before);
    ASSERT_TRUE(C.CompileToExternalLut(Reset));
    EXPECT_EQ(External().Name, "Compiled 3DLUT from Kromel");
    EXPECT_EQ(Position(), 0);
    EXPECT_TRUE(ExternalOn());
    EXPECT_TRUE(External().Preset != nullptr);
    EXPECT_EQ(Caption(), "Compile 3DLUT to external LUT");
    EXPECT_EQ(S.UpdateLockCount(), 0);
    // Reset: the grading lives in the LUT alone.
    EXPECT_EQ(S.Preset().Basic->Exposure->Value == 0.55f, !Reset);
    if (Reset) {
      const auto After = Grade();
      ASSERT_TRUE(After);
      EXPECT_LE(MaxImageDifference(*Before, *After, Photo), 1);
    }
    // One step: undo brings the grading back without the LUT.
    ASSERT_TRUE(P.UndoStep());
    EXPECT_FALSE(ExternalOn());
    EXPECT_EQ(MaxLutDifference(*Before, *Grade()), 0.0f);
  }
}

// Each compile nests the presets of the ones before in its LUT: the
// compile takes the LUT's chunk the undo states share instead of a copy of
// the LUT and of every preset it carries, the main thread never reads
// those presets again to check the chunk, and the LUT still carries the
// preset as it was, the undo state holding the bytes the preset writes.
TEST_F(ExternalLutCommands, RepeatedCompilesTakeTheSharedChunkNotACopyOfTheCarriedPresets) {
  for (const bool Reset : {true, false}) {
    SCOPED_TRACE(Reset);
    P.ResetToDefaultPreset(false);
    MakeNonTrivial(S);
    P.AddUndoStep("Graded");
    for (int Run = 1; Run <= 4; ++Run) {
      SCOPED_TRACE(Run);
      const int64_t Compared = Lut3DPresetsCompared();
      const int64_t Written = P.LutChunksWritten();
      const TUndoBytes State = P.PresetState();
      {
        TLutCompileInput In;
        ASSERT_TRUE(S.PrepareLutCompile(S.GetExportLutSize(), true, In));
        EXPECT_TRUE(In.PresetLut == nullptr || In.PresetLut->Preset == nullptr);
        EXPECT_EQ(In.PresetLutChunk, State.Shared);
      }
      ASSERT_TRUE(C.CompileToExternalLut(Reset));
      EXPECT_EQ(Lut3DPresetsCompared(), Compared);
      EXPECT_EQ(P.LutChunksWritten(), Written);
      ASSERT_TRUE(External().Preset != nullptr);
      EXPECT_TRUE(External().Preset->Bytes() == State.Joined());
      const TUndoBytes After = P.PresetState();
      EXPECT_TRUE(After == P.CurrentUndoList().State(P.CurrentUndoList().Current).Data);
      EXPECT_TRUE(After.Joined() == P.PresetBytes());
    }
    // Undo and redo put a LUT read back from its chunk: checked whole once.
    ASSERT_TRUE(P.UndoStep());
    ASSERT_TRUE(P.RedoStep());
    const int64_t Compared = Lut3DPresetsCompared();
    P.PresetState();
    P.PresetState();
    EXPECT_LE(Lut3DPresetsCompared() - Compared, 1);
    EXPECT_TRUE(P.PresetState().Joined() == P.PresetBytes());
  }
}

TEST_F(ExternalLutCommands, SwapTwiceRestoresTheGradeAndMovesTheLutAndTheMask) {
  MakeNonTrivial(S);
  const auto Before = Grade();
  ASSERT_EQ(Position(), 0);
  ASSERT_EQ(S.Preset().MaskDestination->Value, 0);
  ASSERT_TRUE(C.Swap());
  EXPECT_EQ(Caption(), "Swap current and external LUT");
  // The grading moved into the LUT at "Output"; the mask leaves it alone.
  EXPECT_EQ(Position(), 3);
  EXPECT_EQ(S.Preset().MaskDestination->Value, 6);
  EXPECT_TRUE(ExternalOn());
  EXPECT_EQ(External().Name, "Compiled 3DLUT from Kromel");
  EXPECT_NE(S.Preset().Basic->Exposure->Value, 0.55f);
  EXPECT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);

  ASSERT_TRUE(C.Swap());
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(S.Preset().Basic->Exposure->Value, 0.55f);
  EXPECT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);
  EXPECT_EQ(S.UpdateLockCount(), 0);
}

TEST_F(ExternalLutCommands, SwapNeedsTheLutsOwnPreset) {
  SetExternal(9, 0, Tones);
  const std::string Before = PresetBytes();
  ClearMessages();
  EXPECT_FALSE(C.Swap());
  EXPECT_EQ(Sink.Messages(),
            std::vector<std::string>{"Can not swap current and Ext. LUT: external LUT doesn't contain preset"});
  EXPECT_EQ(PresetBytes(), Before);
}

// Compile and reset, then swap again and again: the grade stays within a
// code value, a swap that can't keep it is refused with nothing changed,
// and the preset carried along doesn't grow from swap to swap.
TEST_F(ExternalLutCommands, CompileThenSwapsKeepTheGradeWithoutGrowing) {
  const struct {
    const char* Name;
    bool CubeAtInput;
    std::vector<bool> Swaps;  // each swap's outcome
  } Cases[] = {{"grade only", false, {true, true, true, true}},
               {"cube at input and a grade", true, {true, false}}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    P.ResetToDefaultPreset(false);
    if (Case.CubeAtInput) SetExternal(17, 0, Tones);
    testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Temperature->SetValue(0.405f); });
    testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Exposure->SetValue(0.55f); });
    P.AddUndoStep("Graded");
    const auto Before = Grade();
    ASSERT_TRUE(Before);
    ASSERT_TRUE(C.CompileToExternalLut(true));
    ASSERT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);
    std::vector<size_t> Sizes;
    for (size_t K = 0; K < Case.Swaps.size(); ++K) {
      SCOPED_TRACE(K);
      const std::string Bytes = PresetBytes();
      const int32_t Steps = P.CurrentUndoList().Count();
      ClearMessages();
      ASSERT_EQ(C.Swap(), bool(Case.Swaps[K]));
      if (!Case.Swaps[K]) {
        EXPECT_EQ(Sink.Messages().size(), 1u);
        EXPECT_EQ(PresetBytes(), Bytes);
        EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
      } else {
        EXPECT_TRUE(Sink.Messages().empty());
      }
      EXPECT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);
      Sizes.push_back(PresetBytes().size());
    }
    // The LUT the grade began with is still there.
    if (Case.CubeAtInput) {
      EXPECT_EQ(External().Name, "look");
      EXPECT_NEAR(S.Preset().Basic->Temperature->Value, 0.405f, 1e-6f);
    }
    // Every second swap comes back to the same state, the same size.
    for (size_t K = 2; K < Sizes.size(); ++K) EXPECT_LE(Sizes[K], Sizes[K - 2] + Sizes[K - 2] / 50) << K;
  }
}

// Extracting twice keeps the first curves in the look: each extraction
// leaves the grade within a code value, also with a white balance and an
// exposure between a LUT at the input and the curves.
TEST_F(ExternalLutCommands, ExtractingCurvesTwiceCombinesWithTheFirst) {
  for (const auto [Pos, Graded] : {std::pair{0, false}, {0, true}, {3, false}, {3, true}}) {
    SCOPED_TRACE(Pos);
    SCOPED_TRACE(Graded);
    P.ResetToDefaultPreset(false);
    if (Graded) {
      testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Temperature->SetValue(0.405f); });
      testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Exposure->SetValue(0.55f); });
    }
    // A look of smooth tone curves and a little cross-talk.
    SetExternal(33, Pos, [](float R, float G, float B, float& OR, float& OG, float& OB) {
      OR = R * (1.3f - 0.3f * R) + 0.04f * (G - R);
      OG = 0.7f * G + 0.3f * G * G;
      OB = 0.5f * (B + B * B) + 0.03f * (R - B);
    });
    const auto Before = Grade();
    ASSERT_TRUE(Before);
    for (int32_t Round = 0; Round < 2; ++Round) {
      SCOPED_TRACE(Round);
      ASSERT_TRUE(C.ExtractCurves());
      EXPECT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);
    }
  }
}

// Ramps into the shadows: greys, blues, and colours spread over the cube.
TImage64 ShadowRamps() {
  TImage64 I;
  I.Alloc(256, 48);
  uint32_t Seed = 12345;
  auto Next = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return uint16_t(Seed >> 16);
  };
  for (int32_t Y = 0; Y < 48; ++Y)
    for (int32_t X = 0; X < 256; ++X) {
      const uint16_t V = uint16_t(X * 257);
      TPixel64& P = I.Pixels[int64_t(Y) * 256 + X];
      if (Y < 16)
        P.Init(V, V, V, 65535);
      else if (Y < 32)
        P.Init(uint16_t(V / 4), uint16_t(V / 3), V, 65535);
      else
        P.Init(Next(), Next(), Next(), 65535);
    }
  return I;
}

// A LUT that lifts its blue blacks, at the input or the output, with or
// without a white balance between it and the curves: the picture after
// the extraction is the picture before, within a code value.
TEST_F(ExternalLutCommands, ExtractingCurvesOfLiftedBlacksKeepsThePicture) {
  const TImage64 Ramps = ShadowRamps();
  for (const int32_t Pos : {0, 3})
    for (const bool Balanced : {false, true}) {
      SCOPED_TRACE(Pos == 0 ? "input" : "output");
      SCOPED_TRACE(Balanced ? "white balance" : "no white balance");
      P.ResetToDefaultPreset(false);
      // Temp. 405 on the knob.
      if (Balanced) testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Temperature->SetValue(0.7025f); });
      SetExternal(33, Pos, [](float R, float G, float B, float& OR, float& OG, float& OB) {
        OR = 0.05f + 0.95f * R;
        OG = G * (0.9f + 0.1f * G);
        OB = 0.2f + 0.8f * B;
      });
      const auto Before = Grade();
      ASSERT_TRUE(Before);
      ASSERT_TRUE(C.ExtractCurves());
      EXPECT_LE(MaxImageDifference(*Before, *Grade(), Ramps), 1);
      EXPECT_LE(MaxImageDifference(*Before, *Grade(), Photo), 1);
    }
}

// Every red code beside greens and blues of every second code in the
// shadows and every eighth above: the colours between a 33-level LUT's
// nodes.
TImage64 CodeLattice() {
  std::vector<int32_t> Levels;
  for (int32_t V = 0; V < 32; V += 2) Levels.push_back(V);
  for (int32_t V = 32; V < 255; V += 8) Levels.push_back(V);
  Levels.push_back(255);
  const int32_t H = int32_t(Levels.size() * Levels.size());
  TImage64 I;
  I.Alloc(256, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < 256; ++X) {
      const int32_t G = Levels[size_t(Y) % Levels.size()], B = Levels[size_t(Y) / Levels.size()];
      I.Pixels[int64_t(Y) * 256 + X].Init(uint16_t(X * 257), uint16_t(G * 257), uint16_t(B * 257), 65535);
    }
  return I;
}

// At the input the white balance stands between the LUT and the curves.
// Over the whole range of both knobs, for a LUT with lifted blacks, one
// of tone curves and one of a power per channel, the extraction keeps the
// picture within a code value, also between the LUT's nodes, or says why
// it can't and changes nothing; the moderate balances are extracted.
TEST_F(ExternalLutCommands, ExtractingCurvesAtInputKeepsThePictureOverTheWhiteBalanceRange) {
  const TImage64 Ramps = ShadowRamps(), Codes = CodeLattice();
  using TLook = void (*)(float, float, float, float&, float&, float&);
  // Moderate: the moderate balances must be extracted (a power's steep
  // foot may be refused).
  const struct {
    const char* Name;
    TLook Look;
    bool Moderate = true;
  } Looks[] = {{"lifted blacks",
                [](float R, float G, float B, float& OR, float& OG, float& OB) {
                  OR = 0.05f + 0.95f * R;
                  OG = G * (0.9f + 0.1f * G);
                  OB = 0.2f + 0.8f * B;
                }},
               {"tone curves", [](float R, float G, float B, float& OR, float& OG, float& OB) {
                  OR = R * (1.3f - 0.3f * R) + 0.04f * (G - R);
                  OG = 0.7f * G + 0.3f * G * G;
                  OB = 0.5f * (B + B * B) + 0.03f * (R - B);
                }},
               {"powers", [](float R, float G, float B, float& OR, float& OG, float& OB) {
                  OR = std::pow(R, 0.85f);
                  OG = std::pow(G, 0.97f);
                  OB = std::pow(B, 1.15f);
                },
                false}};
  // Knob positions (Temp. 2000 * (position - 0.5)); Must: never refused.
  const struct {
    float Temperature, Tint;
    bool Must;
  } Balances[] = {{0.5f, 0.5f, true},   {0.7025f, 0.5f, true}, {0.3f, 0.5f, true},  {0.5f, 0.7f, true},
                  {0.5f, 0.3f, true},   {0.725f, 0.5f, false}, {0.74f, 0.5f, false}, {0.75f, 0.5f, false},
                  {0.8f, 0.5f, false},  {1.0f, 0.5f, false},   {0.0f, 0.5f, false}, {0.5f, 1.0f, false},
                  {0.5f, 0.0f, false},  {1.0f, 1.0f, false},   {0.0f, 0.0f, false}, {1.0f, 0.0f, false},
                  {0.0f, 1.0f, false},  {0.5225f, 0.5f, false}, {0.53f, 0.5f, false}};
  const std::string Refusal =
      "Can't extract RGB curves from this 3DLUT at Input without changing the picture: the white balance or "
      "other corrections before the curves are too strong for its colours. Set 3DLUT position to Output, or "
      "weaken them, and try again.";
  // With the knobs at their middles nothing stands before the curves.
  const std::string NothingBefore =
      "Can't extract RGB curves from this 3DLUT at Input without changing the picture: its curves, read at "
      "the LUT's nodes, would move the picture's colours between the nodes. Set 3DLUT position to Output and "
      "try again.";
  int32_t Extracted = 0;
  for (const auto& Look : Looks)
    for (const auto& Balance : Balances) {
      SCOPED_TRACE(Look.Name);
      SCOPED_TRACE("Temp. " + std::to_string(Balance.Temperature) + " tint " + std::to_string(Balance.Tint));
      P.ResetToDefaultPreset(false);
      testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Temperature->SetValue(Balance.Temperature); });
      testing::EditPreset(S, [&](TKromelPreset& P) { P.Basic->Tint->SetValue(Balance.Tint); });
      SetExternal(33, 0, Look.Look);
      P.AddUndoStep("Start");
      const std::string Before = PresetBytes();
      const auto Picture = Grade();
      // A finer grade, as exported, looks between the external LUT's nodes.
      const auto Fine = S.CompileLut(64, false);
      ASSERT_TRUE(Picture);
      ASSERT_TRUE(Fine);
      ClearMessages();
      if (C.ExtractCurves()) {
        ++Extracted;
        EXPECT_TRUE(Sink.Messages().empty());
        EXPECT_EQ(Caption(), "Extract RGB curves from Ext. LUT");
        const auto After = Grade();
        ASSERT_TRUE(After);
        EXPECT_LE(MaxImageDifference(*Picture, *After, Ramps), 1);
        EXPECT_LE(MaxImageDifference(*Picture, *After, Photo), 1);
        EXPECT_LE(MaxImageDifference(*Picture, *After, Codes), 1);
        const auto FineAfter = S.CompileLut(64, false);
        ASSERT_TRUE(FineAfter);
        EXPECT_LE(MaxImageDifference(*Fine, *FineAfter, Codes), 1);
        EXPECT_LE(MaxImageDifference(*Fine, *FineAfter, Ramps), 1);
      } else {
        EXPECT_FALSE(Balance.Must && Look.Moderate);
        const bool Neutral = Balance.Temperature == 0.5f && Balance.Tint == 0.5f;
        EXPECT_EQ(Sink.Messages(), std::vector<std::string>{Neutral ? NothingBefore : Refusal});
        EXPECT_EQ(PresetBytes(), Before);
        EXPECT_EQ(Caption(), "Start");
        EXPECT_EQ(MaxLutDifference(*Picture, *Grade()), 0.0f);
      }
    }
  EXPECT_GE(Extracted, 20);
}

// With nothing between a LUT at the input and the curves, the curves read
// at the LUT's nodes still bend away from its straight lines between them.
// A power's steep foot (x^(1/2.2) per channel) would move the picture by
// about two code values: refused, nothing changed. A LUT the curves follow
// is extracted, the picture within a code value at every code of each
// channel.
TEST_F(ExternalLutCommands, ExtractingCurvesAtInputWithNothingBeforeThemKeepsThePictureOrIsRefused) {
  using TLook = void (*)(float, float, float, float&, float&, float&);
  const TLook Power = [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = std::pow(R, 1 / 2.2f);
    OG = std::pow(G, 1 / 2.2f);
    OB = std::pow(B, 1 / 2.2f);
  };
  const TLook Identity = [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = R;
    OG = G;
    OB = B;
  };
  const TLook Gentle = [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = R * (1.2f - 0.2f * R);
    OG = 0.85f * G + 0.15f * G * G;
    OB = 0.03f + 0.97f * B * (1.1f - 0.1f * B);
  };
  const struct {
    const char* Name;
    int32_t Size;
    TLook Look;
    bool Extracted;
  } Cases[] = {{"x^(1/2.2) at 17", 17, Power, false},
               {"x^(1/2.2) at 33", 33, Power, false},
               {"identity at 33", 33, Identity, true},
               {"gentle curves at 33", 33, Gentle, true}};
  // There is nothing to weaken: the message names the LUT's own curves.
  const std::string Refusal =
      "Can't extract RGB curves from this 3DLUT at Input without changing the picture: its curves, read at "
      "the LUT's nodes, would move the picture's colours between the nodes. Set 3DLUT position to Output and "
      "try again.";
  // Every code of one channel beside others of every fifth and fifteenth.
  std::vector<std::array<float, 3>> Colours;
  for (int32_t A = 0; A < 256; ++A)
    for (int32_t B = 0; B < 256; B += 5)
      for (int32_t C = 0; C < 256; C += 15) {
        const float X = A / 255.0f, Y = B / 255.0f, Z = C / 255.0f;
        Colours.push_back({X, Y, Z});
        Colours.push_back({Z, X, Y});
        Colours.push_back({Y, Z, X});
      }
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    P.ResetToDefaultPreset(false);
    SetExternal(Case.Size, 0, Case.Look);
    P.AddUndoStep("Start");
    const std::string Before = PresetBytes();
    T3DLut Was;
    TPreparedLut LookWas, LookNow;
    ASSERT_TRUE(Was.CopyFrom(External(), false));
    ClearMessages();
    const bool Extracted = C.ExtractCurves();
    EXPECT_EQ(Extracted, Case.Extracted);
    if (Extracted) {
      EXPECT_TRUE(Sink.Messages().empty());
      EXPECT_EQ(Caption(), "Extract RGB curves from Ext. LUT");
      const TRGBCurvesAdjustments& Curves = *S.Preset().RGBCurves;
      const TEnvelopeDots* const Own[3] = {&Curves.Red->Curve, &Curves.Green->Curve, &Curves.Blue->Curve};
      ASSERT_TRUE(LookWas.Prepare(Was, false));
      ASSERT_TRUE(LookNow.Prepare(External(), false));
      float Worst = 0;
      for (const auto& Colour : Colours) {
        float Old[3] = {Colour[0], Colour[1], Colour[2]}, New[3] = {Colour[0], Colour[1], Colour[2]};
        LookWas.Lookup(Old[0], Old[1], Old[2]);
        LookNow.Lookup(New[0], New[1], New[2]);
        for (int32_t K = 0; K < 3; ++K)
          Worst = std::max(Worst, 255 * std::fabs(std::clamp(Old[K], 0.0f, 1.0f) -
                                                  std::clamp(ApplyCurveValue(*Own[K], New[K]), 0.0f, 1.0f)));
      }
      EXPECT_LE(Worst, 1.0f);
    } else {
      EXPECT_EQ(Sink.Messages(), std::vector<std::string>{Refusal});
      EXPECT_EQ(PresetBytes(), Before);
      EXPECT_EQ(Caption(), "Start");
    }
  }
}

TEST_F(ExternalLutCommands, CurvesAreExtractedOnlyAtInputMiddleAndOutput) {
  for (int32_t Pos = 0; Pos < 6; ++Pos) {
    SCOPED_TRACE(Pos);
    P.ResetToDefaultPreset(false);
    // Tones without the square root, whose steep foot the curves can't
    // follow at the input.
    SetExternal(17, Pos, [](float R, float G, float B, float& OR, float& OG, float& OB) {
      Tones(R, G, B, OR, OG, OB);
      OR = R * (1.3f - 0.3f * R);
    });
    const std::string Before = PresetBytes();
    ClearMessages();
    const bool Allowed = Pos == 0 || Pos == 2 || Pos == 3;
    EXPECT_EQ(C.ExtractCurves(), Allowed);
    if (!Allowed) {
      EXPECT_EQ(PresetBytes(), Before);
      ASSERT_EQ(Sink.Messages().size(), 1u);
      EXPECT_EQ(Sink.Messages()[0].rfind("Before extracting curves from 3DLUT", 0), 0u);
    } else {
      EXPECT_EQ(External().Name, "look*");
      EXPECT_EQ(Caption(), "Extract RGB curves from Ext. LUT");
    }
  }
}

// A compile that can't allocate its LUT says so and leaves the preset, the
// history and the update lock as they were, also where the command had
// already reset the preset when the compile failed.
TEST_F(ExternalLutCommands, FailedCompileLeavesThePresetAsBefore) {
  const struct {
    const char* Name;
    std::function<bool(TExternalLutCommands&)> Run;
  } Cases[] = {
      {"compile and reset", [](TExternalLutCommands& X) { return X.CompileToExternalLut(true); }},
      {"compile and copy", [](TExternalLutCommands& X) { return X.CompileToExternalLut(false); }},
      {"swap", [](TExternalLutCommands& X) { return X.Swap(); }},
      {"curves and A/B grid", [](TExternalLutCommands& X) { return X.ExtractCurvesAndABGrid(); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    P.ResetToDefaultPreset(false);
    MakeNonTrivial(S);
    SetExternal(9, 0, Tones);
    CarryPreset(std::string("not a preset"));
    P.AddUndoStep("Start");
    const std::string Before = PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    int32_t Calls = 0;
    C.Compile = [&](int32_t) {
      ++Calls;
      return std::unique_ptr<T3DLUTWithStatistics>();
    };
    ClearMessages();
    EXPECT_FALSE(Case.Run(C));
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Sink.Messages(), std::vector<std::string>{TExternalLutCommands::NotEnoughMemoryText()});
    EXPECT_EQ(PresetBytes(), Before);
    EXPECT_EQ(S.Preset().Basic->Exposure->Value, 0.55f);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
    EXPECT_EQ(Caption(), "Start");
    EXPECT_EQ(S.UpdateLockCount(), 0);
  }
}

// The LUT's preset can't be read after the grading was compiled and the
// switches turned off: all of it comes back.
TEST_F(ExternalLutCommands, SwapWithAnUnreadablePresetLeavesTheGrading) {
  MakeNonTrivial(S);
  SetExternal(9, 3, Tones);
  testing::EditPreset(S, [&](TKromelPreset& P) { P.Master->MasterSwitch->SetValue(1); });
  CarryPreset(std::string("not a preset"));
  P.AddUndoStep("Start");
  const std::string Before = PresetBytes();
  EXPECT_FALSE(C.Swap());
  EXPECT_EQ(PresetBytes(), Before);
  EXPECT_TRUE(ExternalOn());
  EXPECT_EQ(S.Preset().Master->MasterSwitch->Value, 1);
  EXPECT_EQ(Caption(), "Start");
  EXPECT_EQ(S.UpdateLockCount(), 0);
}

// With the LUT as the mask's alternative, a swap keeps it there and turns
// the mask round.
TEST_F(ExternalLutCommands, SwapAtMaskedAlternativeInvertsTheMask) {
  const TMaskAdjustments& Mask = *S.Preset().MaskUnit();
  testing::EditPreset(S, [&](TKromelPreset& P) { P.MaskUnit()->Enabled->SetValue(1); });
  SetExternal(9, 5, Tones);
  ASSERT_TRUE(C.CompileToExternalLut(false));  // the LUT now carries a preset
  testing::EditPreset(S, [&](TKromelPreset& P) { P.ExternalLUTPosition->SetValue(5); });
  const int32_t Invert = Mask.Invert->Value;
  ASSERT_TRUE(C.Swap());
  EXPECT_EQ(Position(), 5);
  EXPECT_GT(Mask.Enabled->Value, 0);
  EXPECT_NE(Mask.Invert->Value, Invert);
  EXPECT_TRUE(ExternalOn());
}

// Cancel during the compile: nothing changes and nothing is said.
TEST_F(ExternalLutCommands, CancelledCompileChangesNothingSilently) {
  TJobProgress Progress;
  S.Progress = &Progress;
  Progress.Cancel();
  MakeNonTrivial(S);
  SetExternal(9, 0, Tones);
  CarryPreset(std::string("not a preset"));
  const std::string Before = PresetBytes();
  ClearMessages();
  EXPECT_FALSE(C.CompileToExternalLut(true));
  EXPECT_FALSE(C.Swap());
  EXPECT_FALSE(C.ExtractCurvesAndABGrid());
  EXPECT_TRUE(Sink.Messages().empty());
  EXPECT_EQ(PresetBytes(), Before);
  S.Progress = nullptr;
}

// Each command that runs as a job, cancelled: the preset, its switches and
// the undo list stay as they were, and nothing is said.
TEST_F(ExternalLutCommands, EveryCancelledJobLeavesThePresetSwitchesAndUndoListAsTheyWere) {
  const struct {
    const char* Name;
    std::function<bool(TExternalLutCommands&)> Run;
  } Cases[] = {
      {"compile and reset", [](TExternalLutCommands& X) { return X.CompileToExternalLut(true); }},
      {"compile", [](TExternalLutCommands& X) { return X.CompileToExternalLut(false); }},
      {"swap", [](TExternalLutCommands& X) { return X.Swap(); }},
      {"extract curves", [](TExternalLutCommands& X) { return X.ExtractCurves(); }},
      {"extract A/B grid", [](TExternalLutCommands& X) { return X.ExtractABGrid(false); }},
      {"extract curves and A/B grid", [](TExternalLutCommands& X) { return X.ExtractCurvesAndABGrid(); }},
      {"double effect", [](TExternalLutCommands& X) { return X.DoubleEffect(); }},
      {"extract channel mixer", [](TExternalLutCommands& X) { return X.ExtractChannelMixer(); }},
      {"convert profile", [](TExternalLutCommands& X) { return X.ConvertProfile(TExtLutProfileTarget::ProPhoto); }},
  };
  TJobProgress Progress;
  S.Progress = &Progress;
  MakeNonTrivial(S);
  SetExternal(9, 0, Tones);
  CarryPreset(std::string("not a preset"));
  P.AddUndoStep("Grade");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Before = PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    const int32_t Pos = Position(), Master = S.Preset().Master->MasterSwitch->Value;
    const int32_t Curves = S.Preset().CurvesEnabled->Value, AB = S.Preset().ABGrid->Enabled->Value;
    ClearMessages();
    Progress.Cancel();
    EXPECT_FALSE(Case.Run(C));
    EXPECT_TRUE(Sink.Messages().empty());
    EXPECT_EQ(PresetBytes(), Before);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
    EXPECT_EQ(Caption(), "Grade");
    EXPECT_TRUE(ExternalOn());
    EXPECT_EQ(Position(), Pos);
    EXPECT_EQ(S.Preset().Master->MasterSwitch->Value, Master);
    EXPECT_EQ(S.Preset().CurvesEnabled->Value, Curves);
    EXPECT_EQ(S.Preset().ABGrid->Enabled->Value, AB);
  }
  S.Progress = nullptr;
}

TEST_F(ExternalLutCommands, ChannelMixerIsTakenOutOfTheLutOnlyWhenItCanBeInverted) {
  using TLook = std::function<void(float, float, float, float&, float&, float&)>;
  const std::pair<const char*, TLook> Singular[] = {
      // Every colour to its grey: the fitted matrix has rank 1.
      {"grey", [](float R, float G, float B, float& OR, float& OG, float& OB) {
         OR = OG = OB = 0.3f * R + 0.6f * G + 0.1f * B;
       }},
      // Blue nearly the mean of red and green: determinant 0.0001, but the
      // inverse would multiply blue by ten thousand.
      {"blue from red and green", [](float R, float G, float B, float& OR, float& OG, float& OB) {
         OR = R;
         OG = G;
         OB = 0.5f * R + 0.5f * G + 0.0001f * B;
       }},
  };
  for (const auto& [Name, Look] : Singular) {
    SCOPED_TRACE(Name);
    P.ResetToDefaultPreset(false);
    SetExternal(17, 0, Look);
    const std::string Before = PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    ClearMessages();
    EXPECT_FALSE(C.ExtractChannelMixer());
    EXPECT_EQ(Sink.Messages(),
              std::vector<std::string>{"Can not extract channel mixer matrix: the fitted matrix can not be inverted."});
    EXPECT_EQ(PresetBytes(), Before);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  }

  // A LUT that mixes the channels: the mixer takes the mix, the LUT the rest.
  P.ResetToDefaultPreset(false);
  SetExternal(17, 0, [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = std::clamp(0.8f * R + 0.2f * G, 0.0f, 1.0f);
    OG = std::clamp(0.1f * R + 0.8f * G + 0.1f * B, 0.0f, 1.0f);
    OB = std::clamp(0.2f * G + 0.8f * B, 0.0f, 1.0f);
  });
  const auto Graded = Grade();
  ClearMessages();
  ASSERT_TRUE(C.ExtractChannelMixer());
  EXPECT_EQ(Sink.Messages(), std::vector<std::string>{});
  EXPECT_EQ(Caption(), "Extract channel mixer matrix from External LUT");
  EXPECT_EQ(External().Name, "look*");
  EXPECT_GT(S.Preset().ChannelMixer->Enabled->Value, 0);
  // Colours the inverse keeps inside the cube grade as before (the inverse
  // is clamped, so the most saturated ones may not).
  const auto After = Grade();
  const int32_t N = After->Size;
  float Worst = 0;
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        const auto Inner = [N](int32_t K) { return K >= N / 3 && K <= N - 1 - N / 3; };
        if (!Inner(R) || !Inner(G) || !Inner(B)) continue;
        const int32_t I = R + N * (G + N * B);
        Worst = std::max({Worst, std::fabs(After->R[I] - Graded->R[I]),
                          std::fabs(After->G[I] - Graded->G[I]), std::fabs(After->B[I] - Graded->B[I])});
      }
  EXPECT_LT(Worst, 0.01f);
}

// The undo states share the external LUT's bytes while it stays the same;
// one node moved is a step of its own, and undo and redo put back the bytes
// of each state.
TEST_F(ExternalLutCommands, UndoStatesShareAnUnchangedLutAndRestoreEachState) {
  SetExternal(33, 0, Tones);
  P.AddUndoStep("Look");
  const std::string WithLook = PresetBytes();
  ASSERT_TRUE(P.Apply("Exposure", 0, [](TKromelPreset& Q) {
    Q.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  const std::string Exposed = PresetBytes();
  TUndoRedoList& L = P.CurrentUndoList();
  ASSERT_GE(L.Count(), 2);
  const TUndoRecord& A = L.State(L.Current - 1);
  const TUndoRecord& B = L.State(L.Current);
  ASSERT_NE(B.Data.Shared, nullptr);
  EXPECT_EQ(A.Data.Shared.get(), B.Data.Shared.get());
  EXPECT_EQ(B.Data.Joined(), Exposed);
  ASSERT_TRUE(P.Apply("Node", 0, [](TKromelPreset& Q) {
    Q.ExternalLUT->ExternalLUT->R[100] += 1e-6f;
    return true;
  }));
  EXPECT_EQ(Caption(), "Node");
  const std::string Moved = PresetBytes();
  EXPECT_NE(Moved, Exposed);
  EXPECT_NE(L.State(L.Current).Data.Shared.get(), B.Data.Shared.get());
  const int32_t Steps = L.Count();
  EXPECT_FALSE(P.AddUndoStep("Nothing"));
  EXPECT_EQ(L.Count(), Steps);
  for (const std::string* Expected : {&Exposed, &WithLook}) {
    ASSERT_TRUE(P.UndoStep());
    EXPECT_EQ(PresetBytes(), *Expected);
  }
  ASSERT_TRUE(P.RedoStep());
  ASSERT_TRUE(P.RedoStep());
  EXPECT_EQ(PresetBytes(), Moved);
}

TEST_F(ExternalLutCommands, DoubleEffectAppliesTheLutTwice) {
  SetExternal(17, 0, Tones);
  ASSERT_TRUE(C.DoubleEffect());
  ASSERT_TRUE(C.DoubleEffect());
  EXPECT_EQ(External().Name, "look*");
  EXPECT_EQ(Caption(), "Process Ext. LUT by itself (Double effect)");
  // The red curve sqrt applied four times.
  const int32_t Mid = 8;
  EXPECT_NEAR(External().R[Mid], std::pow(0.5f, 1.0f / 16), 0.01f);
}

TEST_F(ExternalLutCommands, EmbeddedPresetLoadsAndDeletes) {
  ClearMessages();
  EXPECT_FALSE(C.LoadEmbeddedPreset());  // no LUT: nothing changed, and why
  EXPECT_EQ(Sink.Messages(),
            std::vector<std::string>{"Can not load preset from Ext. LUT: external LUT doesn't contain preset"});
  MakeNonTrivial(S);
  ASSERT_TRUE(C.CompileToExternalLut(true));
  ASSERT_NE(S.Preset().Basic->Exposure->Value, 0.55f);
  ASSERT_TRUE(C.LoadEmbeddedPreset());
  EXPECT_EQ(Caption(), "Load Ext.LUT Preset");
  EXPECT_EQ(S.Preset().Basic->Exposure->Value, 0.55f);

  ASSERT_TRUE(C.CompileToExternalLut(false));
  ASSERT_TRUE(C.DeleteEmbeddedPreset());
  EXPECT_EQ(External().Preset, nullptr);
  EXPECT_EQ(Caption(), "Delete External LUT Preset");
  ClearMessages();
  EXPECT_FALSE(C.LoadEmbeddedPreset());
  EXPECT_EQ(Sink.Messages(),
            std::vector<std::string>{"Can not load preset from Ext. LUT: external LUT doesn't contain preset"});
}

TEST_F(ExternalLutCommands, ProfileConversionAndStatistics) {
  SetExternal(9, 0, Tones);
  const float Before = External().G[40];
  ASSERT_TRUE(C.ConvertProfile(TExtLutProfileTarget::ProPhoto));
  EXPECT_EQ(Caption(), "Convert Ext. LUT color profile");
  EXPECT_NE(External().G[40], Before);
  ClearMessages();
  const std::string Text = C.Statistics();
  EXPECT_NE(Text.find("LUT Name: look*"), std::string::npos) << Text;
  EXPECT_EQ(Sink.Messages(), std::vector<std::string>{Text});
}

TEST_F(ExternalLutCommands, ABGridExtractionIsOneStepWithTheLutOff) {
  SetExternal(17, 0, [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = R;
    OG = 0.8f * G + 0.2f * B;
    OB = B;
  });
  const int32_t Steps = P.CurrentUndoList().Count();
  ASSERT_TRUE(C.ExtractABGrid(false));
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(Caption(), "Extract A/B grid from Ext. LUT");
  EXPECT_FALSE(ExternalOn());
  EXPECT_GT(S.Preset().ABGrid->Enabled->Value, 0);
}

// Every command that works on the external LUT, the hidden ones included,
// refuses an empty LUT: at most one box, no step, the preset and the
// picture as they were.
TEST_F(ExternalLutCommands, EveryCommandRefusesAnEmptyLutChangingNothing) {
  const std::string Empty = "";
  const struct {
    const char* Name;
    std::function<bool(TExternalLutCommands&)> Run;
    std::string Message;  // empty: none
  } Cases[] = {
      {"curves", [](TExternalLutCommands& X) { return X.ExtractCurves(); },
       "Can't extract RGB curves from 3DLUT because it's empty."},
      {"channel mixer", [](TExternalLutCommands& X) { return X.ExtractChannelMixer(); },
       "Can not extract channel mixer matrix: External LUT is empty."},
      {"A/B grid", [](TExternalLutCommands& X) { return X.ExtractABGrid(false); },
       "Can't extract A/B grid from 3DLUT because it's empty."},
      {"A/B grid optimized", [](TExternalLutCommands& X) { return X.ExtractABGrid(true); },
       "Can't extract A/B grid from 3DLUT because it's empty."},
      {"curves and A/B grid", [](TExternalLutCommands& X) { return X.ExtractCurvesAndABGrid(); },
       "Can't decompose 3DLUT because it's empty."},
      {"double effect", [](TExternalLutCommands& X) { return X.DoubleEffect(); },
       "Can't process Ext. LUT by itself because it's empty."},
      {"profile", [](TExternalLutCommands& X) { return X.ConvertProfile(TExtLutProfileTarget::AdobeRGB); },
       "Can't convert Ext. LUT color profile because it's empty."},
      {"load preset", [](TExternalLutCommands& X) { return X.LoadEmbeddedPreset(); },
       "Can not load preset from Ext. LUT: external LUT doesn't contain preset"},
      // The menu hides the item while the LUT holds no preset.
      {"delete preset", [](TExternalLutCommands& X) { return X.DeleteEmbeddedPreset(); }, Empty},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    P.ResetToDefaultPreset(false);
    MakeNonTrivial(S);
    ASSERT_TRUE(External().IsEmpty());
    P.AddUndoStep("Start");
    const std::string Before = PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    const auto Picture = Grade();
    ASSERT_TRUE(Picture);
    ClearMessages();
    EXPECT_FALSE(Case.Run(C));
    if (Case.Message.empty())
      EXPECT_TRUE(Sink.Messages().empty());
    else
      EXPECT_EQ(Sink.Messages(), std::vector<std::string>{Case.Message});
    EXPECT_EQ(PresetBytes(), Before);
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
    EXPECT_EQ(Caption(), "Start");
    EXPECT_EQ(MaxLutDifference(*Picture, *Grade()), 0.0f);
    EXPECT_EQ(S.UpdateLockCount(), 0);
  }
}

TEST_F(ExternalLutCommands, CurvesAndABGridExtractionKeepsTheGradingAndIsOneStep) {
  MakeNonTrivial(S);
  SetExternal(17, 2, Tones);
  const int32_t Steps = P.CurrentUndoList().Count();
  ASSERT_TRUE(C.ExtractCurvesAndABGrid());
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(Caption(), "Extract RGB Curves and A/B grid from Ext. LUT");
  // The curves went into the input LUT; the preset's own curves and
  // corrections are as they were.
  EXPECT_EQ(External().Name, "Curves from Ext. LUT");
  // Browsing goes on from the LUT now loaded.
  EXPECT_EQ(P.ExtLutFileName, "Curves from Ext. LUT");
  EXPECT_EQ(Position(), 0);
  EXPECT_TRUE(ExternalOn());
  EXPECT_EQ(S.Preset().Basic->Exposure->Value, 0.55f);
  EXPECT_EQ(S.Preset().CurvesEnabled->Value, 0);
  EXPECT_GT(S.Preset().ABGrid->Enabled->Value, 0);
  // The input LUT holds the curves: the red one is the square root.
  const int32_t Mid = External().Size / 2;
  EXPECT_NEAR(External().R[Mid], std::sqrt(float(Mid) / float(External().Size - 1)), 0.02f);
  EXPECT_EQ(S.UpdateLockCount(), 0);
}

// The commands that rework the external LUT, or bring another, write the
// undo chunk of the LUT they leave in their job: the step on the main
// thread only compares it.
// Undo and redo still give the states byte for byte.
TEST_F(ExternalLutCommands, TheCommandsThatReworkTheLutWriteItsUndoChunkInTheirJob) {
  const auto Mix = [](float R, float G, float B, float& OR, float& OG, float& OB) {
    OR = 0.8f * R + 0.2f * G;
    OG = 0.1f * R + 0.9f * G;
    OB = 0.2f * G + 0.8f * B;
  };
  // The LUT alone on the default grading, carrying the preset it is in, so
  // that a swap brings that LUT back: its chunk is the one inside the
  // carried preset.
  const auto CarryThePreset = [&] {
    P.ResetToDefaultPreset(false);
    SetExternal(33, 0, Mix);
    CarryPreset(PresetBytes());
  };
  const struct {
    const char* Name;
    std::function<bool()> Run;
    std::function<void()> Prepare = [] {};
  } Commands[] = {
      {"double effect", [&] { return C.DoubleEffect(); }},
      {"profile", [&] { return C.ConvertProfile(TExtLutProfileTarget::AdobeRGB); }},
      {"channel mixer", [&] { return C.ExtractChannelMixer(); }},
      {"curves", [&] { return C.ExtractCurves(); }},
      {"curves and A/B grid", [&] { return C.ExtractCurvesAndABGrid(); }},
      {"swap to a preset with a LUT of its own", [&] { return C.Swap(); }, CarryThePreset},
  };
  for (const auto& Command : Commands) {
    SCOPED_TRACE(Command.Name);
    SetExternal(33, 0, Mix);
    Command.Prepare();
    ASSERT_TRUE(P.AddUndoStep("Look"));
    const std::string Before = PresetBytes();
    const int64_t Written = P.LutChunksWritten();
    ASSERT_TRUE(Command.Run());
    EXPECT_EQ(P.LutChunksWritten(), Written);
    const std::string After = PresetBytes();
    EXPECT_NE(After, Before);
    ASSERT_TRUE(P.UndoStep());
    EXPECT_EQ(PresetBytes(), Before);
    ASSERT_TRUE(P.RedoStep());
    EXPECT_EQ(PresetBytes(), After);
  }
}

// A swap to a preset that brings an external LUT of its own copies that
// LUT's chunk out of the carried preset in a short job (the user's input
// held), after the compile's ordinary one.
TEST_F(ExternalLutCommands, ASwapCopiesTheBroughtLutsChunkInAShortJob) {
  SetExternal(33, 0, Tones);
  CarryPreset(PresetBytes());
  P.AddUndoStep("Look");
  int32_t Jobs = 0, ShortJobs = 0;
  S.WaitForJob = [&](const std::function<bool()>& Done) {
    ++Jobs;
    DrainMainThreadCallsUntil(Done);
  };
  S.WaitForShortJob = [&](const std::function<bool()>& Done) {
    ++ShortJobs;
    DrainMainThreadCallsUntil(Done);
  };
  const int64_t Written = P.LutChunksWritten();
  EXPECT_TRUE(C.Swap());
  S.WaitForJob = nullptr;
  S.WaitForShortJob = nullptr;
  EXPECT_EQ(Jobs, 1);
  EXPECT_EQ(ShortJobs, 1);
  EXPECT_EQ(P.LutChunksWritten(), Written);
  EXPECT_EQ(Caption(), "Swap current and external LUT");
  EXPECT_TRUE(External().Preset == nullptr);
  EXPECT_TRUE(Sink.Messages().empty());
}

// Notes a step made off the main thread and cancels there when asked.
class TStepThreadProgress : public TJobProgress {
 public:
  void Step(double) override {
    if (std::this_thread::get_id() == Main) return;
    OffMain = true;
    if (CancelAtStep) Cancel();
  }
  const std::thread::id Main = std::this_thread::get_id();
  bool CancelAtStep = false;
  bool OffMain = false;
};

// The commands that compile do it on a thread of their own while the
// window serves its events (WaitForJob); meanwhile the live preset is the
// one the command began with. Cancel then changes nothing and says
// nothing; an edit made then is kept and the command refused once.
TEST_F(ExternalLutCommands, CompilesRunAsJobsAndKeepAnEditMadeMeanwhile) {
  ASSERT_TRUE(S.SetLUTSize(17));
  enum TMode { Serve, Cancel, Edit };
  const struct {
    const char* Name;
    std::function<bool(TExternalLutCommands&)> Run;
    int32_t Position;
    std::string Step;  // when it ran
    int32_t Jobs = 1;  // when it ran: the compile, then the A/B fit
  } Commands[] = {
      {"compile and reset", [](TExternalLutCommands& X) { return X.CompileToExternalLut(true); }, 0,
       "Compile 3DLUT to external LUT"},
      {"compile and copy", [](TExternalLutCommands& X) { return X.CompileToExternalLut(false); }, 0,
       "Compile 3DLUT to external LUT"},
      {"swap", [](TExternalLutCommands& X) { return X.Swap(); }, 5, "Swap current and external LUT"},
      {"curves and A/B grid", [](TExternalLutCommands& X) { return X.ExtractCurvesAndABGrid(); }, 2,
       "Extract RGB Curves and A/B grid from Ext. LUT", 2},
  };
  TStepThreadProgress Progress;
  S.Progress = &Progress;
  for (const auto& Command : Commands)
    for (const TMode Mode : {Serve, Cancel, Edit}) {
      SCOPED_TRACE(std::string(Command.Name) + " mode " + std::to_string(Mode));
      P.ResetToDefaultPreset(false);
      testing::EditPreset(S, [&](TKromelPreset& P) { P.MaskUnit()->Enabled->SetValue(1); });
      MakeNonTrivial(S);
      SetExternal(9, Command.Position, Tones);
      CarryPreset(PresetBytes());
      P.AddUndoStep("Start");
      const std::string Start = PresetBytes();
      const int32_t Steps = P.CurrentUndoList().Count();
      std::string Edited;
      int32_t Waits = 0;
      bool Unchanged = true;
      S.WaitForJob = [&](const std::function<bool()>& Done) {
        ++Waits;
        Unchanged = Unchanged && PresetBytes() == Start;
        if (Mode == Edit) {
          ASSERT_TRUE(P.Apply("Meanwhile", 1, [](TKromelPreset& Q) {
            Q.Basic->Exposure->SetValue(0.7f);
            return true;
          }));
          Edited = PresetBytes();
        }
        DrainMainThreadCallsUntil(Done);
      };
      Progress.ResetCancel();
      Progress.CancelAtStep = Mode == Cancel;
      Progress.OffMain = false;
      ClearMessages();
      EXPECT_EQ(Command.Run(C), Mode == Serve);
      EXPECT_EQ(Waits, Mode == Serve ? Command.Jobs : 1);
      EXPECT_TRUE(Unchanged);
      EXPECT_TRUE(Progress.OffMain);
      EXPECT_EQ(S.UpdateLockCount(), 0);
      switch (Mode) {
        case Serve:
          EXPECT_TRUE(Sink.Messages().empty());
          EXPECT_EQ(Caption(), Command.Step);
          EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
          break;
        case Cancel:
          EXPECT_TRUE(Sink.Messages().empty());
          EXPECT_TRUE(PresetBytes() == Start);
          EXPECT_EQ(Caption(), "Start");
          EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
          break;
        case Edit:
          EXPECT_EQ(Sink.Messages(), std::vector<std::string>{TExternalLutCommands::EditedMeanwhileText()});
          EXPECT_TRUE(PresetBytes() == Edited);
          EXPECT_EQ(S.Preset().Basic->Exposure->Value, 0.7f);
          EXPECT_EQ(Caption(), "Meanwhile");
          EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
          break;
      }
    }
  S.WaitForJob = nullptr;
  S.Progress = nullptr;
}

// The compiled LUT written as a .cube and applied by ffmpeg to the picture
// gives what our own renderer gives.
TEST_F(ExternalLutCommands, CompiledLutAgreesWithFfmpegLut3d) {
  if (!kromel::testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  MakeNonTrivial(S);
  ASSERT_TRUE(C.CompileToExternalLut(true));
  const std::string Cube = File("compiled.cube");
  ASSERT_TRUE(Save3dLutCube(External(), Cube, nullptr, "Kromel", ""));
  ASSERT_TRUE(SaveImage64ToFile8bit(Photo, File("photo.png"), EmptyICCProfile()));
  ASSERT_EQ(kromel::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", File("photo.png"), "-vf",
                                         "lut3d=file=" + Cube + ":interp=tetrahedral", "-pix_fmt",
                                         "rgb24", File("out.png")},
                                        File("ffmpeg.log")),
            0);
  TImage32 In, Out;
  ASSERT_TRUE(LoadImage32FromFile(In, File("photo.png")));
  ASSERT_TRUE(LoadImage32FromFile(Out, File("out.png")));
  ASSERT_EQ(In.Size, Out.Size);
  TImage32 Ours;
  Ours.Alloc(In.Width, In.Height);
  ProcessImage(External(), In, Ours, false);
  int32_t Worst = 0;
  for (int64_t I = 0; I < In.Size; ++I) {
    const TBGRAPixel32 A = Ours.Pixels[I].BGRA, B = Out.Pixels[I].BGRA;
    Worst = std::max({Worst, std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
  }
  EXPECT_LE(Worst, 2);
}

}  // namespace
}  // namespace kromel::session_test
