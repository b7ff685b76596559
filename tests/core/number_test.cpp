/*
 * Pins down the conversions between doubles, 16-bit integers and text by comparing results
 * exactly, with no tolerance. Most tests walk a table of inputs, and SCOPED_TRACE names the row
 * that failed. The decimal reader is also held to std::from_chars, and both full-precision text
 * forms must read back as the same double; the label form rounds, so its text need not.
 */
#include "core/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <system_error>

#include "core/error.h"

namespace qbem {
namespace {

// An empty Number counts as 0 in arithmetic but labels as blank text, which keeps it distinct from
// a plain 0, labelled "0" in the next test.
TEST(NumberTest, EmptyReadsAsZero) {
  Number n;
  EXPECT_TRUE(n.empty());
  EXPECT_EQ(static_cast<double>(n), 0.0);
  EXPECT_EQ(n + 2, 2.0);
  EXPECT_EQ(NumberToLabelText(n), "");
  n = 61;
  EXPECT_FALSE(n.empty());
  EXPECT_EQ(NumberToLabelText(n), "61");
}

TEST(NumberTest, LabelTextShowsAtMostSevenSignificantDigits) {
  // Rounding to seven digits can carry: 9999999.5 becomes 10000000, written out in full although
  // it has eight digits, whereas 1.25e20 takes an exponent. Trailing zeros are dropped, so 0.1 +
  // 0.2, stored as 0.30000000000000004, shows as 0.3.
  struct Case {
    double in;
    const char* out;
  } cases[] = {{49.021836581942324, "49.02184"},
               {0.1 + 0.2, "0.3"},
               {61, "61"},
               {-1234567.89, "-1234568"},
               {9999999.5, "10000000"},
               {4.7123456789e-14, "4.712346E-14"},
               {1.25e20, "1.25E+20"},
               {0, "0"},
               {1.7976931348623157e308, "1.797693E+308"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(NumberToLabelText(c.in), c.out);
  }
  EXPECT_EQ(NumberToText(49.021836581942324), "49.021836581942324");  // files keep every digit
}

// The range applies to the rounded value, not the input: -32768.5 ties to the even -32768 and is
// accepted, while 32767.5 ties to 32768 and throws.
TEST(NumberTest, Int16RoundsHalfToEvenAndDetectsOverflow) {
  struct Case {
    double in;
    int16_t out;
  } cases[] = {{2.5, 2}, {3.5, 4},    {-50.5, -50},     {1.5, 2},          {-2.5, -2},
               {0.5, 0}, {2.4999, 2}, {32767.4, 32767}, {-32768.5, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToInt16(c.in), c.out);
  }
  EXPECT_THROW(ToInt16(32767.5), Error);  // rounds to 32768
  EXPECT_THROW(ToInt16(-32769), Error);
  // NaN compares false with both limits, so a plain check for below or above the range would let
  // it through.
  EXPECT_THROW(ToInt16(std::nan("")), Error);
  EXPECT_THROW(ToInt16(1e300), Error);
}

TEST(NumberTest, TextToNumberReadsTheLeadingNumber) {
  // Blanks, tabs and line feeds are skipped even between digits, and reading stops at the first
  // character that cannot continue the number. An E without digits is dropped, and a prefix sets
  // the base: &hff is 15 * 16 + 15 = 255 and &O17 is 8 + 7 = 15.
  struct Case {
    const char* name;
    const char* text;
    double value;
  } cases[] = {
      {"plain", "61", 61},
      {"leading blank", " 61", 61},
      {"blank inside", "1 0", 10},
      {"tab and line feed", "\t1\n2", 12},
      {"letters", "abc", 0},
      {"trailing letters", "12abc", 12},
      {"empty", "", 0},
      {"decimal", "0.1", 0.1},
      {"point first", ".5", 0.5},
      {"second point stops", "1.2.3", 1.2},
      {"sign", "-2.5", -2.5},
      {"plus", "+7", 7},
      {"exponent", "1.5E3", 1500},
      {"lower exponent", "2e-2", 0.02},
      {"bare E", "3E", 3},
      {"hex", "&H10", 16},
      {"hex letters", "&hff", 255},
      {"octal", "&O17", 15},
      {"sign only", "-", 0},
      {"comma is not a point", "1,5", 1},
      {"underflow", "1e-999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextToNumber(c.text), c.value);
  }
  // Overflow gives an infinity with the sign of the text, where DecimalFromChars reports an error
  // instead.
  EXPECT_EQ(TextToNumber("1E999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextToNumber("-1e999"), -std::numeric_limits<double>::infinity());
}

// Beyond the double range the decimal exponent of the first significant digit decides: below it
// reads 0 of the text's sign, above it is out of range.
TEST(NumberTest, DecimalBeyondTheDoubleRange) {
  // The written exponent alone does not decide: 100000e305 is 1e310 and too large, while 1000e305
  // is 1e308 and fits. In the other direction 123e-326 is 1.23e-324, less than half the smallest
  // subnormal, so it rounds to 0.
  struct Case {
    const char* name;
    const char* text;
    bool too_large;
    double value;
  } cases[] = {
      {"tiny", "1e-999", false, 0.0},
      {"tiny negative", "-1e-999", false, -0.0},
      {"digits lift the exponent", "123e-326", false, 0.0},
      {"leading fraction zeros", "0.001e-400", false, 0.0},
      {"huge", "1e999", true, 0.0},
      {"digits overflow", "100000e305", true, 0.0},
      {"fraction of a huge power", "0.1e400", true, 0.0},
      {"within range", "1000e305", false, 1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = 7;
    const std::string_view text = c.text;
    const auto result = DecimalFromChars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size());
    if (c.too_large) {
      EXPECT_EQ(result.ec, std::errc::result_out_of_range);
      EXPECT_EQ(value, 7);  // untouched
    } else {
      EXPECT_EQ(result.ec, std::errc());
      EXPECT_EQ(value, c.value);
      // 0.0 == -0.0 holds, so only the sign bit shows that "-1e-999" kept its minus.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
  }
}

// The short decimals are read without from_chars; whatever follows a number, the reading stops
// where from_chars stops, with its value bit for bit and its error, since the box reader and the
// plain number form decide from the end of the reading.
TEST(NumberTest, DecimalReadingStopsWhereFromCharsStops) {
  const char* texts[] = {"1.5x",
                         "1e",
                         "1e+",
                         "1E-x",
                         "-",
                         "",
                         "-.",
                         ".",
                         "5.",
                         ".5e1,",
                         "1e0005",
                         "1e12345",
                         "0e9999",
                         "-0e-99 ",
                         "1.5e-22",
                         "1.5e23",
                         "inf",
                         "nan",
                         "+1",
                         "1e+22a",
                         "00000000000000000000001",
                         "12.5E3 4",
                         "9007199254740993",
                         "-12345678901234567890"};
  for (const char* c : texts) {
    SCOPED_TRACE(c);
    const std::string_view text = c;
    // Both start at 7 because from_chars leaves the value untouched on an error; the bit
    // comparison below then also requires DecimalFromChars to leave it alone.
    double expected = 7, got = 7;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto result = DecimalFromChars(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(result.ptr - text.data(), want.ptr - text.data());
    EXPECT_EQ(result.ec, want.ec);
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected));
  }
}

// Every finite double comes back bit for bit from its text, whatever its bits: a million random
// 64-bit patterns with a fixed seed, both text forms.
TEST(NumberTest, TextRoundTripOfAMillionRandomDoubles) {
  std::mt19937_64 random(20261220);
  int checked = 0;
  for (int n = 0; n < 1'000'000; ++n) {
    const uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const double back = TextToNumber(NumberToText(value));
    const double back_signed = TextToNumber(NumberToSignedText(value));
    if (value == 0) {  // the texts of a zero carry no sign
      ASSERT_EQ(back, 0.0);
      continue;
    }
    uint64_t back_bits = 0, back_signed_bits = 0;
    std::memcpy(&back_bits, &back, sizeof back);
    std::memcpy(&back_signed_bits, &back_signed, sizeof back_signed);
    ASSERT_EQ(back_bits, bits) << NumberToText(value);
    ASSERT_EQ(back_signed_bits, bits) << NumberToSignedText(value);
    ++checked;
  }
  // An exponent field of all ones marks NaN and infinity, one pattern in 2048, so about 488 of the
  // million are expected to drop out; the bound fails if the loop skips far more.
  EXPECT_GT(checked, 990'000);  // the patterns that are not NaN or infinite
}

TEST(NumberTest, GeneralDecimalForm) {
  // The switch to an exponent falls between 0.0001 and 0.00001 for small values and between 15 and
  // 16 integer digits for large ones. Exponents have at least two digits, and the signed form puts
  // a blank where a minus would stand, also for -0.0.
  struct Case {
    double value;
    const char* text;
    const char* signed_text;
  } cases[] = {{61, "61", " 61"},
               {-61, "-61", "-61"},
               {0.1, "0.1", " 0.1"},
               {0, "0", " 0"},
               {-0.0, "0", " 0"},
               {100000, "100000", " 100000"},
               {-53, "-53", "-53"},
               {0.0001, "0.0001", " 0.0001"},
               {0.00001, "1E-05", " 1E-05"},
               {1.5e20, "1.5E+20", " 1.5E+20"},
               {-74.22969187675070, "-74.2296918767507", "-74.2296918767507"},
               {1e-300, "1E-300", " 1E-300"},
               {123456789012345.0, "123456789012345", " 123456789012345"},
               {1e15, "1E+15", " 1E+15"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberToText(c.value), c.text);
    EXPECT_EQ(NumberToSignedText(c.value), c.signed_text);
  }
}

}  // namespace
}  // namespace qbem
