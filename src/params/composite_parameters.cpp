#include "params/composite_parameters.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_sink.h"
#include "foundation/number_format.h"
#include "foundation/text_scan.h"

namespace kromel {

namespace {

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }
std::string Quoted(int64_t N) { return Quoted(std::to_string(N)); }

// The leading integer after Pos up to the next "<" (no number gives 0).
int32_t IntUpToTag(const std::string& Text, size_t Pos) {
  const size_t End = Text.find('<', Pos);
  return StrToIntLeading(Text.substr(Pos, std::min<size_t>(End, Text.size()) - Pos));
}

// The value texts of the first Max elements "<" + Tag ...>, each from after
// its first ">" up to the next "<", in text order.
std::vector<std::string> ElementTexts(const std::string& Text, const std::string& Tag, size_t Max) {
  std::vector<std::string> Values;
  const std::string Open = "<" + Tag;
  for (size_t At = Text.find(Open); At != std::string::npos && Values.size() < Max;
       At = Text.find(Open, At + Open.size())) {
    if (!IsStartTagAt(Text, At, Tag)) continue;
    const size_t Gt = Text.find('>', At + Open.size());
    if (Gt == std::string::npos) break;
    const size_t End = std::min(Text.find('<', Gt + 1), Text.size());
    Values.push_back(Text.substr(Gt + 1, End - Gt - 1));
  }
  return Values;
}

// The value of the first "<Name>" element of Text into Value; false (Value
// kept) when there is none.
bool ReadIntElement(const std::string& Text, const std::string& Name, int32_t& Value) {
  const std::string Open = "<" + Name + ">";
  const size_t At = Text.find(Open);
  if (At == std::string::npos) return false;
  Value = IntUpToTag(Text, At + Open.size());
  return true;
}

// The value of attribute Name in the start tag of Element; empty when the
// tag has none.
std::string StartTagAttribute(const std::string& Element, const std::string& Name) {
  const std::string Tag = Element.substr(0, Element.find('>'));
  const std::string Key = " " + Name + "=\"";
  const size_t At = Tag.find(Key);
  if (At == std::string::npos) return {};
  const size_t From = At + Key.size();
  const size_t End = Tag.find('"', From);
  return End == std::string::npos ? std::string() : Tag.substr(From, End - From);
}

// The largest magnitude a grid range stated in a text may have.
constexpr int64_t DotGridMaxRange = 100000;

// The whole numbers of a comma-separated attribute value, each within
// Min..Max; false for an empty value or any other text.
bool WholeNumbers(const std::string& Value, int64_t Min, int64_t Max, std::vector<int32_t>& Numbers) {
  Numbers.clear();
  if (Value.empty()) return false;
  for (size_t From = 0;;) {
    const size_t Comma = std::min(Value.find(',', From), Value.size());
    int64_t N = 0;
    if (!ParseWholeNumber(std::string_view(Value).substr(From, Comma - From), Min, Max, N)) return false;
    Numbers.push_back(int32_t(N));
    if (Comma == Value.size()) return true;
    From = Comma + 1;
  }
}

// The count in the attribute Key (e.g. points=") of the start tag.
int32_t AttributeCount(const std::string& Element, const std::string& Key) {
  return StrToIntLeading(GetNumberAfter(Element, Key + "\""));
}

}  // namespace

// --- curve

TControlledParameterCurve::TControlledParameterCurve(TParameterList* List, const std::string& Name,
                                                     TCurveDefaultType DefaultType)
    : TControlledParameter(List, Name) {
  Curve.SetDefault(DefaultType);
  Curve.Name = Name.substr(0, 63);
}

void TControlledParameterCurve::SetIsolate(bool Value) {
  TControlledParameter::SetIsolate(Value);
  Curve.Isolate = Value;
}

std::string TControlledParameterCurve::GetXMLTag() const { return "curve name=" + Quoted(Name); }

