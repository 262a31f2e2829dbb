// A page model sets a parameter of the preset outside any edit.
#include "session/pages/page_model.h"
#include "session/session_core.h"

namespace kromel {

void PageModelProbe(TPageContext& Context) {
#ifdef KROMEL_PROBE_CONTROL
  const int32_t Model = Context.Session.Preset().ColorModel->Value;
  (void)Model;
#else
  Context.Session.Preset().ColorModel->SetValue(2);
#endif
}

}  // namespace kromel
