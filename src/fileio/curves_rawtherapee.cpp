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

// A line that holds no point: two characters or fewer, or a comment.
bool NoPointLine(std::string_view Line) { return Line.size() <= 2 || Line[0] == '#'; }

// How a point line begins: a digit, a sign or a point (".5 1").
bool PointStart(char C) { return (C >= '0' && C <= '9') || C == '.' || C == '+' || C == '-'; }

// The kinds of point curves RawTherapee writes, read here as a spline.
bool PointCurveKind(const std::string& Line) {
  for (const char* Kind : {"Spline", "CatmullRom", "ControlPoints", "Linear"})
    if (Line == Kind) return true;
  return false;
}

// The damage message with the line and Why it is no point of the curve.
void ReportDamagedLine(const std::string& FileName, const std::string& Why, int32_t LineNumber,
                       const std::string& Line) {
  ReportDamagedCurveFile(FileName, FormatCurveMessage(Why, LineNumber, Line));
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
  if (!CurveTextWithoutNul(FileName, Text)) return false;
  // Gathered on a curve of the same range, so that merging works as on Curve.
  TEnvelopeDots Read;
  Read.AllowNegative = Curve.AllowNegative;
  bool Header = true;
  int32_t LineNumber = 0;
  for (std::string_view View : SplitLutTextLines(Text)) {
    ++LineNumber;
    std::string Line = TrimBlanks(std::string(View));
    if (LineNumber == 1 && Line.rfind("\xEF\xBB\xBF", 0) == 0) Line.erase(0, 3);
    if (Line.empty()) continue;
    // The first line names the curve's kind ("Spline").
    const bool First = std::exchange(Header, false);
    if (First && !PointStart(Line[0]) && Line[0] != '#') {
      if (PointCurveKind(Line)) continue;
      ReportDamagedLine(FileName, _("Line %d names no curve kind this program reads: %s"), LineNumber, Line);
      return false;
    }
    if (NoPointLine(Line)) continue;
    // Any other line is a point: two numbers of the one grammar, both
    // within 0..1 (a point outside is damage, not a point to skip).
    double X = 0, Y = 0;
    if (CountWords(Line) != 2 || !CurveFileNumber(GetWord(Line, 0), 0, 1, X) ||
        !CurveFileNumber(GetWord(Line, 1), 0, 1, Y)) {
      ReportDamagedLine(FileName, _("Line %d is not a point: %s"), LineNumber, Line);
      return false;
    }
    if (!(X >= 0 && X <= 1 && Y >= 0 && Y <= 1)) {
      ReportDamagedLine(FileName, _("Line %d is a point outside 0..1: %s"), LineNumber, Line);
      return false;
    }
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
