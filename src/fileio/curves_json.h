// JSON tone-curve files: the RedTRC, GreenTRC and BlueTRC arrays of linear
// values 0..1, each read into a curve of 65 dots (read only).
#pragma once
#include <string>

#include "params/envelope_dots.h"

namespace kromel {

// True when all three arrays were read. A file that is not one object whose
// three arrays hold at least two numbers each and nothing else, or that
// holds a NUL byte, changes no curve and gives one message.
bool LoadJSONCurves(const std::string& FileName, TEnvelopeDots& Red, TEnvelopeDots& Green,
                    TEnvelopeDots& Blue);
// The comma-separated values of one array (line breaks and blanks ignored),
// spread evenly over 0..1 and read at 257 points, straight between two
// values, ProPhoto-encoded, every fourth point a dot. Fewer
// than 2 values: message, False, the curve unchanged.
bool JSONParseCurve(const std::string& ArrayText, TEnvelopeDots& Curve);

}  // namespace kromel
