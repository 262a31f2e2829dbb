/*
 * Writes and reads Lightroom .lrtemplate presets holding the four ToneCurvePV2012 tables. Saving
 * builds the Lua text with LRTemplateCurvesText, thinning each curve to at most 14 dots and
 * mapping X and Y onto 0..255, and writes it through TSafeFileWriter. Loading is all or nothing.
 * TLuaTemplate checks the whole text as one Lua literal, and TemplateWhole refuses mangled
 * tone-curve keys. The lines are then scanned for table headers, and ReadLRTemplateCurve reads
 * each table into points. The converted dots are held in Read until every table has been checked,
 * and only then applied with SetCurveDots.
 */
#include "fileio/curves_lightroom.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "foundation/ascii_case.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/paths.h"
#include "lut/lut_text_lines.h"
#include "platform/translate.h"

namespace kromel {

namespace {

// The most dots written per table; AppendTable thins each curve to this many.
constexpr int32_t TemplateMaxDots = 14;

// A Lua string literal.
std::string LuaQuoted(const std::string& S) {
  std::string Q = "\"";
  for (char C : S) {
    // Only quote and backslash are escaped; every other byte is copied as it is.
    if (C == '"' || C == '\\') Q += '\\';
    Q += C;
  }
  return Q + "\"";
}

std::string KeyLine(int Tabs, const std::string& Key, const std::string& Value) {
  return std::string(size_t(Tabs), '\t') + Key + " = " + Value + ",\n";
}

std::string TemplateTitle(const std::string& FileName) {
  std::string Title = ExtractFileNameW(FileName);
  // The extension is found regardless of case, and only its first occurrence is erased.
  const size_t P = UpperAscii(Title).find(".LRTEMPLATE");
  if (P != std::string::npos) Title.erase(P, 11);
  return Title;
}

// Works on a copy, so ReduceDots leaves Source's dots alone. Each dot gives two lines, X and then
// Y, by integer division: an X of 8192 becomes 8192*255/16384 = 127.
void AppendTable(std::string& Text, const char* Header, const TEnvelopeDots& Source) {
  TEnvelopeDots Copy;
  Copy.CopyFrom(&Source);
  Copy.ReduceDots(TemplateMaxDots);
  Text += std::string("\t\t\t") + Header + " = {\n";
  for (int32_t I = 0; I < Copy.NumDots; ++I) {
    const TCurveDotPoint& D = Copy.Dot(I);
    Text += "\t\t\t\t" + std::to_string(int64_t(D.X) * 255 / 16384) + ",\n";
    Text += "\t\t\t\t" + std::to_string(int64_t(D.Y) * 255 / 32767) + ",\n";
  }
  Text += "\t\t\t},\n";
}

bool IsBlankLine(std::string_view Line) { return TrimLutTextBlanks(Line).empty(); }

// The number of table line I ("12," or "12") on the 0..255 scale; false
// for anything else (the loader refuses the file), with the reason in
// Fault.
bool LeadingNumber(const std::vector<std::string_view>& Lines, size_t I, double& Value, std::string& Fault) {
  std::string_view S = TrimLutTextBlanks(Lines[I]);
  // One trailing comma is dropped before the number is judged; Fault names the line, counted from
  // 1.
  if (!S.empty() && S.back() == ',') S.remove_suffix(1);
  Fault = CurveValueFault(S, 0, 255, 0, FormatCurveMessage(_("Line %d"), int64_t(I) + 1, ""), Value);
  return Fault.empty();
}

// Whether a template is one whole Lua literal: "name = value" statements
// (Lightroom writes "s = {...}"; a "," or ";" may end each, as in the bare
// lists of curve tables other programs write) whose values are numbers,
// strings, names, tables and calls of a name on a string or a table
// (ZSTR "..."): braces closed, fields separated by "," or ";". The names
// of the statements and fields are gathered. A leading "+" on a number is
// taken too, as other programs write it.
class TLuaTemplate {
public:
  explicit TLuaTemplate(std::string_view Text) : T(Text) {
    // A UTF-8 byte order mark is skipped.
    if (T.substr(0, 3) == "\xEF\xBB\xBF") At = 3;
  }

  // Reads statements up to the end of the text. Text holding no statement (empty, or only
  // comments) is refused, and so is a long comment left open. A "return" statement takes a value
  // without a name or "=".
  bool Whole() {
    bool Any = false;
    for (;;) {
      Blanks();
      if (At >= T.size()) return Any && !Unclosed;
      if (!NameStart(Peek())) return false;
      const std::string_view Name = ReadName();
      Blanks();
      if (Name == "return") {
        if (!Value(0)) return false;
      } else {
        FieldKeys.emplace_back(Name);
        if (!Take('=') || !Value(0)) return false;
      }
      Blanks();
      // At most one separator is taken after a statement, ';' tried first.
      if (!Take(';')) Take(',');
      Any = true;
    }
  }

