// "Make Luminance curve" of the volume page: the luminance curve that puts
// back the lightness the grade before it changes, measured on the image.
#pragma once

namespace kromel {

class TSessionPresets;

// The adjustments through stage 3 are calculated without the old curve; the
// ratio of the working model's lightness after to before, in 16 bins of the
// image's lightness, becomes the smoothed luminance curve, switched on with
// the curves page. The curve's own result is then measured in Lab's
// lightness and its dots moved by what each bin missed, a few times. False
// when the preset has no luminance curve.
bool MakeLuminanceCurveFromGrade(TSessionPresets& Presets);

}  // namespace kromel
