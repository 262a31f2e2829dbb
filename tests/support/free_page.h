// A page a test adds at run time takes what nothing else uses: an id no
// catalogue row has, and a digit whose press and Shift+press the keyboard
// map leaves without a command (so never 8 or 9, whose Shift flips the
// external LUT and the master).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "session/keyboard_map.h"
#include "session/pages/page_catalogue.h"

namespace kromel::testing {

inline TPageId FreePageId() {
  TPageId Id{0};
  while (FindPage(Id) != nullptr || Id == TPageId::Basic || Id == TPageId::Window) Id = TPageId(int32_t(Id) + 1);
  return Id;
}

// 0 when every digit is taken.
inline char FreePageKey() {
  TKeyModifiers Shift;
  Shift.Shift = true;
  for (char Digit = '0'; Digit <= '9'; ++Digit) {
    TKeyboardState State;
    if (MapKeyDown(State, uint16_t(Digit), {}, false).Actions.empty() &&
        MapKeyDown(State, uint16_t(Digit), Shift, false).Actions.empty())
      return Digit;
  }
  return 0;
}

// With KROMEL_TEST_EXTRA_PAGE set (the "ExtraPage/" runs), one more row at
// the catalogue's end before the first test, as a developer adds a page:
// a free id and key, no switch, a model of its own, and a caption as long
// as a real page's that no test looks up. The tests that list, key, lay out
// or point into pages then run beside a page they do not know.
class TExtraPageEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("KROMEL_TEST_EXTRA_PAGE") == nullptr) return;
    PageCatalogue().push_back({FreePageId(), "Vibrance", -1, FreePageKey(), nullptr,
                               [](TPageContext& C) { return std::make_unique<TExtraPage>(C); }});
  }

 private:
  class TExtraPage : public TPageModel {
   public:
    using TPageModel::TPageModel;
  };
};

}  // namespace kromel::testing
