// qbem-soak: many Overview runs in one process, to show that memory does not grow from run to run.
//
//   qbem-soak [--runs N] [--sample FILE] [--points N] [--dir FOLDER] [--max-growth-mb M]
//
// The main window is set up as a user would: start-up values, the sample as input file, its grid
// size, one figure, Hidden Line and Write checked, the output stem in FOLDER; then the button
// "Overview" (the exporting mode) runs N times, each run reading the field, drawing the contour map
// and the wireframe with hidden lines, and writing the ".xyb" and ".gpb" files. The resident set
// is taken after the first run (when every array and buffer has its size) and after the last; the
// program fails when it grew by more than M MB, or when the last run's files differ from the
// first run's.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "mainwindow/main_window_model.h"
#include "pipeline/error.h"
#include "pipeline/figures.h"
#include "pipeline/overview.h"
#include "pipeline/session.h"

namespace {

// Resident and peak resident set of this process, in kB, from /proc/self/status.
struct Memory {
  long rss_kb = 0, peak_kb = 0;
};
Memory ReadMemory() {
  std::ifstream status("/proc/self/status");
  Memory m;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak_kb = std::atol(line.c_str() + 6);
  }
  return m;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Usage() {
  std::fprintf(stderr,
               "usage: qbem-soak [--runs N] [--sample FILE] [--points N] [--dir FOLDER] [--max-growth-mb M]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  std::string sample = QBEM_SAMPLES_DIR "/te11.ex";
  std::string points = "61";
  std::string dir = std::filesystem::temp_directory_path() / ("qbem_soak_" + std::to_string(getpid()));
  double max_growth_mb = 4;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (k + 1 >= argc) return Usage();
    const char* value = argv[++k];
    if (arg == "--runs") runs = std::atol(value);
    else if (arg == "--sample") sample = value;
    else if (arg == "--points") points = value;
    else if (arg == "--dir") dir = value;
    else if (arg == "--max-growth-mb") max_growth_mb = std::atof(value);
    else return Usage();
  }
  if (runs < 2) return Usage();
  std::filesystem::create_directories(dir);
  const std::string stem = (std::filesystem::path(dir) / "soak").string();

  qbem::Session session;
  qbem::MainWindowModel model(session);
  qbem::Figures figures;
  model.Load();
  model.SetText(qbem::TextBox::txtInputFileName, sample);
  model.SetText(qbem::TextBox::txtDataXY, points);
  model.SetText(qbem::TextBox::txtOutputFileName, stem);
  model.SelectOption(qbem::OptionButton::Option9);
  model.SetCheck(qbem::CheckBox::chkHiddenLine, 1);
  model.SetCheck(qbem::CheckBox::Check10, 1);

  const auto start = std::chrono::steady_clock::now();
  Memory first;
  std::string first_xy, first_gp;
  try {
    for (long run = 1; run <= runs; ++run) {
      qbem::Overview(session, model.controls(), figures, qbem::OverviewMode::kExporting);
      if (run == 1) {
        first = ReadMemory();
        first_xy = ReadBytes(stem + ".xyb");
        first_gp = ReadBytes(stem + ".gpb");
      }
    }
  } catch (const qbem::Error& e) {
    std::fprintf(stderr, "qbem-soak: the run failed: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Memory last = ReadMemory();
  const bool same_files = ReadBytes(stem + ".xyb") == first_xy && ReadBytes(stem + ".gpb") == first_gp;
  const double growth_mb = static_cast<double>(last.rss_kb - first.rss_kb) / 1024.0;
  std::printf("qbem-soak: %ld Overview runs of %s (%s points, one figure, hidden lines, Write) in %.1f s\n", runs,
              sample.c_str(), points.c_str(), seconds);
  std::printf("  resident after run 1: %.1f MB; after run %ld: %.1f MB; growth %.2f MB (limit %.1f MB); peak %.1f MB\n",
              static_cast<double>(first.rss_kb) / 1024.0, runs, static_cast<double>(last.rss_kb) / 1024.0, growth_mb,
              max_growth_mb, static_cast<double>(last.peak_kb) / 1024.0);
  std::printf("  files of the last run %s those of the first (%zu bytes .xyb, %zu bytes .gpb)\n",
              same_files ? "equal" : "DIFFER FROM", first_xy.size(), first_gp.size());
  std::error_code ignored;
  std::filesystem::remove(stem + ".xyb", ignored);
  std::filesystem::remove(stem + ".gpb", ignored);
  std::filesystem::remove(dir, ignored);  // only when it is empty
  return growth_mb <= max_growth_mb && same_files ? 0 : 1;
}
