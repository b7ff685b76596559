#pragma once
// The field data file: its bytes (mapped), and the walk over its number items.
//
// FieldQuantity       the quantity of each (re, im) pair that the frame "View" selects.
// ReadFieldFileText   the file's bytes, mapped read-only (read whole where it cannot be mapped);
//                     a missing, unreadable or non-regular file is an Error naming it.
// ReadFieldFileHeader the two header items (the second is the grid size), for Find File Name.
// ParseFieldData      the header and data_x * data_y pairs of a text into a full-grid array of
//                     the chosen quantity; every fault is an Error naming file, line and item.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/grid.h"
#include "io/mapped_file.h"

namespace qbem {

enum class FieldQuantity { kAmplitude, kRealPart, kImaginaryPart, kIntensity };
std::ostream& operator<<(std::ostream& out, FieldQuantity quantity);
// The caption of the option button that selects the quantity ("Amplitude", "Real part", ...).
const char* FieldQuantityCaption(FieldQuantity quantity);

// A pair needs at least this many bytes of text: two one-digit items and two separators. A grid
// whose pairs cannot fit in the file's size is refused before anything is allocated for it.
inline constexpr std::size_t kMinBytesPerPair = 4;

// The bytes of a field data file (io/mapped_file.h). A mapping costs memory only for the pages that
// are touched, so a small grid at the start of a huge file costs what the grid's pairs occupy, not
// the file; a file cut short while it is mapped reads as NUL bytes where it ended.
using FieldFileText = MappedFile;

FieldFileText ReadFieldFileText(const std::string& path);

struct FieldFileHeader {
  double first = 0;      // not used by the viewer
  double grid_size = 0;  // grid points per side
};
FieldFileHeader ReadFieldFileHeader(const std::string& path);

// Reads up to `count` whole items of `prefix`, the first bytes of a field data file, and throws
// the Error its reading would throw for the first one that is not a number; a first item that
// runs on to the end of the prefix is refused too, as no number is that long.
void CheckLeadingItems(std::string_view prefix, const std::string& path, std::size_t count);

// Allocates `full` with bounds 0..data_x by 0..data_y (after checking that the pairs can fit in
// the text at all) and gives point (i, j) the quantity of pair number (i-1)*data_y + j. Items
// after the last pair are not looked at. `path` only names the file in messages. A text of a few
// megabytes and more is read on `threads` threads (0: one per core; 1: one walk from the start);
// the values and every message are the same whatever the count.
void ParseFieldData(std::string_view text, const std::string& path, int data_x, int data_y,
                    FieldQuantity quantity, Grid2D<double>& full, int threads = 0);

}  // namespace qbem
