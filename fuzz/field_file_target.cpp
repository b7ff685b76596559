// The field data file reader under fuzzing.
//
// The reference reading. The text (after a byte-order mark) is cut into items at runs of blanks,
// tabs, CR and LF holding at most one comma (no comma before the first item); an item may start
// with "+" (not "+-"), and the rest must be one whole std::from_chars number in general format,
// finite. The first 2 + 2 * columns * rows items are the header and the pairs. When the reader
// succeeds the reference must have found every item and the grid must hold exactly the quantity of
// each pair; when the reader fails the reference must fail too, or meet an item beyond the double
// range (which std::from_chars cannot tell from one below it, and the reader refuses or reads as
// 0). Every failure must be an Error naming the file, in a message of bounded length.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/grid.h"
#include "fielddata/field_file.h"
#include "fuzz/targets.h"

namespace qbem::fuzz {
namespace {

constexpr const char* kPath = "fuzz.ex";
constexpr std::size_t kMaxMessageLength = 600;

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

struct ReferenceItems {
  std::vector<std::optional<double>> values;  // nullopt: beyond the range of from_chars
  bool failed = false;                        // an item that is not a finite number, or empty
};

ReferenceItems ReadReference(std::string_view text, std::size_t wanted) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  ReferenceItems out;
  std::size_t p = 0;
  while (out.values.size() < wanted) {
    int commas = 0;
    while (p < text.size() && IsSeparator(text[p])) commas += text[p++] == ',';
    if (p == text.size()) break;
    if (commas > (out.values.empty() ? 0 : 1)) {
      out.failed = true;
      break;
    }
    std::size_t q = p;
    while (q < text.size() && !IsSeparator(text[q])) ++q;
    std::string_view item = text.substr(p, q - p);
    p = q;
    if (!item.empty() && item[0] == '+') {
      item.remove_prefix(1);
      if (!item.empty() && item[0] == '-') {
        out.failed = true;
        break;
      }
    }
    double value = 0;
    const auto r = std::from_chars(item.data(), item.data() + item.size(), value);
    if (r.ptr != item.data() + item.size() ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) {
      out.failed = true;
      break;
    }
    if (r.ec == std::errc::result_out_of_range) {
      out.values.emplace_back(std::nullopt);
      continue;
    }
    if (!std::isfinite(value)) {
      out.failed = true;
      break;
    }
    out.values.emplace_back(value);
  }
  return out;
}

std::string Describe(const char* what, int i, int j) {
  return std::string(what) + " at (" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

// The quantity of one pair as the reader forms it; not finite when the reader must refuse it.
double Quantity(FieldQuantity quantity, double re, double im) {
  switch (quantity) {
    case FieldQuantity::kRealPart:
      return re;
    case FieldQuantity::kImaginaryPart:
      return im;
    case FieldQuantity::kAmplitude:
    case FieldQuantity::kIntensity:
      break;
  }
  if (!(std::fabs(im) <= std::numeric_limits<float>::max())) return std::numeric_limits<double>::infinity();
  const double im_single = static_cast<float>(im);
  const double sum = re * re + im_single * im_single;
  return quantity == FieldQuantity::kIntensity ? sum : std::sqrt(sum);
}

}  // namespace

std::string FieldFileTarget(std::string_view data) {
  if (data.size() < 2) return {};
  const int data_x = 1 + static_cast<uint8_t>(data[0]) % 12;
  const int data_y = 1 + static_cast<uint8_t>(data[1]) % 12;
  const auto quantity = static_cast<FieldQuantity>((static_cast<uint8_t>(data[0]) / 12) % 4);
  const std::string_view text = data.substr(2);
  const std::size_t pairs = static_cast<std::size_t>(data_x) * static_cast<std::size_t>(data_y);

  // What the reference expects at each point; an item out of from_chars' range stands for 0 of
  // its sign (below the range), the one value the reader may give it.
  const ReferenceItems ref = ReadReference(text, 2 + 2 * pairs);
  const bool complete = !ref.failed && ref.values.size() == 2 + 2 * pairs;
  bool has_out_of_range = false, all_finite = true;
  std::vector<double> want(pairs);
  for (const auto& v : ref.values) has_out_of_range |= !v.has_value();
  if (complete) {
    for (std::size_t k = 0; k < pairs; ++k) {
      const auto& re = ref.values[2 + 2 * k];
      const auto& im = ref.values[3 + 2 * k];
      want[k] = Quantity(quantity, re ? *re : 0.0, im ? *im : 0.0);
      all_finite &= std::isfinite(want[k]);
    }
  }

  Grid2D<double> full;
  try {
    ParseFieldData(text, kPath, data_x, data_y, quantity, full);
  } catch (const Error& e) {
    const std::string message = e.what();
    if (message.find("\"fuzz.ex\"") == std::string::npos) return "message does not name the file: " + message;
    if (message.size() > kMaxMessageLength) return "message longer than " + std::to_string(kMaxMessageLength);
    if (complete && all_finite && !has_out_of_range)
      return "refused a text that the reference reads: " + message;
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception other than Error: ") + e.what();
  }

  if (!complete) return "read a text that the reference refuses";
  if (!all_finite) return "read a pair whose quantity is beyond the range of numbers";
  if (full.upper_i() != static_cast<std::size_t>(data_x) ||
      full.upper_j() != static_cast<std::size_t>(data_y))
    return "grid has the wrong bounds";
  for (int i = 0; i <= data_x; ++i) {
    for (int j = 0; j <= data_y; ++j) {
      const double got = full(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
      if (i == 0 || j == 0) {
        if (got != 0) return Describe("index 0 is not left at 0", i, j);
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(i - 1) * data_y + static_cast<std::size_t>(j - 1);
      if (!(got == want[k])) return Describe("a value other than the reference's", i, j);
    }
  }
  return {};
}

}  // namespace qbem::fuzz
