#include "app/pages/page_registry.h"

#include "app/pages/cl_grid_view.h"
#include "app/pages/page_view.h"
#include "platform/translate.h"
#include "session/pages/cl_grid_page.h"

namespace kromel {

namespace {

TPageView* CaptionView(TPageModel& Model, const TPageRow& Row, QWidget* Parent) {
  return new TCaptionPageView(Model, Row.Caption, Parent);
}

TPageView* CLGridView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  auto& Page = static_cast<TCLGridPage&>(Model);
  return new TCLGridView(Page, Page.Session(), Parent);
}

}  // namespace

std::vector<TPageRow>& PageRegistry() {
  static std::vector<TPageRow> Rows = {
      {TPageId::ChannelMixer, N_("Channels"), 0, MakeChannelMixerPage, CaptionView},
      {TPageId::Volume, N_("Volume"), 1, MakeVolumePage, CaptionView},
      {TPageId::ABGrid, N_("A/B"), 2, MakeABGridPage, CaptionView},
      {TPageId::CLGrid, N_("C/L"), 3, MakeCLGridPage, CLGridView},
      {TPageId::Curves, N_("Curves"), 4, MakeCurvesPage, CaptionView},
      {TPageId::Curves2D, N_("2DCurves"), 5, MakeCurves2DPage, CaptionView},
      {TPageId::Mask, N_("Mask"), 6, MakeMaskPage, CaptionView},
  };
  return Rows;
}

}  // namespace kromel
