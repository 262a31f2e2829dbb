/*
 * Holds named parameters in lists: floating-point and integer scalars, and sections that group
 * children under a "tab section" element. Saving writes one element per value. Loading finds each
 * child's element by its tag and reads the value text. A value that cannot be read, or lies out of
 * range, is replaced by the default, then limited and set. Changes are reported through OnChange,
 * with nested reports suppressed by a depth counter. A parameter registers with its list on
 * construction and unregisters on destruction; list destructors clear that link first.
 */
#include "params/parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/error_sink.h"
#include "foundation/number_format.h"
#include "foundation/text_scan.h"

namespace kromel {

namespace {

// Restores the depth counter even when a handler throws.
struct TDepthGuard {
  int32_t& Depth;
  // NotifyChanged skips any report while the count is above 0. A change made from inside a handler
  // is therefore not reported again.
  explicit TDepthGuard(int32_t& D) : Depth(D) { ++Depth; }
  ~TDepthGuard() { --Depth; }
};

// The value text of a scalar element: after the first ">" up to the first
// double quote, line feed, "&", apostrophe or "<".
std::string ScalarValueText(const std::string& Text) { return GetQuotedValueAfter(Text, ">"); }

// Accepts optional spaces or tabs, an optional sign and an optional dot, followed by a digit.
// Example: "-.5" and " 3x" pass, while "+", "." and "" fail.
bool HoldsNumber(const std::string& Value) {
  size_t P = Value.find_first_not_of(" \t");
  if (P != std::string::npos && (Value[P] == '+' || Value[P] == '-')) ++P;
  if (P != std::string::npos && P < Value.size() && Value[P] == '.') ++P;
  return P != std::string::npos && P < Value.size() && Value[P] >= '0' && Value[P] <= '9';
}

}  // namespace

bool ScalarElementHoldsNumber(const std::string& Text) {
  return !Text.empty() && HoldsNumber(ScalarValueText(Text));
}

// Empty text is not read as the default. Text that is not a finite number is. A single is read as
// the default when it lies outside Min..Max. An integer is read as the default when
// ParseWholeNumber refuses it for the parameter's range. Other kinds are never read as the
// default.
bool ScalarElementReadsAsDefault(const TControlledParameter& P, const std::string& Text) {
  if (Text.empty()) return false;
  double V = 0;
  if (!ParseFiniteNumber(ScalarValueText(Text), V)) return true;
  if (const auto* S = dynamic_cast<const TControlledParameterSingle*>(&P)) {
    const float F = StrToFloatLeading(ScalarValueText(Text));
    return !std::isfinite(F) || F < S->MinValue || F > S->MaxValue;
  }
  // "1.9" or "0x10" in an integer would read as its leading digits.
  int64_t N = 0;
  if (const auto* I = dynamic_cast<const TControlledParameterInteger*>(&P))
    return !ParseWholeNumber(ScalarValueText(Text), I->MinValue, I->MaxValue, N);
  return false;
}

// The tag must be followed by '>', a space or '/'. Example: "<Gain" does not match "<GainLow>".
bool IsStartTagAt(const std::string& Text, size_t At, const std::string& Tag) {
  if (Tag.empty() || At >= Text.size() || Text[At] != '<') return false;
  if (Text.compare(At + 1, Tag.size(), Tag) != 0) return false;
  const size_t After = At + 1 + Tag.size();
  return After < Text.size() && (Text[After] == '>' || Text[After] == ' ' || Text[After] == '/');
}

std::string ElementAt(const std::string& Text, size_t At, const std::string& Tag) {
  // The close tag takes the tag only up to its first space, so "tab section=..." closes with
  // "</tab>". The first close found ends the element.
  const std::string Close = "</" + Tag.substr(0, Tag.find(' ')) + ">";
  const size_t End = Text.find(Close, At + 1 + Tag.size());
  // Without a close tag the element reads as empty text, as does "<x/>".
  if (End == std::string::npos) return {};
  return Text.substr(At, End + Close.size() - At);
}

std::string GetParameterElement(const std::string& Text, const std::string& Tag) {
  if (Tag.empty()) return {};
  const std::string Open = "<" + Tag;
  // The search restarts one character after each candidate that is not a whole start tag.
  for (size_t At = Text.find(Open); At != std::string::npos; At = Text.find(Open, At + 1))
    if (IsStartTagAt(Text, At, Tag)) return ElementAt(Text, At, Tag);
  return {};
}

std::string ParameterSingleToText(float X) {
  // Formatted from a 64-bit scaled integer: the same text as a 32-bit one
  // within +-2147.483647, and the true value (or the general form for
  // NaN and infinities) outside it.
  return FloatToStrD6(static_cast<double>(X));
}

// ---------------------------------------------------------------------------
// TParameterList

TParameterList::~TParameterList() {
  // Clears the owner link, so a parameter destroyed later does not try to unregister from this
  // list.
  for (TControlledParameter* P : FItems)
    if (P != nullptr && P->Owner == this) P->Owner = nullptr;
}

// No duplicate check is made, so one parameter can be listed twice.
void TParameterList::RegisterParameter(TControlledParameter* P) { FItems.push_back(P); }

void TParameterList::InsertParameter(int32_t Index, TControlledParameter* P) {
  // An index out of range appends or prepends.
  const int32_t At = std::clamp(Index, int32_t{0}, Count());
  FItems.insert(FItems.begin() + At, P);
}

// Only the first occurrence is removed. Not finding the parameter is reported, and nothing
// changes.
void TParameterList::UnregisterParameter(TControlledParameter* P) {
  const auto It = std::find(FItems.begin(), FItems.end(), P);
  if (It == FItems.end()) {
    ErrorMessageProc("TParameterList.UnregisterParameter failed to find " +
                     (P != nullptr ? P->Name : std::string()));
    return;
  }
  FItems.erase(It);
}

TControlledParameter* TParameterList::Get(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(Index)];
}

