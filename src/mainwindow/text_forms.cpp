#include "mainwindow/text_forms.h"

#include <cstdint>

namespace qbem {
namespace {

// One decoded character: its code point, or the single byte at `pos` when it does not start a
// valid UTF-8 sequence (then `valid` is false and the byte is copied as it is).
struct Decoded {
  char32_t code;
  std::size_t length;
  bool valid;
};

Decoded DecodeAt(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[pos + k]); };
  const uint8_t b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length = 0;
  char32_t code = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0)
    length = 2, code = b0 & 0x1Fu, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0)
    length = 3, code = b0 & 0x0Fu, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0)
    length = 4, code = b0 & 0x07u, min = 0x10000;
  else
    return {b0, 1, false};
  if (pos + length > s.size()) return {b0, 1, false};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {b0, 1, false};
    code = (code << 6) | (byte(k) & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {b0, 1, false};
  return {code, length, true};
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Half-width forms of the katakana U+30A1..U+30FC: the base character and, for a voiced or
// semi-voiced one, the mark that follows it; base 0 where no half-width form exists.
struct HalfForm {
  char16_t base;
  char16_t mark;
};
constexpr char16_t kVoiced = u'\uFF9E';      // ﾞ
constexpr char16_t kSemiVoiced = u'\uFF9F';  // ﾟ
constexpr char32_t kKatakanaFirst = 0x30A1;
constexpr HalfForm kKatakana[] = {
    {u'ｧ', 0},       {u'ｱ', 0},       {u'ｨ', 0},
    {u'ｲ', 0},       {u'ｩ', 0},       {u'ｳ', 0},  // ァアィイゥウ
    {u'ｪ', 0},       {u'ｴ', 0},       {u'ｫ', 0},
    {u'ｵ', 0},  // ェエォオ
    {u'ｶ', 0},       {u'ｶ', kVoiced}, {u'ｷ', 0},
    {u'ｷ', kVoiced}, {u'ｸ', 0},       {u'ｸ', kVoiced},  // カガキギクグ
    {u'ｹ', 0},       {u'ｹ', kVoiced}, {u'ｺ', 0},
    {u'ｺ', kVoiced},  // ケゲコゴ
    {u'ｻ', 0},       {u'ｻ', kVoiced}, {u'ｼ', 0},
    {u'ｼ', kVoiced}, {u'ｽ', 0},       {u'ｽ', kVoiced},  // サザシジスズ
    {u'ｾ', 0},       {u'ｾ', kVoiced}, {u'ｿ', 0},
    {u'ｿ', kVoiced},  // セゼソゾ
    {u'ﾀ', 0},       {u'ﾀ', kVoiced}, {u'ﾁ', 0},
    {u'ﾁ', kVoiced},                                    // タダチヂ
    {u'ｯ', 0},       {u'ﾂ', 0},       {u'ﾂ', kVoiced},  // ッツヅ
    {u'ﾃ', 0},       {u'ﾃ', kVoiced}, {u'ﾄ', 0},
    {u'ﾄ', kVoiced},  // テデトド
    {u'ﾅ', 0},       {u'ﾆ', 0},       {u'ﾇ', 0},
    {u'ﾈ', 0},       {u'ﾉ', 0},                             // ナニヌネノ
    {u'ﾊ', 0},       {u'ﾊ', kVoiced}, {u'ﾊ', kSemiVoiced},  // ハバパ
    {u'ﾋ', 0},       {u'ﾋ', kVoiced}, {u'ﾋ', kSemiVoiced},  // ヒビピ
    {u'ﾌ', 0},       {u'ﾌ', kVoiced}, {u'ﾌ', kSemiVoiced},  // フブプ
    {u'ﾍ', 0},       {u'ﾍ', kVoiced}, {u'ﾍ', kSemiVoiced},  // ヘベペ
    {u'ﾎ', 0},       {u'ﾎ', kVoiced}, {u'ﾎ', kSemiVoiced},  // ホボポ
    {u'ﾏ', 0},       {u'ﾐ', 0},       {u'ﾑ', 0},
    {u'ﾒ', 0},       {u'ﾓ', 0},  // マミムメモ
    {u'ｬ', 0},       {u'ﾔ', 0},       {u'ｭ', 0},
    {u'ﾕ', 0},       {u'ｮ', 0},       {u'ﾖ', 0},  // ャヤュユョヨ
    {u'ﾗ', 0},       {u'ﾘ', 0},       {u'ﾙ', 0},
    {u'ﾚ', 0},       {u'ﾛ', 0},  // ラリルレロ
    {0, 0},          {u'ﾜ', 0},       {0, 0},
    {0, 0},          {u'ｦ', 0},       {u'ﾝ', 0},  // ヮワヰヱヲン
    {u'ｳ', kVoiced}, {0, 0},          {0, 0},     // ヴヵヶ
    {u'ﾜ', kVoiced}, {0, 0},          {0, 0},
    {u'ｦ', kVoiced},             // ヷヸヹヺ
    {u'･', 0},       {u'ｰ', 0},  // ・ー
};
constexpr char32_t kKatakanaLast = kKatakanaFirst + sizeof(kKatakana) / sizeof(kKatakana[0]) - 1;
static_assert(kKatakanaLast == 0x30FC);

// The half-width form of `code` as up to two characters; {0, 0} when it has none.
HalfForm HalfWidth(char32_t code) {
  if (code >= 0xFF01 && code <= 0xFF5E) return {static_cast<char16_t>(code - 0xFEE0), 0};
  if (code >= kKatakanaFirst && code <= kKatakanaLast) return kKatakana[code - kKatakanaFirst];
  switch (code) {
    case 0x3000:
      return {u' ', 0};
    case 0x3001:
      return {u'､', 0};
    case 0x3002:
      return {u'｡', 0};
    case 0x300C:
      return {u'｢', 0};
    case 0x300D:
      return {u'｣', 0};
    case 0x3099:  // combining voiced mark
    case 0x309B:
      return {kVoiced, 0};
    case 0x309A:  // combining semi-voiced mark
    case 0x309C:
      return {kSemiVoiced, 0};
    default:
      return {0, 0};
  }
}

template <typename Map>
std::string MapCharacters(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = DecodeAt(text, pos);
    if (d.valid)
      map(out, d.code);
    else
      out.push_back(text[pos]);
    pos += d.length;
  }
  return out;
}

}  // namespace

std::string NarrowToHalfWidth(std::string_view text) {
  return MapCharacters(text, [](std::string& out, char32_t code) {
    const HalfForm half = HalfWidth(code);
    if (half.base == 0) {
      AppendUtf8(out, code);
      return;
    }
    AppendUtf8(out, half.base);
    if (half.mark != 0) AppendUtf8(out, half.mark);
  });
}

std::string LowerCase(std::string_view text) {
  return MapCharacters(text, [](std::string& out, char32_t code) {
    if ((code >= U'A' && code <= U'Z') || (code >= 0xFF21 && code <= 0xFF3A)) code += 0x20;
    AppendUtf8(out, code);
  });
}

}  // namespace qbem
