// The page registry: one row per page of the main window. The window builds
// its page selector, the stacked pages and the page models from these rows;
// adding a page is its model, its view and one row here.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "session/pages/page_model.h"

class QWidget;

namespace kromel {

class TPageView;

struct TPageRow {
  TPageId Id;
  const char* Caption;  // English; shown through the catalogue
  // The button of "PagesRadioGroup" whose switch turns the page's
  // processing on and off; -1 for none.
  int32_t SwitchIndex;
  std::function<std::unique_ptr<TPageModel>(TPageContext&)> Model;
  std::function<TPageView*(TPageModel&, const TPageRow&, QWidget* Parent)> View;
};

// The rows in selector order. Tests may append a row before a window is
// made.
std::vector<TPageRow>& PageRegistry();

}  // namespace kromel
