#pragma once
// The one writer of field data files for the tests, the benchmarks and the fuzz targets: an n x n
// grid whose pair at point (i, j) is pair_of(i, j), as the field solver writes it: a header line
// "<first item>,<n>", then one "re,im" pair a line, i outer and j inner, every line ending in
// CR LF. The numbers are written with every digit that reads back the same value, in the general
// form of the system's own files ("0.25", "1.5E-05") or in std::to_chars' form ("1.5e-05"), or
// rounded to `digits` significant digits where a test wants short items (or a benchmark a file of
// a given size).
//
// pair_of returns a std::pair<double, double> or a std::complex<double>. Tests that need a
// hostile layout (odd separators, items per line, junk) write those bytes themselves.

#include <charconv>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/number.h"

namespace qbem::testing {

enum class NumberForm { kGeneral, kToChars };
inline std::ostream& operator<<(std::ostream& out, NumberForm form) {
  return out << (form == NumberForm::kGeneral ? "general" : "to_chars");
}

struct FieldFileForm {
  int digits = 0;                          // significant digits of every number; 0: every digit
  NumberForm form = NumberForm::kGeneral;  // with every digit: NumberToText's form or to_chars'
  std::string separator = ",";             // between the two items of a line and of the header
  std::string first_item = "1";            // the header's first item, which no reader uses
};

namespace field_file_detail {

inline std::pair<double, double> Parts(const std::pair<double, double>& pair) {
  return pair;
}
inline std::pair<double, double> Parts(const std::complex<double>& z) {
  return {z.real(), z.imag()};
}

inline void AppendNumber(std::string& text, double value, const FieldFileForm& form) {
  if (form.digits == 0 && form.form == NumberForm::kGeneral) {
    text += NumberToText(value);
    return;
  }
  char buf[64];
  const auto result =
      form.digits == 0 ? std::to_chars(buf, buf + sizeof buf, value)
                       : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, form.digits);
  text.append(buf, result.ptr);
}

}  // namespace field_file_detail

template <typename PairOf>
std::string FieldFileText(int n, PairOf pair_of, const FieldFileForm& form = {}) {
  std::string text = form.first_item + form.separator + std::to_string(n) + "\r\n";
  const std::size_t per_pair = form.digits == 0 ? 44 : 2 * static_cast<std::size_t>(form.digits) + 16;
  text.reserve(text.size() + static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * per_pair);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const auto [re, im] = field_file_detail::Parts(pair_of(i, j));
      field_file_detail::AppendNumber(text, re, form);
      text += form.separator;
      field_file_detail::AppendNumber(text, im, form);
      text += "\r\n";
    }
  }
  return text;
}

// Writes FieldFileText to `path` and returns the path as a string; throws when it cannot.
template <typename PairOf>
std::string WriteFieldFile(const std::filesystem::path& path, int n, PairOf pair_of,
                           const FieldFileForm& form = {}) {
  const std::string text = FieldFileText(n, pair_of, form);
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.flush()) throw std::runtime_error("cannot write the field data file " + path.string());
  return path.string();
}

}  // namespace qbem::testing