void TControlledParameterCurve::SaveToXML(std::string& Text) const {
  // Dot flags (a straight segment) only when a dot has one, so a text
  // without them reads as before.
  std::string Flags;
  bool Flagged = false;
  for (int32_t I = 0; I < Curve.NumDots; ++I) {
    Flags += (I > 0 ? "," : "") + std::to_string(Curve.Dot(I).Flags);
    Flagged = Flagged || Curve.Dot(I).Flags != 0;
  }
  Text = "<" + GetXMLTag() + " points=" + Quoted(Curve.NumDots) +
         (Flagged ? " flags=" + Quoted(Flags) : std::string()) + ">\n";
  for (int32_t I = 0; I < Curve.NumDots; ++I)
    Text += "<pointx>" + std::to_string(Curve.Dot(I).X) + "</pointx>\n<pointy>" +
            std::to_string(Curve.Dot(I).Y) + "</pointy>\n";
  Text += "</curve>\n";
}

bool TControlledParameterCurve::LoadFromXML(const std::string& Text) {
  // An absent curve keeps its dots; later elements of the section still load.
  const std::string Element = GetParameterElement(Text, "curve");
  if (Element.empty()) return true;
  const int32_t Count = AttributeCount(Element, "points=");
  // More dots than the curve holds are refused like a missing count.
  if (Count <= 0 || Count > EnvelopeMaxDots) {
    ErrorMessageProc("Error parsing curve from XML: " + Text);
    return false;
  }
  const std::vector<std::string> X = ElementTexts(Element, "pointx", size_t(Count));
  const std::vector<std::string> Y = ElementTexts(Element, "pointy", size_t(Count));
  // A dot value that is no whole number on the curve's scales ("1e999",
  // "1.9", "nan") is refused like a bad count: the dot has no default.
  std::vector<TCurveDotPoint> Dots(size_t(Count), TCurveDotPoint{0, 0, 0});
  for (size_t I = 0; I < Dots.size(); ++I) {
    int64_t DX = 0, DY = 0;
    if ((I < X.size() && !ParseWholeNumber(X[I], 0, EnvelopeMaxX, DX)) ||
        (I < Y.size() && !ParseWholeNumber(Y[I], -EnvelopeMaxY, EnvelopeMaxY, DY))) {
      ErrorMessageProc("Error parsing curve from XML: " + Text);
      return false;
    }
    Dots[I].X = int32_t(DX);
    Dots[I].Y = int32_t(DY);
  }
  // Flags for every dot, or none: an absent or unreadable list clears them.
  std::vector<int32_t> Flags;
  if (!WholeNumbers(StartTagAttribute(Element, "flags"), INT32_MIN, INT32_MAX, Flags) ||
      Flags.size() != size_t(Count))
    Flags.assign(size_t(Count), 0);
  Curve.NumDots = Count;
  for (int32_t I = 0; I < Count; ++I) {
    Curve.Dot(I).X = Dots[size_t(I)].X;
    Curve.Dot(I).Y = Dots[size_t(I)].Y;
    Curve.Dot(I).Flags = Flags[size_t(I)];
  }
  Curve.SplineValid = false;
  if (Curve.OnChange) Curve.OnChange(&Curve);
  return true;
}

// --- grid

bool GridValueReadsAsDefault(const T2DEnvelopeDots& Grid, const std::string& Tag,
                             const std::string& Value) {
  // Whole numbers only: "1.9" or "0x10" would read as their leading digits.
  int64_t Lo = 0, Hi = 1;
  if (Tag == "pointz") Lo = DotZMin, Hi = DotZMax;
  if (Tag == "pointx" || Tag == "pointy") {
    // Positions may lie beyond the range by up to its span.
    const bool IsX = Tag == "pointx";
    const int64_t Min = IsX ? Grid.MinX : Grid.MinY;
    const int64_t Max = IsX ? Grid.MaxX : Grid.MaxY;
    Lo = Min - (Max - Min);
    Hi = Max + (Max - Min);
  }
  int64_t N = 0;
  return !ParseWholeNumber(Value, Lo, Hi, N);
}

