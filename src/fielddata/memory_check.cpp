#include "fielddata/memory_check.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/error.h"
#include "core/kept_threads.h"
#include "core/picture.h"
#include "export/data_export.h"
#include "fielddata/npy_file.h"
#include "io/bounded_read.h"

namespace qbem {

namespace {

// A value in kB from a "Name:   1234 kB" line of a /proc file.
std::optional<std::uint64_t> ProcValue(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      std::istringstream fields(line.substr(name.size() + 1));
      std::uint64_t kb = 0;
      if (fields >> kb) return kb * 1024;
    }
  }
  return std::nullopt;
}

// A count from a "Name:   12" line of a /proc file.
std::optional<std::uint64_t> ProcCount(const char* file, const std::string& name) {
  const std::optional<std::uint64_t> value = ProcValue(file, name);
  if (!value) return std::nullopt;
  return *value / 1024;
}

std::optional<std::uint64_t> NumberIn(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text == "max") return std::nullopt;
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What the control group of the process may still take (cgroup v2).
std::optional<std::uint64_t> ControlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    const std::string folder = "/sys/fs/cgroup" + line.substr(3);
    const auto max = NumberIn(folder + "/memory.max");
    const auto current = NumberIn(folder + "/memory.current");
    if (max && current) return *max > *current ? *max - *current : 0;
  }
  return std::nullopt;
}

void Lower(std::optional<std::uint64_t>& room, std::optional<std::uint64_t> other) {
  if (other && (!room || *other < *room)) room = other;
}

std::optional<std::uint64_t> LimitRoom(int resource, const char* used_name) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::uint64_t used = ProcValue("/proc/self/status", used_name).value_or(0);
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// What an address-space or data limit (ulimit -v, -d) leaves; nullopt when neither is set.
std::optional<std::uint64_t> AddressRoom() {
  std::optional<std::uint64_t> room = LimitRoom(RLIMIT_AS, "VmSize");
  Lower(room, LimitRoom(RLIMIT_DATA, "VmData"));
  return room;
}

// Threads a run may have at its peak beside the calling one: a stage's helpers on every usable
// core but the caller's, the XY data file's writer and formatters beside them, and a few side
// jobs (the finishing of the export files, the release of a replaced file, the painter's).
int RunThreads() {
  return 2 * UsableCores() + 4;
}

// What one more thread reserves: its stack and the guard page below it.
std::uint64_t StackBytes() {
  constexpr std::uint64_t kUsual = std::uint64_t{8} << 20;
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return kUsual;
  std::size_t stack = 0, guard = 0;
  const bool known =
      ::pthread_attr_getstacksize(&attr, &stack) == 0 && ::pthread_attr_getguardsize(&attr, &guard) == 0;
  ::pthread_attr_destroy(&attr);
  return known && stack > 0 ? stack + guard : kUsual;
}

// Threads the process may still start for a run: the kept ones stay once started, so a second run
// in the same process starts none.
std::uint64_t ThreadsToCome() {
  const std::uint64_t now = ProcCount("/proc/self/status", "Threads").value_or(1);
  const auto most = static_cast<std::uint64_t>(RunThreads()) + 1;
  return most > now ? most - now : 0;
}

// A figure window's own size, at most: a picture without a size of its own is one of these.
constexpr double kWindowPixels = 1024.0 * 1024.0;
// The painter's own libraries, fonts and glyph caches, loaded for the first picture, and the
// SVG and PDF engines' own buffers.
constexpr double kPainterBytes = 64.0 * 1024 * 1024;
// A PNG of a line drawing once encoded: a small part of its image. Kept until every picture of
// the run is painted.
constexpr double kKeptPngBytesPerPixel = 0.25;

