// qbem-soak: many Overview runs in one process, to show that memory does not grow from run to run.
//
//   qbem-soak [--runs N] [--sample FILE] [--points N] [--dir FOLDER] [--max-growth-mb M]
//
// The main window is set up as a user would: start-up values, the sample as input file, its grid
// size, one figure, Hidden Line and Write checked, the output stem in FOLDER; then the button
// "Overview" (the exporting mode) runs N times, each run reading the field, drawing the contour map
// and the wireframe with hidden lines, and writing the ".xyb" and ".gpb" files. The resident set
// and the bytes held allocated are taken after the first run (when every array and buffer has its
// size) and after the last. The program fails when the resident set grew by more than M MB
// (default 8), when the bytes held allocated grew by more than 64 kB, or when the last run's files
// differ from the first run's.
//
// Why the first runs may grow. The visibility table is filled by one thread per core, and the C
// library gives threads memory pools of their own, which keep what the threads freed for the next
// run: a few hundred kB per core, reached within the first runs and flat afterwards (with
// MALLOC_ARENA_MAX=1 the growth from run 1 is below 0.3 MB). The bytes held allocated do not
// count those pools' free memory, so they show a leak exactly.

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/session.h"
#include "mainwindow/main_window_model.h"
#include "overview/figures.h"
#include "overview/overview.h"

namespace {

// Resident and peak resident set of this process, in kB, from /proc/self/status, and the bytes
// the program holds allocated (all of the C library's pools, without what they keep free).
struct Memory {
  long rss_kb = 0, peak_kb = 0;
  double live_bytes = 0;
};
Memory ReadMemory() {
  std::ifstream status("/proc/self/status");
  Memory m;
  const struct mallinfo2 info = mallinfo2();
  m.live_bytes = static_cast<double>(info.uordblks + info.hblkhd);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak_kb = std::atol(line.c_str() + 6);
  }
  return m;
}

// FNV-1a of a file's bytes and its size, read in small pieces so that the check itself holds no
// large buffer.
struct FileDigest {
  uint64_t hash = 1469598103934665603u;
  std::size_t size = 0;
  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};
FileDigest Digest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FileDigest d;
  char piece[4096];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    for (std::streamsize k = 0; k < in.gcount(); ++k) {
      d.hash = (d.hash ^ static_cast<unsigned char>(piece[k])) * 1099511628211u;
    }
    d.size += static_cast<std::size_t>(in.gcount());
  }
  return d;
}

// Every run leaves the same Session, pictures and buffers behind, so what the program holds
// allocated after the last run equals what it held after the first; a leak of a hundred bytes a
// run would exceed this over 1000 runs.
constexpr double kMaxLiveGrowthKb = 64;

int Usage() {
  std::fprintf(
      stderr,
      "usage: qbem-soak [--runs N] [--sample FILE] [--points N] [--dir FOLDER] [--max-growth-mb M]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  std::string sample = QBEM_SAMPLES_DIR "/te11.ex";
  std::string points = "61";
  std::string dir = std::filesystem::temp_directory_path() / ("qbem_soak_" + std::to_string(getpid()));
  double max_growth_mb = 8;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (k + 1 >= argc) return Usage();
    const char* value = argv[++k];
    if (arg == "--runs")
      runs = std::atol(value);
    else if (arg == "--sample")
      sample = value;
    else if (arg == "--points")
      points = value;
    else if (arg == "--dir")
      dir = value;
    else if (arg == "--max-growth-mb")
      max_growth_mb = std::atof(value);
    else
      return Usage();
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
  FileDigest first_xy, first_gp;
  const long report_every = runs / 10 > 1 ? runs / 10 : 2;
  try {
    for (long run = 1; run <= runs; ++run) {
      qbem::Overview(session, model.controls(), figures, qbem::OverviewMode::kExporting);
      if (run == 1) {
        first_xy = Digest(stem + ".xyb");
        first_gp = Digest(stem + ".gpb");
        first = ReadMemory();
      }
      if (run <= 3 || run % report_every == 0) {
        const Memory now = ReadMemory();
        std::printf("  run %5ld: resident %.1f MB, allocated %.3f MB\n", run,
                    static_cast<double>(now.rss_kb) / 1024.0, now.live_bytes / (1024.0 * 1024.0));
      }
    }
  } catch (const qbem::Error& e) {
    std::fprintf(stderr, "qbem-soak: the run failed: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Memory last = ReadMemory();
  const bool same_files = Digest(stem + ".xyb") == first_xy && Digest(stem + ".gpb") == first_gp;
  const double growth_mb = static_cast<double>(last.rss_kb - first.rss_kb) / 1024.0;
  const double live_growth_kb = (last.live_bytes - first.live_bytes) / 1024.0;
  std::printf("qbem-soak: %ld Overview runs of %s (%s points, one figure, hidden lines, Write) in %.1f s\n",
              runs, sample.c_str(), points.c_str(), seconds);
  std::printf(
      "  resident after run 1: %.1f MB; after run %ld: %.1f MB; growth %.2f MB (limit %.1f MB); peak %.1f "
      "MB\n",
      static_cast<double>(first.rss_kb) / 1024.0, runs, static_cast<double>(last.rss_kb) / 1024.0, growth_mb,
      max_growth_mb, static_cast<double>(last.peak_kb) / 1024.0);
  std::printf("  allocated after run 1: %.3f MB; after run %ld: %.3f MB; growth %.1f kB (limit %.0f kB)\n",
              first.live_bytes / (1024.0 * 1024.0), runs, last.live_bytes / (1024.0 * 1024.0), live_growth_kb,
              kMaxLiveGrowthKb);
  std::printf("  files of the last run %s those of the first (%zu bytes .xyb, %zu bytes .gpb)\n",
              same_files ? "equal" : "DIFFER FROM", first_xy.size, first_gp.size);
  std::error_code ignored;
  std::filesystem::remove(stem + ".xyb", ignored);
  std::filesystem::remove(stem + ".gpb", ignored);
  std::filesystem::remove(dir, ignored);  // only when it is empty
  return growth_mb <= max_growth_mb && live_growth_kb <= kMaxLiveGrowthKb && same_files ? 0 : 1;
}
