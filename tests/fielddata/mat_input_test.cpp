// MATLAB fields written by matio itself, in version 5 and 7.3 files: complex double, complex
// single, two real parts, real double and integer variables give the very export files of a field
// data file of the same values, and the variables that are no field are refused with the reason.

#include <gtest/gtest.h>

#ifdef QBEM_TEST_WITH_MATIO
#include <matio.h>
#endif

#include <charconv>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/field_file_writer.h"
#include "support/messages.h"
#include "support/test_files.h"

#if defined(QBEM_BATCH_EXE) && defined(QBEM_TEST_WITH_MATIO)

namespace qbem {
namespace {

using testing::Contains;
using testing::ReadAll;
using testing::RunBatchIn;
using testing::ScratchFolder;

// Points per side of the field variables, 9 x 9 in all. FieldAt's table is built for this side,
// the refusal test spells out "(9 x 9)", and the integer formula i * 10 - j * j stays within -71
// to 89 here.
constexpr int kSide = 9;

// A field with no symmetry, so a transposed or mirrored read shows. Worked out once into a table,
// so the field data file and the .mat files are written from the very same doubles whatever the
// compiler folds.
std::complex<double> FieldAt(int i, int j) {
  // The table is filled once, on the first call, and later calls only look values up.
  static const std::vector<std::complex<double>> table = [] {
    std::vector<std::complex<double>> values;
    for (int a = 1; a <= kSide; ++a)
      for (int b = 1; b <= kSide; ++b)
        values.emplace_back(0.1 * a + 0.37 * b * b - 1.0 / (a + 2), std::sin(0.7 * a) * 0.5 - 0.02 * b);
    return values;
  }();
  // Indices start at 1 and must not exceed kSide. The table runs row by row, so (1, 2) is entry 1
  // and (2, 1) is entry 9, unlike the column order of Columns.
  return table[static_cast<std::size_t>((i - 1) * kSide + (j - 1))];
}

// A field data file of the values f(i, j).
template <typename F>
std::string FieldFile(F f) {
  // The doubles have to survive the trip through text, because the exports made from this file are
  // compared byte for byte with those of the binary variables.
  return testing::FieldFileText(kSide, f, {.form = testing::NumberForm::kToChars, .separator = ", "});
}

// MATLAB's column order: A(i, j) at (i-1) + (j-1) * rows.
template <typename T, typename Part>
std::vector<T> Columns(Part part, std::size_t rows = kSide, std::size_t cols = kSide) {
  // With 9 rows, (2, 1) lands at index 1 and (1, 2) at index 9. The cast to T is where doubles
  // become floats for the single precision variable.
  std::vector<T> values(rows * cols);
  for (std::size_t i = 1; i <= rows; ++i)
    for (std::size_t j = 1; j <= cols; ++j)
      values[(i - 1) + (j - 1) * rows] = static_cast<T>(part(static_cast<int>(i), static_cast<int>(j)));
  return values;
}

// Writes one variable, real when im is null and complex otherwise. T has to agree with both c and
// t, since matio gets the data as an untyped pointer, and re and im must each hold as many
// elements as the product of dims.
template <typename T>
void WriteVariable(mat_t* mat, const char* name, matio_classes c, matio_types t,
                   std::vector<std::size_t> dims, std::vector<T>& re, std::vector<T>* im = nullptr) {
  matvar_t* var = nullptr;
  if (im != nullptr) {
    // matio takes complex data as two separate arrays, not as interleaved pairs, and split only
    // points at them.
    mat_complex_split_t split{re.data(), im->data()};
    var = Mat_VarCreate(name, c, t, static_cast<int>(dims.size()), dims.data(), &split, MAT_F_COMPLEX);
  } else {
    var = Mat_VarCreate(name, c, t, static_cast<int>(dims.size()), dims.data(), re.data(), 0);
  }
  // A null variable ends this helper before the write, but not the caller, which goes on to the
  // next variable.
  ASSERT_NE(var, nullptr) << name;
  // A failed write is recorded without returning, so the variable is still freed below.
  EXPECT_EQ(Mat_VarWrite(mat, var, MAT_COMPRESSION_NONE), 0) << name;
  Mat_VarFree(var);
}

// Writes the same eight variables in either file version. The refusal test counts six 2-D ones:
// the five 9 x 9 variables and "wide". "cube" and "text" are not counted, so adding a numeric
// matrix here changes that expected message.
void WriteMat(const std::string& path, mat_ft version) {
  mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, version);
  ASSERT_NE(mat, nullptr);
  auto re = Columns<double>([](int i, int j) { return FieldAt(i, j).real(); });
  auto im = Columns<double>([](int i, int j) { return FieldAt(i, j).imag(); });
  // Narrowed in Columns exactly as the test's `widened` narrows its values, so "Es" and single.ex
  // hold the same numbers.
  auto re_single = Columns<float>([](int i, int j) { return FieldAt(i, j).real(); });
  auto im_single = Columns<float>([](int i, int j) { return FieldAt(i, j).imag(); });
  auto whole = Columns<std::int16_t>([](int i, int j) { return i * 10 - j * j; });
  WriteVariable(mat, "Ex", MAT_C_DOUBLE, MAT_T_DOUBLE, {kSide, kSide}, re, &im);
  WriteVariable(mat, "Es", MAT_C_SINGLE, MAT_T_SINGLE, {kSide, kSide}, re_single, &im_single);
  WriteVariable(mat, "ExRe", MAT_C_DOUBLE, MAT_T_DOUBLE, {kSide, kSide}, re);
  WriteVariable(mat, "ExIm", MAT_C_DOUBLE, MAT_T_DOUBLE, {kSide, kSide}, im);
  WriteVariable(mat, "Ei", MAT_C_INT16, MAT_T_INT16, {kSide, kSide}, whole);
  // The sizes match the dims given below: 2 x 2 x 2 is 8 and 3 x 4 is 12.
  std::vector<double> cube(8, 1.0), wide(12, 1.0);
  WriteVariable(mat, "cube", MAT_C_DOUBLE, MAT_T_DOUBLE, {2, 2, 2}, cube);
  WriteVariable(mat, "wide", MAT_C_DOUBLE, MAT_T_DOUBLE, {3, 4}, wide);
  std::vector<char> text = {'a', 'b', 'c', 'd'};
  WriteVariable(mat, "text", MAT_C_CHAR, MAT_T_UINT8, {2, 2}, text);
  // The file must be closed before the batch program, which opens it by path, is run on it.
  Mat_Close(mat);
}

// Every file the runs of `input` write in `folder`, by name.
std::vector<std::pair<std::string, std::string>> Outputs(const std::filesystem::path& folder,
                                                         const std::string& input) {
  std::filesystem::create_directories(folder);
  // Two runs with different options, each with its own output name, so the second leaves the first
  // one's files in place for the comparison.
  for (const char* args : {" --figures 1 --output one", " --figures 2 --hidden --output two --data data"}) {
    // The quotes keep an input such as ../v5.mat:re=ExRe;im=ExIm together as one argument.
    const testing::BatchRun run = RunBatchIn(folder, "'" + input + "'" + args);
    EXPECT_EQ(run.exit_code, 0) << input << args << ": " << run.err;
  }
  std::vector<std::pair<std::string, std::string>> files;
  // Names are kept relative to the folder, so the lists of two different folders can be compared.
  // The recursion also takes in files written to subfolders.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.emplace_back(entry.path().lexically_relative(folder).string(), ReadAll(entry.path()));
  }
  // Directory iteration has no fixed order. Sorting puts the same file at the same index in both
  // lists.
  std::sort(files.begin(), files.end());
  return files;
}

