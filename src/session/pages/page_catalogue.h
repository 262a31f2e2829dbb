// The page catalogue: one row per page of the main window's selector, in
// its order. The selector, the page switches, the keys, the tools panel's
// page, the statistics' tool names and the headless page set all derive
// from these rows; pages are addressed by id. Adding a page is its id (in
// controls/page_id.h), its model, its view and one row here.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "controls/main_controls.h"
#include "session/pages/page_model.h"

namespace kromel {

struct TPageRow {
  TPageId Id;
  const char* Caption;  // English; shown through the catalogue
  // The button of "PagesRadioGroup" whose switch turns the page's
  // processing on and off; -1 for none.
  int32_t SwitchIndex;
  // The digit key that shows the page (Shift with it flips its switch); 0
  // for none.
  char Key;
  // The page's name in the usage statistics' "tools=" list while its
  // switch is on; nullptr for none.
  const char* ToolName;
  std::function<std::unique_ptr<TPageModel>(TPageContext&)> Model;
  // The external LUT panel and the signal path sit under this page's own
  // controls.
  bool ToolsPanel = false;
};

// The rows in selector order. Tests may append a row before a window or a
// page set is made.
std::vector<TPageRow>& PageCatalogue();
// The row of page Id, or of the page on digit key Key; nullptr when none.
const TPageRow* FindPage(TPageId Id);
const TPageRow* PageOfKey(char Key);
// The page a window shows first.
TPageId StartPage();

// Every catalogue page's model, in selector order, into Pages.
void AddCataloguePages(TPageSet& Pages);

}  // namespace kromel
