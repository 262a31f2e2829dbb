#include "fileio/curves_capture_one.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "analysis/master_curve.h"
#include "fileio/curve_file_support.h"
#include "foundation/ascii_case.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/paths.h"
#include "foundation/text_scan.h"
#include "foundation/text_tokens.h"
#include "lut/lut_text_lines.h"
#include "platform/translate.h"

namespace kromel {

namespace {

std::string Element(const std::string& Key, const std::string& Value) {
  return "\t<E K=\"" + Key + "\" V=\"" + Value + "\" />\n";
}

std::string PresetName(const std::string& FileName) {
  std::string Name = ExtractFileNameW(FileName);
  for (size_t P; (P = Name.find(".copreset")) != std::string::npos;) Name.erase(P, 9);
  return Name;
}

// Whether the V value of Key's E line is a curve: at least two items,
// each a point "x,y" of the 0..1 scales (empty items aside). Fault says
// why not where it can.
bool CurveValueWhole(const std::string& Key, const std::string& Line, std::string& Fault) {
  const size_t At = Line.find(" V=\"");
  const size_t End = At == std::string::npos ? At : Line.find('"', At + 4);
  if (End == std::string::npos) return false;
  const std::string Value = Line.substr(At + 4, End - At - 4);
  int32_t Items = 0;
  for (size_t From = 0; From <= Value.size();) {
    const size_t Semi = std::min(Value.find(';', From), Value.size());
    const std::string Item = Value.substr(From, Semi - From);
    From = Semi + 1;
    if (TrimBlanks(Item).empty()) continue;
    const size_t Comma = Item.find(',');
    if (Comma == std::string::npos) {
      Fault = _("%s holds a point of one coordinate: %s");
      Fault.replace(Fault.find("%s"), 2, Key);
      Fault.replace(Fault.find("%s"), 2, TrimBlanks(Item));
      return false;
    }
    double V = 0;
    for (const std::string_view Part : {std::string_view(Item).substr(0, Comma), std::string_view(Item).substr(Comma + 1)}) {
      Fault = CurveValueFault(Part, 0, 1, 1e-6, Key, V);
      if (!Fault.empty()) return false;
    }
    ++Items;
  }
  if (Items >= 2) return true;
  Fault = _("%s holds fewer than 2 points.");
  Fault.replace(Fault.find("%s"), 2, Key);
  return false;
}

// The key of an E line written whole, <E K="key" V="value" /> (blanks
// around it aside); false for a line that is not.
bool ElementKey(std::string_view Line, std::string& Key) {
  Line = TrimLutTextBlanks(Line);
  constexpr std::string_view Open = "<E K=\"", Mid = "\" V=\"", Close = "/>";
  if (Line.substr(0, Open.size()) != Open) return false;
  const size_t KeyEnd = Line.find('"', Open.size());
  if (KeyEnd == std::string_view::npos || Line.substr(KeyEnd, Mid.size()) != Mid) return false;
  const size_t ValueEnd = Line.find('"', KeyEnd + Mid.size());
  if (ValueEnd == std::string_view::npos) return false;
  if (TrimLutTextBlanks(Line.substr(ValueEnd + 1)) != Close) return false;
  Key = std::string(Line.substr(Open.size(), KeyEnd - Open.size()));
  return true;
}

// A damaged element: an E line not written whole, or a curve key this
// reader does not know ("GradationCurveRXd"), which would leave its curve
// unread as if the file had none.
bool HasDamagedElement(const std::vector<std::string>& Lines) {
  for (const std::string& Line : Lines) {
    if (Line.find("<E") == std::string::npos) continue;
    std::string Key;
    if (!ElementKey(Line, Key)) return true;
    const std::string Upper = UpperAscii(Key);
    if (Upper.rfind("GRADATIONCURVE", 0) == 0 && Key != "GradationCurve" && Key != "GradationCurveRed" &&
        Key != "GradationCurveGreen" && Key != "GradationCurveBlue" && Key != "GradationCurveY")
      return true;
  }
  return false;
}

}  // namespace

std::string CaptureOneCurveText(const TEnvelopeDots& Curve) {
  std::string S;
  for (int32_t I = 0; I < Curve.NumDots; ++I) {
    const TCurveDotPoint& D = Curve.Dot(I);
    if (I > 0) S += ';';
    S += FloatToStrD4(float(D.X) / 16384.0f) + "," + FloatToStrD4(float(D.Y) / 32767.0f);
  }
  return S;
}

bool SaveCaptureOneCurves(const std::string& FileName, const TEnvelopeDots* Master,
                          const TEnvelopeDots* Red, const TEnvelopeDots* Green,
                          const TEnvelopeDots* Blue, const TEnvelopeDots* Luminance) {
  if (Master == nullptr || Red == nullptr || Green == nullptr || Blue == nullptr ||
      Luminance == nullptr) {
    ErrorMessageProc("Exception in SaveCaptureOneCurves " + FileName);
    return false;
  }
  std::string S = "<?xml version=\"1.0\"?>\n<SL Engine=\"1200\">\n";
  S += Element("GradationCurve", CaptureOneCurveText(*Master));
  S += Element("GradationCurveBlue", CaptureOneCurveText(*Blue));
  S += Element("GradationCurveGreen", CaptureOneCurveText(*Green));
  S += Element("GradationCurveRed", CaptureOneCurveText(*Red));
  S += Element("GradationCurveY", CaptureOneCurveText(*Luminance));
  S += Element("Name", XMLEscapeText(PresetName(FileName)));
  S += Element("StyleSource", "Curve");
  S += Element("UUID", "{" + NewGUIDText(true) + "}");
  S += "</SL>\n";
  return SaveStringToFile(FileName, S, ErrorMessageProc);
}

bool ParseCaptureOneCurve(const std::string& Line, TEnvelopeDots& Curve) {
  const std::string Value = TextBeforeKey(TextAfterKey(Line, " V=\""), "\"");
  if (Value.empty()) {
    ErrorMessageProc(TranslateCurveMessage("Failed to parse Capture One curve preset"));
    return false;
  }
  std::vector<TCurveFilePoint> Points;
  const int32_t Items = CountSemicolonItems(Value);
  for (int32_t I = 0; I < Items; ++I) {
    const std::string Item = GetSemicolonItem(Value, I);
    if (TrimBlanks(Item).empty()) continue;
    const float X = StrToFloatLeading(GetCommaItem(Item, 0));
    const float Y = StrToFloatLeading(GetCommaItem(Item, 1));
    Points.push_back({double(X) * 16384.0, double(Y) * 32767.0});
  }
  if (Points.size() < 2) {
    ErrorMessageProc(TranslateCurveMessage("Failed to parse Capture One curve preset, error 2"));
    return false;
  }
  return SetCurveDots(Curve, CurveDotsFromPoints(Points, Curve.AllowNegative));
}

bool LoadCaptureOneCurves(const std::string& FileName, TEnvelopeDots* Master, TEnvelopeDots* Red,
                          TEnvelopeDots* Green, TEnvelopeDots* Blue, TEnvelopeDots* Luminance) {
  std::string Text;
  if (!LoadFileToString(FileName, Text)) {
    ErrorMessageProc(TranslateCurveMessage("Failed to load ") + FileName);
    return false;
  }
  // The lines after a NUL would go unread, their curves taken as missing.
  if (!CurveTextWithoutNul(FileName, Text)) return false;
  std::vector<std::string> Lines;
  for (std::string_view L : SplitLutTextLines(Text)) Lines.emplace_back(L);
  const std::array<std::pair<const char*, TEnvelopeDots*>, 5> Keys = {{{"GradationCurve", Master},
                                                                      {"GradationCurveRed", Red},
                                                                      {"GradationCurveGreen", Green},
                                                                      {"GradationCurveBlue", Blue},
                                                                      {"GradationCurveY", Luminance}}};
  const std::array<const char*, 5> Names = {N_("master"), N_("red"), N_("green"), N_("blue"), N_("luminance")};
  // All or nothing: a file cut before its end, without any of the curves
  // asked for, or with a curve that does not read whole changes no curve.
  const size_t Last = Text.find_last_not_of(" \t\r\n");
  bool Whole = Last != std::string::npos && Last >= 4 && Text.compare(Last - 4, 5, "</SL>") == 0 &&
               !HasDamagedElement(Lines);
  std::string Fault, Kept;
  bool Any = false;
  for (size_t K = 0; K < Keys.size(); ++K) {
    const auto& [Key, Curve] = Keys[K];
    if (Curve == nullptr) continue;
    const std::string Line = FindLineContaining(Lines, std::string("<E K=\"") + Key + "\"");
    if (Line.empty()) {
      // Only a kept curve that bends the picture makes the result differ
      // from the file's own.
      if (!CurveIsIdentity(*Curve)) Kept += (Kept.empty() ? "" : ", ") + std::string(_(Names[K]));
      continue;
    }
    Any = true;
    Whole = Whole && CurveValueWhole(Key, Line, Fault);
  }
  if (!Whole || !Any) {
    ReportDamagedCurveFile(FileName, Fault);
    return false;
  }
  // A curve the file does not hold (styles keep only the curves they
  // change) keeps its dots; said once, naming the file, where that matters.
  if (!Kept.empty()) {
    ErrorMessageProc(
        FillPlaces(_("The curve preset %s does not hold every curve; these are kept as they are: %s"),
                   {FileName, Kept}));
  }
  for (const auto& [Key, Curve] : Keys) {
    if (Curve == nullptr) continue;
    const std::string Line = FindLineContaining(Lines, std::string("<E K=\"") + Key + "\"");
    if (!Line.empty()) ParseCaptureOneCurve(Line, *Curve);
  }
  return true;
}

}  // namespace kromel
