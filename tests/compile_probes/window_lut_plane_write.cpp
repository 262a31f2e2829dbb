// A window's model hands out its working LUT, whose plane copy writes its nodes.
#include "session/lut_smoothing_model.h"

namespace kromel {

void Probe(TLutSmoothingModel& Model) {
#ifdef KROMEL_PROBE_CONTROL
  const float* R = Model.Work().R;
  (void)R[0];
#else
  TPlane R = Model.Work().R;
  R[0] = 0.25f;
#endif
}

}  // namespace kromel
