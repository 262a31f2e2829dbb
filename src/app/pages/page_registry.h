// The pages' views by page id. The page catalogue (session/pages) names
// the pages, their order, captions, switches, keys and models; the window
// asks here for the view of each row. A page without a view here shows its
// caption.
#pragma once
#include <functional>
#include <map>

#include "session/pages/page_catalogue.h"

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

}  // namespace kromel
