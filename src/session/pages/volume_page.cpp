#include "session/pages/volume_page.h"

namespace kromel {

std::unique_ptr<TPageModel> MakeVolumePage(TPageContext& Context) {
  return std::make_unique<TVolumePage>(Context);
}

}  // namespace kromel