  const std::vector<std::string>& Keys() const { return FieldKeys; }

private:
  static constexpr int MaxDepth = 64;
  std::string_view T;
  size_t At = 0;
  std::vector<std::string> FieldKeys;
  bool Unclosed = false;  // a long comment runs to the end

  char Peek(size_t Ahead = 0) const { return At + Ahead < T.size() ? T[At + Ahead] : '\0'; }
  static bool NameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
  static bool NameChar(char C) { return NameStart(C) || (C >= '0' && C <= '9'); }
  bool Take(char C) {
    if (At >= T.size() || T[At] != C) return false;
    ++At;
    return true;
  }
  std::string_view ReadName() {
    const size_t From = At;
    while (At < T.size() && NameChar(T[At])) ++At;
    return T.substr(From, At - From);
  }

  // "[[", "[=[" ...: the number of "=" signs, -1 when none opens here.
  int LongOpen() const {
    if (Peek() != '[') return -1;
    size_t N = 1;
    while (Peek(N) == '=') ++N;
    // Example: "[==[" gives 2; "[=x" gives -1.
    return Peek(N) == '[' ? int(N - 1) : -1;
  }
  bool LongBody(int Level) {
    const std::string Close = "]" + std::string(size_t(Level), '=') + "]";
    // At is on the first '[', so the search starts past the whole opening bracket, Level+2 bytes
    // further on.
    const size_t End = T.find(Close, At + size_t(Level) + 2);
    if (End == std::string_view::npos) return false;
    At = End + Close.size();
    return true;
  }

  // Blanks and comments.
  void Blanks() {
    while (At < T.size()) {
      const char C = T[At];
      if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f') {
        ++At;
      } else if (C == '-' && Peek(1) == '-') {
        At += 2;
        const int Level = LongOpen();
        if (Level >= 0 && LongBody(Level)) continue;
        if (Level >= 0) {
          At = T.size();
          Unclosed = true;
          return;
        }
        while (At < T.size() && T[At] != '\n' && T[At] != '\r') ++At;
      } else {
        return;
      }
    }
  }

  // A backslash skips the next byte, whatever it is. A raw line break or the end of the text makes
  // the string fail.
  bool QuotedString() {
    const char Quote = T[At++];
    while (At < T.size()) {
      const char C = T[At++];
      if (C == Quote) return true;
      if (C == '\n' || C == '\r') return false;
      if (C == '\\') ++At;
    }
    return false;
  }

  bool Value(int Depth) {
    Blanks();
    if (At >= T.size() || Depth > MaxDepth) return false;
    const char C = T[At];
    if (C == '{') return Table(Depth + 1);
    if (C == '"' || C == '\'') return QuotedString();
    if (const int Level = LongOpen(); Level >= 0) return LongBody(Level);
    // Signs are read as unary operators and may stack, each one costing a depth level.
    if (C == '-' || C == '+') {
      ++At;
      return Value(Depth + 1);
    }
    const bool Digit = C >= '0' && C <= '9';
    if (Digit || (C == '.' && Peek(1) >= '0' && Peek(1) <= '9')) {
      // The number's spelling is not checked here (the curve tables check
      // theirs).
      while (At < T.size() && (NameChar(T[At]) || T[At] == '.' ||
                               ((T[At] == '+' || T[At] == '-') && (T[At - 1] | 0x20) == 'e')))
        ++At;
      return true;
    }
    if (!NameStart(C)) return false;
    ReadName();
    Blanks();
    // A call on one string or table: ZSTR "$$$/...".
    if (Peek() == '"' || Peek() == '\'' || Peek() == '{' || LongOpen() >= 0) return Value(Depth + 1);
    return true;
  }