const TControlledParameter* TParameterList::Get(int32_t Index) const {
  // Shares the bounds check of the non-const Get.
  return const_cast<TParameterList*>(this)->Get(Index);
}

bool TParameterList::Contains(const TControlledParameter* P) const {
  return std::find(FItems.begin(), FItems.end(), P) != FItems.end();
}

// ---------------------------------------------------------------------------
// TControlledParameter

TControlledParameter::TControlledParameter(TParameterList* List, const std::string& Name)
    : Name(Name) {
  ChangeDepth = 0;
  // Owner is set only when a list is given.
  if (List != nullptr) {
    List->RegisterParameter(this);
    Owner = List;
  }
  TControlledParameter::SetIsolate(false);
}

TControlledParameter::~TControlledParameter() {
  // List destructors clear Owner first, which skips this call.
  if (Owner != nullptr) Owner->UnregisterParameter(this);
}

void TControlledParameter::SetIsolate(bool Value) { Isolate = Value; }

std::string TControlledParameter::GetXMLTag() const { return Name; }

void TControlledParameter::NotifyChanged() {
  if (ChangeDepth != 0) return;
  TDepthGuard Guard(ChangeDepth);
  if (OnChange) OnChange(this);
}

// Reports regardless of the depth and whether or not the value changed.
void TControlledParameter::NotifyLoaded() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// Scalars

TControlledParameterSingle::TControlledParameterSingle(TParameterList* List,
                                                       const std::string& Name, float Default)
    : TControlledParameter(List, Name) {
  // DefaultValue is set before SetValue, so the default is in place when the first change is
  // reported.
  DefaultValue = Default;
  SetValue(Default);
}

void TControlledParameterSingle::SetValue(float X) {
  if (X == Value) return;  // a NaN on either side never compares equal
  Value = X;
  NotifyChanged();
}

void TControlledParameterSingle::SetValueSilent(float X) {
  // Changes the value without a report.
  if (X != Value) Value = X;
}

void TControlledParameterSingle::SaveToXML(std::string& Text) const {
  // Replaces Text rather than appending to it.
  Text = "<" + Name + ">" + ParameterSingleToText(Value) + "</" + Name + ">\n";
}

float TControlledParameterSingle::Limit(float X) const {
  // A NaN becomes the default, or 0 when the default is NaN, and is then clamped. Example: with
  // Min 0 and Max 1, 2.5 becomes 1.
  if (std::isnan(X)) X = std::isnan(DefaultValue) ? 0.0f : DefaultValue;
  return X < MinValue ? MinValue : X > MaxValue ? MaxValue : X;
}

bool TControlledParameterSingle::LoadFromXML(const std::string& Text) {
  // A number beyond the range (an infinity above all) would spread through
  // the adjustments; it reads as the default, as a value that is no number.
  const float X = ScalarElementReadsAsDefault(*this, Text) ? DefaultValue
                                                           : StrToFloatLeading(ScalarValueText(Text));
  // SetValue reports only a real change; NotifyLoaded always reports. Loading always returns true.
  SetValue(Limit(X));
  NotifyLoaded();
  return true;
}

