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

}  // namespace
