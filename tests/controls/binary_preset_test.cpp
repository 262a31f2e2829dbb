/*
 * Tests saving and loading a preset as a binary stream through the main window's control registry,
 * and the plug-in hand-off of that stream as a file. TBoundPreset pairs a preset with controls
 * linked to it, so its Save and Load run the library's stream functions over both.
 * ChangeEverything moves each section the stream carries off its default, and OldStream builds
 * streams of earlier versions chunk by chunk. A load that must change nothing is checked by saving
 * again and comparing with the bytes saved before it. Reported messages are read back through the
 * capture fixture.
 */
#include "controls/binary_preset.h"
#include "controls/binary_preset_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/main_controls.h"
#include "foundation/messages.h"
#include "lut/lut_chunks.h"
#include "support/fake_plugin.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel {
namespace {

// A preset with the main window's controls bound to it.
struct TBoundPreset {
  // Declared before Controls, so it is built first; the constructor body links the controls only
  // once both members exist.
  TKromelPreset Preset;
  TMainWindowControls Controls;
  TBoundPreset() { Controls.LinkControlsToPreset(Preset); }
  // The controllers array that the stream functions read control values from and write them back
  // to.
  TControllersArray& Registry() { return Controls.Controllers; }

  // A failed save is recorded as a test failure, but the bytes the stream holds are still
  // returned.
  std::string Save(bool WithEmbeddedPreset = false) {
    TMemoryStream S;
    EXPECT_TRUE(SavePresetToStream(Preset, Registry(), S, WithEmbeddedPreset, "grid"));
    return S.Bytes();
  }
  // The file name test.luc is the one the expected messages name. Version receives the stream's
  // version even when the load fails, as the version-4 case checks.
  bool Load(const std::string& Bytes, int32_t& Version, bool KeepMask = false) {
    TMemoryStream S(Bytes);
    return LoadPresetFromStream(Preset, Registry(), S, "test.luc", KeepMask, Version);
  }
};

// Changes X, Y, Z and Pinned, so that a round trip that drops any field of a dot shows in the
// compared values.
void MoveDot(T2DEnvelopeDots& Grid, int32_t Col, int32_t Row, int32_t DX, int32_t DY) {
  TDotPoint& D = Grid.Dots[size_t(Col)][size_t(Row)];
  D.X += DX;
  D.Y += DY;
  D.Z += 7;
  D.Pinned = true;
}

// Changes every section the stream carries away from its default.
void ChangeEverything(TBoundPreset& B) {
  TKromelPreset& P = B.Preset;
  // Every registered control: a value of its own.
  for (int32_t N = 1; N < B.Registry().GetUsedCount(); ++N) {
    // Receives the index of number N within the control that owns it.
    int32_t Sub = 0;
    TController* C = B.Registry().OwnerOf(N, Sub);
    // Numbers with no owning control are skipped.
    if (C == nullptr) continue;
    // Spreads values over 0.1 to 0.9, since (N * 37) % 101 runs from 0 to 100. For N = 3, 111 %
    // 101 = 10, so V = 0.1 + 0.8 * 0.10 = 0.18.
    const float V = 0.1f + 0.8f * float((N * 37) % 101) / 100.0f;
    // A control with one value is set as a whole; any other number is set as a sub-value at its
    // index.
    if (Sub == 0 && C->ControllersCount == 1)
      C->SetControllerValueS(V);
    else
      C->SetSubControllerValueS(Sub, V);
  }
  // K keeps counting across both loops, so each grid and curve gets its own offset: the nine grids
  // take K = 1..9 and the eleven curves K = 10..20.
  int32_t K = 0;
  for (TControlledParameterGrid* G :
       std::initializer_list<TControlledParameterGrid*>{P.ABGrid->Highlights, P.ABGrid->Shadows, P.Curves2D->RG, P.Curves2D->RB, P.Curves2D->GB,
        P.Volume->VolumeGrid, P.ChannelMixer->ChannelMixerGrid, P.CLGrid->AL, P.CLGrid->BL}) {
    ++K;
    // For K = 1 this moves dot (0, 0) by (11, -5).
    MoveDot(G->Grid, 0, 0, 11 * K, -5 * K);
  }
  TMaskAdjustments* Mask = P.MaskUnit();
  for (TControlledParameterCurve* C :
       std::initializer_list<TControlledParameterCurve*>{P.ModelCurves->Luminance, P.ModelCurves->SatLuma, P.ModelCurves->Saturation,
        P.ModelCurves->LumaSat, P.RGBCurves->Master, P.RGBCurves->Red, P.RGBCurves->Green,
        P.RGBCurves->Blue, Mask->Curve1, Mask->Curve2, Mask->Curve3}) {
    ++K;
    // For K = 10 the new dot sits at (7000, 7000), and for K = 20 at (10000, 5000), so no two
    // curves get the same dot.
    C->Curve.AddDot(4000 + 300 * K, 9000 - 200 * K, 10);
  }
  Mask->ReferenceColor->SetValue(0x123456);
  P.LogDecoder->MaxColor->SetValue(0x00FFEE);
  // Resizing and then calling SetDefault gives a known table before the single node and the name
  // are changed.
  T3DLut& Ext = *P.ExternalLUT->ExternalLUT;
  Ext.SetSize(5);
  Ext.SetDefault();
  Ext.R[7] = 0.25f;
  Ext.Name = "Teal";
  // The mask LUT and the custom log LUT are changed too, so their chunks also differ from a fresh
  // preset's.
  Mask->MaskLUT->R[3] = 0.5f;
  T1DLut& Log = *P.LogDecoder->CustomLog;
  Log.SetSize(4);
  Log.SetDefault();
  Log.G[2] = 0.9f;
}

class BinaryPresetTest : public testing::TCaptureTest {};

TEST_F(BinaryPresetTest, Version51RoundTripRestoresEverythingAndSavesTheSameBytes) {
  TBoundPreset A;
  // The bytes of an untouched preset, kept to show that ChangeEverything reaches the stream.
  const std::string Default = A.Save();
  ChangeEverything(A);
  const std::string First = A.Save();
  ASSERT_NE(First, Default);
  // Saving twice gives the same bytes, so a save depends only on the preset and does not change
  // it.
  EXPECT_TRUE(A.Save() == First);
  // The header is 16 bytes: the tag, a zero int32, the version and another zero int32, the layout
  // OldStream writes for version 40 and later.
  EXPECT_EQ(First.substr(0, 16), std::string("KRMP\0\0\0\0\x33\0\0\0\0\0\0\0", 16));
  // The control values chunk follows the header directly.
  EXPECT_EQ(First.substr(16, 4), "CtrV");

  TBoundPreset B;
  int32_t Version = 0;
  ASSERT_TRUE(B.Load(First, Version));
  EXPECT_EQ(Version, 51);
  // The reloaded preset saves the very bytes it was loaded from, and saving it twice gives them
  // both times.
  EXPECT_TRUE(B.Save() == First);
  EXPECT_TRUE(B.Save() == First);
  // A few values checked through the document itself.
  EXPECT_EQ(B.Preset.MaskUnit()->ReferenceColor->Value, 0x123456);
  EXPECT_EQ(B.Preset.LogDecoder->MaxColor->Value, 0x00FFEE);
  EXPECT_EQ(B.Preset.ExternalLUT->ExternalLUT->Size, 5);
  EXPECT_EQ(B.Preset.ExternalLUT->ExternalLUT->R[7], 0.25f);
  EXPECT_EQ(B.Preset.MaskUnit()->MaskLUT->R[3], 0.5f);
  EXPECT_EQ(B.Preset.LogDecoder->CustomLog->G[2], 0.9f);
  EXPECT_EQ(B.Preset.CLGrid->BL->Grid.Dots[0][0].X, A.Preset.CLGrid->BL->Grid.Dots[0][0].X);
  // Only controls holding one value are compared by number; multi-value controls are covered by
  // the byte comparison above.
  for (int32_t N = 1; N < A.Registry().GetUsedCount(); ++N) {
    TController* CA = A.Registry().At(N);
    if (CA == nullptr || CA->ControllersCount != 1) continue;
    EXPECT_EQ(B.Registry().At(N)->GetControllerValueS(), CA->GetControllerValueS()) << N;
  }
  EXPECT_TRUE(Silent()) << (Messages().empty() ? Errors().front() : Messages().front());
}


// A stream of an old version: the chunks that version carries, in order;
// Limit > 0 writes only the first Limit of them.
std::string OldStream(TBoundPreset& B, uint32_t Version, size_t Limit = 0) {
  TKromelPreset& P = B.Preset;
  TMaskAdjustments* Mask = P.MaskUnit();
  using TPart = std::function<void(TByteStream&)>;
  std::vector<TPart> Parts;
  const auto Grid = [&](TControlledParameterGrid* G) {
    // G is captured by value, so the writer stays usable after this helper returns.
    Parts.push_back([G](TByteStream& S) { G->Grid.SaveToStream(S, ""); });
  };
  const auto Curve = [&](TControlledParameterCurve* C) {
    Parts.push_back([C](TByteStream& S) { C->Curve.SaveToStream(S); });
  };
  const auto Int = [&](TControlledParameterInteger* I) {
    Parts.push_back([I](TByteStream& S) { WriteChunkInt32(S, I->Value); });
  };
  // The control values chunk is always written first, in every version.
  Parts.push_back([&](TByteStream& S) { B.Registry().SaveValuesToStream(S); });
  Grid(P.ABGrid->Highlights);
  Grid(P.ABGrid->Shadows);
  Curve(P.ModelCurves->Luminance);
  Curve(P.ModelCurves->SatLuma);
  // Chunks are gated by the version that carries them. A version-23 stream, for example, has
  // neither the saturation curve (from 24) nor the luma-sat curve (from 31).
  if (Version >= 24) Curve(P.ModelCurves->Saturation);
  if (Version >= 31) Curve(P.ModelCurves->LumaSat);
  for (TControlledParameterCurve* C : std::initializer_list<TControlledParameterCurve*>{P.RGBCurves->Master, P.RGBCurves->Red, P.RGBCurves->Green, P.RGBCurves->Blue})
    Curve(C);
  if (Version >= 4)
    for (TControlledParameterGrid* G : std::initializer_list<TControlledParameterGrid*>{P.Curves2D->RG, P.Curves2D->RB, P.Curves2D->GB}) Grid(G);
  if (Version >= 5) Grid(P.Volume->VolumeGrid);
  if (Version >= 7) Grid(P.ChannelMixer->ChannelMixerGrid);
  if (Version >= 9) {
    Grid(P.CLGrid->AL);
    Grid(P.CLGrid->BL);
  }
  if (Version >= 10) {
    Curve(Mask->Curve1);
    if (Version >= 15) {
      Curve(Mask->Curve2);
      Curve(Mask->Curve3);
    }
    Int(Mask->ReferenceColor);
  }
  if (Version >= 19) Int(P.LogDecoder->MaxColor);
  // The external LUT chunk arrives with version 12, the mask LUT chunk with 44 and the custom log
  // with 45.
  if (Version >= 12)
    Parts.push_back(
        [&](TByteStream& S) { WriteLut3DChunk(S, *P.ExternalLUT->ExternalLUT, false); });
  if (Version >= 44)
    Parts.push_back([&](TByteStream& S) { WriteLutSingleChannelChunk(S, *Mask->MaskLUT); });
  if (Version >= 45)
    Parts.push_back([&](TByteStream& S) { P.LogDecoder->CustomLog->SaveToStream(S); });

  TMemoryStream S;
  // Magic tag, a zero int32, then the version. From version 40 one more zero int32 follows.
  WriteChunkTag(S, PresetStreamMagic);
  WriteChunkInt32(S, 0);
  WriteChunkInt32(S, int32_t(Version));
  if (Version >= 40) WriteChunkInt32(S, 0);
  // Limit 0 writes every part. Limit 2 writes only the control values and the highlights grid.
  for (size_t I = 0; I < Parts.size() && (Limit == 0 || I < Limit); ++I) Parts[I](S);
  return S.Bytes();
}

bool IsIdentity(const T3DLut& Lut) {
  if (!Lut.HasPlanes() || Lut.NLRH < 2) return false;
  for (int32_t I = 0; I < Lut.NLRH; ++I)
    if (Lut.R[I] != float(I) / float(Lut.NLRH - 1)) return false;
  return true;
}

TEST_F(BinaryPresetTest, ShortVersion3StreamLoadsWithAnIdentityExternalLut) {
  TBoundPreset A;
  // Of A's changes, only this dot travels through the grid chunk of the two-chunk stream.
  A.Preset.ABGrid->Highlights->Grid.Dots[1][1].X += 40;
  A.Preset.MaskDestination->SetValue(3);
  A.Preset.ExternalLUTPosition->SetValue(2);
  // Version 3 cut to two parts: the control values and the highlights grid.
  const std::string Short = OldStream(A, 3, 2);

  TBoundPreset B;
  // Set in B so the test can show that the load clears it.
  B.Preset.ExternalLUT->ExtLUTSwitch->SetValue(1);
  int32_t Version = 0;
  ASSERT_TRUE(B.Load(Short, Version));
  EXPECT_EQ(Version, 3);
  EXPECT_EQ(B.Preset.ABGrid->Highlights->Grid.Dots[1][1].X,
            A.Preset.ABGrid->Highlights->Grid.Dots[1][1].X);
  EXPECT_TRUE(IsIdentity(*B.Preset.ExternalLUT->ExternalLUT));
  // The load leaves both at 0, although A held 3 and 2.
  EXPECT_EQ(B.Preset.MaskDestination->Value, 0);
  EXPECT_EQ(B.Preset.ExternalLUTPosition->Value, 0);
  EXPECT_EQ(B.Preset.ExternalLUT->ExtLUTSwitch->Value, 0);
  EXPECT_EQ(B.Preset.Clipping->HighlightRecovery->Value, 1.0f);  // version < 3
  EXPECT_TRUE(Messages().empty()) << Messages().front();

  // Marked version 4, the same bytes stop at the 2D-curve grids and change
  // nothing.
  std::string Four = Short;
  // Offset 8 is the low byte of the version field.
  Four[8] = 4;
  TBoundPreset C;
  ChangeEverything(C);
  const std::string Before = C.Save();
  // Version 4 also expects the 2D-curve grids, which the bytes lack, so the load fails. C's saved
  // bytes must be unchanged.
  EXPECT_FALSE(C.Load(Four, Version));
  EXPECT_EQ(Version, 4);
  EXPECT_TRUE(C.Save() == Before);
  EXPECT_FALSE(Messages().empty());
}

TEST_F(BinaryPresetTest, Version23StreamMigrates) {
  TBoundPreset A;
  ChangeEverything(A);
  TKromelPreset& P = A.Preset;
  // Selector values that loads of older versions renumber; the expectations below show the result
  // of each.
  P.LogDecoder->InputLog->SetValue(7);
  P.LogEncoder->OutputLog->SetValue(5);
  P.ColorModel->SetValue(12);
  P.Master->BlendingMode->SetValue(3);
  P.Master->ColorModel->SetValue(2);
  P.Volume->Mode->SetValue(2);
  P.ExternalLUTPosition->SetValue(3);
  P.FilmCurve->FilmCurve->SetValue(2);
  P.MaskUnit()->MaskType->SetValue(9);
  P.Curves2D->RGEnabled->SetValue(0);
  // The values as the controls carry them, from a current-version load.
  TBoundPreset Ref;
  int32_t Version = 0;
  // Ref is a current-version load of A: the values the controls carry, which the old-version load
  // is compared against.
  ASSERT_TRUE(Ref.Load(A.Save(), Version));
  TKromelPreset& R = Ref.Preset;
  ASSERT_NE(R.RGBContrast->Contrast->Value, 0.5f);

  TBoundPreset B;
  // Version 23 carries no mask LUT chunk, so this node must survive the load.
  const float MaskLutBefore = B.Preset.MaskUnit()->MaskLUT->R[3];
  ASSERT_TRUE(B.Load(OldStream(A, 23), Version));
  EXPECT_EQ(Version, 23);
  TKromelPreset& Q = B.Preset;
  TEnvelopeDots Diagonal;
  // A version-23 stream has no saturation curve, so the loaded curve must be the two-dot diagonal.
  Diagonal.ResetDiagonal(2);
  const TEnvelopeDots& Sat = Q.ModelCurves->Saturation->Curve;
  ASSERT_EQ(Sat.NumDots, 2);
  for (int32_t I = 0; I < 2; ++I) {
    EXPECT_EQ(Sat.Dot(I).X, Diagonal.Dot(I).X);
    EXPECT_EQ(Sat.Dot(I).Y, Diagonal.Dot(I).Y);
  }
  const TEnvelopeDots& LumaSat = Q.ModelCurves->LumaSat->Curve;
  ASSERT_EQ(LumaSat.NumDots, 2);
  // The luma-sat curve, also missing from version 23, loads as two dots at height 0x4000.
  EXPECT_EQ(LumaSat.Dot(0).Y, 0x4000);
  EXPECT_EQ(LumaSat.Dot(1).Y, 0x4000);
  EXPECT_EQ(Q.TabSwitches->GetSwitch(TabSwitchSaturationReset), 1);
  EXPECT_EQ(Q.TabSwitches->GetSwitch(2), 1);
  // 12 becomes 14, because a version below 25 adds 2 to values above 10.
  EXPECT_EQ(Q.ColorModel->Value, 14);
  EXPECT_EQ(Q.LogDecoder->InputLog->Value, 10);  // 7, +1 above 3, +2 above 1
  EXPECT_EQ(Q.LogEncoder->OutputLog->Value, 0);
  EXPECT_FLOAT_EQ(Q.ABGrid->Brightness->Value, R.ABGrid->Brightness->Value - 0.1f);
  EXPECT_EQ(Q.Basic->Exposure->Value, Q.ABGrid->Brightness->Value);
  EXPECT_EQ(Q.Master->BlendingMode->Value, 0);
  EXPECT_EQ(Q.Master->ColorModel->Value, 0);
  EXPECT_EQ(Q.Volume->Mode->Value, 0);
  EXPECT_EQ(Q.ExternalLUT->ExtLUTSwitch->Value, 1);
  EXPECT_EQ(Q.ExternalLUTPosition->Value, 3);  // -1, then +1
  EXPECT_EQ(Q.FilmCurve->FilmCurve->Value, 0);
  EXPECT_EQ(Q.MaskUnit()->MaskType->Value, 10);
  EXPECT_EQ(Q.Curves2D->RGEnabled->Value, 1);
  // The pivot bar keeps hundredths.
  EXPECT_NEAR(Q.RGBContrast->Pivot->Value, std::sqrt(R.RGBContrast->Pivot->Value), 0.005);
  EXPECT_NE(Q.RGBContrast->Pivot->Value, R.RGBContrast->Pivot->Value);
  EXPECT_EQ(Q.Basic->DynamicRange->Value, Q.Basic->DynamicRange->DefaultValue);
  EXPECT_EQ(Q.ChannelMixer->OffsetR->Value, Q.ChannelMixer->OffsetR->DefaultValue);
  EXPECT_EQ(Q.RGBCurves->RGBGamutExtension->Value, Q.RGBCurves->RGBGamutExtension->DefaultValue);
  // Chunks of later versions are not read.
  EXPECT_EQ(Q.MaskUnit()->MaskLUT->R[3], MaskLutBefore);
  // The external LUT chunk is carried from version 12, so A's node does arrive.
  EXPECT_EQ(Q.ExternalLUT->ExternalLUT->R[7], 0.25f);
}

TEST_F(BinaryPresetTest, KeepMaskKeepsTheMaskAndClearsTheIsolation) {
  TBoundPreset A;
  ChangeEverything(A);
  // Mask values that differ from B's defaults, so a kept mask is visible.
  A.Preset.MaskUnit()->MaskType->SetValue(5);
  A.Preset.MaskUnit()->Invert->SetValue(1);
  const std::string Bytes = A.Save();

  TBoundPreset B;
  TMaskAdjustments* Mask = B.Preset.MaskUnit();
  const std::string Before = B.Save();
  const int32_t Type = Mask->MaskType->Value;
  const int32_t Reference = Mask->ReferenceColor->Value;
  const int32_t Dots = Mask->Curve1->Curve.NumDots;
  const float Node = Mask->MaskLUT->R[3];
  int32_t Version = 0;
  // KeepMask is true: the stream's mask parts must not replace B's.
  ASSERT_TRUE(B.Load(Bytes, Version, true));
  EXPECT_EQ(Mask->MaskType->Value, Type);
  EXPECT_EQ(Mask->Invert->Value, 0);
  EXPECT_EQ(Mask->ReferenceColor->Value, Reference);
  EXPECT_EQ(Mask->Curve1->Curve.NumDots, Dots);
  EXPECT_EQ(Mask->MaskLUT->R[3], Node);
  // Parts outside the mask still come from the stream.
  EXPECT_EQ(B.Preset.LogDecoder->MaxColor->Value, 0x00FFEE);
  // The tab switch records that the mask was kept.
  EXPECT_EQ(B.Preset.TabSwitches->GetSwitch(TabSwitchKeepMask), 1);
  // Isolation is cleared on the mask type, the mask curve and the mask LUT.
  EXPECT_FALSE(Mask->MaskType->Isolate);
  EXPECT_FALSE(Mask->Curve1->Curve.Isolate);
  EXPECT_FALSE(Mask->MaskLUTIsolate);
  // A load without KeepMask takes the stream's mask type and turns the switch back off.
  ASSERT_TRUE(B.Load(Bytes, Version, false));
  EXPECT_EQ(Mask->MaskType->Value, 5);
  EXPECT_EQ(B.Preset.TabSwitches->GetSwitch(TabSwitchKeepMask), 0);
}

// Offset of the first Tag at or after From.
size_t Find(const std::string& Bytes, const char* Tag, size_t From = 0) {
  // Exactly four bytes of Tag are searched for. A missing tag records a failure and returns npos.
  const size_t At = Bytes.find(std::string(Tag, 4), From);
  EXPECT_NE(At, std::string::npos) << Tag;
  return At;
}

void PutInt32(std::string& Bytes, size_t At, uint32_t V) {
  // Little-endian: V = 0x01020304 puts the bytes 04, 03, 02, 01 at At onward.
  for (int I = 0; I < 4; ++I) Bytes[At + size_t(I)] = char((V >> (8 * I)) & 0xFF);
}

void PutSingle(std::string& Bytes, size_t At, float V) {
  uint32_t U = 0;
  // Copies the float's bits into an integer, which is then written little-endian like PutInt32.
  std::memcpy(&U, &V, 4);
  for (int I = 0; I < 4; ++I) Bytes[At + size_t(I)] = char((U >> (8 * I)) & 0xFF);
}

// Mended: the master controls sat at 125..131, so the migrations' numbers
// (46 blend, 47 switch, 49..51 luminance, hue, saturation) and streams of
// that numbering reached nothing. Streams of the former numbering still load.
TEST_F(BinaryPresetTest, MasterControlsTakeTheMigrationNumbers) {
  TBoundPreset Probe;
  // These lookups confirm that the master controls hold the numbers the migrations use.
  EXPECT_EQ(Probe.Registry().At(46), Probe.Controls.Find("GrandMasterOpacityScrollBar"));
  EXPECT_EQ(Probe.Registry().At(47), Probe.Controls.Find("MasterGlyphSwitch"));
  EXPECT_EQ(Probe.Registry().At(49), Probe.Controls.Find("MasterLuminanceScrollBar"));
  EXPECT_EQ(Probe.Registry().At(50), Probe.Controls.Find("MasterHueScrollBar"));
  EXPECT_EQ(Probe.Registry().At(51), Probe.Controls.Find("MasterSaturationScrollBar"));
  // Written at the numbers that must hold no value.
  const float NaN = std::nanf("");
  // Values: switch, blend, luminance, hue, saturation.
  const float Stored[5] = {1, 0.3f, 0.2f, 0.9f, 0.1f};
  const float Defaults[5] = {0, 0.75f, 0.75f, 0.75f, 0.75f};
  const int32_t Numbers[5] = {47, 46, 49, 50, 51};
  const int32_t Former[5] = {125, 128, 129, 130, 131};
  struct TCase {
    const char* Name;
    uint32_t Version;
    const int32_t* At;       // where the stream holds the values
    const int32_t* Cleared;  // numbers written as no value
    const float* Want;
  } Cases[] = {
      {"version 13", 13, Numbers, Former, Defaults},
      {"version 51", 51, Numbers, Former, Stored},
      {"version 51, former numbers", 51, Former, Numbers, Stored},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBoundPreset A;
    std::string Bytes = OldStream(A, C.Version);
    // Control values start 12 bytes past the CtrV tag, four bytes each by number, so number 46
    // sits at Values + 184.
    const size_t Values = Find(Bytes, "CtrV") + 12;
    for (int32_t I = 0; I < 5; ++I) {
      PutSingle(Bytes, Values + 4 * size_t(C.At[I]), Stored[I]);
      PutSingle(Bytes, Values + 4 * size_t(C.Cleared[I]), NaN);
    }
    TBoundPreset B;
    int32_t Version = 0;
    ASSERT_TRUE(B.Load(Bytes, Version));
    TMasterAdjustments& M = *B.Preset.Master;
    EXPECT_EQ(M.MasterSwitch->Value, int32_t(C.Want[0]));
    EXPECT_FLOAT_EQ(M.Blend->Value, C.Want[1]);
    EXPECT_FLOAT_EQ(M.Luminance->Value, C.Want[2]);
    EXPECT_FLOAT_EQ(M.Hue->Value, C.Want[3]);
    EXPECT_FLOAT_EQ(M.Saturation->Value, C.Want[4]);
    // Index 0, the switch, is checked above as an integer; the four float values are also read
    // back through the registry.
    for (int32_t I = 1; I < 5; ++I)
      EXPECT_FLOAT_EQ(B.Registry().At(Numbers[I])->GetControllerValueS(), C.Want[I]);
  }
  EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// Mended: values out of their controls' ranges loaded as they stood: the
// chunk integers whole, and migrations past the last selector position.
TEST_F(BinaryPresetTest, LoadedValuesStayWithinTheirControlsRanges) {
  TBoundPreset A;
  A.Preset.ColorModel->SetValue(15);  // version < 25 adds 2 above 10
  A.Preset.MaskUnit()->ReferenceColor->SetValue(0x123456);
  A.Preset.LogDecoder->MaxColor->SetValue(0x00FFEE);
  std::string Bytes = OldStream(A, 24);
  const size_t Values = Find(Bytes, "CtrV") + 12;
  // Number 4 is at Values + 16.
  PutSingle(Bytes, Values + 4 * 4, INFINITY);   // contrast knob
  PutSingle(Bytes, Values + 4 * 40, 7.0f);       // mask destination
  // The two integers after the mask curves: reference colour, MaxColor.
  const size_t Lut = Find(Bytes, "3DLB");
  PutInt32(Bytes, Lut - 8, 0x7FFFFFFF);
  PutInt32(Bytes, Lut - 4, 0xFFFFFFFF);
  TBoundPreset B;
  int32_t Version = 0;
  ASSERT_TRUE(B.Load(Bytes, Version));
  TKromelPreset& P = B.Preset;
  // 15 stays 15 instead of becoming 17 by the version-24 migration.
  EXPECT_EQ(P.ColorModel->Value, 15);
  // An infinite value loads as 1.0.
  EXPECT_EQ(P.RGBContrast->Contrast->Value, 1.0f);
  EXPECT_EQ(P.MaskDestination->Value, 8);
  // 0x7FFFFFFF loads as 0xFFFFFFFF, and 0xFFFFFFFF (-1 as int32) loads as 0.
  EXPECT_EQ(P.MaskUnit()->ReferenceColor->Value, 0xFFFFFF);
  EXPECT_EQ(P.LogDecoder->MaxColor->Value, 0);
  EXPECT_EQ(B.Controls.Find("ColorModelComboBox")->GetControllerValue(), 15);
}

TEST_F(BinaryPresetTest, HostileStreamsFailCleanlyAndChangeNothing) {
  TBoundPreset Source;
  ChangeEverything(Source);
  const std::string Good = Source.Save();
  // The offset of each chunk's tag in the good stream. Each damaged case below starts from one of
  // them.
  const size_t Grid = Find(Good, "DGRD");
  const size_t Curve = Find(Good, "EnvG");
  const size_t Lut = Find(Good, "3DLB");
  const size_t Mask = Find(Good, "3DLA");
  const size_t Log = Find(Good, "1DLB");
  // A copy of Good with one int32 overwritten at At.
  const auto With = [&](size_t At, uint32_t V) {
    std::string S = Good;
    PutInt32(S, At, V);
    return S;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;  // nullptr: any message
  } Cases[] = {
      {"empty", "", "Can not load preset: file test.luc is empty"},
      {"three bytes", Good.substr(0, 3), "Can not load preset test.luc: its 3 bytes are too few for a preset."},
      {"wrong magic", "KRMX" + Good.substr(4), "Error: test.luc is not a Kromel preset."},
      {"header cut", Good.substr(0, 10), "Error: test.luc is not a Kromel preset."},
      {"header only", Good.substr(0, 16), nullptr},
      {"controls cut", Good.substr(0, 100), nullptr},
      {"controls size huge", With(20, 0x7FFFFFFF), nullptr},
      {"controls size negative", With(20, 0x80000000), nullptr},
      {"controls count beyond size", With(24, 100000), nullptr},
      {"controls count negative", With(24, 0xFFFFFFFF), nullptr},
      {"grid cut", Good.substr(0, Grid + 30), nullptr},
      {"grid garbage", With(Grid + 4, 0xFFFFFFFF), nullptr},
      {"curve count huge", With(Curve + 12, 100000), nullptr},
      {"curve record size negative", With(Curve + 16, 0xFFFFFFF0), nullptr},
      {"curve cut", Good.substr(0, Curve + 40), nullptr},
      {"curve tag", With(Curve, 0x47766E46), nullptr},
      {"lut levels huge", With(Lut + 8, 100000), nullptr},
      {"lut cut", Good.substr(0, Lut + 60), nullptr},
      {"mask lut cut", Good.substr(0, Mask + 500), nullptr},
      {"mask lut tag", With(Mask, 0x41414141), nullptr},
      {"log lut count huge", With(Log + 8, 0x40000000), nullptr},
      {"log lut cut", Good.substr(0, Good.size() - 3), nullptr},
      {"reference colour cut", Good.substr(0, Lut - 6), nullptr},
  };
  // Reports go where the program sends them: the readers' own reports join
  // the one message that names the file.
  ErrorMessageProc = &DebugShowMessage;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBoundPreset B;
    // B is moved off its defaults, so that a partial load would show in its saved bytes.
    B.Preset.ABGrid->Highlights->Grid.Dots[0][0].X = 4321;
    B.Preset.MaskUnit()->MaskType->SetValue(4);
    const std::string Before = B.Save();
    Sink.Clear();
    int32_t Version = 0;
    TMemoryStream S(C.Bytes);
    // KeepMask is true, so the test can also check that a failed load sets neither the keep-mask
    // switch nor any isolation.
    EXPECT_FALSE(LoadPresetFromStream(B.Preset, B.Registry(), S, "test.luc", true, Version));
    // After a failure the stream is back at its start.
    EXPECT_EQ(S.Position(), 0);
    EXPECT_TRUE(B.Save() == Before);
    EXPECT_FALSE(B.Preset.MaskUnit()->MaskType->Isolate);
    EXPECT_FALSE(B.Preset.MaskUnit()->MaskLUTIsolate);
    EXPECT_EQ(B.Preset.TabSwitches->GetSwitch(TabSwitchKeepMask), 0);
    // Mended: a damaged preset said only the reader's report ("Exception
    // in T3DLut.LoadFromStream 1"), which names no file.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Errors().empty());
    // With no fixed text, the one message must begin with the damaged-file sentence.
    if (C.Message != nullptr) EXPECT_EQ(Messages().back(), C.Message);
    else EXPECT_EQ(Messages().back().rfind("Can not load preset test.luc: it is damaged; nothing was loaded.", 0), 0u)
        << Messages().back();
    // The reader's own report must not leak into the message.
    EXPECT_EQ(Messages().back().find("Exception"), std::string::npos) << Messages().back();
    // Clears the captured messages so each case is checked on its own.
    ResetMessageState();
  }
}

TEST_F(BinaryPresetTest, DamagedBytesEitherLoadOrChangeNothing) {
  TBoundPreset Source;
  ChangeEverything(Source);
  const std::string Good = Source.Save();
  // Flips stay before the mask LUT tag.
  const size_t End = Find(Good, "3DLA");
  TBoundPreset B;
  const std::string Before = B.Save();
  // About forty positions spread over the header, controls, grids and curves.
  const size_t Step = std::max<size_t>(7, End / 40) | 1;
  for (size_t At = 4; At < End; At += Step) {
    std::string Bad = Good;
    // XOR with 0xA5 flips four bits of the byte.
    Bad[At] = char(Bad[At] ^ 0xA5);
    int32_t Version = 0;
    // Either the load fails and B is unchanged, or it succeeds and the result must save and
    // reload.
    if (!B.Load(Bad, Version)) {
      ASSERT_TRUE(B.Save() == Before) << At;
    } else {
      // A load that succeeded leaves a preset that saves and reloads.
      TBoundPreset C;
      ASSERT_TRUE(C.Load(B.Save(), Version)) << At;
      // B is loaded back to its default bytes, so every flip starts from Before.
      ASSERT_TRUE(B.Load(Before, Version));
    }
  }
}

// Mended: a version newer than this program's (2^31 - 1 among them) read
// as the current one; it is refused, naming the file.
TEST_F(BinaryPresetTest, NewerOrNegativeVersionsAreRefusedNamingTheFile) {
  TBoundPreset A;
  ChangeEverything(A);
  std::string Bytes = A.Save();
  // Includes the largest int32 and 0xFFFFFFFF, which reads as -1 in a signed field.
  for (uint32_t V : {52u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(V);
    PutInt32(Bytes, 8, V);
    TBoundPreset B;
    const std::string Before = B.Save();
    Sink.Clear();
    int32_t Version = 0;
    TMemoryStream S(Bytes);
    EXPECT_FALSE(LoadPresetFromStream(B.Preset, B.Registry(), S, "test.luc", false, Version));
    EXPECT_TRUE(B.Save() == Before);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can not load preset test.luc: its version " + std::to_string(V) +
                                                   " is newer than this program reads (51)."});
    S.SetPosition(0);
    // The whole-stream check refuses the same bytes.
    EXPECT_FALSE(PresetStreamReadsWhole(S));
  }
  // With the current version restored, the same bytes load and save exactly as A does.
  PutInt32(Bytes, 8, uint32_t(PresetStreamVersion));
  TBoundPreset C;
  int32_t Version = 0;
  ASSERT_TRUE(C.Load(Bytes, Version));
  EXPECT_TRUE(C.Save() == A.Save());
}

