/*
 * Turns the bytes of a NumPy .npy file into the full grid of one field quantity. ParseNpyFieldData
 * has ParseNpyField check header, shape and byte count, then gives FillQuantity a callback that
 * decodes a point through NpyElement. NpyField holds a view of the caller's bytes, not a copy, so
 * those bytes must outlive it. The element offsets carry no bounds checks of their own: they rely
 * on the size check in ParseNpyField. A refused file ends in an Error thrown by Fail.
 */
#include "fielddata/npy_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/error.h"
#include "fielddata/array_field.h"

namespace qbem {
namespace {

// The hex escape ends at N, which is no hex digit, so this is 6 bytes and the major version stands
// at index 6.
constexpr std::string_view kMagic = "\x93NUMPY";

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// `what` continues the sentence after the file's name, so callers begin it with a verb.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error("NumPy file " + Quoted(path) + " " + what);
}

// The text after 'key': in the header dict, up to the next top-level "," or "}".
std::string_view DictValue(std::string_view header, std::string_view key, const std::string& path) {
  std::size_t at = std::string_view::npos;
  // The quotes are part of the search, so a key is not found inside a longer name; either quote
  // style is accepted.
  for (const char quote : {'\'', '"'}) {
    const std::string quoted = std::string(1, quote) + std::string(key) + quote;
    at = header.find(quoted);
    if (at != std::string_view::npos) {
      at += quoted.size();
      break;
    }
  }
  if (at == std::string_view::npos) Fail(path, "has no '" + std::string(key) + "' in its header");
  at = header.find(':', at);
  if (at == std::string_view::npos) Fail(path, "has a header that is not a dictionary");
  ++at;
  // Brackets are counted so that the comma inside "(3, 3)" does not end the value; a structured
  // dtype's list likewise stays whole for the error message.
  int depth = 0;
  std::size_t end = at;
  for (; end < header.size(); ++end) {
    const char c = header[end];
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (depth == 0 && (c == ',' || c == '}')) break;
  }
  std::string_view value = header.substr(at, end - at);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

// One element's part at p, in the file's byte order; a float32 widens to double exactly.
double Load(const char* p, bool single, bool big_endian) {
  // Swap only when the file's order differs from the machine's. The bytes are copied out with
  // memcpy because an element need not be aligned in the buffer.
  const bool swap = big_endian != (std::endian::native == std::endian::big);
  if (single) {
    uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    if (swap) bits = __builtin_bswap32(bits);
    return static_cast<double>(std::bit_cast<float>(bits));
  }
  uint64_t bits;
  std::memcpy(&bits, p, sizeof bits);
  if (swap) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}

}  // namespace

// substr shortens to what is there, so input of fewer than 6 bytes, even none, gives false.
bool IsNpyData(std::string_view bytes) {
  return bytes.substr(0, kMagic.size()) == kMagic;
}

NpyField ParseNpyField(std::string_view bytes, const std::string& path) {
  // Ten bytes cover the magic, the version pair and the 2-byte length, all read below without
  // further checks.
  if (!IsNpyData(bytes) || bytes.size() < 10) Fail(path, "does not start as a .npy file does");
  const auto major = static_cast<unsigned char>(bytes[6]);
  std::size_t header_length = 0, header_start = 0;
  if (major == 1) {
    // Without the unsigned casts a byte of 0x80 or more could be sign-extended. Bytes 0x76 0x00
    // give 118, so the elements start at 10 + 118 = 128.
    header_length = static_cast<unsigned char>(bytes[8]) |
                    static_cast<std::size_t>(static_cast<unsigned char>(bytes[9])) << 8;
    header_start = 10;
  } else if (major == 2 || major == 3) {
    if (bytes.size() < 12) Fail(path, "ends inside its header");
    for (int k = 3; k >= 0; --k)
      header_length = header_length << 8 | static_cast<unsigned char>(bytes[8 + k]);
    header_start = 12;
  } else {
    Fail(path, "is of .npy version " + std::to_string(major) + ", which is not read (1, 2 and 3 are)");
  }
  // Comparing with the remainder avoids a sum that could wrap; header_start is already known to
  // fit.
  if (header_length > bytes.size() - header_start) Fail(path, "ends inside its header");
  const std::string_view header = bytes.substr(header_start, header_length);

  NpyField field;
  std::string_view descr = DictValue(header, "descr", path);
  if (descr.size() >= 2 && (descr.front() == '\'' || descr.front() == '"'))
    descr = descr.substr(1, descr.size() - 2);
  // substr(1) would throw on an empty descr, hence the test. For "<c16" the type is "c16".
  const std::string_view type = descr.empty() ? descr : descr.substr(1);
  if ((descr.starts_with('<') || descr.starts_with('>') || descr.starts_with('=')) &&
      (type == "c16" || type == "f8" || type == "c8" || type == "f4")) {
    field.big_endian = descr.front() == '>'   ? true
                       : descr.front() == '<' ? false
                                              : std::endian::native == std::endian::big;
    field.complex = type.front() == 'c';
    // c8 is two 4-byte floats and f8 one 8-byte double: equal element sizes, so the size alone
    // cannot tell them apart.
    field.single = type == "c8" || type == "f4";
  } else {
    Fail(path, "holds an array of dtype '" + std::string(descr) +
                   "': a field is read from complex128 ('<c16'), complex64 ('<c8'), float64 ('<f8') or "
                   "float32 ('<f4') values");
  }
  const std::string_view fortran = DictValue(header, "fortran_order", path);
  if (fortran != "True" && fortran != "False")
    Fail(path, "has a fortran_order that is neither True nor False");
  field.fortran_order = fortran == "True";

  const std::string_view shape = DictValue(header, "shape", path);
  if (shape.size() < 2 || shape.front() != '(' || shape.back() != ')')
    Fail(path, "has a shape that is not a tuple");
  // "(3, 3)" gives two sides; "(9,)" gives one and is refused below as 1-D.
  std::vector<std::size_t> sides;
  std::string_view rest = shape.substr(1, shape.size() - 2);
  while (!rest.empty()) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t value = 0, digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
      // At or below this bound, value * 10 + 9 still fits.
      if (value > (std::numeric_limits<std::size_t>::max() - 9) / 10)
        Fail(path, "has a shape beyond any size");
      value = value * 10 + static_cast<std::size_t>(rest[digits] - '0');
      ++digits;
    }
    // A sign or letter stops here; otherwise nothing would be removed from rest and the loop would
    // not end.
    if (digits == 0) Fail(path, "has a shape that is not a tuple of whole numbers: " + std::string(shape));
    sides.push_back(value);
    rest.remove_prefix(digits);
  }
  if (sides.size() != 2) {
    Fail(path, "holds a " + std::to_string(sides.size()) + "-D array of shape " + std::string(shape) +
                   ": a field is a square 2-D array");
  }
  if (sides[0] != sides[1]) {
    Fail(path, "holds a " + std::to_string(sides[0]) + " x " + std::to_string(sides[1]) +
                   " array: a field is a square grid, as many rows as columns");
  }
  field.side = sides[0];
  if (field.side == 0) Fail(path, "holds an empty array: a field has at least one point");
  if (field.side > kMaxNpySide) {
    Fail(path, "holds a " + std::to_string(field.side) + " x " + std::to_string(field.side) +
                   " array: a grid has at most " + std::to_string(kMaxNpySide) + " points per side");
  }
  const std::size_t element = field.element_size();
  // The side limit comes first: at most 32767 * 32767 * 16 = 17178820624 bytes, which fits in 64
  // bits.
  const std::size_t need = field.side * field.side * element;
  const std::size_t have = bytes.size() - header_start - header_length;
  if (have < need) {
    // Only whole elements count: 40 bytes of a 2 x 2 complex128 array are reported as 2 of 4.
    Fail(path, "ends after " + std::to_string(have / element) + " of the " +
                   std::to_string(field.side * field.side) + " values of its " + std::to_string(field.side) +
                   " x " + std::to_string(field.side) + " array");
  }
  // Bytes beyond the array are ignored.
  field.data = bytes.substr(header_start + header_length, need);
  return field;
}