// What a run's outputs beside its export files need at once, beyond the grids and pictures of the
// run held meanwhile.
double OutputsNeed(std::uint64_t file_size, int data_xy, double points_x, double points_y,
                   const RunOutputs& o) {
  double after = 0;
  if (o.data_exports) {
    const double full_points = double(data_xy) * data_xy;
    const double full_grid = 2 * (data_xy + 1.0) * (data_xy + 1.0) * sizeof(double);
    const double contents =
        points_x * points_y *
            (GridCsvLineBound(CsvIndexDigits(std::size_t(points_x)) + CsvIndexDigits(std::size_t(points_y))) +
             sizeof(double)) +
        full_points * (FieldCsvLineBound(2 * CsvIndexDigits(std::size_t(data_xy))) + 2 * sizeof(double));
    // The field file read again beside its grid, then the grid with the four files' contents.
    after = std::max(static_cast<double>(file_size) + full_grid, full_grid + contents);
  }
  const int pages = o.png_pages + o.vector_pages;
  if (pages > 0) {
    const double pixels = o.picture_width > 0 && o.picture_height > 0
                              ? double(o.picture_width) * o.picture_height
                              : kWindowPixels;
    // One picture at a time: a PNG's image and its encoding, or an SVG or PDF page (an image of
    // the window's size at most without view options); the encoded PNGs are kept beside whatever
    // comes after them.
    const double vector_page = pixels * (o.view_options ? kVectorPageBytesPerPixel : 4.0);
    const double painting =
        std::max(o.png_pages > 0 ? pixels * kPngBytesPerPixel : 0.0, o.vector_pages > 0 ? vector_page : 0.0);
    after = std::max(after, painting) + o.png_pages * pixels * kKeptPngBytesPerPixel + kPainterBytes;
  }
  return after;
}

// "its data exports and its pictures of 800 x 600 pixels"
std::string OutputsText(const RunOutputs& o) {
  std::vector<std::string> parts;
  if (o.data_exports) parts.emplace_back("its data exports");
  if (o.png_pages + o.vector_pages > 0) {
    parts.emplace_back(o.picture_width > 0 && o.picture_height > 0
                           ? "its pictures of " + std::to_string(o.picture_width) + " x " +
                                 std::to_string(o.picture_height) + " pixels"
                           : std::string("its pictures"));
  }
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    text += k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ";
    text += parts[k];
  }
  return text;
}

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[32];
  if (mb < 1024) {
    std::snprintf(text, sizeof text, "%.0f MB", std::max(1.0, std::ceil(mb)));
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", mb / 1024);
  }
  return text;
}

void CheckFieldFileStart(const std::string& path, int data_xy, FieldQuantity quantity) {
  FilePrefix start;
  try {
    start = ReadFilePrefix(path, kStartBytes);
  } catch (const Error&) {
    return;  // the read says what is wrong with the file
  }
  // A small file costs little to read whole, and its reading gives every message.
  if (!start.truncated || IsNpyData(start.bytes)) return;
  // The header items first, whatever follows them: a file of one endless item is refused here,
  // not after all of it was scanned.
  CheckLeadingItems(start.bytes, path, 2);
  // Whole lines only, so that no item is cut in two; the pairs they hold, at most the grid's.
  const std::size_t end = start.bytes.find_last_of("\r\n");
  if (end == std::string::npos) return;
  start.bytes.resize(end + 1);
  std::uint64_t items = 0;
  bool in_item = false;
  for (const char c : start.bytes) {
    const bool separator = c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
    if (!separator && !in_item) ++items;
    in_item = !separator;
  }
  const std::uint64_t pairs =
      std::min<std::uint64_t>({static_cast<std::uint64_t>(data_xy) * static_cast<std::uint64_t>(data_xy),
                               items > 2 ? (items - 2) / 2 : 0, 1024});
  if (pairs == 0) return;
  Grid2D<double> first;
  ParseFieldData(start.bytes, path, 1, static_cast<int>(pairs), quantity, first);
}