  bool Table(int Depth) {
    ++At;  // "{"
    for (;;) {
      Blanks();
      if (Take('}')) return true;
      // A '[' that opens no long bracket starts a bracketed key, "[expr] = value".
      if (Peek() == '[' && LongOpen() < 0) {
        ++At;
        if (!Value(Depth)) return false;
        Blanks();
        if (!Take(']')) return false;
        Blanks();
        if (!Take('=') || !Value(Depth)) return false;
      } else if (NameStart(Peek())) {
        const size_t Start = At;
        const std::string_view Name = ReadName();
        Blanks();
        // "==" is not an assignment. Otherwise At goes back to Start, and the name is read as a
        // plain value, such as a call.
        if (Peek() == '=' && Peek(1) != '=') {
          ++At;
          FieldKeys.emplace_back(Name);
          if (!Value(Depth)) return false;
        } else {
          At = Start;
          if (!Value(Depth)) return false;
        }
      } else if (!Value(Depth)) {
        return false;
      }
      Blanks();
      // A field must be followed by a separator or the closing brace; anything else fails.
      if (Take(',') || Take(';')) continue;
      if (Take('}')) return true;
      return false;
    }
  }
};

// The tone-curve keys the loader reads, upper-cased.
constexpr std::array<const char*, 4> ToneCurveKeys = {"TONECURVEPV2012", "TONECURVEPV2012RED",
                                                      "TONECURVEPV2012GREEN", "TONECURVEPV2012BLUE"};

// A template that reads whole: one Lua literal, NUL-free, none of whose
// keys is a mangled tone-curve key ("ToneCurvePV2212Red"), which would leave
// that curve unread as if the file had none.
bool TemplateWhole(const std::string& Text) {
  TLuaTemplate Template(Text);
  if (!Template.Whole()) return false;
  for (const std::string& Key : Template.Keys()) {
    const std::string Upper = UpperAscii(Key);
    // Keys come from statements and from table fields at any depth. Any key that starts with
    // TONECURVEPV in any case but is not one of the four refuses the file, e.g.
    // "ToneCurvePV2212Red".
    if (Upper.rfind("TONECURVEPV", 0) == 0 &&
        std::find(ToneCurveKeys.begin(), ToneCurveKeys.end(), Upper) == ToneCurveKeys.end())
      return false;
  }
  return true;
}

}  // namespace

std::string LRTemplateCurvesText(const std::string& FileName, const TEnvelopeDots& Master,
                                 const TEnvelopeDots& Red, const TEnvelopeDots& Green,
                                 const TEnvelopeDots& Blue, const std::string& Extra) {
  std::string Name = FileName;
  NormalizeSlashes(Name);
  const std::string Title = LuaQuoted(TemplateTitle(Name));
  std::string Text = "s = {\n";
  Text += KeyLine(1, "id", LuaQuoted(NewGUIDText(true)));
  Text += KeyLine(1, "internalName", Title);
  Text += KeyLine(1, "title", Title);
  Text += KeyLine(1, "type", "\"Develop\"");
  Text += "\tvalue = {\n\t\tsettings = {\n";
  // Extra is inserted verbatim, followed by a newline, ahead of the parametric settings.
  if (!Extra.empty()) Text += Extra + "\n";
  Text +=
      "\t\t\tParametricDarks = 0,\n\t\t\tParametricHighlightSplit = 75,\n"
      "\t\t\tParametricHighlights = 0,\n\t\t\tParametricLights = 0,\n"
      "\t\t\tParametricMidtoneSplit = 50,\n\t\t\tParametricShadowSplit = 25,\n"
      "\t\t\tParametricShadows = 0,\n";
  Text += KeyLine(3, "ProcessVersion", "\"6.7\"");
  Text += KeyLine(3, "ToneCurveName2012", "\"Custom\"");
  // The tables are written in the order master, blue, green, red.
  AppendTable(Text, "ToneCurvePV2012", Master);
  AppendTable(Text, "ToneCurvePV2012Blue", Blue);
  AppendTable(Text, "ToneCurvePV2012Green", Green);
  AppendTable(Text, "ToneCurvePV2012Red", Red);
  Text += "\t\t},\n";
  Text += KeyLine(2, "uuid", LuaQuoted(NewGUIDText(true)));
  Text += "\t},\n\tversion = 0,\n}\n";
  return Text;
}