TController* FirstControl(TBoundPreset& B) {
  int32_t Sub = 0;
  // The owner of registry number 1, whichever control that is.
  return B.Registry().OwnerOf(1, Sub);
}

// The plug-in link hands the preset over as "LutPreset<n>.luc".
class PluginPresetTest : public testing::TCaptureTest {};

TEST_F(PluginPresetTest, DocumentSevenGivesAPresetFileThatLoadsAsThePreset) {
  testing::TTestTempDir Dir("kromel_plugin_preset");
  TBoundPreset Sent;
  ASSERT_NE(FirstControl(Sent), nullptr);
  const float Default = FirstControl(Sent)->GetControllerValueS();
  // Chosen on the other side of 0.5 from the default, so it always differs from it.
  const float Graded = Default > 0.5f ? 0.125f : 0.875f;
  FirstControl(Sent)->SetControllerValueS(Graded);

  testing::TFakePlugin Plugin(Dir.Path.string());
  Plugin.SetDocument(7, "Shot");
  testing::TPluginHostDouble Host;
  // The host writes the sent preset with the embedded-preset flag set.
  Host.SaveFile = [&](const std::string& Name) {
    return SavePresetToBinaryFile(Sent.Preset, Sent.Registry(), Name, true);
  };
  TKromelPluginLink Link(Host, Dir.Path.string());
  // The link is opened and an image opened before the preset is saved.
  ASSERT_TRUE(Link.KromelSMOpen(true) && Link.KromelSMImageOpen());
  ASSERT_TRUE(Link.KromelSMSavePreset());
  // Document 7 gives the name LutPreset7.luc.
  const std::string File = Dir.File("LutPreset7.luc");
  EXPECT_EQ(Host.SavedFiles, std::vector<std::string>{File});
  EXPECT_EQ(testing::ReadText(File).substr(0, 4), "KRMP");

  TBoundPreset Received;
  // Received starts at the default, so reading Graded after the load can only come from the file.
  ASSERT_FLOAT_EQ(FirstControl(Received)->GetControllerValueS(), Default);
  ASSERT_TRUE(LoadPresetFromBinaryFile(Received.Preset, Received.Registry(), File));
  EXPECT_FLOAT_EQ(FirstControl(Received)->GetControllerValueS(), Graded);
  EXPECT_TRUE(Silent());
}

TEST_F(PluginPresetTest, UnwritableFolderIsReported) {
  TBoundPreset Sent;
  EXPECT_FALSE(SavePresetToBinaryFile(Sent.Preset, Sent.Registry(),
                                      "/nonexistent-folder/LutPreset1.luc", false));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Can not save preset, failed to create file "
                            "/nonexistent-folder/LutPreset1.luc: No such file or directory"});
  // Loading from a path that does not exist fails too.
  EXPECT_FALSE(LoadPresetFromBinaryFile(Sent.Preset, Sent.Registry(), "/nonexistent-folder/x"));
}

}  // namespace
}  // namespace kromel
