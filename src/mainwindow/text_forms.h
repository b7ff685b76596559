#pragma once
// Text forms of the main window's boxes (UTF-8 in, UTF-8 out).
//
// NarrowToHalfWidth  the legend lines: every full-width character that has a half-width form
//                    becomes that form. U+FF01..U+FF5E become U+0021..U+007E (letters, digits,
//                    punctuation), the ideographic space U+3000 a blank, katakana, the katakana
//                    punctuation (。「」、・ー) and the voiced marks (゛゜ and their combining
//                    forms) their half-width forms, a voiced or semi-voiced katakana two
//                    characters (ガ -> ｶﾞ, パ -> ﾊﾟ). Kanji, hiragana and katakana without a
//                    half-width form (ヵ, ヶ, ヮ, ヰ, ヱ) stay as they are.
// LowerCase          the lower case the parameter file stores: A-Z and the full-width Ａ-Ｚ.
//
// Bytes that are not valid UTF-8 pass through unchanged.

#include <string>
#include <string_view>

namespace qbem {

std::string NarrowToHalfWidth(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace qbem
