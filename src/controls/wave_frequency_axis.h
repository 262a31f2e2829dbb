// The waveform window's frequency axis: a viewer's frames read as a
// logarithmic scale from 40 Hz to half the sample rate, the label texts of
// the position under the mouse, and the note grid markers shifted by the
// detune.
#pragma once
#include <cstdint>
#include <string>

#include "audio/wave_markers.h"

namespace kromel {

// V rounded, halves to even; not finite gives 0, beyond the Int32 range its
// nearest end.
int32_t NearestInt(double V);

// The sample rate the axis assumes.
constexpr int32_t WindowSampleRate = 44100;
constexpr float AxisLowFrequency = 40.0f;

// Octaves from 40 Hz to half the sample rate (about 9.1066).
float FrequencyAxisOctaves();
// The frequency at Frame of a sound of N frames; 0 when N is not above 0.
float FrequencyAtFrame(int32_t Frame, int32_t N);
// The factor of a detune of Cents (-100..100).
float DetuneFactor(int32_t Cents);

// "Freq: 939", the note and cents of the detuned frequency; both empty for
// a sound of no frames.
struct TAxisLabels {
  std::string Freq;
  std::string Note;
};
TAxisLabels AxisLabelsAt(int32_t Frame, int32_t N, int32_t Cents);
// "Detune: -100".
std::string DetuneText(int32_t Cents);

// Markers cleared, then one grid marker per note from 55 Hz up (89 notes),
// the C notes red, placed for a sound of N frames and a detune of Cents.
void FillNoteGridMarkers(TWaveMarkersList& Markers, int32_t N, int32_t Cents);

}  // namespace kromel
