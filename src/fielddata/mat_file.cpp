// MATLAB .mat files (version 5, and 7.3, which is HDF5 inside) through matio. The variables are
// the file's top-level ones. MATLAB keeps a matrix by columns: A(r, c) is element (r-1) +
// (c-1) * rows, so grid point (i, j) = A(i, j) is read from there, which puts element [i-1, j-1]
// at grid point (i, j) as for every other array. matio's own messages are silenced: every failure
// becomes one Error of ours.

#include <matio.h>

#include <cstdint>
#include <cstring>

#include "core/error.h"
#include "fielddata/container_file.h"

namespace qbem {
namespace {

// Takes matio's log messages and drops them; OpenMatFile installs it.
void Silent(int, char*) {}

// Lets unique_ptr release matio's variables. It is not called for a null pointer, so a failed read
// needs no special care.
struct VarFree {
  void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using Var = std::unique_ptr<matvar_t, VarFree>;

// The range test relies on matio numbering its integer classes consecutively, signed and unsigned,
// from MAT_C_INT8 to MAT_C_UINT64.
bool IsNumberClass(matio_classes c) {
  return c == MAT_C_DOUBLE || c == MAT_C_SINGLE || (c >= MAT_C_INT8 && c <= MAT_C_UINT64);
}

std::string ClassText(matio_classes c) {
  switch (c) {
    case MAT_C_CELL:
      return "a cell array";
    case MAT_C_STRUCT:
      return "a structure";
    case MAT_C_OBJECT:
      return "an object";
    case MAT_C_CHAR:
      return "characters";
    case MAT_C_SPARSE:
      return "a sparse matrix";
    case MAT_C_FUNCTION:
      return "a function handle";
    case MAT_C_EMPTY:
      return "an empty array";
    default:
      return "values of an unknown class";
  }
}

DatasetInfo InfoOf(const matvar_t& var) {
  DatasetInfo info;
  info.name = var.name != nullptr ? var.name : "";
  // The shape keeps MATLAB's order, rows first, which agrees with the row-by-row layout that Read
  // produces.
  for (int k = 0; k < var.rank; ++k) info.shape.push_back(var.dims[k]);
  if (IsNumberClass(var.class_type)) {
    info.kind = var.isComplex ? DatasetInfo::Kind::kComplex : DatasetInfo::Kind::kReal;
  } else {
    info.type_text = ClassText(var.class_type);
  }
  return info;
}

// Element k starts at byte k * sizeof(T), so the double with k = 3 is at byte 24. Copying the
// bytes avoids any demand on the buffer's alignment. A 64-bit integer beyond 2^53 may be rounded.
template <typename T>
double ValueAt(const void* data, std::size_t k) {
  T value;
  std::memcpy(&value, static_cast<const char*>(data) + k * sizeof(T), sizeof value);
  return static_cast<double>(value);
}

// Goes by the element type of the buffer, not by the variable's class that InfoOf looks at. It is
// called per element, so an unsupported type throws at the first one.
double Value(matio_types type, const void* data, std::size_t k) {
  switch (type) {
    case MAT_T_DOUBLE:
      return ValueAt<double>(data, k);
    case MAT_T_SINGLE:
      return ValueAt<float>(data, k);
    case MAT_T_INT8:
      return ValueAt<std::int8_t>(data, k);
    case MAT_T_UINT8:
      return ValueAt<std::uint8_t>(data, k);
    case MAT_T_INT16:
      return ValueAt<std::int16_t>(data, k);
    case MAT_T_UINT16:
      return ValueAt<std::uint16_t>(data, k);
    case MAT_T_INT32:
      return ValueAt<std::int32_t>(data, k);
    case MAT_T_UINT32:
      return ValueAt<std::uint32_t>(data, k);
    case MAT_T_INT64:
      return ValueAt<std::int64_t>(data, k);
    case MAT_T_UINT64:
      return ValueAt<std::uint64_t>(data, k);
    default:
      throw Error("its values are of a type that holds no numbers");
  }
}

class MatFile : public ContainerFile {
 public:
  explicit MatFile(const std::string& file) : mat_(Mat_Open(file.c_str(), MAT_ACC_RDONLY)) {
    // When this throws, the destructor does not run, so Mat_Close is never given a null handle.
    if (mat_ == nullptr) throw Error("it cannot be opened as a MATLAB file");
  }
  ~MatFile() override { Mat_Close(mat_); }
  // A copy would close the same matio handle a second time.
  MatFile(const MatFile&) = delete;
  MatFile& operator=(const MatFile&) = delete;

  std::vector<DatasetInfo> List() override {
    std::vector<DatasetInfo> variables;
    // Reading the next variable goes on from the file's current position, so without the rewind a
    // second call would miss the variables already passed.
    Mat_Rewind(mat_);
    while (const Var var{Mat_VarReadNextInfo(mat_)}) variables.push_back(InfoOf(*var));
    return variables;
  }

  std::optional<DatasetInfo> Find(const std::string& name) override {
    // Each lookup walks the whole file again through List; if a name occurs twice, the first one
    // wins.
    for (DatasetInfo& info : List()) {
      if (info.name == name) return std::move(info);
    }
    return std::nullopt;
  }

  void Read(const DatasetInfo& info, std::vector<double>& re, std::vector<double>* im) override {
    Mat_Rewind(mat_);
    const Var var{Mat_VarRead(mat_, info.name.c_str())};
    // The rank is tested before dims[0] and dims[1] are used, and a null variable stops the test
    // before anything is dereferenced.
    if (!var || var->rank != 2 || var->data == nullptr) throw Error("its values cannot be read");
    const std::size_t rows = var->dims[0], cols = var->dims[1], count = rows * cols;
    const void* re_data = var->data;
    const void* im_data = nullptr;
    if (var->isComplex) {
      // For a complex variable `data` points to a pair of buffers, not to numbers, and both hold
      // elements of the same data_type.
      const auto* split = static_cast<const mat_complex_split_t*>(var->data);
      re_data = split->Re;
      im_data = split->Im;
      if (re_data == nullptr || im_data == nullptr) throw Error("its values cannot be read");
    }
    re.assign(count, 0.0);
    // A real variable leaves these zeros as its imaginary part; a null `im` means the caller wants
    // the real part alone.
    if (im != nullptr) im->assign(count, 0.0);
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        // Turns column order into row order. With 2 rows and 3 columns, r = 1 and c = 0 read
        // element 1 and write element 3.
        const std::size_t from = r + c * rows, to = r * cols + c;
        re[to] = Value(var->data_type, re_data, from);
        if (im != nullptr && im_data != nullptr) (*im)[to] = Value(var->data_type, im_data, from);
      }
    }
  }

 private:
  mat_t* mat_;
};

}  // namespace

std::unique_ptr<ContainerFile> OpenMatFile(const std::string& file) {
  // Set before the file is opened, so that messages from a failed Mat_Open are dropped too.
  Mat_LogInitFunc("qbem", Silent);
  return std::make_unique<MatFile>(file);
}

}  // namespace qbem
