/*
 * Maps page ids to functions that build their views, and keeps the list of window tools. Both are
 * function-local statics built on first call, so tests can add entries before any window asks.
 * MakePageView looks up the row's id and falls back to a caption-only view when no entry exists or
 * the entry is empty. The local factories adapt each view's constructor to the common factory
 * signature and cast the generic model to the page's own type.
 */
#include "app/pages/page_registry.h"

#include "app/pages/ab_grid_view.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/chart_panel_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/page_view.h"
#include "app/pages/volume_view.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/volume_page.h"

namespace kromel {

namespace {

// The static_cast relies on the registry pairing this factory with the curves page's id, so Model
// is a TCurvesPage.
TPageView* CurvesView(TPageModel& Model, const TPageRow&, TViewContext& Context, QWidget* Parent) {
  return new TCurvesView(static_cast<TCurvesPage&>(Model), Context, Parent);
}

TPageView* Curves2DView(TPageModel& Model, const TPageRow&, TViewContext&, QWidget* Parent) {
  return new TCurves2DView(static_cast<TCurves2DPage&>(Model), Parent);
}

TPageView* ChannelMixerView(TPageModel& Model, const TPageRow&, TViewContext& Context, QWidget* Parent) {
  // A dynamic_cast to a reference throws std::bad_cast, rather than giving null, when Model is of
  // another type.
  return new TChannelMixerView(dynamic_cast<TChannelMixerPage&>(Model), Context, Parent);
}

TPageView* VolumeView(TPageModel& Model, const TPageRow&, TViewContext&, QWidget* Parent) {
  return new TVolumeView(dynamic_cast<TVolumePage&>(Model), Parent);
}

TPageView* CLGridView(TPageModel& Model, const TPageRow&, TViewContext&, QWidget* Parent) {
  // The grid view is also handed the page's session.
  auto& Page = static_cast<TCLGridPage&>(Model);
  return new TCLGridView(Page, Page.Session(), Parent);
}

}  // namespace

std::map<TPageId, TPageViewFactory>& PageViewRegistry() {
  // Built once on first use; later calls return the same map, including entries that tests
  // inserted.
  static std::map<TPageId, TPageViewFactory> Views = {
      {TChannelMixerPage::Id, ChannelMixerView}, {TVolumePage::Id, VolumeView},
      {TABGridPage::Id, MakeABGridView},         {TCLGridPage::Id, CLGridView},
      {TCurvesPage::Id, CurvesView},             {TCurves2DPage::Id, Curves2DView},
      {TMaskPage::Id, MakeMaskView},
  };
  return Views;
}

TPageView* MakePageView(TPageModel& Model, const TPageRow& Row, TViewContext& Context, QWidget* Parent) {
  const auto& Views = PageViewRegistry();
  const auto It = Views.find(Row.Id);
  // An empty std::function counts as a missing id, so clearing an entry also yields the caption
  // view.
  if (It == Views.end() || !It->second) return new TCaptionPageView(Model, Row.Caption, Parent);
  return It->second(Model, Row, Context, Parent);
}

std::vector<TViewToolRow>& ViewToolCatalogue() {
  // The colour chart tool is the only entry built in.
  static std::vector<TViewToolRow> Tools = {
      {"ColourChart", [](TViewContext& Context, QObject* Parent) -> QObject* { return new TChartTool(Context, Parent); }},
  };
  return Tools;
}

}  // namespace kromel
