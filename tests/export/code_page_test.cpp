/*
 * Checks the conversion of UTF-8 legends to code page 932 byte for byte, including characters it
 * cannot represent and input that is not UTF-8.
 */
#include "export/code_page.h"

#include <gtest/gtest.h>

namespace qbem {
namespace {

TEST(CodePageTest, LegendsReachThePlottingProgramInItsCodePage) {
  // A character the code page lacks becomes one "?", though the emoji has four bytes. 0x94 cannot
  // start a UTF-8 character, so text already in code page 932 is not converted twice.
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp932;
  } cases[] = {
      {"plain ASCII", "x (mm)", "x (mm)"},
      {"half-width katakana are single bytes", "\xef\xbd\xb6\xef\xbe\x9e", "\xb6\xde"},  // ｶﾞ
      {"kanji are two bytes", "\xe5\x8d\x8a\xe5\xbe\x84", "\x94\xbc\x8c\x61"},           // 半径
      {"wave dash of the Windows table", "\xef\xbd\x9e", "\x81\x60"},                    // ～
      {"a character the code page lacks", "a\xf0\x9f\x98\x80z", "a?z"},                  // emoji
      {"bytes that are no UTF-8 pass unchanged", "\x94\xbc\x8c\x61", "\x94\xbc\x8c\x61"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToCodePage932(c.utf8), c.cp932);
  }
}

}  // namespace
}  // namespace qbem
