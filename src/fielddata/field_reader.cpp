/*
 * Reads a field's values, its side or its dataset names by sending each request to the reader that
 * fits the file's content. A request by input name is split by ParseFieldInput, and FieldFormatOf
 * then probes the file's first bytes. HDF5 and MATLAB inputs go through an ArrayField, while the
 * other two formats are parsed from the file's bytes after RefuseSelector has ruled out a dataset
 * name. The grids are filled by the parsers, and nothing is kept between calls.
 */
#include "fielddata/field_reader.h"

#include <ostream>

#include "core/error.h"
#include "fielddata/array_field.h"
#include "fielddata/npy_file.h"
#include "io/bounded_read.h"

namespace qbem {
namespace {

// Field data files and .npy arrays both give kNone, so callers test for the two container formats
// first.
ContainerKind KindOf(FieldFormat format) {
  return format == FieldFormat::kHdf5  ? ContainerKind::kHdf5
         : format == FieldFormat::kMat ? ContainerKind::kMat
                                       : ContainerKind::kNone;
}

// Builds the source's name for messages, such as: HDF5 file "run.h5", dataset "/ex". Every kind
// but kHdf5 is worded as MATLAB, so it is meant for containers only.
std::string SourceText(ContainerKind kind, const FieldInput& input, const ArrayField&) {
  std::string text =
      std::string(kind == ContainerKind::kHdf5 ? "HDF5" : "MATLAB") + " file \"" + input.file + "\"";
  const char* word = kind == ContainerKind::kHdf5 ? "dataset" : "variable";
  if (input.two_parts()) return text + ", " + word + "s \"" + input.re + "\" and \"" + input.im + "\"";
  if (!input.dataset.empty()) return text + ", " + word + " \"" + input.dataset + "\"";
  return text;
}

// A name with a dataset after ":" whose file holds no datasets is refused: the part after the
// colon would otherwise be quietly ignored.
void RefuseSelector(const FieldInput& input) {
  if (input.selected()) {
    // A selected input's full name is the file, a colon and the selector, so skipping the file's
    // length plus one leaves just the selector.
    throw Error("\"" + input.file + "\" is not an HDF5 or MATLAB file, so \"" +
                FieldInputName(input).substr(input.file.size() + 1) + "\" names nothing in it");
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, FieldFormat format) {
  switch (format) {
    case FieldFormat::kFieldFile:
      return out << "field data file";
    case FieldFormat::kNpy:
      return out << "NumPy array";
    case FieldFormat::kHdf5:
      return out << "HDF5";
    case FieldFormat::kMat:
      return out << "MATLAB";
  }
  // Reached only by a value outside the enumerators, which prints nothing.
  return out;
}

FieldFormat FieldFormatOf(const std::string& file) {
  FilePrefix start;
  try {
    start = ReadFilePrefix(file, kContainerProbeBytes);
  } catch (const Error&) {
    return FieldFormat::kFieldFile;
  }
  if (IsNpyData(start.bytes)) return FieldFormat::kNpy;
  switch (ContainerKindOf(start.bytes)) {
    case ContainerKind::kHdf5:
      return FieldFormat::kHdf5;
    case ContainerKind::kMat:
      return FieldFormat::kMat;
    case ContainerKind::kNone:
      break;
  }
  return FieldFormat::kFieldFile;
}

void ReadFieldQuantity(const std::string& name, int data_x, int data_y, FieldQuantity quantity,
                       Grid2D<double>& full) {
  const FieldInput input = ParseFieldInput(name);
  const FieldFormat format = FieldFormatOf(input.file);
  if (format == FieldFormat::kHdf5 || format == FieldFormat::kMat) {
    const ContainerKind kind = KindOf(format);
    const ArrayField field = ReadContainerField(kind, input);
    ArrayFieldData(field, SourceText(kind, input, field), data_x, data_y, quantity, full);
    return;
  }
  RefuseSelector(input);
  const FieldFileText text = ReadFieldFileText(input.file);
  // The mapped bytes are tested again instead of relying on `format`, which came from an earlier
  // opening of the file, so the parser always matches the bytes it is given.
  if (IsNpyData(text)) {
    ParseNpyFieldData(text, input.file, data_x, data_y, quantity, full);
  } else {
    ParseFieldData(text, input.file, data_x, data_y, quantity, full);
  }
}

void ReadFieldParts(const std::string& name, int side, Grid2D<double>& re, Grid2D<double>& im) {
  const FieldInput input = ParseFieldInput(name);
  const FieldFormat format = FieldFormatOf(input.file);
  if (format == FieldFormat::kHdf5 || format == FieldFormat::kMat) {
    const ContainerKind kind = KindOf(format);
    // The container is read once, and both parts are then taken from the same ArrayField.
    const ArrayField field = ReadContainerField(kind, input);
    const std::string what = SourceText(kind, input, field);
    ArrayFieldData(field, what, side, side, FieldQuantity::kRealPart, re);
    ArrayFieldData(field, what, side, side, FieldQuantity::kImaginaryPart, im);
    return;
  }
  RefuseSelector(input);
  // Both passes below parse this one set of bytes, each picking a different part of the same
  // pairs.
  const FieldFileText bytes = ReadFieldFileText(input.file);
  if (IsNpyData(bytes)) {
    ParseNpyFieldData(bytes, input.file, side, side, FieldQuantity::kRealPart, re);
    ParseNpyFieldData(bytes, input.file, side, side, FieldQuantity::kImaginaryPart, im);
  } else {
    ParseFieldData(bytes, input.file, side, side, FieldQuantity::kRealPart, re);
    ParseFieldData(bytes, input.file, side, side, FieldQuantity::kImaginaryPart, im);
  }
}

double ReadFieldSide(const std::string& name) {
  const FieldInput input = ParseFieldInput(name);
  const FieldFormat format = FieldFormatOf(input.file);
  if (format == FieldFormat::kHdf5 || format == FieldFormat::kMat)
    return static_cast<double>(ContainerFieldSide(KindOf(format), input));
  RefuseSelector(input);
  // The bytes are a temporary that lives to the end of this statement, so the side is taken out
  // before they are released.
  if (format == FieldFormat::kNpy)
    return static_cast<double>(ParseNpyField(ReadFieldFileText(input.file), input.file).side);
  return ReadFieldFileHeader(input.file).grid_size;
}

std::vector<std::string> FieldDatasetNames(const std::string& file) {
  const FieldFormat format = FieldFormatOf(file);
  // `file` is a plain path here, not split at a colon. A file that cannot be read counts as a
  // field data file and so gives an empty list, not an Error.
  if (format != FieldFormat::kHdf5 && format != FieldFormat::kMat) return {};
  return ContainerFieldNames(KindOf(format), file);
}

}  // namespace qbem