TControlledParameterGrid::TControlledParameterGrid(TParameterList* List, const std::string& Name,
                                                   int32_t ColCount, int32_t RowCount, int32_t MinX,
                                                   int32_t MaxX, int32_t MinY, int32_t MaxY)
    : TControlledParameter(List, Name) {
  Grid.Name = Name;
  Grid.SetColCount(ColCount);
  Grid.SetRowCount(RowCount);
  Grid.SetRanges(MinX, MinY, MaxX, MaxY);
  Grid.InitializeRectangular(true);
}

std::string TControlledParameterGrid::GetXMLTag() const { return "grid name=" + Quoted(Name); }

void TControlledParameterGrid::SaveToXML(std::string& Text) const {
  Text = "<" + GetXMLTag() + " colcount=" + Quoted(Grid.Cols()) +
         " rowcount=" + Quoted(Grid.Rows()) + " circular=" + Quoted(Grid.Circular ? 1 : 0) +
         // A circular grid's ranges, which differ between colour models.
         (Grid.Circular ? " ranges=" + Quoted(std::to_string(Grid.MinX) + "," + std::to_string(Grid.MinY) + "," +
                                              std::to_string(Grid.MaxX) + "," + std::to_string(Grid.MaxY))
                        : std::string()) +
         ">\n";
  for (const auto& Column : Grid.Dots)
    for (const TDotPoint& D : Column)
      Text += "<pointpinned>" + std::to_string(D.Pinned ? 1 : 0) + "</pointpinned>\n<pointx>" +
              std::to_string(D.X) + "</pointx>\n<pointy>" + std::to_string(D.Y) +
              "</pointy>\n<pointz>" + std::to_string(D.Z) + "</pointz>\n";
  Text += "</grid>\n";
}

