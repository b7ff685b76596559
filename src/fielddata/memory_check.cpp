#include "fielddata/memory_check.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/error.h"
#include "core/picture.h"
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
                            const Controls& c) {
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
  switch (SelectedFigureMode(c)) {
    case FigureMode::kOne:
    case FigureMode::kTwo:
      pictures = wireframe + map;
      break;
    case FigureMode::kSix:
      pictures = 3 * (wireframe + map);
      break;
    case FigureMode::kNone:
      break;
  }
  // The peaks: the text beside the full grid while it is parsed (the file is mapped, so its pages
  // count only as they are read, but under an address-space limit the whole mapping counts, and
  // that is the limit this check most often meets); the full grid beside the sampled
  // one; the sampled grid with its projection (two grids) and the pictures. With Hidden Line the
  // projection goes before the visibility test, so its table (one grid) stays within that bound.
  const double parse = static_cast<double>(file_size) + grid;
  const double sample = sampled ? 2 * grid : grid;
  const double draw = grid + 2 * grid + pictures;
  return static_cast<std::uint64_t>(std::max({parse, sample, draw}));
}

std::optional<std::uint64_t> AvailableMemory() {
  std::optional<std::uint64_t> room = ProcValue("/proc/meminfo", "MemAvailable");
  Lower(room, LimitRoom(RLIMIT_AS, "VmSize"));
  Lower(room, LimitRoom(RLIMIT_DATA, "VmData"));
  Lower(room, ControlGroupRoom());
  return room;
}

void CheckRunMemory(const std::string& path, int data_xy, int step_x, double step_y,
                    const Controls& controls) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;  // the read says why
  // A file too short for the grid's pairs is refused by the read without a grid: its message
  // says more than this one could.
  const auto pairs = static_cast<std::uint64_t>(data_xy) * static_cast<std::uint64_t>(data_xy);
  if (static_cast<std::uint64_t>(info.st_size) / kMinBytesPerPair < pairs) return;
  const std::uint64_t need =
      RunMemoryNeed(static_cast<std::uint64_t>(info.st_size), data_xy, step_x, step_y, controls);
  const std::optional<std::uint64_t> room = AvailableMemory();
  if (!room || need <= *room) return;
  throw Error("Not enough memory to read field data file \"" + path + "\": a grid of " +
              std::to_string(data_xy) + " x " + std::to_string(data_xy) +
              " points in this figure mode needs about " + MemoryText(need) + ", " + MemoryText(*room) +
              " available");
}

}  // namespace qbem
