#include "fileio/curves_rawtherapee.h"

#include <string_view>
#include <utility>
#include <vector>

#include "fileio/curve_file_support.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/text_tokens.h"
#include "lut/lut_text_lines.h"
#include "params/envelope_math.h"
#include "platform/translate.h"

namespace kromel {

std::string RTCCurveText(const TEnvelopeDots& Curve) {
  std::string S = "Spline\n";
  for (int32_t I = 0; I < Curve.NumDots; ++I) {
    const TCurveDotPoint& D = Curve.Dot(I);
    S += FloatToStrD5(float(D.X) / 16384.0f) + " " + FloatToStrD5(float(D.Y) / 32767.0f) + "\n";
  }
  return S;
}

bool SaveRTCCurve(const std::string& FileName, const TEnvelopeDots& Curve) {
  return SaveStringToFile(FileName, RTCCurveText(Curve), ErrorMessageProc);
}

namespace {

// A line that holds no point: two characters or fewer, a comment, or one
// that begins with a point (".5 .5").
bool NoPointLine(std::string_view Line) { return Line.size() <= 2 || Line[0] == '#' || Line[0] == '.'; }

void ReportDamagedLine(const std::string& FileName, int32_t LineNumber, const std::string& Line) {
  std::string Text = _("The curve file %s is damaged or incomplete; nothing was loaded.");
  Text.replace(Text.find("%s"), 2, FileName);
  std::string Where = _("Line %d is not a point: %s");
  Where.replace(Where.find("%d"), 2, std::to_string(LineNumber));
  Where.replace(Where.find("%s"), 2, Line);
  ErrorMessageProc(Text + "\n" + Where);
}

}  // namespace

bool LoadRTCCurve(const std::string& FileName, TEnvelopeDots& Curve) {
  std::string Text;
  if (!LoadFileToString(FileName, Text)) {
    std::string Message = _("Failed to read RawTherapee curve from %s: %s");
    Message.replace(Message.find("%s"), 2, FileName);
    Message.replace(Message.find("%s"), 2, LastReadFailure());
    ErrorMessageProc(Message);
    return false;
  }
  // A text file holds no NUL: the rest of such a file would go unread.
  if (Text.find('\0') != std::string::npos) {
    ReportDamagedCurveFile(FileName);
    return false;
  }
  // Gathered on a curve of the same range, so that merging works as on Curve.
  TEnvelopeDots Read;
  Read.AllowNegative = Curve.AllowNegative;
  bool Header = true;
  int32_t LineNumber = 0;
  for (std::string_view View : SplitLutTextLines(Text)) {
    ++LineNumber;
    const std::string Line = TrimBlanks(std::string(View));
    if (Line.empty()) continue;
    // The first line names the curve's kind ("Spline").
    const bool First = std::exchange(Header, false);
    if (NoPointLine(Line) || (First && !(Line[0] >= '0' && Line[0] <= '9'))) continue;
    // Any other line is a point: two numbers of the one grammar, within a
    // span of 0..1 (beyond it the line is damage, not a point to skip).
    double X = 0, Y = 0;
    if (CountWords(Line) < 2 || !CurveFileNumber(GetWord(Line, 0), 0, 1, X) ||
        !CurveFileNumber(GetWord(Line, 1), 0, 1, Y)) {
      ReportDamagedLine(FileName, LineNumber, Line);
      return false;
    }
    if (!(X >= 0 && X <= 1 && Y >= 0 && Y <= 1)) continue;
    Read.AddDot(RoundToInt32(double(float(X)) * 16384.0), RoundToInt32(double(float(Y)) * 32767.0), 100);
  }
  std::vector<TCurveDotPoint> Dots;
  for (int32_t I = 0; I < Read.NumDots; ++I) Dots.push_back(Read.Dot(I));
  if (!SetCurveDots(Curve, Dots)) {
    ErrorMessageProc("Failed to read RawTherapee curve from " + FileName + ": fewer than 2 points");
    return false;
  }
  return true;
}

}  // namespace kromel
