#include "session/pages/page_catalogue.h"

#include "platform/translate.h"

namespace kromel {

std::vector<TPageRow>& PageCatalogue() {
  static std::vector<TPageRow> Rows = {
      {TPageId::ChannelMixer, N_("Channels"), 0, '1', MakeChannelMixerPage},
      {TPageId::Volume, N_("Volume"), 1, '2', MakeVolumePage},
      {TPageId::ABGrid, N_("A/B"), 2, '3', MakeABGridPage},
      {TPageId::CLGrid, N_("C/L"), 3, '4', MakeCLGridPage},
      {TPageId::Curves, N_("Curves"), 4, '5', MakeCurvesPage},
      {TPageId::Curves2D, N_("2DCurves"), 5, '6', MakeCurves2DPage},
      {TPageId::Mask, N_("Mask"), 6, '7', MakeMaskPage, true},
  };
  return Rows;
}

const TPageRow* FindPage(TPageId Id) {
  for (const TPageRow& Row : PageCatalogue())
    if (Row.Id == Id) return &Row;
  return nullptr;
}

const TPageRow* PageOfKey(char Key) {
  if (Key == 0) return nullptr;
  for (const TPageRow& Row : PageCatalogue())
    if (Row.Key == Key) return &Row;
  return nullptr;
}

void AddCataloguePages(TPageSet& Pages) {
  for (const TPageRow& Row : PageCatalogue()) Pages.Add(Row.Id, Row.Model(Pages.Context));
}

}  // namespace kromel