TControlledParameterInteger::TControlledParameterInteger(TParameterList* List,
                                                         const std::string& Name, int32_t V)
    : TControlledParameter(List, Name) {
  DefaultValue = V;
  SetValue(V);
}

void TControlledParameterInteger::SetValue(int32_t X) {
  if (X == Value) return;
  Value = X;
  NotifyChanged();
}

void TControlledParameterInteger::SaveToXML(std::string& Text) const {
  Text = "<" + Name + ">" + std::to_string(Value) + "</" + Name + ">\n";
}

bool TControlledParameterInteger::LoadFromXML(const std::string& Text) {
  // A value the check lets through is a whole number ("7", "7.0", "7e0");
  // an absent element reads as 0, as before.
  int64_t N = 0;
  const std::string Value = ScalarValueText(Text);
  // The default is used for refused text. Otherwise a whole number over the full Int32 range is
  // taken, then the leading-digits reading.
  const int32_t X = ScalarElementReadsAsDefault(*this, Text) ? DefaultValue
                    : ParseWholeNumber(Value, INT32_MIN, INT32_MAX, N) ? int32_t(N)
                                                                      : StrToIntLeading(Value);
  SetValue(Limit(X));
  NotifyLoaded();
  return true;
}

// ---------------------------------------------------------------------------
// TSectionPreset

TSectionPreset::TSectionPreset(TParameterList* List, const std::string& SectionName)
    : TControlledParameter(List, SectionName), SectionName(SectionName) {}

TOwningParameterList::~TOwningParameterList() {
  // Last first; each parameter is taken out of the list (every occurrence of
  // it) before it is destroyed, so it is destroyed once and reports nothing.
  while (!FItems.empty()) {
    TControlledParameter* Child = FItems.back();
    // Removing every occurrence first means a pointer listed twice is deleted once.
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Child), FItems.end());
    if (Child == nullptr) continue;
    // Clearing Owner stops the child's destructor from calling UnregisterParameter on this list,
    // where it is no longer found.
    if (Child->Owner == this) Child->Owner = nullptr;
    delete Child;
  }
}

// GetParameterElement matches this whole text after '<' and closes the element at "</tab>".
std::string TSectionPreset::GetXMLTag() const { return "tab section=\"" + SectionName + "\""; }

void TSectionPreset::SaveToXML(std::string& Text) const {
  Text = "<" + GetXMLTag() + ">\n";
  // Children are written in list order; null entries are skipped.
  for (int32_t I = 0; I < Children.Count(); ++I) {
    const TControlledParameter* Child = Children.Get(I);
    if (Child == nullptr) continue;
    std::string ChildText;
    Child->SaveToXML(ChildText);
    Text += ChildText;
  }
  Text += "</tab>\n";
}

// Writes the section wrapper around a single child, or an empty section when Child is null.
void TSectionPreset::SaveChildToXML(std::string& Text, TControlledParameter* Child) {
  Text = "<" + GetXMLTag() + ">\n";
  if (Child != nullptr) {
    std::string ChildText;
    Child->SaveToXML(ChildText);
    Text += ChildText;
  }
  Text += "</tab>\n";
}

bool TSectionPreset::LoadFromXML(const std::string& Text) {
  bool Result = true;
  // Empty text leaves every child untouched and counts as success.
  if (Text.empty()) return Result;
  for (int32_t I = 0; I < Children.Count() && Result; ++I) {
    TControlledParameter* Child = Children.Get(I);
    if (Child == nullptr) continue;
    // Each child gets its own element, or empty text when the element is absent. The loop stops at
    // the first child that returns false.
    Result = Child->LoadFromXML(GetParameterElement(Text, Child->GetXMLTag()));
  }
  return Result;
}

void LimitParameterValues(TSectionPreset& Section) {
  for (int32_t I = 0; I < Section.GetCount(); ++I) {
    TControlledParameter* Child = Section.GetChild(I);
    // Isolated children are skipped; nested sections are limited recursively.
    if (Child == nullptr || Child->Isolate) continue;
    if (auto* Sub = dynamic_cast<TSectionPreset*>(Child)) {
      LimitParameterValues(*Sub);
    } else if (auto* S = dynamic_cast<TControlledParameterSingle*>(Child)) {
      const float V = S->Limited();
      // Written as !(V == Value), so a NaN on either side counts as a difference and is set.
      if (!(V == S->Value)) S->SetValue(V);
    } else if (auto* N = dynamic_cast<TControlledParameterInteger*>(Child)) {
      if (N->Limited() != N->Value) N->SetValue(N->Limited());
    }
  }
}

}  // namespace kromel