// Each variable is exported next to a text field file of the same values, and both sets of files
// must agree in name and content. The text file is the reference, so a wrong element order or a
// swapped part shows as a difference.
TEST(MatInputTest, VariablesGiveTheFilesOfTheFieldDataFileOfTheirValues) {
  ScratchFolder dir;
  // Rounds each part to float and back to double, which gives the values a reader of the single
  // precision variable ends up with.
  const auto widened = [](int i, int j) {
    return std::complex<double>(static_cast<float>(FieldAt(i, j).real()),
                                static_cast<float>(FieldAt(i, j).imag()));
  };
  dir.Write("complex.ex", FieldFile(FieldAt));
  dir.Write("single.ex", FieldFile(widened));
  dir.Write("real.ex", FieldFile([](int i, int j) { return std::complex<double>(FieldAt(i, j).real(), 0); }));
  dir.Write("whole.ex", FieldFile([](int i, int j) { return std::complex<double>(i * 10 - j * j, 0); }));
  struct Case {
    const char* name;
    std::string field, input;
  } cases[] = {
      {"complex double", "complex.ex", ":Ex"},
      {"complex single", "single.ex", ":Es"},
      {"two real parts", "complex.ex", ":re=ExRe;im=ExIm"},
      {"real double", "real.ex", ":ExRe"},
      {"integers", "whole.ex", ":Ei"},
  };
  for (const auto& [version, file] : {std::pair{MAT_FT_MAT5, "v5.mat"}, std::pair{MAT_FT_MAT73, "v73.mat"}}) {
    WriteMat(dir / file, version);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + ", " + c.name);
      // The index comes from the address of c within the array, so c must stay a reference. The
      // third case of the first file gives "v5.mat_2", and every run pair gets folders of its own.
      const std::string tag = std::string(file) + "_" + std::to_string(&c - cases);
      // The runs start inside their own subfolder, so the inputs in the scratch folder are one
      // level up.
      const auto expected = Outputs(dir.path() / (tag + "_field"), "../" + c.field);
      const auto got = Outputs(dir.path() / (tag + "_mat"), "../" + std::string(file) + c.input);
      // Equal sizes are required before the loop, which indexes both lists with one k.
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, expected[k].first);
        // Compared as a condition, so a failure prints the file name and not the whole contents.
        EXPECT_TRUE(got[k].second == expected[k].second) << got[k].first << " differs";
      }
    }
  }
}

