#include "session/session_swatches.h"

#include <gtest/gtest.h>

#include "colour/contrast_clip.h"
#include "foundation/recent_files.h"
#include "lut/lut.h"
#include "platform/prompt.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel {
namespace {

// A LUT that swaps red and blue and darkens green: every colour but greys
// on the diagonal changes.
void MakeSwapLut(T3DLut& L) {
  ASSERT_TRUE(L.SetSize(17));
  L.SetDefault();
  for (int32_t I = 0; I < L.Count; ++I) {
    std::swap(L.R[I], L.B[I]);
    L.G[I] *= 0.5f;
  }
}

class SwatchTest : public testing::TCaptureTest {
 protected:
  void SetUp() override {
    TCaptureTest::SetUp();
    DefaultHeadlessPrompt().Clear();
    MakeSwapLut(Lut);
  }
  void TearDown() override {
    DefaultHeadlessPrompt().Clear();
    TCaptureTest::TearDown();
  }
  testing::TTestTempDir Dir{"kromel_swatches"};
  T3DLut Lut;
};

TEST_F(SwatchTest, LocalSwatchesShowTheColourThroughTheLutAndGlobalOnesThemselves) {
  TSwatchList L;
  L.Add(0x204080, false, &Lut);  // TColor: red 0x80, green 0x40, blue 0x20
  L.Add(0x204080, true, &Lut);
  ASSERT_EQ(L.Items.size(), 2u);
  EXPECT_EQ(L.Items[0].Status, "L");
  EXPECT_EQ(L.Items[0].Color1, 0x204080u);
  // Red and blue swapped, green halved.
  EXPECT_EQ(L.Items[0].Color2, 0x802020u);
  EXPECT_EQ(L.Items[1].Status, "G");
  EXPECT_EQ(L.Items[1].Color2, 0x204080u);

  // Toggling turns each into the other kind with Color2 to match; twice
  // restores it.
  ASSERT_TRUE(L.ToggleStatus(0, &Lut));
  ASSERT_TRUE(L.ToggleStatus(1, &Lut));
  EXPECT_EQ(L.Items[0].Status, "G");
  EXPECT_EQ(L.Items[0].Color2, 0x204080u);
  EXPECT_EQ(L.Items[1].Status, "L");
  EXPECT_EQ(L.Items[1].Color2, 0x802020u);
  ASSERT_TRUE(L.ToggleStatus(0, &Lut));
  EXPECT_EQ(L.Items[0].Status, "L");
  EXPECT_FALSE(L.ToggleStatus(2, &Lut));

  // Without a LUT a local swatch shows its colour twice.
  L.Refresh(nullptr);
  EXPECT_EQ(L.Items[0].Color2, 0x204080u);
  L.Refresh(&Lut);
  EXPECT_EQ(L.Items[0].Color2, 0x802020u);

  ASSERT_TRUE(L.Delete(0));
  ASSERT_EQ(L.Items.size(), 1u);
  EXPECT_EQ(L.Items[0].Status, "L");
  EXPECT_FALSE(L.Delete(1));
  L.Clear();
  EXPECT_TRUE(L.Items.empty());
  EXPECT_TRUE(Silent());
}

TEST_F(SwatchTest, SwapSortAndDeleteTheRest) {
  TSwatchList L;
  L.Add(0xFFFFFF, false, &Lut);  // brightness 255
  L.Add(0x0000FF, true, &Lut);   // red 125
  L.Add(0xFF0000, false, &Lut);  // blue 66
  L.Add(0x00FF00, true, &Lut);   // green 212
  L.Add(0x0000FE, false, &Lut);  // red 125 too, after the other
  EXPECT_EQ(ColorBrightness(0x0000FF), 125);
  EXPECT_EQ(ColorBrightness(0xFF0000), 66);
  EXPECT_EQ(ColorBrightness(0x00FF00), 212);
  L.SortByLuminance();
  const uint32_t Sorted[] = {0xFF0000, 0x0000FF, 0x0000FE, 0x00FF00, 0xFFFFFF};
  const char* Kinds[] = {"L", "G", "L", "G", "L"};
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_EQ(L.Items[I].Color1, Sorted[I]) << I;
    EXPECT_EQ(L.Items[I].Status, Kinds[I]) << I;
  }
  // Swapping twice restores every kind and second colour.
  const std::vector<TColorSwatch> Was = L.Items;
  L.SwapKinds(&Lut);
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_NE(L.Items[I].Status, Was[I].Status);
    EXPECT_EQ(L.Items[I].Color2, L.Items[I].Global() ? L.Items[I].Color1 : SwatchThroughLut(&Lut, L.Items[I].Color1));
  }
  L.SwapKinds(&Lut);
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_EQ(L.Items[I].Status, Was[I].Status);
    EXPECT_EQ(L.Items[I].Color2, Was[I].Color2);
  }
  EXPECT_TRUE(L.DeleteFrom(2));
  EXPECT_EQ(L.Items.size(), 2u);
  EXPECT_FALSE(L.DeleteFrom(2));
}

