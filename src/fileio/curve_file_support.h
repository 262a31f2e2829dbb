// Shared by the curve and swatch file formats: filling a curve from the
// points a file gives, new GUID texts, escaping for the written texts, and
// the translation call of their user messages.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/envelope_dots.h"

namespace kromel {

// The catalogue's text for a user message (the English text for now).
std::string TranslateCurveMessage(const char* Text);

// Text with its first "%d" replaced by Number and then its first "%s" by Name.
std::string FormatCurveMessage(const std::string& Text, int64_t Number, const std::string& Name);

// A number of a curve file whose scale runs Lo..Hi: the same grammar, and
// at most the scale's span beyond either end (such values are clamped as
// the format says; "1e300" or "-2147483649" is damage, not a clamp).
bool CurveFileNumber(std::string_view S, double Lo, double Hi, double& Value);

// Why a value of a curve file is refused, empty when it is taken: Text
// is no number, or a number outside the format's scale Lo..Hi (Slack
// beyond an end is taken as that end: writers of single floats give
// 1.0000001 for 1). Where names the place ("RedTRC", "Line 7").
std::string CurveValueFault(std::string_view Text, double Lo, double Hi, double Slack,
                            const std::string& Where, double& Value);

// The one message of a curve file that does not read whole: nothing of it
// was loaded; Detail (where and why), when given, on a line of its own.
void ReportDamagedCurveFile(const std::string& FileName, const std::string& Detail = {});

// False, with the damage message, when Text holds a NUL byte: a text curve
// file holds none, and the lines after one would go unread.
bool CurveTextWithoutNul(const std::string& FileName, const std::string& Text);

// A point read from a file, already on the curve's scales (any values).
struct TCurveFilePoint {
  double X = 0;
  double Y = 0;
};

// The points as dots: X rounded and limited to 0..16384, Y rounded and
// limited to the curve's range (0..32767, or -32767..32767 when it allows
// negative values), sorted by X (stable); of dots on one X the last is
// kept. More than the curve's 131 dots are thinned evenly, the first and
// last kept.
std::vector<TCurveDotPoint> CurveDotsFromPoints(const std::vector<TCurveFilePoint>& Points,
                                                bool AllowNegative);

// Replaces the curve's dots by Dots (at most 131, X in 0..16384), sorted by
// X with the last of dots on one X kept, and recalculates its spline.
// False, the curve unchanged, for fewer than 2 dots then.
bool SetCurveDots(TEnvelopeDots& Curve, std::vector<TCurveDotPoint> Dots);

// A new random GUID, upper-case hexadecimal: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
// with Dashes, else the 32 digits alone.
std::string NewGUIDText(bool Dashes);

// Text inside a double-quoted XML attribute or element content.
std::string XMLEscapeText(const std::string& Text);

}  // namespace kromel
