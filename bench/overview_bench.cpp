// A whole one-figure Overview in the exporting mode with Hidden Line, Normalization and Write on
// a 401 x 401 grid: read, project, visibility, map and wireframe into the picture, the ".xyb" and
// its parameter file. The field file (the Ex component of the TE11 mode) is written in the setup.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/number.h"
#include "overview/overview.h"
#include "te11_field.h"

namespace {

namespace fs = std::filesystem;
using qbem::bench::WriteTe11Ex;

// One figure, Hidden Line, Normalization, Write; the numbers as the main window writes them.
qbem::Controls OneFigureControls(const std::string& field, const std::string& stem, int n, bool write) {
  qbem::Controls c;
  c.txtInputFileName = field;
  c.txtOutputFileName = stem;
  c.txtDataXY = std::to_string(n);
  c.txtStepXY = qbem::NumberToText(1);
  c.txtAzimuthal = qbem::NumberToText(225);
  c.txtElevation = qbem::NumberToText(45);
  c.txtHeightFactor = qbem::NumberToText(10);
  c.txtContour = qbem::NumberToText(0.1);
  c.chkNormalization = 1;
  c.chkHiddenLine = 1;
  c.Check10 = write ? 1 : 0;
  c.Option9 = true;
  c.Option1 = false;
  return c;
}

void BM_OverviewOneFigureHiddenLineWrite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("qbem_overview_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path field = dir / "te11.ex";
  WriteTe11Ex(field, n);

  const qbem::Controls c =
      OneFigureControls(field.string(), (dir / "te11ex").string(), n, state.range(1) != 0);
  qbem::Session s;
  qbem::bench::MirrorBenchSettings(s, n, 225, 45);
  qbem::Figures figures;

  for (auto _ : state) qbem::Overview(s, c, figures, qbem::OverviewMode::kExporting);

  state.counters["points/s"] = benchmark::Counter(
      static_cast<double>(n) * n * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (state.range(1) != 0)
    state.counters["xyb MB"] = static_cast<double>(fs::file_size(dir / "te11ex.xyb")) / 1e6;
  fs::remove_all(dir);
}
// Arguments: points per side, Write (1) or not (0, the same run without the export files).
BENCHMARK(BM_OverviewOneFigureHiddenLineWrite)
    ->ArgNames({"points", "write"})
    ->Args({401, 1})
    ->Args({401, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
