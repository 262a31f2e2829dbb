/*
 * Implements the trims, replacements, item tokenisers and stream form declared in the header as
 * byte loops over UTF-8 text, since every separator and tested character is ASCII. All item
 * counters go through CountItems, and all item readers go through the two readers in the anonymous
 * namespace. Word forms first pass the text through BlankRule, so a run of blanks acts as one
 * separator. The IndexOf lookups call a reader once per index, and each call rescans the text from
 * its start. The stream pair converts between UTF-8 and UTF-16 and frames the units with a
 * four-byte little-endian count assembled byte by byte.
 */
#include "foundation/text_tokens.h"

#include <cstring>
#include <limits>

#include "foundation/ascii_case.h"
#include "foundation/utf16.h"
#include "foundation/wide_string_list.h"

namespace kromel {

// Looping while Start <= size lets an empty text give one empty line and a text ending in LF get a
// final empty line; "a\r\nb\n" gives "a", "b", "".
std::vector<std::string> SplitTextLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(std::move(Line));
    Start = End + 1;
  }
  return Lines;
}

namespace {

// Compares exactly N bytes of both texts; each caller first checks that both sides hold at least N
// bytes.
bool EqualAsciiCI(const char* A, const char* B, std::size_t N) {
  for (std::size_t I = 0; I < N; ++I)
    if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
  return true;
}

// The NUL test is needed because strchr also matches the terminating NUL of Set, so without it
// trailing code-0 bytes would be trimmed as if they were in the set.
void TrimTrailingOf(std::string& S, const char* Set) {
  std::size_t N = S.size();
  while (N > 0 && std::strchr(Set, S[N - 1]) != nullptr && S[N - 1] != '\0') --N;
  S.resize(N);
}

// As in TrimTrailingOf, the S[N] != '\0' test keeps strchr from matching Set's terminator, so a
// NUL byte stops the trim.
void TrimLeadingOf(std::string& S, const char* Set) {
  std::size_t N = 0;
  while (N < S.size() && S[N] != '\0' && std::strchr(Set, S[N]) != nullptr) ++N;
  S.erase(0, N);
}

// An empty S still counts as one item, and "a,,b" counts three.
int32_t CountItems(const std::string& S, char Sep) { return 1 + CountCharOccurrences(S, Sep); }

// N times drop through the first separator (while one is left), then cut at
// the next one: past the end this gives the last item.
std::string ItemKindA(const std::string& S, char Sep, int32_t N) {
  // A negative N skips the loop and gives item 0. For "a,b,c" with N = 5 the loop passes two
  // commas, stops at Start = 4 and returns "c".
  std::size_t Start = 0;
  for (int32_t I = 0; I < N; ++I) {
    const std::size_t P = S.find(Sep, Start);
    if (P == std::string::npos) break;
    Start = P + 1;
  }
  const std::size_t End = S.find(Sep, Start);
  return S.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// As kind A over S + Sep: past the end this gives the empty text.
std::string ItemKindB(const std::string& S, char Sep, int32_t N) { return ItemKindA(S + Sep, Sep, N); }

// Tabs become spaces and every run of spaces one space.
std::string BlankRule(const std::string& S) {
  // A leading blank is kept as one space, so " a b" reads as three words with an empty first one.
  std::string R;
  R.reserve(S.size());
  for (char C : S) {
    if (C == '\t') C = ' ';
    if (C == ' ' && !R.empty() && R.back() == ' ') continue;
    R += C;
  }
  return R;
}

template <class Reader>
int32_t IndexOfItem(const std::string& S, const std::string& Item, int32_t Count, Reader Get) {
  // Get is called once per index, and each call rescans the text from its start.
  if (S.empty() || Item.empty()) return -1;
  for (int32_t I = 0; I < Count; ++I)
    if (Get(S, I) == Item) return I;
  return -1;
}

// Byte length of S less its last UTF-8 character.
std::size_t WithoutLastChar(const std::string& S, std::size_t Len) {
  // Steps back over bytes that IsContinuationByte accepts until it lands on the byte it rejects,
  // which starts the last character.
  std::size_t N = Len;
  while (N > 0) {
    --N;
    if (!IsContinuationByte(S[N])) break;
  }
  return N;
}

// Counts only the bytes that are not continuation bytes within the first Len bytes.
std::size_t CharCount(const std::string& S, std::size_t Len) {
  std::size_t N = 0;
  for (std::size_t I = 0; I < Len; ++I)
    if (!IsContinuationByte(S[I])) ++N;
  return N;
}

}  // namespace

void TrimLeadingBlanks(std::string& S) { TrimLeadingOf(S, " \t"); }

std::string TrimBlanks(const std::string& S) {
  std::string R = S;
  TrimLeadingOf(R, " \t");
  TrimTrailingOf(R, " \t");
  return R;
}

void TrimLeadingSpacesShort(std::string& S) { TrimLeadingOf(S, " "); }
void TrimTrailingSpaces(std::string& S) { TrimTrailingOf(S, " "); }
void TrimTrailingSpacesW(std::string& S) { TrimTrailingOf(S, " "); }
void TrimTrailingSpacesShort(std::string& S) { TrimTrailingOf(S, " "); }

// This needs its own loop because TrimTrailingOf never removes code 0.
void TrimTrailingNulls(std::string& S) {
  std::size_t N = S.size();
  while (N > 0 && S[N - 1] == '\0') --N;
  S.resize(N);
}

void TrimTrailingSpacesAndUnderscores(std::string& S) { TrimTrailingOf(S, " _"); }
void TrimTrailingSpacesAndDots(std::string& S) { TrimTrailingOf(S, " ."); }
void TrimTrailingSpacesUnderscoresAndDots(std::string& S) { TrimTrailingOf(S, " _."); }
void TrimTrailingLineBreaks(std::string& S) { TrimTrailingOf(S, "\r\n"); }

void ReplaceSpacesByUnderscores(std::string& S) {
  for (char& C : S)
    if (C == ' ') C = '_';
}

std::string SpacesToUnderscores(const std::string& S) {
  std::string R = S;
  ReplaceSpacesByUnderscores(R);
  return R;
}

// Each single quote is doubled: "it's" becomes "it''s".
std::string EscapeSingleQuotes(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (char C : S) {
    R += C;
    if (C == '\'') R += C;
  }
  return R;
}

bool ReplaceFirst(std::string& S, const std::string& Pattern, const std::string& Replacement) {
  if (Pattern.empty()) return false;
  const std::size_t P = S.find(Pattern);
  if (P == std::string::npos) return false;
  S.replace(P, Pattern.size(), Replacement);
  return true;
}

std::string FillPlaces(std::string Text, const std::vector<std::string>& Args) {
  std::vector<std::size_t> Places;
  // Only as many places as there are arguments are collected; any further "%s" stays in the text.
  for (std::size_t P = Text.find("%s"); P != std::string::npos && Places.size() < Args.size();
       P = Text.find("%s", P + 2))
    Places.push_back(P);
  // Filling from the last place backwards keeps the earlier offsets valid. "%s-%s" with {"a",
  // "bb"} has places 0 and 3; filling 3 first gives "%s-bb", then 0 gives "a-bb".
  for (std::size_t I = Places.size(); I-- > 0;) Text.replace(Places[I], 2, Args[I]);
  return Text;
}

int32_t PosW(const std::string& Pattern, const std::string& S) {
  if (Pattern.empty() || S.empty()) return 0;
  const std::size_t P = S.find(Pattern);
  // An offset at or past the int32 maximum cannot be given as a position, so it is reported as 0,
  // like not found.
  if (P == std::string::npos || P >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(P) + 1;
}

std::string StringReplaceW(const std::string& S, const std::string& OldPattern,
                           const std::string& NewPattern, bool ReplaceAll) {
  if (OldPattern.empty()) return S;
  std::string Result;
  std::size_t From = 0;
  // Searching resumes after each matched pattern, so replacements never overlap: "aaa" with "aa"
  // replaced by "b", all, gives "ba".
  while (From < S.size()) {
    const std::size_t P = S.find(OldPattern, From);
    if (P == std::string::npos) break;
    Result.append(S, From, P - From);
    Result += NewPattern;
    From = P + OldPattern.size();
    if (!ReplaceAll) break;
  }
  Result.append(S, From, std::string::npos);
  return Result;
}

std::string CommonPrefix(const std::string& S, const std::string& T) {
  std::size_t Len = S.size();
  // Shrinks one character at a time while two or more remain; the T.size() < Len test also keeps
  // EqualAsciiCI within T. For S "Abc" and T "abX", three bytes differ, then two give "Ab" = "ab",
  // so the result is "Ab". A single-character S is returned even when T is empty.
  while (CharCount(S, Len) >= 2 && (T.size() < Len || !EqualAsciiCI(S.data(), T.data(), Len)))
    Len = WithoutLastChar(S, Len);
  return S.substr(0, Len);
}

int64_t FindBytes(const void* Data, int64_t DataLength, const void* Pattern, int64_t PatternLength) {
  if (DataLength < 0 || PatternLength < 0 || PatternLength > DataLength) return -1;
  // The empty pattern returns 0 before the null checks, so null Data with PatternLength 0 still
  // gives 0.
  if (PatternLength == 0) return 0;
  if (Data == nullptr || Pattern == nullptr) return -1;
  const auto* D = static_cast<const unsigned char*>(Data);
  const auto* P = static_cast<const unsigned char*>(Pattern);
  for (int64_t I = 0; I <= DataLength - PatternLength; ++I)
    if (D[I] == P[0] && std::memcmp(D + I, P, static_cast<std::size_t>(PatternLength)) == 0) return I;
  return -1;
}

int32_t CountCharOccurrences(const std::string& S, char C) {
  int32_t N = 0;
  for (char X : S)
    if (X == C) ++N;
  return N;
}

int32_t CountLines(const std::string& S) { return 1 + CountCharOccurrences(S, '\n'); }

int32_t CountTabColumns(const std::string& S) { return CountItems(S, '\t'); }
int32_t CountTabItems(const std::string& S) { return CountItems(S, '\t'); }
int32_t CountCommaItems(const std::string& S) { return CountItems(S, ','); }
int32_t CountSemicolonItems(const std::string& S) { return CountItems(S, ';'); }
int32_t CountDotItems(const std::string& S) { return CountItems(S, '.'); }
int32_t CountBarItems(const std::string& S) { return CountItems(S, '|'); }
int32_t CountDashItems(const std::string& S) { return CountItems(S, '-'); }
// Words are counted after BlankRule, so "a  \tb" counts two words.
int32_t CountWords(const std::string& S) { return CountItems(BlankRule(S), ' '); }

std::string GetTabColumn(const std::string& S, int32_t N) { return ItemKindA(S, '\t', N); }
std::string GetTabColumnW(const std::string& S, int32_t N) { return ItemKindA(S, '\t', N); }
std::string GetCommaItem(const std::string& S, int32_t N) { return ItemKindA(S, ',', N); }
std::string GetSemicolonItem(const std::string& S, int32_t N) { return ItemKindA(S, ';', N); }
std::string GetSemicolonItemW(const std::string& S, int32_t N) { return ItemKindA(S, ';', N); }
std::string GetDotItem(const std::string& S, int32_t N) { return ItemKindA(S, '.', N); }
std::string GetDotItemW(const std::string& S, int32_t N) { return ItemKindA(S, '.', N); }
std::string GetWord(const std::string& S, int32_t N) { return ItemKindA(BlankRule(S), ' ', N); }
std::string GetTabItem(const std::string& S, int32_t N) { return ItemKindB(S, '\t', N); }
std::string GetBarItem(const std::string& S, int32_t N) { return ItemKindB(S, '|', N); }
std::string GetDashItem(const std::string& S, int32_t N) { return ItemKindB(S, '-', N); }

std::vector<std::string> SplitBarList(const std::string& S) {
  std::vector<std::string> List;
  std::size_t Start = 0;
  while (Start <= S.size()) {
    std::size_t End = S.find('|', Start);
    if (End == std::string::npos) End = S.size();
    // Empty items are skipped: "|a||b|" gives "a" and "b".
    if (End > Start) List.push_back(S.substr(Start, End - Start));
    Start = End + 1;
  }
  return List;
}

std::unique_ptr<TWideStringList> SplitBarListW(const std::string& S) {
  auto List = std::make_unique<TWideStringList>();
  for (const std::string& Item : SplitBarList(S)) List->Add(Item);
  return List;
}

int32_t IndexOfSemicolonItem(const std::string& S, const std::string& Item) {
  return IndexOfItem(S, Item, CountSemicolonItems(S), GetSemicolonItem);
}

int32_t IndexOfDotItem(const std::string& S, const std::string& Item) {
  return IndexOfItem(S, Item, CountDotItems(S), GetDotItem);
}

int32_t IndexOfWord(const std::string& S, const std::string& Word) {
  return IndexOfItem(S, Word, CountWords(S), GetWord);
}

int32_t IndexOfSemicolonItemPrefix(const std::string& S, const std::string& Text) {
  if (S.empty() || Text.empty()) return -1;
  const int32_t Count = CountSemicolonItems(S);
  for (int32_t I = 0; I < Count; ++I) {
    const std::string Item = GetSemicolonItem(S, I);
    // The size test keeps EqualAsciiCI within the item; "Alpha" matches Text "al".
    if (Item.size() >= Text.size() && EqualAsciiCI(Item.data(), Text.data(), Text.size())) return I;
  }
  return -1;
}

std::string GetListValueByKey(const std::vector<std::string>& List, const std::string& Key) {
  std::string Wanted;
  for (char C : Key) Wanted += UpperAscii(C);
  Wanted += ' ';
  // Line is a copy, so replacing its tabs leaves List unchanged. Only the key is upper-cased, so a
  // line holding "Name " does not match Key "name", while "NAME\tfoo" matches and gives "foo".
  for (std::string Line : List) {
    for (char& C : Line)
      if (C == '\t') C = ' ';
    if (Line.find(Wanted) != std::string::npos) return GetWord(Line, 1);
  }
  return {};
}

void WideTextToStrings(const char16_t* Text, std::vector<std::string>& List) {
  List.clear();
  if (Text == nullptr) return;
  auto IsBreak = [](char16_t U) {
    return U == 0 || U == 10 || U == 11 || U == 12 || U == 13 || U == 0x2028 || U == 0x2029;
  };
  const char16_t* P = Text;
  // An empty text gives no line.
  if (*P == 0) return;
  for (;;) {
    const char16_t* Start = P;
    while (!IsBreak(*P)) ++P;
    List.push_back(Utf16ToUtf8(std::u16string(Start, P)));
    if (*P == 0) return;
    const char16_t Break = *P++;
    // CR followed by LF is one break, but other pairs are two breaks, so "a\n\n" gives "a" and "".
    if (Break == 13 && *P == 10) ++P;
    if (*P == 0) return;  // a break at the very end adds no empty line
  }
}

void WriteWideStringToStream(const std::string& S, TByteStream& Stream) {
  const std::u16string W = Utf8ToUtf16(S);
  if (W.size() > std::numeric_limits<uint32_t>::max()) throw EStreamError("Stream write error");
  const uint32_t Count = static_cast<uint32_t>(W.size());
  // The count is split byte by byte, so the head is little-endian on any host.
  const unsigned char Head[4] = {static_cast<unsigned char>(Count), static_cast<unsigned char>(Count >> 8),
                                 static_cast<unsigned char>(Count >> 16), static_cast<unsigned char>(Count >> 24)};
  Stream.WriteBuffer(Head, 4);
  // A zero count writes only the four head bytes.
  if (Count > 0) {
    const std::string Bytes = Utf16ToLEBytes(W);
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  }
}

void ReadWideStringFromStream(std::string& S, TByteStream& Stream) {
  unsigned char Head[4];
  Stream.ReadBuffer(Head, 4);
  const uint32_t Count = static_cast<uint32_t>(Head[0]) | (static_cast<uint32_t>(Head[1]) << 8) |
                         (static_cast<uint32_t>(Head[2]) << 16) | (static_cast<uint32_t>(Head[3]) << 24);
  // Doubling in int64 means the largest count cannot overflow before the comparison with
  // Remaining.
  const int64_t Bytes = 2 * static_cast<int64_t>(Count);
  // When the count is too large for the rest of the stream, no units are read, and the stream
  // stays right after the head.
  if (Count == 0 || Bytes > Stream.Remaining()) {
    S.clear();
    return;
  }
  std::string Buffer(static_cast<std::size_t>(Bytes), '\0');
  Stream.ReadBuffer(Buffer.data(), Bytes);
  S = Utf16ToUtf8(LEBytesToUtf16(Buffer.data(), Buffer.size()));
}

}  // namespace kromel