std::uint64_t RunMemoryNeed(std::uint64_t file_size, int data_xy, int step_x, double step_y,
                            const Controls& c, const RunOutputs& outputs, const FieldParts& parts) {
  const double side = data_xy + 1.0;  // bounds 0..Data X,Y
  const double grid = side * side * sizeof(double);
  const double points_x = std::floor((data_xy - 1.0) / std::max(1, step_x)) + 1;
  const double points_y = std::floor((data_xy - 1.0) / std::max(1.0, step_y)) + 1;
  const bool sampled = step_x != 1 || step_y != 1;
  const bool hidden = c.chkHiddenLine == 1;

  // A wireframe picture holds one point per grid point, and with Hidden Line the clipped pieces
  // as segments of their own (allowed for here as one per point); a contour map holds about one
  // segment per cell. Six figures hold three of each.
  const double wireframe = points_x * points_y * (sizeof(PicturePoint) + (hidden ? sizeof(Segment) : 0));
  const double map = points_x * points_y * sizeof(Segment);
  double pictures = 0;
  if (const FigureMode mode = SelectedFigureMode(c); mode != FigureMode::kNone) {
    const FigureModeFacts& facts = FactsOf(mode);
    pictures = facts.wireframes.count() * wireframe + facts.maps.count() * map;
  }
  // The peaks: the text beside the full grid while it is parsed (the file is mapped, so its pages
  // count only as they are read, but under an address-space limit the whole mapping counts, and
  // that is the limit this check most often meets); the full grid beside the sampled
  // one; the sampled grid with its projection (two grids) and the pictures. With Hidden Line the
  // projection goes before the visibility test, so its table (one grid) stays within that bound.
  // What the run writes after its drawing comes on top of the drawing's grids and pictures.
  // Both parts of the field are two full grids while the file is read (the second goes before the
  // sampling); a kept phasor is two sampled grids more through the drawing.
  const double read_grids = parts.both ? 2 * grid : grid;
  const double phasor = parts.keeps_phasor ? 2 * points_x * points_y * sizeof(double) : 0;
  const double parse = static_cast<double>(file_size) + read_grids;
  const double sample = sampled ? 2 * grid : grid;
  const double draw =
      grid + 2 * grid + phasor + pictures + OutputsNeed(file_size, data_xy, points_x, points_y, outputs);
  return static_cast<std::uint64_t>(std::max({parse, sample, draw}));
}

std::optional<std::uint64_t> AvailableMemory() {
  std::optional<std::uint64_t> room = ProcValue("/proc/meminfo", "MemAvailable");
  Lower(room, LimitRoom(RLIMIT_AS, "VmSize"));
  Lower(room, LimitRoom(RLIMIT_DATA, "VmData"));
  Lower(room, ControlGroupRoom());
  return room;
}

void CheckRunMemory(const std::string& path, int data_xy, int step_x, double step_y, const Controls& controls,
                    const RunOutputs& outputs, const FieldParts& parts) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;  // the read says why
  // A file too short for the grid's pairs is refused by the read without a grid: its message
  // says more than this one could.
  const auto pairs = static_cast<std::uint64_t>(data_xy) * static_cast<std::uint64_t>(data_xy);
  if (static_cast<std::uint64_t>(info.st_size) / kMinBytesPerPair < pairs) return;
  const std::uint64_t need = RunMemoryNeed(static_cast<std::uint64_t>(info.st_size), data_xy, step_x, step_y,
                                           controls, outputs, parts);
  const std::optional<std::uint64_t> room = AvailableMemory();
  const auto refuse = [&](std::uint64_t available) {
    const std::string with = OutputsText(outputs);
    throw Error("Not enough memory to read field data file \"" + path + "\": a grid of " +
                std::to_string(data_xy) + " x " + std::to_string(data_xy) + " points in this figure mode" +
                (with.empty() ? "" : ", with " + with + ",") + " needs about " + MemoryText(need) + ", " +
                MemoryText(available) + " available");
  };
  if (room && need > *room) refuse(*room);
  // A thread's stack is reserved whole but touched little: it counts only where a limit counts
  // the address space or the data reserved (ulimit -v, -d). A run that fits there, but not with
  // every thread it could use, keeps to the threads whose stacks fit in half the room left over;
  // the other half stays for what no estimate foresees.
  const std::optional<std::uint64_t> address_room = AddressRoom();
  if (address_room && need + ThreadsToCome() * StackBytes() > *address_room) {
    const std::uint64_t spare = *address_room > need ? (*address_room - need) / 2 : 0;
    KeptThreads& kept = KeptThreads::Shared();
    kept.StartAtMost(kept.Started() +
                     static_cast<int>(std::min<std::uint64_t>(spare / StackBytes(), 1 << 16)));
  }
}

std::string RunMemoryFailure(const std::string& field_file, const std::string& advice) {
  return "Not enough memory for the run of field data file \"" + field_file + "\" (" +
         MemoryText(AvailableMemory().value_or(0)) + " available): " + advice;
}

}  // namespace qbem
