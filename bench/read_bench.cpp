// Reading field data: the item walk over the file text alone, and the whole ReadFieldData (file
// read, parse, sampling, extremes, normalisation) from a file on disk. Throughput is in bytes of
// file text per second.
//
// The text is an 801 x 801 field laid out as a field data file: a smooth complex pattern inside a
// circle, 0,0 outside it, one pair a line with CR LF, numbers with 7 significant digits (as a
// single-precision solver writes them) or with the shortest exact digits of a double (up to 17).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "fielddata/field_file.h"
#include "fielddata/read_field_data.h"
#include "support/field_file_writer.h"

namespace qbem {
namespace {

constexpr int kPoints = 801;

std::string MakeFieldText(int n, int digits) {
  const double centre = (n + 1) / 2.0, radius = (n - 1) / 2.0;
  return testing::FieldFileText(
      n,
      [&](int i, int j) {
        const double x = (i - centre) / radius, y = (j - centre) / radius;
        double re = 0, im = 0;
        if (x * x + y * y <= 1) {
          const double r = std::sqrt(x * x + y * y), phi = std::atan2(y, x);
          re = 282.5 * std::cos(1.84 * r) * std::cos(phi) + 3.1e-3 * x;
          im = -163.1 * std::sin(2.2 * r + 0.3) * std::sin(phi) - 1.7e-5 * y;
        }
        return std::pair(re, im);
      },
      {.digits = digits, .form = testing::NumberForm::kToChars, .first_item = std::to_string(n)});
}

const std::string& FieldTextOf(int digits) {
  static const std::string seven = MakeFieldText(kPoints, 7);
  static const std::string shortest = MakeFieldText(kPoints, 0);
  return digits == 0 ? shortest : seven;
}

void BM_ParseFieldData(benchmark::State& state) {
  const int digits = static_cast<int>(state.range(0));
  const std::string& text = FieldTextOf(digits);
  Grid2D<double> full;
  for (auto _ : state) {
    ParseFieldData(text, "bench.ex", kPoints, kPoints, FieldQuantity::kAmplitude, full);
    benchmark::DoNotOptimize(full.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB_of_text"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseFieldData)->Arg(7)->Arg(0)->ArgNames({"digits"})->Unit(benchmark::kMillisecond);

void BM_ReadFieldData(benchmark::State& state) {
  const int digits = static_cast<int>(state.range(0));
  const std::string& text = FieldTextOf(digits);
  const auto path =
      std::filesystem::temp_directory_path() / ("qbem_read_bench_" + std::to_string(getpid()) + ".ex");
  std::ofstream(path, std::ios::binary) << text;

  Session session;
  session.Normalization = 1;
  Controls controls;
  controls.txtInputFileName = path.string();
  controls.txtDataXY = std::to_string(kPoints);
  controls.txtStepXY = std::string("1");
  controls.txtContour = "0.1";
  controls.txtAzimuthal = "225";
  controls.txtElevation = "45";
  controls.txtHeightFactor = "10";
  for (auto _ : state) {
    ReadFieldData(session, controls);
    benchmark::DoNotOptimize(session.ZData.data());
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadFieldData)->Arg(7)->Arg(0)->ArgNames({"digits"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qbem