// The refusals are spread over a version 5 and a 7.3 file with the same variables. The last case
// passes a complex variable as the real part, where only real ones fit.
TEST(MatInputTest, VariablesThatAreNoFieldAreNamed) {
  ScratchFolder dir;
  WriteMat(dir / "f.mat", MAT_FT_MAT5);
  WriteMat(dir / "g.mat", MAT_FT_MAT73);
  struct Case {
    const char* name;
    // The message is only a piece of the expected text. For the missing variable it stops after
    // "E, so it does not depend on which of the variables starting with E is listed first.
    std::string args, message;
  } cases[] = {
      {"3-D", "f.mat:cube",
       "MATLAB file \"f.mat\", variable \"cube\" is 3-D (2 x 2 x 2): a field is a square 2-D"},
      {"not square", "g.mat:wide",
       "MATLAB file \"g.mat\", variable \"wide\" is 3 x 4: a field is a square grid"},
      {"characters", "f.mat:text",
       "variable \"text\" holds characters: a field is read from complex, float or"},
      {"missing", "g.mat:Ey", "MATLAB file \"g.mat\" has no variable \"Ey\" (its 2-D variables: \"E"},
      {"several", "f.mat",
       "MATLAB file \"f.mat\" holds 6 2-D variables; name one as f.mat:NAME: \"Ex\" (9 x 9)"},
      {"a complex part", "f.mat --re Ex --im ExIm",
       "variable \"Ex\" is complex: the real and the imaginary part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::BatchRun run = RunBatchIn(dir.path(), c.args + " --no-write");
    EXPECT_EQ(run.exit_code, 1);
    // The error text is checked as well as the exit code, since every refusal here gives the same
    // code 1.
    EXPECT_TRUE(Contains(run.err, c.message));
  }
}

}  // namespace
}  // namespace qbem

#endif