TEST_F(SwatchTest, DraggingMovesASwatchOnlyAmongItsOwnKind) {
  // Colour = position in the list at the start; "L" and "G" by the string.
  auto Make = [](const char* Kinds) {
    TSwatchList L;
    for (uint32_t I = 0; Kinds[I] != 0; ++I) L.Items.push_back({I, I, std::string(1, Kinds[I])});
    return L;
  };
  auto Order = [](const TSwatchList& L) {
    std::string S;
    for (const TColorSwatch& W : L.Items) S += W.Status + std::to_string(W.Color1);
    return S;
  };
  const struct {
    int32_t Drag, Target, Lands;
    const char* After;
  } Cases[] = {
      {0, 2, 2, "L2G1L0G3L4"},   // down onto the next local
      {0, 3, 2, "L2G1L0G3L4"},   // over a global: back to the last local before it
      {0, 4, 4, "L2G1L4G3L0"},   // to the end, the globals where they were
      {4, 0, 0, "L4G1L0G3L2"},   // up to the top
      {4, 1, 2, "L0G1L4G3L2"},   // over a global going up: the next local after it
      {1, 4, 3, "L0G3L2G1L4"},   // a global among the globals only
      {2, 2, 2, "L0G1L2G3L4"},   // onto itself: nothing
      {2, -5, 0, "L2G1L0G3L4"},  // above the list: the first place
  };
  for (const auto& C : Cases) {
    TSwatchList L = Make("LGLGL");
    EXPECT_EQ(L.DragTo(C.Drag, C.Target), C.Lands) << C.Drag << " to " << C.Target;
    EXPECT_EQ(Order(L), C.After) << C.Drag << " to " << C.Target;
  }
  // One drag in steps ends where one jump ends.
  TSwatchList Steps = Make("LGLGL");
  int32_t D = 0;
  for (int32_t T = 1; T <= 4; ++T) D = Steps.DragTo(D, T);
  EXPECT_EQ(D, 4);
  EXPECT_EQ(Order(Steps), "L2G1L4G3L0");
}

TEST_F(SwatchTest, LayoutStacksOneColumnWhenNarrowElseLocalLeftAndGlobalRight) {
  const struct {
    const char* Kinds;  // L / G in list order
    int32_t Width;
    std::vector<TSwatchBounds> Bounds;
    int32_t Rows, Height;
    bool Caption;
  } Cases[] = {
      {"", 300, {}, 0, 15, true},
      {"", 600, {}, 0, 15, true},
      {"L", 300, {{0, 0, 246, 35}}, 1, 35, false},
      {"LGL", 492, {{0, 0, 246, 35}, {0, 34, 246, 35}, {0, 68, 246, 35}}, 3, 103, false},
      {"LGL", 493, {{0, 0, 246, 35}, {246, 0, 246, 35}, {0, 34, 246, 35}}, 2, 69, false},
      {"GGGL", 800, {{246, 0, 246, 35}, {246, 34, 246, 35}, {246, 68, 246, 35}, {0, 0, 246, 35}}, 3, 103,
       false},
  };
  for (const auto& C : Cases) {
    std::vector<TColorSwatch> S;
    for (const char* K = C.Kinds; *K; ++K) S.push_back({0, 0, std::string(1, *K)});
    const TSwatchLayout L = ArrangeColorSwatches(S, C.Width);
    SCOPED_TRACE(std::string(C.Kinds) + " at " + std::to_string(C.Width));
    EXPECT_EQ(L.Bounds, C.Bounds);
    EXPECT_EQ(L.Rows, C.Rows);
    EXPECT_EQ(L.Height, C.Height);
    EXPECT_EQ(L.Caption, C.Caption);
  }
}

TEST_F(SwatchTest, PaletteImageHoldsTheChosenKindsWithAlphaForTheKind) {
  TSwatchList L;
  L.Add(0x0000FF, false, &Lut);  // red, local
  L.Add(0xFF0000, true, &Lut);   // blue, global
  L.Add(0x00FF00, false, &Lut);  // green, local
  TImage32 I;
  ASSERT_TRUE(L.GetSwatchesImage(I, true, true));
  ASSERT_EQ(I.Width, 3);
  ASSERT_EQ(I.Height, 1);
  // BGRA values: byte 0 blue, byte 3 alpha.
  EXPECT_EQ(I.Pixels[0].Value, 0xFFFF0000u);
  EXPECT_EQ(I.Pixels[1].Value, 0x000000FFu);
  EXPECT_EQ(I.Pixels[2].Value, 0xFF00FF00u);
  ASSERT_TRUE(L.GetSwatchesImage(I, false, true));
  ASSERT_EQ(I.Width, 1);
  EXPECT_EQ(I.Pixels[0].Value, 0x000000FFu);
  ASSERT_TRUE(L.GetSwatchesImage(I, true, false));
  EXPECT_EQ(I.Width, 2);
  TSwatchList Empty;
  EXPECT_FALSE(Empty.GetSwatchesImage(I, true, true));
  EXPECT_EQ(I.Pixels, nullptr);
}

