// A page's wrappers around a control's handler go with the page, whatever
// order the pages go in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/pages/bound_handlers.h"

namespace kromel {
namespace {

TEST(BoundHandlers, EachWrapperGoesWithItsOwnerAndTheFirstHandlerComesBack) {
  std::string Ran;
  TNotifyEvent Event = [&](void*) { Ran += "h"; };
  {
    TBoundHandlers Page;
    Page.Before(Event, [&] { Ran += "a"; });
    Page.Guard(Event, [&] {
      Ran += "b";
      return true;
    });
    Event(nullptr);
    EXPECT_EQ(Ran, "bah");
  }
  Ran.clear();
  Event(nullptr);
  EXPECT_EQ(Ran, "h");

  // Two owners, nested: when the inner goes, the outer's wrapper is back.
  auto First = std::make_unique<TBoundHandlers>();
  First->Before(Event, [&] { Ran += "1"; });
  {
    TBoundHandlers Second;
    Second.Guard(Event, [&] {
      Ran += "2";
      return false;
    });
    Ran.clear();
    Event(nullptr);
    EXPECT_EQ(Ran, "2");
  }
  Ran.clear();
  Event(nullptr);
  EXPECT_EQ(Ran, "1h");
  First.reset();
  Ran.clear();
  Event(nullptr);
  EXPECT_EQ(Ran, "h");
}

}  // namespace
}  // namespace kromel
