// The volume page's model: no tool on the image edits the volume.
#pragma once
#include "session/pages/page_model.h"

namespace kromel {

class TVolumePage : public TPageModel {
 public:
  using TPageModel::TPageModel;
};

}  // namespace kromel
