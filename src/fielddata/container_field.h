#pragma once
// Fields in container files: HDF5 (as h5py, the field solvers and MATLAB 7.3 write it) and
// MATLAB .mat (versions 5 and 7.3). Each reader gives the square 2-D array that a FieldInput
// names as an ArrayField; every fault is an Error naming the file, the dataset and the reason
// (not 2-D, not square, a type that holds no numbers, missing, several to choose from).
//
// A dataset is complex when it is a compound of two numbers named r and i (h5py) or real and
// imag (MATLAB and others); it is real when it holds float or integer numbers, each widened to
// double exactly (a 64-bit integer beyond 2^53 takes its nearest double).
//
// The readers exist where the build found their library (QBEM_WITH_HDF5, QBEM_WITH_MATIO);
// without it, a file of that kind is refused with a message that says the input is unavailable.

#include <string>
#include <string_view>
#include <vector>

#include "fielddata/array_field.h"
#include "fielddata/field_input.h"

namespace qbem {

enum class ContainerKind { kNone, kHdf5, kMat };
std::ostream& operator<<(std::ostream& out, ContainerKind kind);

// From a file's first bytes (at least kContainerProbeBytes when the file has them): an HDF5
// signature at 0, 512, 1024 or 2048 (a MATLAB 7.3 file keeps its text header in the first 512),
// or the text header of a MATLAB 5 file.
inline constexpr std::size_t kContainerProbeBytes = 2048 + 8;
ContainerKind ContainerKindOf(std::string_view first_bytes);

// Whether this build reads that kind, and the inputs it cannot read, as a sentence ("" when none).
bool ReadsContainer(ContainerKind kind);
std::string UnavailableInputs();

// The array the input names; `kind` is the file's.
ArrayField ReadContainerField(ContainerKind kind, const FieldInput& input);

// The side of the array, without reading its values (for the grid size of Find File Name).
std::size_t ContainerFieldSide(ContainerKind kind, const FieldInput& input);

// The names of the file's square 2-D datasets of numbers, for a chooser.
std::vector<std::string> ContainerFieldNames(ContainerKind kind, const std::string& file);

}  // namespace qbem