bool TControlledParameterGrid::LoadFromXML(const std::string& Text) {
  const std::string Element = GetParameterElement(Text, "grid");
  if (Element.empty()) return true;
  // Both counts are checked before the grid changes; more columns or rows
  // than a grid may hold are refused like missing ones.
  const int32_t Cols = AttributeCount(Element, "colcount=");
  if (Cols <= 0 || Cols > DotGridMaxCount) {
    ErrorMessageProc("Error parsing Grid from XML: " + Text);
    return false;
  }
  const int32_t Rows = AttributeCount(Element, "rowcount=");
  if (Rows <= 0 || Rows > DotGridMaxCount) {
    ErrorMessageProc("Error parsing Grid rows from XML: " + Text);
    return false;
  }
  const size_t Count = size_t(Cols) * size_t(Rows);
  const std::vector<std::string> Pinned = ElementTexts(Element, "pointpinned", Count);
  const std::vector<std::string> X = ElementTexts(Element, "pointx", Count);
  const std::vector<std::string> Y = ElementTexts(Element, "pointy", Count);
  const std::vector<std::string> Z = ElementTexts(Element, "pointz", Count);
  const std::string Layout = TextLayout.Regular ? StartTagAttribute(Element, "circular") : "";
  const bool Stated = Layout == "0" || Layout == "1";
  const bool Circular = Stated ? Layout == "1" : Grid.Circular;
  const int32_t Range = !Stated ? 0 : Circular ? TextLayout.CircularRange : TextLayout.SquareRange;
  // Ranges a circular grid's text states win over its layout's.
  std::vector<int32_t> R;
  if (!(Stated && Circular && WholeNumbers(StartTagAttribute(Element, "ranges"), -DotGridMaxRange,
                                           DotGridMaxRange, R) &&
        R.size() == 4 && R[0] < R[2] && R[1] < R[3]))
    R = Range > 0 ? std::vector<int32_t>{-Range, -Range, Range, Range} : std::vector<int32_t>{};
  const bool Ranged = !R.empty() && (Grid.MinX != R[0] || Grid.MinY != R[1] || Grid.MaxX != R[2] ||
                                     Grid.MaxY != R[3]);
  const bool Afresh = TextLayout.Regular && (Ranged || Circular != Grid.Circular ||
                                             Cols != Grid.ColCount || Rows != Grid.RowCount);
  Grid.SetColCount(Cols);
  Grid.SetRowCount(Rows);
  if (Afresh) {
    // Laid out as the pages lay out a new shape: the defaults are the shape's.
    if (Ranged) Grid.SetRanges(R[0], R[1], R[2], R[3]);
    if (Circular)
      Grid.InitializeCircular(true);
    else
      Grid.InitializeRectangular(true);
  }
  // A missing value reads as 0; one that is no number or lies beyond its
  // range as the dot's default (unpinned).
  const auto At = [this](const std::vector<std::string>& V, const char* Tag, size_t K, int32_t Default) {
    if (K >= V.size()) return 0;
    int64_t N = 0;
    return GridValueReadsAsDefault(Grid, Tag, V[K]) || !ParseWholeNumber(V[K], INT32_MIN, INT32_MAX, N)
               ? Default
               : int32_t(N);
  };
  for (int32_t C = 0; C < Grid.Cols(); ++C)
    for (int32_t R = 0; R < Grid.Rows(); ++R) {
      const size_t K = size_t(Rows) * size_t(C) + size_t(R);
      const TDotPoint& Default = Grid.DefaultDots[size_t(C)][size_t(R)];
      TDotPoint& D = Grid.Dots[size_t(C)][size_t(R)];
      D.X = At(X, "pointx", K, Default.X);
      D.Y = At(Y, "pointy", K, Default.Y);
      D.Z = At(Z, "pointz", K, Default.Z);
      D.Pinned = At(Pinned, "pointpinned", K, 0) == 1;
    }
  // A text with every dot is the grid as it was saved, as a binary load
  // gives it; only dots the text lacks are spread from the pinned ones.
  if (Pinned.size() < Count || X.size() < Count || Y.size() < Count || Z.size() < Count)
    Grid.InterpolateUntouchedDots();
  Grid.DoChange();
  return true;
}

// --- switches array

TControlledParameterSwitchesArray::TControlledParameterSwitchesArray(TParameterList* List,
                                                                     const std::string& Name,
                                                                     int32_t Count,
                                                                     uint8_t Default)
    : TControlledParameter(List, Name) {
  Count = std::max(Count, 0);
  Switches.assign(static_cast<size_t>(Count), Default);
  ItemFlags.assign(static_cast<size_t>(Count), 0);
}

uint8_t TControlledParameterSwitchesArray::GetSwitch(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(Switches.size()) ? Switches[size_t(Index)]
                                                                     : 0;
}

void TControlledParameterSwitchesArray::SetSwitch(int32_t Index, uint8_t Value) {
  if (Index >= 0 && Index < static_cast<int32_t>(Switches.size())) Switches[size_t(Index)] = Value;
}

void TControlledParameterSwitchesArray::SaveToXML(std::string& Text) const { Text.clear(); }

bool TControlledParameterSwitchesArray::LoadFromXML(const std::string&) { return false; }

// --- integer array

TControlledParameterIntegerArray::TControlledParameterIntegerArray(TParameterList* List,
                                                                   const std::string& Name,
                                                                   int32_t Count)
    : TControlledParameter(List, Name) {
  Count = std::max(Count, 2);
  Values.resize(static_cast<size_t>(Count));
  ItemFlags.assign(static_cast<size_t>(Count), 0);
  for (int32_t I = 0; I < Count; ++I) SetValue(I, I * 1000 / (Count - 1));
}

