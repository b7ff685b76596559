// The choice of a dataset in a container file and the checks every field must pass, the same for
// HDF5 and MATLAB files (container_file.h gives what each library provides).
//
// Choice. A named dataset must exist; two named parts must both exist, be real and have one
// shape. Without a name, the file's 2-D datasets of numbers are the candidates: exactly one is
// taken, none or several are refused, the message listing them so the user can name one.
// Checks, in this order: a kind that holds numbers, 2-D, not empty, square, at most kMaxSide
// points per side.

#include "fielddata/container_field.h"

#include <ostream>

#include "core/error.h"
#include "fielddata/container_file.h"

namespace qbem {
namespace {

constexpr std::uint64_t kMaxSide = 32767;  // the grid's indices are 16-bit integers
constexpr std::size_t kMaxListed = 12;     // candidates named in a message, the rest counted

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

const char* KindName(ContainerKind kind) {
  return kind == ContainerKind::kHdf5 ? "HDF5" : "MATLAB";
}
const char* DatasetWord(ContainerKind kind) {
  return kind == ContainerKind::kHdf5 ? "dataset" : "variable";
}

std::string FileText(ContainerKind kind, const std::string& file) {
  return std::string(KindName(kind)) + " file " + Quoted(file);
}

// {3, 4} gives "3 x 4"; a shape without dimensions leaves the text empty and is named as a single
// value.
std::string ShapeText(const std::vector<std::uint64_t>& shape) {
  std::string text;
  for (const std::uint64_t side : shape) text += (text.empty() ? "" : " x ") + std::to_string(side);
  return text.empty() ? "a single value" : text;
}

// The build is asked first, so a kind it lacks gets the message that names the missing library,
// not the short one of the stubs at the end. What a reader throws is thrown again with the file's
// kind and name in front, since callers show the message as it is.
std::unique_ptr<ContainerFile> Open(ContainerKind kind, const std::string& file) {
  if (!ReadsContainer(kind)) {
    throw Error(FileText(kind, file) + " cannot be read: this build of Quenby EM has no " + KindName(kind) +
                " input (it was built without " + (kind == ContainerKind::kHdf5 ? "libhdf5" : "libmatio") +
                ")");
  }
  try {
    return kind == ContainerKind::kHdf5 ? OpenHdf5File(file) : OpenMatFile(file);
  } catch (const Error& e) {
    throw Error(FileText(kind, file) + ": " + e.what());
  }
}

// Squareness and size don't count here: a 4 x 4 and a 1 x 4 dataset are two candidates, and a file
// holding both needs a name. A sole 1 x 4 one is taken and then refused by CheckField, which can
// say why.
bool IsCandidate(const DatasetInfo& info) {
  return info.kind != DatasetInfo::Kind::kOther && info.shape.size() == 2;
}

std::string Listed(const std::vector<DatasetInfo>& datasets) {
  std::string text;
  std::size_t shown = 0;
  for (const DatasetInfo& info : datasets) {
    // Tested before a name is added: of 15 datasets 12 are named, then " and 3 more" follows.
    // Exactly 12 end the loop without reaching this.
    if (shown == kMaxListed) {
      text += " and " + std::to_string(datasets.size() - shown) + " more";
      break;
    }
    text += (shown++ == 0 ? "" : ", ") + Quoted(info.name) + " (" + ShapeText(info.shape) + ")";
  }
  return text;
}

// What the dataset must be to hold a field; throws naming it.
void CheckField(ContainerKind kind, const std::string& file, const DatasetInfo& info, bool real_only) {
  const std::string where = FileText(kind, file) + ", " + DatasetWord(kind) + " " + Quoted(info.name);
  if (info.kind == DatasetInfo::Kind::kOther)
    throw Error(where + " holds " + info.type_text +
                ": a field is read from complex, float or integer values");
  if (real_only && info.kind == DatasetInfo::Kind::kComplex)
    throw Error(where + " is complex: the real and the imaginary part are each read from a real " +
                DatasetWord(kind));
  // Must stay ahead of the tests below, which index shape[0] and shape[1] without looking at the
  // length again.
  if (info.shape.size() != 2) {
    throw Error(where + " is " + std::to_string(info.shape.size()) + "-D (" + ShapeText(info.shape) +
                "): a field is a square 2-D " + DatasetWord(kind));
  }
  if (info.shape[0] == 0 || info.shape[1] == 0)
    throw Error(where + " is empty (" + ShapeText(info.shape) + "): a field has at least one point");
  if (info.shape[0] != info.shape[1]) {
    throw Error(where + " is " + ShapeText(info.shape) +
                ": a field is a square grid, as many rows as columns");
  }
  // One side is enough, as the shape is known to be square by now. The comparison is made in 64
  // bits, before any caller narrows the side.
  if (info.shape[0] > kMaxSide) {
    throw Error(where + " is " + ShapeText(info.shape) + ": a grid has at most " + std::to_string(kMaxSide) +
                " points per side");
  }
}

// Finds a dataset by name whatever its type or shape; CheckField judges it afterwards, so a 3-D
// dataset is reported as 3-D and not as absent. The file's contents are listed only when the name
// isn't found, to offer the candidates.
DatasetInfo Named(ContainerKind kind, ContainerFile& container, const std::string& file,
                  const std::string& name) {
  if (std::optional<DatasetInfo> info = container.Find(name)) return std::move(*info);
  std::vector<DatasetInfo> candidates = container.List();
  std::erase_if(candidates, [](const DatasetInfo& d) { return !IsCandidate(d); });
  throw Error(FileText(kind, file) + " has no " + DatasetWord(kind) + " " + Quoted(name) +
              (candidates.empty()
                   ? std::string(" (and no 2-D ") + DatasetWord(kind) + " of numbers)"
                   : " (its 2-D " + std::string(DatasetWord(kind)) + "s: " + Listed(candidates) + ")"));
}

// The datasets to read: one (complex or real), or two real ones.
struct Chosen {
  // With two parts, `one` is the real part and `im` the imaginary one; otherwise `im` stays unset
  // and must not be read.
  DatasetInfo one, im;
  bool two = false;
};

Chosen Choose(ContainerKind kind, ContainerFile& container, const FieldInput& input) {
  Chosen chosen;
  if (input.two_parts()) {
    // Naming just one of the parts is refused here, before an empty name is looked up.
    if (input.re.empty() || input.im.empty())
      throw Error(FileText(kind, input.file) + ": the real and the imaginary part need a " +
                  DatasetWord(kind) + " each");
    chosen.two = true;
    chosen.one = Named(kind, container, input.file, input.re);
    chosen.im = Named(kind, container, input.file, input.im);
    CheckField(kind, input.file, chosen.one, true);
    CheckField(kind, input.file, chosen.im, true);
    // Both are square by now, so this compares their sides. ArrayField keeps a single side for
    // both parts, and a smaller imaginary part would be indexed past its end.
    if (chosen.one.shape != chosen.im.shape) {
      throw Error(FileText(kind, input.file) + ": the real part " + Quoted(chosen.one.name) + " is " +
                  ShapeText(chosen.one.shape) + " but the imaginary part " + Quoted(chosen.im.name) + " is " +
                  ShapeText(chosen.im.shape));
    }
    return chosen;
  }
  if (!input.dataset.empty()) {
    chosen.one = Named(kind, container, input.file, input.dataset);
  } else {
    std::vector<DatasetInfo> candidates = container.List();
    std::erase_if(candidates, [](const DatasetInfo& d) { return !IsCandidate(d); });
    if (candidates.empty())
      throw Error(FileText(kind, input.file) + " holds no 2-D " + DatasetWord(kind) + " of numbers");
    if (candidates.size() > 1) {
      throw Error(FileText(kind, input.file) + " holds " + std::to_string(candidates.size()) + " 2-D " +
                  DatasetWord(kind) + "s; name one as " + input.file + ":NAME: " + Listed(candidates));
    }
    chosen.one = std::move(candidates.front());
  }
  // Reached by a named dataset and by the sole candidate alike: the first may have any shape, the
  // second may still be empty, oblong or too large. Complex values are fine here, as one dataset
  // can hold both parts.
  CheckField(kind, input.file, chosen.one, false);
  return chosen;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kNone:
      return out << "none";
    case ContainerKind::kHdf5:
      return out << "HDF5";
    case ContainerKind::kMat:
      return out << "MATLAB";
  }
  return out;
}

ContainerKind ContainerKindOf(std::string_view first_bytes) {
  constexpr std::string_view kHdf5Signature = "\x89HDF\r\n\x1a\n";
  // The MATLAB texts are tested before the HDF5 signature because a 7.3 MAT-file is itself an HDF5
  // file behind a 512-byte header: the loop below would find the signature at 512 and call it
  // plain HDF5.
  if (first_bytes.starts_with("MATLAB 5.0 MAT-file")) return ContainerKind::kMat;
  if (first_bytes.starts_with("MATLAB 7.3 MAT-file")) return ContainerKind::kMat;
  // HDF5 lets a user block precede the signature, which then starts at 512 or a doubling of it.
  // The caller has to pass 2056 bytes for the last offset to be tried; with fewer, the offsets
  // that don't fit are passed over.
  for (const std::size_t at : {0, 512, 1024, 2048}) {
    // The length is tested first because substr throws when its start lies past the end.
    if (first_bytes.size() >= at + kHdf5Signature.size() &&
        first_bytes.substr(at, kHdf5Signature.size()) == kHdf5Signature)
      return ContainerKind::kHdf5;
  }
  return ContainerKind::kNone;
}

// Settled when the program is compiled, by the macros that also decide whether the stubs at the
// end of the file are built.
bool ReadsContainer(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kHdf5:
#ifdef QBEM_WITH_HDF5
      return true;
#else
      return false;
#endif
    case ContainerKind::kMat:
#ifdef QBEM_WITH_MATIO
      return true;
#else
      return false;
#endif
    case ContainerKind::kNone:
      break;
  }
  return false;
}

