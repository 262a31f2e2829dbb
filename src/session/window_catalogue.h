// The window catalogue: one row per window beside the main window. The
// menu items and their keys, the stored placements and the "Next window"
// cycle derive from these rows; windows are addressed by id. Adding a
// window is its model, its form and one row here (its model's and form's
// factories beside it in app/window_table.cpp).
#pragma once
#include <string>
#include <vector>

namespace kromel {

struct TWindowRow {
  std::string Id;
  // The menu item's text (English, shown translated) and the English title
  // of the main window's menu it sits in; no menu: the window is opened by
  // another window or control.
  const char* Caption = "";
  const char* Menu = nullptr;
  // The menu item's object name and key ("" for none).
  const char* ItemName = "";
  const char* Key = "";
  // The name of the stored placement ("" for none).
  const char* PlacementKey = "";
  // Shown modally (the main window waits) or beside the main window (the
  // menu item ticks while it shows).
  bool Modal = false;
};

// The rows. Tests may append a row before a window is made.
std::vector<TWindowRow>& WindowCatalogue();
// The row of window Id; nullptr when none.
const TWindowRow* FindWindow(const std::string& Id);
// The stored placements' names: "" for the main window, then each row's
// placement key in catalogue order.
std::vector<std::string> WindowPlacementPrefixes();

}  // namespace kromel