TEST_F(SwatchTest, FilesRoundTripKindsAndAskBeforeReplacingAList) {
  TSwatchList L;
  L.Add(0x123456, false, &Lut);
  L.Add(0xABCDEF, true, &Lut);
  TRecentFiles Recent;
  const std::string F = Dir.File("set.aco");
  ASSERT_TRUE(L.Save(F, true, Recent));
  ASSERT_EQ(Recent.Names.GetCount(), 1);
  EXPECT_EQ(Recent.Names.Get(0), F);

  // The bytes: version 1, two colours, each RGB space 0 with w, x, y = red,
  // green, blue * 257 and z = alpha * 257, big-endian words.
  const std::vector<uint8_t> B = testing::ReadBytes(F);
  const std::vector<uint8_t> Expected = {0, 1, 0, 2,                                      //
                                         0, 0, 0x56, 0x56, 0x34, 0x34, 0x12, 0x12, 0xFF, 0xFF,  //
                                         0, 0, 0xEF, 0xEF, 0xCD, 0xCD, 0xAB, 0xAB, 0, 0};
  EXPECT_EQ(B, Expected);

  THeadlessPrompt& P = DefaultHeadlessPrompt();
  // Into an empty list: nothing asked.
  TSwatchList Back;
  ASSERT_EQ(Back.Load(F, &Lut, Recent), TSwatchList::TLoadResult::Loaded);
  EXPECT_TRUE(P.Questions().empty());
  ASSERT_EQ(Back.Items.size(), 2u);
  EXPECT_EQ(Back.Items[0].Color1, 0x123456u);
  EXPECT_EQ(Back.Items[0].Status, "L");
  EXPECT_EQ(Back.Items[0].Color2, SwatchThroughLut(&Lut, 0x123456));
  EXPECT_EQ(Back.Items[1].Color1, 0xABCDEFu);
  EXPECT_EQ(Back.Items[1].Status, "G");

  // Into a filled list: Cancel changes nothing, No appends, Yes replaces.
  P.QueueAnswers({TPromptAnswer::Cancel, TPromptAnswer::No, TPromptAnswer::Yes});
  EXPECT_EQ(Back.Load(F, &Lut, Recent), TSwatchList::TLoadResult::Cancelled);
  EXPECT_EQ(Back.Items.size(), 2u);
  ASSERT_EQ(P.Questions().size(), 1u);
  EXPECT_EQ(P.Questions()[0].Title, "Confirmation");
  EXPECT_EQ(P.Questions()[0].Text,
            "You have colors in your color swatches panel, and loading a new colors set. Do you want to clear "
            "your current colors list?");
  EXPECT_EQ(Back.Load(F, &Lut, Recent), TSwatchList::TLoadResult::Loaded);
  EXPECT_EQ(Back.Items.size(), 4u);
  EXPECT_EQ(Back.Load(F, &Lut, Recent), TSwatchList::TLoadResult::Loaded);
  EXPECT_EQ(Back.Items.size(), 2u);

  // Only the reference (global) swatches; they come back global.
  const std::string G = Dir.File("global.aco");
  ASSERT_TRUE(L.Save(G, false, Recent));
  EXPECT_EQ(Recent.Names.Get(0), G);
  TSwatchList Only;
  ASSERT_EQ(Only.Load(G, &Lut, Recent), TSwatchList::TLoadResult::Loaded);
  ASSERT_EQ(Only.Items.size(), 1u);
  EXPECT_EQ(Only.Items[0].Status, "G");
  EXPECT_EQ(Only.Items[0].Color1, 0xABCDEFu);
  EXPECT_TRUE(Silent());
}

TEST_F(SwatchTest, FailuresSayWhatFailedAndChangeNothing) {
  TRecentFiles Recent;
  TSwatchList L;
  // Nothing chosen: the writer's refusal and the failure message.
  EXPECT_FALSE(L.Save(Dir.File("none.aco"), true, Recent));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to save color swatches to " + Dir.File("none.aco")});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "No colors to save!");
  // A folder that does not exist.
  L.Add(0x808080, false, &Lut);
  const std::string Bad = Dir.File("missing/dir/x.aco");
  EXPECT_FALSE(L.Save(Bad, true, Recent));
  EXPECT_EQ(Messages().back(), "Failed to save color swatches to " + Bad);
  EXPECT_EQ(Recent.Names.GetCount(), 0);
  // An unreadable file loads nothing and asks nothing.
  EXPECT_EQ(L.Load(Dir.File("absent.aco"), &Lut, Recent), TSwatchList::TLoadResult::Failed);
  EXPECT_EQ(L.Items.size(), 1u);
  EXPECT_TRUE(DefaultHeadlessPrompt().Questions().empty());
  EXPECT_EQ(Recent.Names.GetCount(), 0);
}

}  // namespace
}  // namespace kromel