// An empty text means that both kinds can be read.
std::string UnavailableInputs() {
  const bool hdf5 = ReadsContainer(ContainerKind::kHdf5), mat = ReadsContainer(ContainerKind::kMat);
  if (hdf5 && mat) return "";
  if (!hdf5 && !mat)
    return "HDF5 and MATLAB input are unavailable: this build has neither libhdf5 nor libmatio";
  return hdf5 ? "MATLAB input is unavailable: this build has no libmatio"
              : "HDF5 input is unavailable: this build has no libhdf5";
}

ArrayField ReadContainerField(ContainerKind kind, const FieldInput& input) {
  const std::unique_ptr<ContainerFile> container = Open(kind, input.file);
  const Chosen chosen = Choose(kind, *container, input);
  ArrayField field;
  // CheckField has held the side to kMaxSide, so the narrowing loses nothing. In the two-part case
  // the imaginary part has the same shape.
  field.side = static_cast<std::size_t>(chosen.one.shape[0]);
  // Wraps each read so that running out of memory, like a reader's own failure, reaches the caller
  // as an Error naming file and dataset.
  const auto read = [&](const DatasetInfo& info, std::vector<double>& re, std::vector<double>* im) {
    try {
      container->Read(info, re, im);
    } catch (const std::bad_alloc&) {
      throw Error("Not enough memory for " + FileText(kind, input.file) + ", " + DatasetWord(kind) + " " +
                  Quoted(info.name));
    } catch (const Error& e) {
      throw Error(FileText(kind, input.file) + ", " + DatasetWord(kind) + " " + Quoted(info.name) + ": " +
                  e.what());
    }
  };
  // Each part is a real dataset, so the second one's values are read as real numbers straight into
  // field.im. A single dataset is given both vectors instead.
  if (chosen.two) {
    read(chosen.one, field.re, nullptr);
    read(chosen.im, field.im, nullptr);
  } else {
    read(chosen.one, field.re, &field.im);
  }
  return field;
}

