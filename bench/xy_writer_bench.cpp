// The XY data file writer: segment records of projected coordinates (full double digits, mixed
// signs, as the wireframe writes them) into a real file, created, written and renamed into place.
// Reports the bytes written per second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "export/xy_data_file.h"
#include "export/xy_format.h"

namespace {

namespace fs = std::filesystem;

struct Point {
  double x, y;
};

// Points along a tilted wireframe of a waveguide pattern: values like -23.456789012345678.
std::vector<Point> WireframePoints(std::size_t n) {
  std::vector<Point> points(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) * 0.0123;
    points[k] = {40 * std::cos(t) * std::sin(0.37 * t), 25 * std::sin(t) - 17.5 + 3 * std::cos(3 * t)};
  }
  return points;
}

void BM_XYWriterSegmentRecords(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  const std::vector<Point> points = WireframePoints(records + 1);
  const fs::path dir = fs::temp_directory_path() / ("qbem_xy_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "bench.xyb").string();
  std::size_t bytes = 0;
  for (auto _ : state) {
    qbem::XYDataFile xy(path);
    xy.WriteTextLine("xmin=-53,xmax=53,ymin=-53,ymax=53");
    xy.WriteEmptyLine();
    xy.WriteEmptyLine();
    for (std::size_t k = 0; k < records; ++k) {
      xy.WriteSegmentRecord(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
    }
    xy.Close();
    state.PauseTiming();
    bytes = fs::file_size(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}
BENCHMARK(BM_XYWriterSegmentRecords)->Arg(10000)->Arg(400000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The text of one block of records on one thread, as a formatting thread makes it: records that
// are not chained (<points>/0: each point line formatted) or chained as a grid line's segments
// are (<points>/1: every second point line copied). Values of an 801-point wireframe's picture
// (hundreds, all 17 digits). Reports the time per point line formatted.
void BM_XYFormatBlock(benchmark::State& state) {
  const bool chained = state.range(0) == 1;
  constexpr std::size_t kRecords = qbem::XYBlock::kLines / 3;
  std::vector<Point> points = WireframePoints(2 * kRecords + 1);
  for (Point& point : points) point = {point.x * 7.123456789, point.y * 9.87654321 + 200};
  qbem::XYBlock block;
  for (std::size_t k = 0; k < kRecords; ++k) {
    const Point a = points[chained ? k : 2 * k], b = points[chained ? k + 1 : 2 * k + 1];
    block.kinds.push_back(qbem::XYBlock::kRecord);
    double* v = block.values.grow(4);
    v[0] = a.x;
    v[1] = a.y;
    v[2] = b.x;
    v[3] = b.y;
  }
  qbem::XYBlockText text;
  for (auto _ : state) {
    qbem::FormatXYBlock(block, text);
    benchmark::DoNotOptimize(text.view().data());
  }
  const double formatted = static_cast<double>(chained ? kRecords : 2 * kRecords);
  state.counters["per_line"] = benchmark::Counter(formatted * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_XYFormatBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
