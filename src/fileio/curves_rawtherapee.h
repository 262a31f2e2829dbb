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
// Replaces the curve's dots by the file's: after the first line (skipped
// unless it begins as a point does: a digit, a sign or "."), every line but
// blank ones, those of two characters or fewer and those that begin with
// "#" gives x and y as its first two words, both within 0..1; dots within
// 100 on X merge. A line that is no such pair, a NUL byte or fewer than 2
// dots: one message naming the file (and the line), False, the curve
// unchanged.
bool LoadRTCCurve(const std::string& FileName, TEnvelopeDots& Curve);

}  // namespace kromel
