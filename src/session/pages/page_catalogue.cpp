/*
 * Keeps the page rows in one function-local static vector, built on the first call and handed out
 * by reference, so rows appended later are seen by every lookup. The lookups scan the rows in
 * order and return the first match, and AddCataloguePages builds each row's model into a page set.
 */
#include "session/pages/page_catalogue.h"

#include "platform/translate.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/volume_page.h"

namespace kromel {

std::vector<TPageRow>& PageCatalogue() {
  static std::vector<TPageRow> Rows = {
      {TChannelMixerPage::Id, N_("Channels"), 0, '1', "Channels", MakeChannelMixerPage},
      {TVolumePage::Id, N_("Volume"), 1, '2', "Volume", MakeVolumePage},
      {TABGridPage::Id, N_("A/B"), 2, '3', "A/B", MakeABGridPage},
      {TCLGridPage::Id, N_("C/L"), 3, '4', "C/L", MakeCLGridPage},
      {TCurvesPage::Id, N_("Curves"), 4, '5', "Curves", MakeCurvesPage},
      {TCurves2DPage::Id, N_("2DCurves"), 5, '6', "2D", MakeCurves2DPage},
      {TMaskPage::Id, N_("Mask"), 6, '7', "Mask", MakeMaskPage, true},
  };
  return Rows;
}

const TPageRow* FindPage(TPageId Id) {
  for (const TPageRow& Row : PageCatalogue())
    if (Row.Id == Id) return &Row;
  return nullptr;
}

const TPageRow* PageOfKey(char Key) {
  // Zero marks a row without a key, so it must never match a row.
  if (Key == 0) return nullptr;
  for (const TPageRow& Row : PageCatalogue())
    if (Row.Key == Key) return &Row;
  return nullptr;
}

TPageId StartPage() { return TABGridPage::Id; }

void AddCataloguePages(TPageSet& Pages) {
  // TPageSet::Add keeps the first model for an id, so a later row that repeats an id adds nothing.
  for (const TPageRow& Row : PageCatalogue()) Pages.Add(Row.Id, Row.Model(Pages.Context));
}

}  // namespace kromel
