// Fields from NumPy arrays: the element order, the dtypes and byte orders, and the arrays that
// are refused with what is wrong about them.

#include "fielddata/npy_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "export/data_export.h"

namespace qbem {
namespace {

// The raw bytes of the values, each converted to T first. Complex elements are passed as
// consecutive real and imaginary values, so four complex numbers take eight entries. Without
// big_endian the bytes keep the machine's own order, which the '<' dtypes take to be
// little-endian.
template <typename T = double>
std::string Doubles(const std::vector<double>& values, bool big_endian = false) {
  std::string out;
  for (double v : values) {
    const T narrowed = static_cast<T>(v);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &narrowed, sizeof(T));
    // Reversed value by value, so a big-endian complex element keeps its real part first and only
    // the bytes within each part change order.
    if (big_endian) std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
  }
  return out;
}

// A header with any dict, for the arrays NpyHeader would never write.
std::string RawNpy(const std::string& dict, const std::string& data) {
  // The length 8 is given because the version ends in a zero byte, at which a plain C string would
  // stop.
  std::string header("\x93NUMPY\x01\x00", 8);
  // The header length is two bytes, low byte first. The high byte is fixed at zero, so dict must
  // stay below 256 characters.
  header.push_back(static_cast<char>(dict.size()));
  header.push_back('\0');
  return header + dict + data;
}

// The pairs are (3, 4), (1, 0), (0, -2) and (6, 8), so the amplitudes are 5, 1, 2 and 10 and the
// first intensity is 9 + 16 = 25. All four amplitudes differ, so a transposed read would swap the
// 1 and the 2.
TEST(NpyFileTest, ElementIMinus1JMinus1IsGridPointIJ) {
  // 2 x 2 complex: [0, 1] is point (1, 2), which the field data file's second pair holds.
  const std::string c16 = NpyHeader("<c16", 2, 2) + Doubles({3, 4, 1, 0, 0, -2, 6, 8});
  Grid2D<double> full;
  ParseNpyFieldData(c16, "c.npy", 2, 2, FieldQuantity::kAmplitude, full);
  EXPECT_EQ(full(1, 1), 5);
  EXPECT_EQ(full(1, 2), 1);
  EXPECT_EQ(full(2, 1), 2);
  EXPECT_EQ(full(2, 2), 10);
  ParseNpyFieldData(c16, "c.npy", 2, 2, FieldQuantity::kIntensity, full);
  EXPECT_EQ(full(1, 1), 25);
  ParseNpyFieldData(c16, "c.npy", 2, 2, FieldQuantity::kImaginaryPart, full);
  EXPECT_EQ(full(2, 1), -2);

  // The same field as float64 real parts, big-endian, and in Fortran order.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"float64", NpyHeader("<f8", 2, 2) + Doubles({3, 1, 0, 6})},
      {"big-endian",
       RawNpy("{'descr': '>f8', 'fortran_order': False, 'shape': (2, 2), }\n", Doubles({3, 1, 0, 6}, true))},
      {"Fortran order",
       RawNpy("{'descr': '<f8', 'fortran_order': True, 'shape': (2, 2), }\n", Doubles({3, 0, 1, 6}))},
  };
  // All three arrays must give the same grid. The Fortran one stores 3, 0, 1, 6, column by column,
  // so its second value belongs to point (2, 1) and not to (1, 2).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseNpyFieldData(c.bytes, "r.npy", 2, 2, FieldQuantity::kRealPart, full);
    EXPECT_EQ(full(1, 1), 3);
    EXPECT_EQ(full(1, 2), 1);
    EXPECT_EQ(full(2, 1), 0);
    EXPECT_EQ(full(2, 2), 6);
    ParseNpyFieldData(c.bytes, "r.npy", 2, 2, FieldQuantity::kImaginaryPart, full);
    // A real array has no imaginary parts to read, and they count as zero.
    EXPECT_EQ(full(2, 2), 0);
  }
  // Here no grid size is passed in, so the side comes from the array's own shape.
  EXPECT_EQ(ParseNpyField(c16, "c.npy").side, 2u);
}

