// The pages' views by page id. The page catalogue (session/pages) names
// the pages, their order, captions, switches, keys and models; the window
// asks here for the view of each row. A page without a view here shows its
// caption.
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "session/pages/page_catalogue.h"

class QObject;
class QWidget;

namespace kromel {

class TPageView;
class TViewContext;

// Context: what the view may ask of the window it sits in.
using TPageViewFactory =
    std::function<TPageView*(TPageModel&, const TPageRow&, TViewContext& Context, QWidget* Parent)>;

// Tests may add a view before a window is made.
std::map<TPageId, TPageViewFactory>& PageViewRegistry();
// The view of Row's page over Model, a child of Parent.
TPageView* MakePageView(TPageModel& Model, const TPageRow& Row, TViewContext& Context, QWidget* Parent);

// The tools of the main window beside its pages (the colour chart tool):
// each made once over the view context, owned by Parent.
struct TViewToolRow {
  const char* Id;
  std::function<QObject*(TViewContext& Context, QObject* Parent)> Make;
};
// Tests may add a tool before a window is made.
std::vector<TViewToolRow>& ViewToolCatalogue();

}  // namespace kromel
