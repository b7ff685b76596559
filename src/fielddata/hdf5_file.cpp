// HDF5 files through the HDF5 C library. Datasets are found by walking every hard link from the
// root group, so a dataset reached by two names is listed once per name the file gives it. The
// library's own error printing is turned off: every failure becomes one Error of ours.
//
// Values are read with the library's conversion into native doubles: float32 and integers widen
// exactly, a 64-bit integer beyond 2^53 rounds to its nearest double. A complex dataset is read
// through a memory compound of two doubles that carries the file's member names, which is how the
// library matches members.

#include <hdf5.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/error.h"
#include "fielddata/container_file.h"

namespace qbem {
namespace {

// Closes an HDF5 handle when it goes out of scope.
class Handle {
 public:
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsNumber(hid_t type) {
  const H5T_class_t c = H5Tget_class(type);
  return c == H5T_FLOAT || c == H5T_INTEGER;
}

// The names of a complex compound's two members (real part first), or false.
bool ComplexMembers(hid_t type, std::string& re_name, std::string& im_name) {
  if (H5Tget_class(type) != H5T_COMPOUND || H5Tget_nmembers(type) != 2) return false;
  std::string names[2];
  for (unsigned k = 0; k < 2; ++k) {
    char* name = H5Tget_member_name(type, k);
    if (name == nullptr) return false;
    names[k] = name;
    H5free_memory(name);
    const Handle member(H5Tget_member_type(type, k), H5Tclose);
    if (!member.valid() || !IsNumber(member.get())) return false;
  }
  const std::string a = Lower(names[0]), b = Lower(names[1]);
  if ((a == "r" && b == "i") || (a == "real" && b == "imag")) {
    re_name = names[0];
    im_name = names[1];
    return true;
  }
  return false;
}

std::string TypeText(hid_t type) {
  switch (H5Tget_class(type)) {
    case H5T_STRING:
      return "strings";
    case H5T_COMPOUND:
      return "a compound of " + std::to_string(H5Tget_nmembers(type)) +
             " members that is not a complex number (members r and i, or real and imag)";
    case H5T_ENUM:
      return "enumerated values";
    case H5T_REFERENCE:
      return "references";
    case H5T_ARRAY:
      return "arrays";
    case H5T_VLEN:
      return "variable-length sequences";
    case H5T_BITFIELD:
      return "bit fields";
    case H5T_OPAQUE:
      return "opaque bytes";
    default:
      return "values of an unknown type";
  }
}

class Hdf5File : public ContainerFile {
 public:
  explicit Hdf5File(const std::string& file)
      : file_(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose) {
    if (!file_.valid()) throw Error("it cannot be opened as an HDF5 file");
  }

  std::vector<DatasetInfo> List() override {
    std::vector<std::string> names;
    H5Lvisit(file_.get(), H5_INDEX_NAME, H5_ITER_NATIVE, Collect, &names);
    std::vector<DatasetInfo> datasets;
    for (const std::string& name : names) {
      if (std::optional<DatasetInfo> info = Find(name)) datasets.push_back(std::move(*info));
    }
    return datasets;
  }

  std::optional<DatasetInfo> Find(const std::string& name) override {
    const Handle dataset(Open(name), H5Dclose);
    if (!dataset.valid()) return std::nullopt;
    DatasetInfo info;
    info.name = name;
    const Handle space(H5Dget_space(dataset.get()), H5Sclose);
    const int rank = space.valid() ? H5Sget_simple_extent_ndims(space.get()) : -1;
    if (rank > 0) {
      std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
      H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
      info.shape.assign(dims.begin(), dims.end());
    }
    const Handle type(H5Dget_type(dataset.get()), H5Tclose);
    std::string re, im;
    if (type.valid() && IsNumber(type.get())) {
      info.kind = DatasetInfo::Kind::kReal;
    } else if (type.valid() && ComplexMembers(type.get(), re, im)) {
      info.kind = DatasetInfo::Kind::kComplex;
    } else {
      info.type_text = type.valid() ? TypeText(type.get()) : "values of an unknown type";
    }
    return info;
  }

  void Read(const DatasetInfo& info, std::vector<double>& re, std::vector<double>* im) override {
    const Handle dataset(Open(info.name), H5Dclose);
    if (!dataset.valid()) throw Error("it cannot be opened");
    std::size_t count = 1;
    for (const std::uint64_t side : info.shape) count *= static_cast<std::size_t>(side);
    if (info.kind == DatasetInfo::Kind::kReal) {
      re.assign(count, 0.0);
      if (H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, re.data()) < 0)
        throw Error("its values cannot be read");
      if (im != nullptr) im->assign(count, 0.0);
      return;
    }
    const Handle type(H5Dget_type(dataset.get()), H5Tclose);
    std::string re_name, im_name;
    if (!type.valid() || !ComplexMembers(type.get(), re_name, im_name))
      throw Error("it is not a complex dataset");
    const Handle memory(H5Tcreate(H5T_COMPOUND, 2 * sizeof(double)), H5Tclose);
    H5Tinsert(memory.get(), re_name.c_str(), 0, H5T_NATIVE_DOUBLE);
    H5Tinsert(memory.get(), im_name.c_str(), sizeof(double), H5T_NATIVE_DOUBLE);
    std::vector<double> pairs(2 * count);
    if (H5Dread(dataset.get(), memory.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, pairs.data()) < 0)
      throw Error("its values cannot be read");
    re.resize(count);
    if (im != nullptr) im->resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      re[k] = pairs[2 * k];
      if (im != nullptr) (*im)[k] = pairs[2 * k + 1];
    }
  }

 private:
  // The dataset of that name, opened; -1 when the name leads to nothing or to a group. The
  // library fails rather than answers for a path through a missing group, so each step is asked.
  hid_t Open(const std::string& name) {
    std::size_t at = name.starts_with('/') ? 1 : 0;
    if (at >= name.size()) return -1;
    for (;;) {
      const std::size_t slash = name.find('/', at);
      if (H5Lexists(file_.get(), name.substr(0, slash).c_str(), H5P_DEFAULT) <= 0) return -1;
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    const hid_t object = H5Oopen(file_.get(), name.c_str(), H5P_DEFAULT);
    if (object < 0) return -1;
    if (H5Iget_type(object) != H5I_DATASET) {
      H5Oclose(object);
      return -1;
    }
    return object;
  }

  static herr_t Collect(hid_t, const char* name, const H5L_info_t* link, void* data) {
    if (link->type == H5L_TYPE_HARD)
      static_cast<std::vector<std::string>*>(data)->push_back("/" + std::string(name));
    return 0;
  }

  Handle file_;
};

}  // namespace

std::unique_ptr<ContainerFile> OpenHdf5File(const std::string& file) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  return std::make_unique<Hdf5File>(file);
}

}  // namespace qbem
