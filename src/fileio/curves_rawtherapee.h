// RawTherapee curve files (.rtc): "Spline", then one "x y" line per dot,
// both fractions 0..1.
#pragma once
#include <string>

#include "params/envelope_dots.h"

namespace kromel {

// The file text: X/16384 and Y/32767 with five decimals.
std::string RTCCurveText(const TEnvelopeDots& Curve);
// Written through a temporary file.
bool SaveRTCCurve(const std::string& FileName, const TEnvelopeDots& Curve);
// Replaces the curve's dots by the file's: after the first line, every
// line but blank ones, those of two characters or fewer and those that
// begin with "#" or "." gives x and y as its first two words (numbers within
// -1..2); pairs outside 0..1 are skipped and dots within 100 on X merge. A
// line that is no such pair, a NUL byte or fewer than 2 dots: one message,
// False, the curve unchanged.
bool LoadRTCCurve(const std::string& FileName, TEnvelopeDots& Curve);

}  // namespace kromel