int32_t TControlledParameterIntegerArray::GetValue(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(Values.size()) ? Values[size_t(Index)] : 0;
}

void TControlledParameterIntegerArray::SetValue(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= static_cast<int32_t>(Values.size())) return;
  Values[size_t(Index)] = Value;
  if (OnChange) OnChange(this);
}

std::string TControlledParameterIntegerArray::GetXMLTag() const {
  return "integers name=" + Quoted(Name);
}

void TControlledParameterIntegerArray::SaveToXML(std::string& Text) const {
  Text = "<" + GetXMLTag() + " points=" + Quoted(int64_t(Values.size())) + ">\n";
  for (size_t I = 0; I < Values.size(); ++I)
    Text += "<value" + std::to_string(I) + ">" + std::to_string(Values[I]) + "</value" +
            std::to_string(I) + ">\n";
  Text += "</integers>\n";
}

bool TControlledParameterIntegerArray::LoadFromXML(const std::string& Text) {
  // Only the items the array has are read; an absent item keeps its value.
  const std::string Element = GetParameterElement(Text, "integers");
  if (Element.empty()) return true;
  for (size_t I = 0; I < Values.size(); ++I)
    ReadIntElement(Element, "value" + std::to_string(I), Values[I]);
  NotifyLoaded();
  return true;
}

// --- colour wheel

TControlledParameterColorWheel::TControlledParameterColorWheel(TParameterList* List,
                                                               const std::string& Name)
    : TControlledParameter(List, Name) {}

void TControlledParameterColorWheel::SetRange(int32_t NewMinX, int32_t NewMaxX, int32_t NewMinY,
                                              int32_t NewMaxY) {
  MinX = std::min(NewMinX, NewMaxX);
  MaxX = std::max(NewMinX, NewMaxX);
  MinY = std::min(NewMinY, NewMaxY);
  MaxY = std::max(NewMinY, NewMaxY);
}

std::string TControlledParameterColorWheel::GetXMLTag() const {
  return "colorwheel name=" + Quoted(Name);
}

void TControlledParameterColorWheel::SaveToXML(std::string& Text) const {
  Text = "<" + GetXMLTag() + ">\n<x>" + std::to_string(Point.X) + "</x>\n<y>" +
         std::to_string(Point.Y) + "</y>\n<brightness>" + std::to_string(Point.Brightness) +
         "</brightness>\n</colorwheel>\n";
}

bool WheelValueReadsAsDefault(const TControlledParameterColorWheel& Wheel, const std::string& Tag,
                              const std::string& Value) {
  int64_t Min = TControlledParameterColorWheel::MinBrightness;
  int64_t Max = TControlledParameterColorWheel::MaxBrightness;
  if (Tag == "x") Min = Wheel.MinX, Max = Wheel.MaxX;
  if (Tag == "y") Min = Wheel.MinY, Max = Wheel.MaxY;
  int64_t V = 0;
  return !ParseWholeNumber(Value, Min, Max, V);
}

bool TControlledParameterColorWheel::LoadFromXML(const std::string& Text) {
  // An absent value keeps the one the point holds; one that is no whole
  // number in its range reads as the point's default, 0 (the preset
  // reader names it).
  const std::string Element = GetParameterElement(Text, "colorwheel");
  if (Element.empty()) return true;
  const auto Read = [&](const char* Tag, int32_t& Value) {
    const std::vector<std::string> V = ElementTexts(Element, Tag, 1);
    if (V.empty()) return;
    int64_t N = 0;
    const bool Read = !WheelValueReadsAsDefault(*this, Tag, V[0]) &&
                      ParseWholeNumber(V[0], INT32_MIN, INT32_MAX, N);
    Value = Read ? int32_t(N) : 0;
  };
  Read("x", Point.X);
  Read("y", Point.Y);
  Read("brightness", Point.Brightness);
  NotifyLoaded();
  return true;
}

}  // namespace kromel