// Needs i and j from 1 to side; nothing is checked here. With side 3, point (2, 3) has index 1 * 3
// + 2 = 5 in C order and 2 * 3 + 1 = 7 in Fortran order.
void NpyElement(const NpyField& field, std::size_t i, std::size_t j, double& re, double& im) {
  const std::size_t index =
      field.fortran_order ? (j - 1) * field.side + (i - 1) : (i - 1) * field.side + (j - 1);
  const char* p = field.data.data() + index * field.element_size();
  re = Load(p, field.single, field.big_endian);
  // The imaginary part follows the real one, 8 bytes on for complex128 and 4 for complex64.
  im = field.complex ? Load(p + field.element_size() / 2, field.single, field.big_endian) : 0.0;
}

void ParseNpyFieldData(std::string_view bytes, const std::string& path, int data_x, int data_y,
                       FieldQuantity quantity, Grid2D<double>& full) {
  const NpyField field = ParseNpyField(bytes, path);
  // A field data file is read in order, pairs 1..N² of its own N; an array's block would be
  // another reading of the same setting: the sides must agree.
  if (static_cast<std::size_t>(data_x) != field.side || static_cast<std::size_t>(data_y) != field.side) {
    Fail(path, "holds a " + std::to_string(field.side) + " x " + std::to_string(field.side) +
                   " array, but a grid of " + std::to_string(data_x) + " x " + std::to_string(data_y) +
                   " points (\"Data X,Y\") was asked for: the sides must be the same");
  }
  // The equal sides checked above keep NpyElement within field.data for points 1..data_x,
  // 1..data_y.
  FillQuantity(
      data_x, data_y, quantity, full,
      [&field](int i, int j, double& re, double& im) {
        NpyElement(field, static_cast<std::size_t>(i), static_cast<std::size_t>(j), re, im);
      },
      [&path](const std::string& reason) { Fail(path, reason); }, "NumPy file " + Quoted(path));
}

}  // namespace qbem
