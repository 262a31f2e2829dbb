#include "session/view_display_mode.h"

#include <gtest/gtest.h>

namespace kromel {
namespace {

// The mode items and the "Show Reference" tick never disagree: a step
// table from the start, each row the mode and tick after it.
TEST(ViewModeState, ModeItemsAndShowReferenceAreOneState) {
  using M = TViewMode;
  struct TStep {
    int Tick;  // -1: select Item; 0/1: untick/tick
    M Item;
    M Mode;
    bool Shown;
  };
  const TStep Steps[] = {
      {1, M::Result, M::Reference, true},              // tick in one picture
      {-1, M::CompareSideBySide, M::CompareSideBySide, true},  // a comparison keeps it
      {-1, M::CompareSplit, M::CompareSplit, true},
      {0, M::Result, M::CompareSplit, false},          // untick keeps the comparison
      {1, M::Result, M::CompareSplit, true},
      {-1, M::Before, M::Before, false},               // one picture: the item decides
      {1, M::Result, M::Reference, true},
      {0, M::Result, M::Result, false},
      {-1, M::Reference, M::Reference, true},
      {-1, M::CompareStacked, M::CompareStacked, true},
      {-1, M::Result, M::Result, false},
      {0, M::Result, M::Result, false},
      {-1, M::Before, M::Before, false},
      {0, M::Result, M::Before, false},                // untick leaves Before alone
  };
  TViewModeState S;
  EXPECT_EQ(S.Mode(), M::Result);
  EXPECT_FALSE(S.ShowReference());
  int Row = 0;
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Row++);
    if (Step.Tick < 0)
      S.Select(Step.Item);
    else
      S.SetShowReference(Step.Tick == 1);
    EXPECT_EQ(S.Mode(), Step.Mode);
    EXPECT_EQ(S.ShowReference(), Step.Shown);
    EXPECT_EQ(S.Compare(), IsCompareMode(Step.Mode));
    EXPECT_EQ(S.ShowBefore(), Step.Mode == M::Before);
  }
}

// The graded pane shows the before image only while comparing: it holds
// from one comparison to another and ends with one picture.
TEST(ViewModeState, TheGradedPaneShowsBeforeOnlyWhileComparing) {
  using M = TViewMode;
  struct TStep {
    int Action;  // -1: select Item; 0/1: graded before off/on; 2/3: untick/tick
    M Item;
    bool GradedBefore;
  };
  const TStep Steps[] = {
      {1, M::Result, false},           // one picture: nothing to switch
      {-1, M::CompareSideBySide, false},
      {1, M::Result, true},
      {3, M::Result, true},            // the reference in the other pane
      {-1, M::CompareSplit, true},     // another comparison keeps it
      {2, M::Result, true},
      {0, M::Result, false},
      {1, M::Result, true},
      {-1, M::Before, false},          // one picture ends it
      {-1, M::CompareStacked, false},
      {1, M::Result, true},
      {-1, M::Result, false},
  };
  TViewModeState S;
  int Row = 0;
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Row++);
    if (Step.Action < 0)
      S.Select(Step.Item);
    else if (Step.Action < 2)
      S.SetGradedBefore(Step.Action == 1);
    else
      S.SetShowReference(Step.Action == 3);
    EXPECT_EQ(S.GradedBefore(), Step.GradedBefore);
    EXPECT_EQ(S.ShowBefore(), S.Mode() == M::Before);
  }
}

}  // namespace
}  // namespace kromel
