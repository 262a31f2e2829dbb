/*
 * Tests the undo/redo list: recording states, trimming them by count and by memory, moving with
 * Undo, Redo and GoToState into a memory stream, filling a list box, and comparing states stored
 * in parts. Each test builds its own list through AddState, mostly via Record, then reads Count,
 * Current, State and GetTotalSize to check the result.
 */
#include "params/undo_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kromel {
namespace {

// State I: Size bytes of value I % 256, caption "Step I".
void Record(TUndoRedoList& L, int32_t I, int32_t Size = 1024) {
  // Every byte is I % 256, so a state's first byte shows which step made it.
  const std::vector<uint8_t> Bytes(size_t(Size), uint8_t(I % 256));
  L.AddState(Bytes.data(), Size, "Step " + std::to_string(I));
}

TEST(UndoRedoList, KeepsTheBaseStateAndAtMostOneHundredStates) {
  TUndoRedoList L;
  for (int32_t I = 0; I < 150; ++I) Record(L, I);
  // The count stays capped at 100 however many states are recorded.
  ASSERT_EQ(L.Count(), 100);
  EXPECT_EQ(L.Current, 99);
  // The base state survives the cap: it is still step 0, with its first byte 0.
  EXPECT_EQ(L.State(0).Caption, "Step 0");
  EXPECT_EQ(L.State(0).Data.Joined()[0], 0);
  // 150 recorded and 100 held leaves the base plus steps 51 to 149, which are 99 states, so step 1
  // to step 50 were dropped oldest first.
  EXPECT_EQ(L.State(1).Caption, "Step 51");
  EXPECT_EQ(L.State(99).Caption, "Step 149");
  // 100 states of 1024 bytes each.
  EXPECT_EQ(L.GetTotalSize(), 100 * 1024);
}

TEST(UndoRedoList, MemoryLimitTrimsOnlyOnceTenStatesAreHeld) {
  TUndoRedoList L;
  // The default limit is 512 MiB, and the total is a 64-bit figure so it can exceed what an int32
  // holds.
  EXPECT_EQ(L.MaxMemory, 512 * 1024 * 1024);
  static_assert(std::is_same_v<decltype(L.GetTotalSize()), int64_t>);
  // 100 MB states against 512 MiB, scaled down: 1000 bytes against 5120.
  L.MaxMemory = 5120;
  for (int32_t I = 0; I < 10; ++I) {
    Record(L, I, 1000);
    // Nine states of 1000 bytes already pass 5120 yet nothing is trimmed; only the tenth record
    // trims, back to nine.
    EXPECT_EQ(L.Count(), I < 9 ? I + 1 : 9) << I;
  }
  // Trimming kept the base state and dropped step 1, the oldest after it.
  EXPECT_EQ(L.State(1).Caption, "Step 2");
  for (int32_t I = 10; I < 15; ++I) {
    Record(L, I, 1000);
    // Each later record makes ten and one is dropped again, so nine stay held even though their
    // 9000 bytes still exceed MaxMemory.
    EXPECT_EQ(L.Count(), 9);
    EXPECT_EQ(L.Current, 8);
  }
  EXPECT_EQ(L.State(0).Caption, "Step 0");
  EXPECT_EQ(L.GetTotalSize(), 9000);
}

TEST(UndoRedoList, UndoRedoAndGoToStateCopyBytesKeepingThePosition) {
  TUndoRedoList L;
  TMemoryStream S;
  std::string Caption;
  // An empty list has no state to go to or undo.
  EXPECT_FALSE(L.GoToState(0, S));
  EXPECT_FALSE(L.Undo(S, Caption));
  // The states are 10 to 13 bytes long, so the stream size shows which state was copied out.
  for (int32_t I = 0; I < 4; ++I) Record(L, I, 10 + I);
  // Current is already the newest state, so there is nothing to redo.
  EXPECT_FALSE(L.Redo(S, Caption));
  EXPECT_EQ(L.GetUndoCaption(), "Step 3");
  EXPECT_EQ(L.GetRedoCaption(), "");

  // A stream of 100 bytes at position 5: Undo replaces its contents with state 2's 12 bytes but
  // leaves the position at 5.
  S.SetSize(100);
  S.SetPosition(5);
  ASSERT_TRUE(L.Undo(S, Caption));
  EXPECT_EQ(Caption, "Step 3");
  EXPECT_EQ(L.Current, 2);
  EXPECT_EQ(S.Size(), 12);
  EXPECT_EQ(S.Position(), 5);
  // The last byte carries state 2's fill value.
  EXPECT_EQ(S.Memory()[11], 2);
  ASSERT_TRUE(L.Redo(S, Caption));
  // Undo reported the caption of the state it left and Redo that of the state it reaches, so both
  // say "Step 3".
  EXPECT_EQ(Caption, "Step 3");
  EXPECT_EQ(S.Size(), 13);

  // An index out of range is clamped: -7 goes to the base state, and 99 to the last state, 3.
  ASSERT_TRUE(L.GoToState(-7, S));
  EXPECT_EQ(L.Current, 0);
  EXPECT_FALSE(L.Undo(S, Caption));
  // At the base state there is nothing to undo, even with redo states.
  EXPECT_EQ(L.GetUndoCaption(), "");
  EXPECT_EQ(L.GetRedoCaption(), "Step 1");
  ASSERT_TRUE(L.GoToState(99, S));
  EXPECT_EQ(L.Current, 3);
  EXPECT_EQ(S.Size(), 13);
}

TEST(UndoRedoList, RecordingAfterUndoDropsTheRedoStates) {
  TUndoRedoList L;
  TMemoryStream S;
  std::string Caption;
  // Five 8-byte states; two undos leave Current at 2 with steps 3 and 4 as redo states.
  for (int32_t I = 0; I < 5; ++I) Record(L, I, 8);
  ASSERT_TRUE(L.Undo(S, Caption));
  ASSERT_TRUE(L.Undo(S, Caption));
  Record(L, 9, 8);
  // Recording replaced steps 3 and 4 with step 9: the list is steps 0, 1, 2 and 9, 4 x 8 = 32
  // bytes.
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(L.Current, 3);
  EXPECT_EQ(L.State(3).Caption, "Step 9");
  EXPECT_EQ(L.State(2).Caption, "Step 2");
  EXPECT_EQ(L.GetTotalSize(), 32);
  EXPECT_FALSE(L.CanRedo());
  EXPECT_TRUE(L.CanUndo());
}

TEST(UndoRedoList, FillListBoxShowsOneLinePerStateAndSelectsCurrent) {
  TUndoRedoList L;
  for (int32_t I = 0; I < 3; ++I) Record(L, I, 4);
  TMemoryStream S;
  L.GoToState(1, S);
  // The box starts with five stale items and index 4; filling replaces them with one caption per
  // state and selects Current, 1.
  TUndoListBox Box{{"a", "b", "c", "d", "e"}, 4};
  L.FillListBox(Box);
  EXPECT_EQ(Box.Items, (std::vector<std::string>{"Step 0", "Step 1", "Step 2"}));
  EXPECT_EQ(Box.ItemIndex, 1);
  // A default box is filled the same way.
  TUndoListBox Empty;
  L.FillListBox(Empty);
  EXPECT_EQ(Empty.Items.size(), 3u);
  EXPECT_EQ(Empty.ItemIndex, 1);
}

TEST(UndoRedoList, CaptionsAreCutTo255CharactersAndBadSizesRecordNothing) {
  TUndoRedoList L;
  std::string Long;
  // 300 two-byte characters make 600 bytes; the cut to 255 characters leaves 510 bytes, so it
  // counts UTF-8 characters rather than bytes.
  for (int32_t I = 0; I < 300; ++I) Long += "\xC3\xA9";  // e acute, two bytes
  // A negative size, or null data with a positive size, still records a state, but one with no
  // bytes.
  L.AddState(nullptr, -5, Long);
  L.AddState(nullptr, 1000, "no data");
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.State(0).Caption.size(), 510u);
  EXPECT_EQ(L.State(0).Size, 0);
  EXPECT_EQ(L.State(1).Size, 0);
  EXPECT_EQ(L.GetTotalSize(), 0);
  // Deleting the current state keeps Current inside the list.
  L.DeleteState(1);
  // An index past the end leaves Current at 0.
  L.DeleteState(7);
  EXPECT_EQ(L.Current, 0);
  TMemoryStream S;
  // The last state, with no bytes, still counts as found and empties the stream.
  EXPECT_TRUE(L.GetLastState(S));
  EXPECT_EQ(S.Size(), 0);
}

