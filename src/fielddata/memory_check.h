#pragma once
// Checks made before a field data file is read, so that memory is checked before it is spent.
//
// CheckFieldFileStart  the header and the first pairs of a large file, read from its first
//                      kStartBytes only: a file that is wrong from its first items is refused
//                      with the reader's own message before the file is parsed or a grid is
//                      allocated for it.
// CheckRunMemory       what a run of the settings will need at its peak, from the file's size,
//                      the grid size, the step, the figure mode and Hidden Line, against what the
//                      process may still take (the memory the system has available, the address
//                      space and data limits, the control group's limit): a run that cannot fit is
//                      refused with "needs X, Y available" before anything is allocated.

#include <cstdint>
#include <optional>
#include <string>

#include "core/controls.h"
#include "fielddata/field_file.h"

namespace qbem {

inline constexpr std::size_t kStartBytes = 1 << 16;

void CheckFieldFileStart(const std::string& path, int data_xy, FieldQuantity quantity);

// Bytes a run needs at its peak beyond what the process holds already.
std::uint64_t RunMemoryNeed(std::uint64_t file_size, int data_xy, int step_x, double step_y,
                            const Controls& controls);
// Bytes the process may still allocate; nullopt when nothing says.
std::optional<std::uint64_t> AvailableMemory();

void CheckRunMemory(const std::string& path, int data_xy, int step_x, double step_y,
                    const Controls& controls);

// "512 MB", "2.4 GB".
std::string MemoryText(std::uint64_t bytes);

}  // namespace qbem
