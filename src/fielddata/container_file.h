#pragma once
// What the field readers of container files need of a file, whatever its library: the datasets
// (variables) it holds with their shapes and kinds, and the values of one, in grid order. One
// implementation per library (hdf5_file.cpp, mat_file.cpp); container_field.cpp does the choice
// and the checks, so both kinds of file give the same messages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qbem {

struct DatasetInfo {
  enum class Kind { kComplex, kReal, kOther };
  std::string name;                  // as it is named in messages and selectors
  std::vector<std::uint64_t> shape;  // rows first, as the writer's language indexes it
  Kind kind = Kind::kOther;
  std::string type_text;  // what an kOther holds ("strings", "a compound of 3 members")
};

class ContainerFile {
 public:
  virtual ~ContainerFile() = default;
  // The datasets of the file, in the order the file lists them.
  virtual std::vector<DatasetInfo> List() = 0;
  // The dataset of that name, or nullopt when the file has none.
  virtual std::optional<DatasetInfo> Find(const std::string& name) = 0;
  // The values of a 2-D square dataset, element [i-1, j-1] at (i-1) * side + (j-1); `im` only
  // for a complex one. Throws Error with the reason alone.
  virtual void Read(const DatasetInfo& dataset, std::vector<double>& re, std::vector<double>* im) = 0;
};

// Throw Error with the reason alone when the file cannot be opened as that kind.
std::unique_ptr<ContainerFile> OpenHdf5File(const std::string& file);
std::unique_ptr<ContainerFile> OpenMatFile(const std::string& file);

}  // namespace qbem