// States in parts: equal by their bytes however they are parted, the
// shared part kept rather than copied, and undo gives the joined bytes.
TEST(UndoRedoList, StatesInPartsShareTheirLargePart) {
  const auto Big = std::make_shared<const std::string>(5000, 'L');
  const auto Parted = [&](const std::string& Head, std::shared_ptr<const std::string> Shared,
                          const std::string& Tail) {
    TUndoBytes B;
    B.Head = Head;
    B.Shared = std::move(Shared);
    B.Tail = Tail;
    return B;
  };
  const TUndoBytes A = Parted("head", Big, "tail");
  const std::string Flat = "head" + *Big + "tail";
  EXPECT_EQ(A.Joined(), Flat);
  EXPECT_EQ(A.Size(), int64_t(Flat.size()));
  struct TCase {
    const char* Name;
    TUndoBytes Other;
    bool Same;
  };
  // Equality compares the joined bytes: the same bytes split another way, such as one 'L' moved
  // from the shared part into the head, are equal.
  const TCase Cases[] = {
      {"same parts", Parted("head", Big, "tail"), true},
      {"a copy of the shared part", Parted("head", std::make_shared<const std::string>(*Big), "tail"), true},
      {"parted elsewhere", Parted("headL", std::make_shared<const std::string>(4999, 'L'), "tail"), true},
      {"flat", Parted(Flat, nullptr, ""), true},
      {"another tail", Parted("head", Big, "tall"), false},
      {"another shared byte", Parted("head", std::make_shared<const std::string>(std::string(4999, 'L') + "M"), "tail"), false},
      {"shorter", Parted("head", Big, "tai"), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The comparison is checked from both sides.
    EXPECT_EQ(A == C.Other, C.Same);
    EXPECT_EQ(C.Other == A, C.Same);
  }
  TUndoRedoList L;
  L.AddState(A, "One");
  L.AddState(Parted("other", Big, "tail"), "Two");
  // Both states hold the very same shared object.
  EXPECT_EQ(L.State(0).Data.Shared.get(), L.State(1).Data.Shared.get());
  EXPECT_TRUE(L.StateEquals(0, Flat.data(), int32_t(Flat.size())));
  EXPECT_TRUE(L.StateEquals(0, Parted(Flat, nullptr, "")));
  EXPECT_FALSE(L.StateEquals(1, A));
  // The total sums the joined sizes: 5008 for "One" and 5 + 5000 + 4 = 5009 for "Two".
  EXPECT_EQ(L.GetTotalSize(), A.Size() + int64_t(Flat.size()) + 1);
  TMemoryStream S;
  std::string Caption;
  // Undo from "Two" to "One" writes One's parts joined into one run of bytes.
  ASSERT_TRUE(L.Undo(S, Caption));
  EXPECT_EQ(S.Bytes(), Flat);
}

}  // namespace
}  // namespace kromel
