/*
 * Converts texts between UTF-8 and code page 932 through ICU, with UTF-16 as the step in between.
 * ASCII reads the same in both, so each public function tests for it first and opens no converter
 * for such a text. An ICU failure is not thrown: the converting functions hand back the input
 * bytes unchanged, and the search for missing characters returns an empty string. ICU calls do
 * nothing when the status passed in already holds a failure, so the status is cleared between
 * steps.
 */
#include "export/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace qbem {

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// With no destination and a capacity of 0, ICU only checks the bytes and counts the UTF-16 units.
// Well-formed text therefore ends in U_BUFFER_OVERFLOW_ERROR, or in success when it is empty;
// malformed bytes give another error.
bool IsUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

}  // namespace

// Bytes that form valid UTF-8 are never decoded as code page 932, whatever they were meant as.
std::string TextFromOlderFile(std::string_view bytes) {
  if (IsAscii(bytes) || IsUtf8(bytes)) return std::string(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("windows-31j", &status));
  if (U_FAILURE(status)) return std::string(bytes);
  std::vector<UChar> text(bytes.size() + 1);  // never more UTF-16 units than bytes in this code page
  const int32_t units = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()),
                                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::string(bytes);
  // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair becomes four for its
  // two units, so 2 units need at most 6 bytes plus the terminator.
  std::string out(static_cast<std::size_t>(units) * 3 + 1, '\0');
  int32_t length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), units, &status);
  if (U_FAILURE(status)) return std::string(bytes);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string ToCodePage932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);  // the same bytes in both
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  // The overflow is the expected outcome of the counting pass, though U_FAILURE counts it as an
  // error.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(utf8);
  std::vector<UChar> text(static_cast<std::size_t>(units) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(text.data(), units + 1, &units, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return std::string(utf8);  // not UTF-8: already in the code page

  status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("windows-31j", &status));
  if (U_FAILURE(status)) return std::string(utf8);
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  // A unit takes at most two bytes in this code page; the spare bytes leave room for the
  // terminator.
  std::string out(static_cast<std::size_t>(units) * 2 + 8, '\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                    text.data(), units, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string CodePage932Lacks(std::string_view utf8) {
  if (IsAscii(utf8) || !IsUtf8(utf8)) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("windows-31j", &status));
  if (U_FAILURE(status)) return {};
  // Stop at a character the code page lacks instead of putting "?" in its place.
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::string lacks;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    // Moves at past the whole sequence, so start to at spans one character. IsUtf8 has already
    // ruled out malformed input, which U16_APPEND_UNSAFE below does not check for.
    U8_NEXT(bytes, at, length, c);
    if (c < 0x80) continue;
    UChar units[2];
    int32_t count = 0;
    U16_APPEND_UNSAFE(units, count, c);
    char out[8];
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    ucnv_fromUChars(converter.get(), out, sizeof out, units, count, &status);
    const std::string_view character =
        utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    // The buffer holds any single character of the code page, so a failure means a missing
    // character, not lack of room. Searching for whole UTF-8 sequences cannot match in the middle
    // of another character.
    if (U_FAILURE(status) && lacks.find(character) == std::string::npos) lacks += character;
  }
  return lacks;
}

}  // namespace qbem
