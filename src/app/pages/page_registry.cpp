#include "app/pages/page_registry.h"

#include "app/pages/ab_grid_view.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/page_view.h"
#include "app/pages/volume_view.h"
#include "platform/translate.h"
#include "session/pages/cl_grid_page.h"

namespace kromel {

namespace {

TPageView* CurvesView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  return new TCurvesView(static_cast<TCurvesPage&>(Model), Parent);
}

TPageView* Curves2DView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  return new TCurves2DView(static_cast<TCurves2DPage&>(Model), Parent);
}

TPageView* ChannelMixerView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  return new TChannelMixerView(dynamic_cast<TChannelMixerPage&>(Model), Parent);
}

TPageView* VolumeView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  return new TVolumeView(dynamic_cast<TVolumePage&>(Model), Parent);
}

TPageView* CLGridView(TPageModel& Model, const TPageRow&, QWidget* Parent) {
  auto& Page = static_cast<TCLGridPage&>(Model);
  return new TCLGridView(Page, Page.Session(), Parent);
}

}  // namespace

std::vector<TPageRow>& PageRegistry() {
  static std::vector<TPageRow> Rows = {
      {TPageId::ChannelMixer, N_("Channels"), 0, MakeChannelMixerPage, ChannelMixerView},
      {TPageId::Volume, N_("Volume"), 1, MakeVolumePage, VolumeView},
      {TPageId::ABGrid, N_("A/B"), 2, MakeABGridPage, MakeABGridView},
      {TPageId::CLGrid, N_("C/L"), 3, MakeCLGridPage, CLGridView},
      {TPageId::Curves, N_("Curves"), 4, MakeCurvesPage, CurvesView},
      {TPageId::Curves2D, N_("2DCurves"), 5, MakeCurves2DPage, Curves2DView},
      {TPageId::Mask, N_("Mask"), 6, MakeMaskPage, MakeMaskView},
  };
  return Rows;
}

}  // namespace kromel
