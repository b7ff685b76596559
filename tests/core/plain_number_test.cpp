/*
 * Checks a strict number parser, which takes a token only if the whole of it is a decimal number,
 * and the quoting that makes arbitrary text fit for a message.
 */
#include "core/plain_number.h"

#include <gtest/gtest.h>

namespace qbem {
namespace {

TEST(PlainNumberTest, ReadsOnlyThePlainDecimalForm) {
  // A zero stays zero under any exponent, so 0.000e999 is accepted, while -123.4e307 is -1.234e309
  // and out of range. The value is compared only for kOk rows.
  struct Case {
    const char* token;
    PlainNumberStatus status;
    double value;
  } cases[] = {
      {"61", PlainNumberStatus::kOk, 61},
      {"-1.25", PlainNumberStatus::kOk, -1.25},
      {"+7", PlainNumberStatus::kOk, 7},
      {".5", PlainNumberStatus::kOk, 0.5},
      {"5.", PlainNumberStatus::kOk, 5},
      {"1.5E3", PlainNumberStatus::kOk, 1500},
      {"2e-2", PlainNumberStatus::kOk, 0.02},
      {"1e-999", PlainNumberStatus::kOk, 0},
      {"0.000e999", PlainNumberStatus::kOk, 0},
      {"1e999", PlainNumberStatus::kOutOfRange, 0},
      {"-123.4e307", PlainNumberStatus::kOutOfRange, 0},
      {"", PlainNumberStatus::kNotANumber, 0},
      {".", PlainNumberStatus::kNotANumber, 0},
      {"1 0", PlainNumberStatus::kNotANumber, 0},
      {"&H10", PlainNumberStatus::kNotANumber, 0},
      {"inf", PlainNumberStatus::kNotANumber, 0},
      {"nan", PlainNumberStatus::kNotANumber, 0},
      {"1e", PlainNumberStatus::kNotANumber, 0},
      {"1.2.3", PlainNumberStatus::kNotANumber, 0},
      {"0x10", PlainNumberStatus::kNotANumber, 0},
      {"--1", PlainNumberStatus::kNotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const PlainNumber n = ParsePlainNumber(c.token);
    EXPECT_EQ(n.status, c.status);
    if (c.status == PlainNumberStatus::kOk) {
      EXPECT_EQ(n.value, c.value);
    }
  }
}

// The cut falls at 40 bytes or before: 39 letters and a three-byte character make 42 bytes, so the
// whole character goes and 39 letters stay.
TEST(PlainNumberTest, MessagesQuoteAShortPrintableForm) {
  EXPECT_EQ(QuoteForMessage("abc"), "\"abc\"");
  // The explicit length 5 keeps the text from ending at the embedded NUL.
  EXPECT_EQ(QuoteForMessage(std::string("a\0\r\nb", 5)), "\"a???b\"");
  EXPECT_EQ(QuoteForMessage(std::string(100, 'x')), "\"" + std::string(40, 'x') + "...\"");
  // A cut never splits a character.
  EXPECT_EQ(QuoteForMessage(std::string(39, 'x') + "\u30AB"), "\"" + std::string(39, 'x') + "...\"");
}

}  // namespace
}  // namespace qbem
