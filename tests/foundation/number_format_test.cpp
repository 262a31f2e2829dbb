/*
 * Checks the number and text formatters of foundation/number_format.h, together with the
 * leading-number parsers and the strict number grammar used by the text file readers. The expected
 * texts sit in one table built by TextCases and checked by CheckAllTexts. The same exact texts are
 * checked once in the default locale and again under a German locale, where the decimal separator
 * is a comma, to show the formatters ignore it. The parser tests check both the result and what a
 * refusal leaves in the output variable.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <optional>
#include <locale>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/number_format.h"
#include "foundation/numeric.h"

using namespace kromel;

namespace {

struct TTextCase {
  const char* Name;
  // Make is a callable, not a ready string, so each text is produced when CheckAllTexts runs,
  // under whatever locale is active then.
  std::function<std::string()> Make;
  std::string Expected;
};

std::vector<TTextCase> TextCases() {
  // A negative value that rounds to zero prints without a minus, as in D1(-0.04) and D6(-2.5e-7);
  // D1Signed shows such a zero as +0.0. D2 keeps two decimals at 50000000 but writes 1e8 in the
  // general form, and NaN as "Nan". Grouped digits are separated by blanks. QuartersToFraction
  // writes a count of quarters as a reduced fraction (1.5 gives 3/8, 4 gives 1/1), and 0.3 gives
  // "4.8/64". HexDump writes each character as four hex digits after "(1)", even for an empty
  // text.
  return {
      {"D6(0.5)", [] { return FloatToStrD6(0.5); }, "0.500000"},
      {"D6(1)", [] { return FloatToStrD6(1); }, "1.000000"},
      {"D6(3000)", [] { return FloatToStrD6(3000); }, "3000.000000"},
      {"D6(1e10)", [] { return FloatToStrD6(1e10); }, "10000000000.000000"},
      {"D6(-2.5e-7)", [] { return FloatToStrD6(-2.5e-7); }, "0.000000"},
      {"D6(-0.25)", [] { return FloatToStrD6(-0.25); }, "-0.250000"},
      {"D8(1e-9)", [] { return FloatToStrD8(1e-9); }, "0.00000000"},
      {"D1(0)", [] { return FloatToStrD1(0); }, "0.0"},
      {"D1(0.25)", [] { return FloatToStrD1(0.25f); }, "0.2"},
      {"D1(0.35)", [] { return FloatToStrD1(0.35f); }, "0.4"},
      {"D1(0.15)", [] { return FloatToStrD1(0.15f); }, "0.2"},
      {"D1(-0.04)", [] { return FloatToStrD1(-0.04f); }, "0.0"},
      {"D1(-0.06)", [] { return FloatToStrD1(-0.06f); }, "-0.1"},
      {"D1Signed(0)", [] { return FloatToStrD1Signed(0); }, "+0.0"},
      {"D1Signed(-0.04)", [] { return FloatToStrD1Signed(-0.04f); }, "+0.0"},
      {"D1Signed(-0.06)", [] { return FloatToStrD1Signed(-0.06f); }, "-0.1"},
      {"D2(1.005)", [] { return FloatToStrD2(1.005f); }, "1.00"},
      {"D2(2.675)", [] { return FloatToStrD2(2.675f); }, "2.68"},
      {"D2(-0.05)", [] { return FloatToStrD2(-0.05f); }, "-0.05"},
      {"D2(50000000)", [] { return FloatToStrD2(50000000.0f); }, "50000000.00"},
      {"D2(1e8) general", [] { return FloatToStrD2(1e8f); }, "100000000"},
      {"D2(NaN) general", [] { return FloatToStrD2(std::numeric_limits<float>::quiet_NaN()); }, "Nan"},
      {"D2Plus(-0.001)", [] { return FloatToStrD2Plus(-0.001f); }, "+0.00"},
      {"D2Signed(-0.001)", [] { return FloatToStrD2Signed(-0.001f); }, "0.00"},
      {"D2Signed(1.5)", [] { return FloatToStrD2Signed(1.5f); }, "+1.50"},
      {"D3(-1.25)", [] { return FloatToStrD3(-1.25f); }, "-1.250"},
      {"D4(300000)", [] { return FloatToStrD4(300000.0f); }, "300000.0000"},
      {"D5(0.5)", [] { return FloatToStrD5(0.5f); }, "0.50000"},
      {"ZeroPad(7,3)", [] { return IntToStrZeroPad(7, 3); }, "007"},
      {"ZeroPad(-7,3)", [] { return IntToStrZeroPad(-7, 3); }, "-007"},
      {"ZeroPad(1234,3)", [] { return IntToStrZeroPad(1234, 3); }, "1234"},
      {"ZeroPad(0,0)", [] { return IntToStrZeroPad(0, 0); }, "0"},
      {"Int64ZeroPad(min)", [] { return Int64ToStrZeroPad(std::numeric_limits<int64_t>::min(), 2); },
       "-9223372036854775808"},
      {"Signed(0)", [] { return IntToStrSigned(0); }, " 0"},
      {"Signed(min)", [] { return IntToStrSigned(-2147483647 - 1); }, "-2147483648"},
      {"Signed(12)", [] { return IntToStrSigned(12); }, "+12"},
      {"Signed3(5)", [] { return IntToStrSigned3(5); }, " +5"},
      {"Signed3(0)", [] { return IntToStrSigned3(0); }, " +0"},
      {"Signed3(-12)", [] { return IntToStrSigned3(-12); }, "-12"},
      {"Pad3(-5)", [] { return IntToStrPad3(-5); }, " -5"},
      {"Pad4(12345)", [] { return IntToStrPad4(12345); }, "12345"},
      {"Grouped(1234567)", [] { return IntToStrGrouped(1234567); }, "1 234 567"},
      {"Grouped(-1000)", [] { return IntToStrGrouped(-1000); }, "-1 000"},
      {"Grouped(999)", [] { return IntToStrGrouped(999); }, "999"},
      {"Grouped(0)", [] { return IntToStrGrouped(0); }, "0"},
      {"AmpToDBText(0)", [] { return AmpToDBText(0); }, "Off"},
      {"AmpToDBText(1)", [] { return AmpToDBText(1); }, "0.0"},
      {"PanToStr(0)", [] { return PanToStr(0); }, "<C>"},
      {"PanToStr(-0.25)", [] { return PanToStr(-0.25f); }, "25 L"},
      {"PanToStr(0.001)", [] { return PanToStr(0.001f); }, "0 R"},
      {"Quarters(1)", [] { return QuartersToFraction(1); }, "1/4"},
      {"Quarters(0.5)", [] { return QuartersToFraction(0.5f); }, "1/8"},
      {"Quarters(1.5)", [] { return QuartersToFraction(1.5f); }, "3/8"},
      {"Quarters(4)", [] { return QuartersToFraction(4); }, "1/1"},
      {"Quarters(1/3)", [] { return QuartersToFraction(1.0f / 3); }, "1/12"},
      {"Quarters(0.3)", [] { return QuartersToFraction(0.3f); }, "4.8/64"},
      {"HexDump(AB)", [] { return StrToHexDump("AB"); }, "(1) 0041 0042"},
      {"HexDump()", [] { return StrToHexDump(""); }, "(1)"},
      {"LeadingZeros('  12')", [] { return LeadingSpacesToZeros("  12"); }, "0012"},
      {"LeadingZeros('1 2')", [] { return LeadingSpacesToZeros("1 2"); }, "1 2"},
      {"Bool", [] { return BoolToTrueFalse(true) + BoolToOnOff(false); }, "TrueOff"},
  };
}

void CheckAllTexts() {
  // The table is rebuilt on each call, and the case's Name is printed with any mismatch.
  for (const auto& C : TextCases()) EXPECT_EQ(C.Make(), C.Expected) << C.Name;
}

}  // namespace

TEST(NumberFormat, TextsAreExact) { CheckAllTexts(); }

TEST(NumberFormat, TextsIgnoreAGermanLocale) {
  const char* Old = std::setlocale(LC_ALL, nullptr);
  // The text setlocale returns may be overwritten by its next call, so it is copied before the
  // locale changes.
  std::string Saved = Old ? Old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed (scripts/setup makes it)";
  // Both the C locale and the global C++ locale are switched, so a formatter using either would
  // pick up the comma.
  std::locale OldGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  CheckAllTexts();
  EXPECT_FLOAT_EQ(StrToFloatLeading("12.5 mm"), 12.5f);
  // Parsing still expects a dot: "3,7" stops at the comma and reads 3.
  EXPECT_EQ(StrToFloatLeading("3,7"), 3.0f);
  // The C++ global locale is restored first, then the C locale, so later tests run with the locale
  // they started with.
  std::locale::global(OldGlobal);
  std::setlocale(LC_ALL, Saved.c_str());
}

TEST(NumberFormat, LeadingNumberParsers) {
  EXPECT_FLOAT_EQ(StrToFloatLeading("12.5 mm"), 12.5f);
  EXPECT_EQ(StrToFloatLeading("3,7"), 3.0f);
  EXPECT_EQ(StrToFloatLeading("abc"), 0.0f);
  EXPECT_EQ(StrToFloatLeading(""), 0.0f);
  EXPECT_EQ(StrToFloatLeading("  -2.5e2x"), -250.0f);
  // A trailing "e" with no digits is not part of the number: "+1e" reads 1.
  EXPECT_EQ(StrToFloatLeading("+1e"), 1.0f);
  EXPECT_EQ(StrToDoubleLeading("0.1"), 0.1);
  EXPECT_EQ(StrToIntLeading("12abc"), 12);
  EXPECT_EQ(StrToIntLeading(" -42"), -42);
  EXPECT_EQ(StrToIntLeading("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(StrToIntLeading("x1"), 0);
  // Beyond the 32-bit range the value saturates; no digit is dropped.
  EXPECT_EQ(StrToIntLeading("4000000000"), 2147483647);
  // Text after digits that overflow the 32-bit range does not stop the value from saturating.
  EXPECT_EQ(StrToIntLeading("2147483648x"), 2147483647);
  EXPECT_EQ(StrToIntLeading("-4000000000"), -2147483647 - 1);
  EXPECT_EQ(StrToIntLeading("99999999999999999999999"), 2147483647);
}

// Values no integer holds (NaN, 1e30) give defined texts: NaN as 0, the rest
// saturated, never an undefined float-to-integer cast.
TEST(NumberFormat, NonFiniteAndHugeValuesStayDefined) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  // NaN reads as 0 and 0 is labelled R, like the small positive 0.001 in the table.
  EXPECT_EQ(PanToStr(NaN), "0 R");
  EXPECT_EQ(PanToStr(1e30f), "9223372036854775807 R");
  // Overflow saturates to the int64 maximum on both sides, the sign going into the L or R label.
  EXPECT_EQ(PanToStr(-1e30f), "9223372036854775807 L");
  EXPECT_EQ(QuartersToFraction(1e30f), "9223372036854775807/1");
  EXPECT_EQ(RoundToInt64Saturated(-1e300), std::numeric_limits<int64_t>::min());
  // 2.5 rounds to 2, so a tie goes to the even neighbour here.
  EXPECT_EQ(RoundToInt64Saturated(2.5), 2);
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDateTime(std::numeric_limits<double>::quiet_NaN(), Y, Mo, D, H, Mi, S, Ms);
  // NaN decodes as day zero of TDateTime, 1899-12-30 at midnight.
  EXPECT_EQ((std::vector<int>{Y, Mo, D, H, Mi, S, Ms}),
            (std::vector<int>{1899, 12, 30, 0, 0, 0, 0}));
  DecodeDateTime(1e300, Y, Mo, D, H, Mi, S, Ms);
  // A huge value still gives a plain, very large year instead of wrapping to a small or negative
  // one.
  EXPECT_GT(Y, 100000000);
}

TEST(NumberFormat, HexToInt) {
  struct {
    const char* Text;
    int64_t Value;
  } Cases[] = {{"ff", 255}, {"FFH", 255}, {"1Fh", 31}, {"$1F", 0},       {"0x1F", 0},
               {"G1", 0},   {"", 0},      {"H", 0},    {"FFFFFFFFFFFFFFFF", -1}};
  // A trailing H or h is accepted, while a "$" or "0x" prefix, an empty text or "H" alone gives 0;
  // sixteen F digits give -1, the 64-bit two's complement value.
  for (const auto& C : Cases) EXPECT_EQ(HexToInt(C.Text), C.Value) << C.Text;
}

TEST(NumberFormat, EvalIntegerSum) {
  struct {
    const char* Text;
    int32_t Value;
  } Cases[] = {{"10+5-3", 12}, {"10 +5 -3", 12}, {"-4+10", 6}, {"", 0},
               {"10*2", 0},    {"10 + 5", 15},   {"7", 7},     {"1-x+2", 3}};
  // Only + and - are summed and blanks are allowed; "10*2" gives 0, while the unreadable "x" in
  // "1-x+2" does not stop the sum, which is 3.
  for (const auto& C : Cases) EXPECT_EQ(EvalIntegerSum(C.Text), C.Value) << C.Text;
}

// The number grammar of the text file readers: each spelling and what it
// reads as (nullopt: refused).
TEST(NumberFormat, FiniteNumberGrammar) {
  struct TCase {
    const char* Text;
    std::optional<double> Value;
  };
  // Accepted: an optional sign, digits with a dot on either side, an exponent with optional sign,
  // and blanks around the number. Underflow reads as 0, while anything over the double range is
  // refused, so "10000e305" (that is 1e309) fails too. Infinity and NaN spellings, hex, a comma,
  // blanks inside the number and trailing text are all refused.
  const TCase Cases[] = {
      {"0", 0.0},          {"1", 1.0},           {"-0", -0.0},         {"+2.5", 2.5},
      {"1.0", 1.0},        {".25", 0.25},        {"-.5", -0.5},        {"5.", 5.0},
      {" 7\r\n", 7.0},     {"1.7e308", 1.7e308}, {"1E-3", 1e-3},       {"1e+2", 100.0},
      {"1e-999", 0.0},     {"0.0001e-400", 0.0}, {"1.9", 1.9},         {"-2147483649", -2147483649.0},
      {"99999999999999999999", 1e20},
      {"1e999", {}},       {"-1e999", {}},       {"1.8e308", {}},      {"10000e305", {}},
      {"inf", {}},         {"-inf", {}},         {"nan", {}},          {"NaN", {}},
      {"infinity", {}},    {"0x10", {}},         {"abc", {}},          {"", {}},
      {" ", {}},           {"-", {}},            {"+", {}},            {".", {}},
      {"1e", {}},          {"1e+", {}},          {"++1", {}},          {"+-1", {}},
      {"1,5", {}},         {"1.5.2", {}},        {"1 2", {}},          {"12abc", {}},
  };
  for (const TCase& C : Cases) {
    // 12345 is a marker: a refused text must leave it as it was.
    double V = 12345;
    const bool Read = ParseFiniteNumber(C.Text, V);
    EXPECT_EQ(Read, C.Value.has_value()) << "\"" << C.Text << "\"";
    if (Read && C.Value) {
      EXPECT_EQ(V, *C.Value) << C.Text;
      // -0 equals 0 under ==, so signbit is compared too, to show "-0" keeps its sign.
      EXPECT_EQ(std::signbit(V), std::signbit(*C.Value)) << C.Text;
    }
    if (!Read) EXPECT_EQ(V, 12345) << "a refused text leaves the value: " << C.Text;
  }
  double V = 0;
  // The view is two bytes long, so the NUL really is part of the text and must not be skipped like
  // a blank.
  EXPECT_FALSE(ParseFiniteNumber(std::string_view("1\0", 2), V)) << "a NUL byte is no blank";
}

TEST(NumberFormat, NumbersInRangeAndWholeNumbers) {
  double D = 0;
  EXPECT_TRUE(ParseNumberInRange("255", 0, 255, D));
  EXPECT_FALSE(ParseNumberInRange("255.5", 0, 255, D));
  // The bounds are inclusive, and even -1e-9 falls below 0; "-0" counts as equal to 0.
  EXPECT_FALSE(ParseNumberInRange("-1e-9", 0, 255, D));
  EXPECT_TRUE(ParseNumberInRange("-0", 0, 255, D));
  struct TCase {
    const char* Text;
    std::optional<int64_t> Value;
  };
  // A whole number may be written with ".0" or an exponent, as in "7e0" or "1e2", but a fraction
  // such as 7.5 or 1.9 is refused, never cut off; the range -100 to 100 is inclusive.
  const TCase Cases[] = {{"7", 7},       {"7.0", 7},     {"+7", 7},      {"-0", 0},    {"7e0", 7},
                         {"1e2", 100},   {"-100", -100}, {"7.5", {}},    {"1e3", {}},  {"-101", {}},
                         {"1.9", {}},    {"0x10", {}},   {"nan", {}},    {"-inf", {}}, {"1e999", {}},
                         {"-2147483649", {}},            {"99999999999999999999", {}}};
  for (const TCase& C : Cases) {
    int64_t N = 12345;
    EXPECT_EQ(ParseWholeNumber(C.Text, -100, 100, N), C.Value.has_value()) << C.Text;
    EXPECT_EQ(N, C.Value.value_or(12345)) << C.Text;
  }
  int64_t N = 0;
  // The limits hold at the very ends of the int64 range: INT64_MIN is read exactly, and one past
  // INT64_MAX is refused.
  EXPECT_TRUE(ParseWholeNumber("-9223372036854775808", INT64_MIN, INT64_MAX, N));
  EXPECT_EQ(N, INT64_MIN);
  EXPECT_FALSE(ParseWholeNumber("9223372036854775808", INT64_MIN, INT64_MAX, N));
}
