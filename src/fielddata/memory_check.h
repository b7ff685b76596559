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
//                      Under an address-space or data limit (ulimit -v, -d) the stacks of the
//                      threads the run may still start count as well, each reserving its whole
//                      stack there however little of it it touches: a run that fits, but not with
//                      all of them, starts only the threads that fit (KeptThreads::StartAtMost).

#include <cstdint>
#include <optional>
#include <string>

#include "core/controls.h"
#include "fielddata/field_file.h"

namespace qbem {

inline constexpr std::size_t kStartBytes = 1 << 16;

void CheckFieldFileStart(const std::string& path, int data_xy, FieldQuantity quantity);

// What a run writes after its drawing, while its grids and pictures are still held: the data
// exports (the full grid read again, the four files' contents held until all are written) and
// pictures, painted one at a time, a PNG's encoded bytes kept until every picture is painted.
struct RunOutputs {
  bool data_exports = false;
  int png_pages = 0;                          // pictures painted as images and encoded as PNG
  int vector_pages = 0;                       // SVG and PDF pictures
  int picture_width = 0, picture_height = 0;  // 0: a figure window's own size
  bool view_options = false;  // painted with view options: a filled map is an image in SVG and PDF too
  bool operator==(const RunOutputs&) const = default;
};

// What a run reads of the field beside the chosen quantity's grid: both parts of every point (the
// real part at a phase other than 0, the phase angle), the imaginary parts held as a second full
// grid while the file is read; and the sampled phasor that a viewer's run keeps for the frames of
// other phases, two sampled grids held through the drawing.
struct FieldParts {
  bool both = false;
  bool keeps_phasor = false;
};

// A PNG being encoded: the image (4 bytes a pixel), its filtered rows (3) and the deflated
// strips reserved beside them (3).
inline constexpr double kPngBytesPerPixel = 10;
// An SVG or PDF page with view options: the filled map's image, its copy as the file's pixels,
// their compression and the page's text (measured: some 10 bytes a pixel for SVG, 17 for PDF).
inline constexpr double kVectorPageBytesPerPixel = 20;

// Bytes a run needs at its peak beyond what the process holds already.
std::uint64_t RunMemoryNeed(std::uint64_t file_size, int data_xy, int step_x, double step_y,
                            const Controls& controls, const RunOutputs& outputs = {},
                            const FieldParts& parts = {});
// Bytes the process may still allocate; nullopt when nothing says.
std::optional<std::uint64_t> AvailableMemory();

void CheckRunMemory(const std::string& path, int data_xy, int step_x, double step_y, const Controls& controls,
                    const RunOutputs& outputs = {}, const FieldParts& parts = {});

// The message of a run that ran out of memory after every check before it passed (other
// programs took the memory since, or a limit met what no estimate foresaw): "Not enough memory
// for the run of field data file "F" (N MB available): <advice>".
std::string RunMemoryFailure(const std::string& field_file,
                             const std::string& advice = "choose a larger step or fewer figures");

// "512 MB", "2.4 GB".
std::string MemoryText(std::uint64_t bytes);

}  // namespace qbem