bool SaveLRTemplateCurves(const std::string& FileName, const TEnvelopeDots* Master,
                          const TEnvelopeDots* Red, const TEnvelopeDots* Green,
                          const TEnvelopeDots* Blue, const std::string& Extra) {
  std::string Name = FileName;
  try {
    if (Master == nullptr || Red == nullptr || Green == nullptr || Blue == nullptr) {
      ErrorMessageProc("Exception in SaveLRTemplateCurves 0 to " + FileName);
      return false;
    }
    NormalizeSlashes(Name);
    const std::string Text = LRTemplateCurvesText(Name, *Master, *Red, *Green, *Blue, Extra);
    const std::string Folder = ExtractFilePathW(Name);
    // A missing folder is created; a folder path of a single character is left alone.
    if (Folder.size() > 1 && !DirectoryExistsW(Folder)) ForceFoldersW(Folder);

    TSafeFileWriter Writer(Name);
    // Whichever step fails, the error code and the reason are read before Discard.
    if (!Writer.Opened() || !Writer.Write(Text.data(), Text.size()) || !Writer.Commit()) {
      const int Error = Writer.ErrorCode();
      const std::string Reason = Writer.FailureSuffix();
      Writer.Discard();
      ErrorMessageProc(FormatCurveMessage(
          TranslateCurveMessage("Error #%d saving LRTemplate curves: can't write to %s"), Error, Name) + Reason);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    ErrorMessageProc("Exception in SaveLRTemplateCurves to " + Name);
    return false;
  }
}

bool ReadLRTemplateCurve(const std::vector<std::string_view>& Lines, size_t& Index,
                         std::vector<TCurveFilePoint>& Points, std::string* Fault) {
  // Damaged stores only the first reason in Fault, but every later fault still clears Whole.
  bool Whole = true;
  std::string Why;
  const auto Damaged = [&] {
    if (Whole && Fault != nullptr) *Fault = Why;
    Whole = false;
  };
  Points.clear();
  // Index arrives on the header line, so reading starts on the next line. A table ends at a line
  // holding '}' or at the end of the lines, and Index is left there.
  ++Index;
  const auto Ends = [&](size_t I) { return I >= Lines.size() || Lines[I].find('}') != std::string_view::npos; };
  while (!Ends(Index)) {
    if (IsBlankLine(Lines[Index])) {
      ++Index;
      continue;
    }
    double X = 0, Y = 0;
    const bool HaveX = LeadingNumber(Lines, Index, X, Why);
    ++Index;
    if (!HaveX) {
      Damaged();
      continue;
    }
    while (Index < Lines.size() && IsBlankLine(Lines[Index])) ++Index;
    // A value left without its pair before the table ends adds no dot.
    if (Index >= Lines.size() || !LeadingNumber(Lines, Index, Y, Why)) {
      if (!Ends(Index)) Damaged();
      continue;
    }
    Points.push_back({X / 255.0 * 16384.0, Y / 255.0 * 32767.0});
    // Index stays on the closing line so that the while condition sees it. Example: the lines
    // "0,", "0,", "255,", "255,", "}" give the points (0,0) and (16384,32767).
    if (!Ends(Index)) ++Index;
  }
  return Whole;
}

bool LoadLRTemplateCurves(const std::string& FileName, TEnvelopeDots* Master, TEnvelopeDots* Red,
                          TEnvelopeDots* Green, TEnvelopeDots* Blue) {
  std::string Text;
  if (!LoadFileToString(FileName, Text)) return false;
  if (!CurveTextWithoutNul(FileName, Text)) return false;
  if (!TemplateWhole(Text)) {
    ReportDamagedCurveFile(FileName);
    return false;
  }
  const std::vector<std::string_view> Lines = SplitLutTextLines(Text);
  // The master key ends in a space, so a header such as "TONECURVEPV2012RED" is not taken for the
  // master table.
  const std::array<const char*, 4> Keys = {"TONECURVEPV2012 ", "TONECURVEPV2012RED",
                                           "TONECURVEPV2012GREEN", "TONECURVEPV2012BLUE"};
  const std::array<TEnvelopeDots*, 4> Curves = {Master, Red, Green, Blue};
  // Converted dots for each curve; nothing is applied until every table has been read and checked.
  std::array<std::unique_ptr<std::vector<TCurveDotPoint>>, 4> Read;
  std::vector<TCurveFilePoint> Points;
  bool Tables = false;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const std::string Upper = UpperAscii(std::string(Lines[I]));
    for (size_t K = 0; K < Keys.size(); ++K) {
      if (Upper.find(Keys[K]) == std::string::npos) continue;
      // A table written on its header line is not read.
      if (Upper.find('}') != std::string::npos) break;
      std::string Fault;
      const bool Whole = ReadLRTemplateCurve(Lines, I, Points, &Fault);
      // A table the file ends in is cut, one holding a word or a value
      // beyond 0..255 is damaged: nothing is loaded.
      if (!Whole || I >= Lines.size()) {
        ReportDamagedCurveFile(FileName, Fault);
        return false;
      }
      Tables = true;
      // A table for a curve not asked for is still checked and still counts as a table, but it is
      // not converted.
      if (Curves[K] == nullptr) break;
      Read[K] = std::make_unique<std::vector<TCurveDotPoint>>(
          CurveDotsFromPoints(Points, Curves[K]->AllowNegative));
      // Refused before any curve has changed, since Read is applied only at the end.
      if (Read[K]->size() < 2) {
        ErrorMessageProc("LoadLRTemplateCurves failed - curve from file " + FileName +
                         " can't be loaded");
        return false;
      }
      break;
    }
  }
  // A template without a tone curve (an empty file among them) is no curve
  // file.
  if (!Tables) {
    ReportDamagedCurveFile(FileName);
    return false;
  }
  // Curves with no table in the file keep their dots.
  for (size_t K = 0; K < Curves.size(); ++K)
    if (Read[K]) SetCurveDots(*Curves[K], *Read[K]);
  return true;
}

}  // namespace kromel