// Single precision widens to the very double of each float, in either byte order, and the
// quantities are those of the widened pair.
TEST(NpyFileTest, SinglePrecisionWidensExactly) {
  // One third is rounded differently in float and in double, so a value that did not come straight
  // from the float would fail the exact comparisons.
  const float third = 1.0f / 3.0f;
  // Four complex elements in row order: (1, 2) is 3 + 4i with amplitude 5, and (2, 1) has the real
  // part 1e-30f.
  const std::vector<double> pairs = {third, -0.1f, 3, 4, 1e-30f, 0, -2, 0.7f};
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"complex64", NpyHeader("<c8", 2, 2) + Doubles<float>(pairs)},
      {"complex64 big-endian",
       RawNpy("{'descr': '>c8', 'fortran_order': False, 'shape': (2, 2), }\n", Doubles<float>(pairs, true))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid2D<double> re, amplitude;
    ParseNpyFieldData(c.bytes, "s.npy", 2, 2, FieldQuantity::kRealPart, re);
    ParseNpyFieldData(c.bytes, "s.npy", 2, 2, FieldQuantity::kAmplitude, amplitude);
    EXPECT_EQ(re(1, 1), static_cast<double>(third));
    EXPECT_EQ(re(2, 1), 1e-30f);
    EXPECT_EQ(amplitude(1, 2), 5);
    // One factor of each square is cast to double, so the product is formed in double. A product
    // of two floats would be rounded to float first and could miss the exact value. The sign of
    // -0.1f drops out in the square.
    EXPECT_EQ(amplitude(1, 1),
              std::sqrt(static_cast<double>(third) * third + 0.1f * static_cast<double>(0.1f)));
  }
  // Real single precision values, one per point, so the third one, -0.7f, is point (2, 1).
  const std::string f4 = NpyHeader("<f4", 2, 2) + Doubles<float>({third, 2, -0.7f, 8});
  Grid2D<double> re, im;
  ParseNpyFieldData(f4, "f.npy", 2, 2, FieldQuantity::kRealPart, re);
  ParseNpyFieldData(f4, "f.npy", 2, 2, FieldQuantity::kImaginaryPart, im);
  EXPECT_EQ(re(1, 1), static_cast<double>(third));
  EXPECT_EQ(re(2, 1), static_cast<double>(-0.7f));
  EXPECT_EQ(im(2, 2), 0);
}

// Each array must be refused with an Error that begins with the file's name and contains the
// case's message. Where an array has more than one thing wrong, the message also fixes which is
// reported: the 40000 x 40000 one comes with only four values, yet its side is what is named.
TEST(NpyFileTest, ArraysThatAreNoFieldAreNamed) {
  // These are 32 bytes. Read as complex128 they make only 2 elements of 16 bytes, which is the
  // count in the "values missing" case.
  const std::string four = Doubles({1, 2, 3, 4});
  struct Case {
    const char* name;
    std::string bytes;
    // The points per side asked for, used for both directions. Values of 3 and 1 against a 2 x 2
    // array test a mismatch either way.
    int data_xy;
    // The positions in the messages count from 0 in brackets and from 1 as a grid point: [1, 0] is
    // (2, 1). The single precision NaN sits in an imaginary part and is refused although the real
    // part is asked for. The cut header announces 64 bytes (\x40), but the 17 bytes kept leave
    // only 7 after the ten leading ones.
    const char* message;
  } cases[] = {
      {"integer dtype", RawNpy("{'descr': '<i8', 'fortran_order': False, 'shape': (2, 2), }\n", four), 2,
       "holds an array of dtype '<i8': a field is read from complex128 ('<c16'), complex64 ('<c8'), float64 "
       "('<f8') or float32 ('<f4') values"},
      {"float16", RawNpy("{'descr': '<f2', 'fortran_order': False, 'shape': (2, 2), }\n", four), 2,
       "dtype '<f2'"},
      {"1-D", RawNpy("{'descr': '<f8', 'fortran_order': False, 'shape': (4,), }\n", four), 2,
       "holds a 1-D array of shape (4,): a field is a square 2-D array"},
      {"3-D", RawNpy("{'descr': '<f8', 'fortran_order': False, 'shape': (1, 2, 2), }\n", four), 2,
       "a 3-D array"},
      {"not square", NpyHeader("<f8", 1, 4) + four, 1, "holds a 1 x 4 array: a field is a square grid"},
      {"too large", RawNpy("{'descr': '<f8', 'fortran_order': False, 'shape': (40000, 40000), }\n", four), 2,
       "holds a 40000 x 40000 array: a grid has at most 32767 points per side"},
      {"values missing", NpyHeader("<c16", 2, 2) + four, 2,
       "ends after 2 of the 4 values of its 2 x 2 array"},
      {"grid larger than the array", NpyHeader("<f8", 2, 2) + four, 3,
       "holds a 2 x 2 array, but a grid of 3 x 3 points (\"Data X,Y\") was asked for"},
      {"grid smaller than the array", NpyHeader("<f8", 2, 2) + four, 1,
       "holds a 2 x 2 array, but a grid of 1 x 1 points (\"Data X,Y\") was asked for: the sides must be the "
       "same"},
      {"not a number, the first of two", NpyHeader("<f8", 2, 2) + Doubles({1, 2, 0.0 / 0.0, 0.0 / 0.0}), 2,
       "holds NaN, which is not a number, at [1, 0], grid point (2, 1)"},
      {"NaN in single precision", NpyHeader("<c8", 2, 2) + Doubles<float>({1, 0, 2, 0.0 / 0.0, 3, 0, 4, 0}),
       2, "holds NaN, which is not a number, at [0, 1], grid point (1, 2)"},
      {"infinite", NpyHeader("<f8", 2, 2) + Doubles({1, 1.0 / 0.0, 3, 4}), 2,
       "holds a value that is not a finite number at [0, 1], grid point (1, 2)"},
      {"header cut short", std::string("\x93NUMPY\x01\x00\x40\x00{'descr'", 17), 2, "ends inside its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid2D<double> full;
    try {
      ParseNpyFieldData(c.bytes, "f.npy", c.data_xy, c.data_xy, FieldQuantity::kRealPart, full);
      // Reached only when nothing was thrown. The failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this checks the
      // prefix, while the next check accepts the message anywhere.
      EXPECT_EQ(what.rfind("NumPy file \"f.npy\" ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace qbem
