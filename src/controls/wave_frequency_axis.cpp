/*
 * Maps viewer frames onto a logarithmic frequency axis: frame 0 is 40 Hz and frame N is half the
 * sample rate, so frame N/2 of any sound reads about 939 Hz. The note grid uses the inverse,
 * log2(F / 40) x N / octaves, after dividing each note by the detune factor.
 */
#include "controls/wave_frequency_axis.h"

#include <algorithm>
#include <cmath>

#include "audio/note_table.h"
#include "platform/translate.h"

namespace kromel {

int32_t NearestInt(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

float FrequencyAxisOctaves() {
  return -std::log2(AxisLowFrequency / (float(WindowSampleRate) * 0.5f));
}

float FrequencyAtFrame(int32_t Frame, int32_t N) {
  if (N <= 0) return 0;
  return std::exp2(FrequencyAxisOctaves() * float(Frame) / float(N)) * AxisLowFrequency;
}

// 100 cents is one semitone, a factor of 2^(1/12), about 1.0595.
float DetuneFactor(int32_t Cents) { return std::exp2(float(Cents) / 100.0f / 12.0f); }

TAxisLabels AxisLabelsAt(int32_t Frame, int32_t N, int32_t Cents) {
  if (N <= 0) return {};
  const float Freq = FrequencyAtFrame(Frame, N);
  return {_("Freq: ") + std::to_string(NearestInt(Freq)), NoteNameAndCents(DetuneFactor(Cents) * Freq)};
}

std::string DetuneText(int32_t Cents) { return _("Detune: ") + std::to_string(Cents); }

void FillNoteGridMarkers(TWaveMarkersList& Markers, int32_t N, int32_t Cents) {
  Markers.Clear();
  const float E = FrequencyAxisOctaves(), Tune = DetuneFactor(Cents);
  for (int32_t I = 0; I <= 88; ++I) {
    const float F = 55.0f * std::exp2(float(I) / 12.0f) / Tune;
    const int32_t At = NearestInt(double(std::log2(F / AxisLowFrequency) * float(N) / E));
    // Index 3 is three semitones above 55 Hz; it and every twelfth note after it are the C notes,
    // which get the red marker.
    Markers.Add(At, 0, I % 12 == 3 ? TMarkerKind::mkRedGridMarker : TMarkerKind::mkGridMarker, 0, 0, {});
  }
}

}  // namespace kromel