// Goes through the same Choose as ReadContainerField, so an input refused there for its name or
// shape is refused here with the same message, but no values are read.
std::size_t ContainerFieldSide(ContainerKind kind, const FieldInput& input) {
  const std::unique_ptr<ContainerFile> container = Open(kind, input.file);
  return static_cast<std::size_t>(Choose(kind, *container, input).one.shape[0]);
}

std::vector<std::string> ContainerFieldNames(ContainerKind kind, const std::string& file) {
  const std::unique_ptr<ContainerFile> container = Open(kind, file);
  std::vector<std::string> names;
  for (const DatasetInfo& info : container->List()) {
    // Stricter than IsCandidate, as oblong and empty datasets are left out. With both sides equal,
    // testing one for zero covers the other.
    if (IsCandidate(info) && info.shape[0] == info.shape[1] && info.shape[0] > 0) names.push_back(info.name);
  }
  return names;
}

#ifndef QBEM_WITH_HDF5
// Open names both openers whatever the build has, so a build without the library still needs a
// definition to link.
std::unique_ptr<ContainerFile> OpenHdf5File(const std::string&) {
  throw Error("HDF5 input is unavailable");
}
#endif
#ifndef QBEM_WITH_MATIO
std::unique_ptr<ContainerFile> OpenMatFile(const std::string&) {
  throw Error("MATLAB input is unavailable");
}
#endif

}  // namespace qbem
