// qbem-batch RUN.plc [--png DIR] [--svg DIR] [--threads N]
//
// Does headless what a user does in the main window: the window loads, File > Open restores the
// parameter file RUN.plc, and the button "Overview" runs in its exporting mode, writing the XY data
// and plotting-program parameter files that the settings ask for ("Write" checked, one or two
// figures). Relative paths in the parameter file resolve against the current folder, as in the
// viewer. With --png DIR or --svg DIR the shown figure windows are written as pictures too, where
// the build links the renderer (QBEM_WITH_RENDER); a build without it says so and writes none.
// Exit code 0 on success; otherwise one line on stderr naming the file and the reason, and exit
// code 1 (2 for a wrong command line). --threads N limits the hidden-line test to N threads (0, the
// default, uses as many as the grid keeps busy); the output does not depend on it.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/number.h"
#include "core/session.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "overview/figures.h"
#include "overview/overview.h"

#ifdef QBEM_WITH_RENDER
#include "render/figure_export.h"
#endif

namespace {

constexpr std::string_view kUsage = "usage: qbem-batch RUN.plc [--png DIR] [--svg DIR] [--threads N]";

// One line, whatever the message holds.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

int Fail(const std::string& message, int code = 1) {
  std::cerr << "qbem-batch: " << OneLine(message) << '\n';
  return code;
}

// The step box may hold a step the model cannot take; the batch says so as the status bar would.
class BatchListener : public qbem::MainWindowListener {
 public:
  void StatusMessage(std::string_view message) override {
    std::cerr << "qbem-batch: " << OneLine(std::string(message)) << '\n';
  }
};

// The pictures of the figure windows the run showed.
void WritePictures(const qbem::Figures& figures, const std::string& png_dir, const std::string& svg_dir) {
#ifdef QBEM_WITH_RENDER
  qbem::ui::writeShownFigures(figures, png_dir, svg_dir);
#else
  (void)figures, (void)png_dir, (void)svg_dir;
  std::cerr << "qbem-batch: no pictures written: this build has no picture renderer (Qt was not found)\n";
#endif
}

class BatchHooks : public qbem::OverviewHooks {
 public:
  explicit BatchHooks(int threads) : threads_(threads) {}
  int WorkerThreads() const override { return threads_; }

 private:
  int threads_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string plc, png_dir, svg_dir;
  int threads = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--png" || arg == "--svg") {
      if (k + 1 >= argc) return Fail(std::string(arg) + " needs a folder; " + std::string(kUsage), 2);
      (arg == "--png" ? png_dir : svg_dir) = argv[++k];
    } else if (arg == "--threads") {
      const double n = k + 1 < argc ? qbem::TextToNumber(argv[k + 1]) : -1;
      if (!(n >= 0 && n <= 1024 && n == static_cast<int>(n))) {
        return Fail("--threads needs a whole number from 0 to 1024; " + std::string(kUsage), 2);
      }
      threads = static_cast<int>(n);
      ++k;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage << '\n';
      return 0;
    } else if (arg.starts_with("-") || !plc.empty()) {
      return Fail("unexpected argument \"" + std::string(arg) + "\"; " + std::string(kUsage), 2);
    } else {
      plc = arg;
    }
  }
  if (plc.empty()) return Fail("no parameter file given; " + std::string(kUsage), 2);

  try {
    qbem::Session session;
    qbem::Figures figures;
    qbem::MainWindowModel model(session);
    BatchListener listener;
    model.set_listener(&listener);
    model.Load();
    qbem::RestoreParameterFile(model, plc);
    try {
      BatchHooks hooks(threads);
      qbem::Overview(session, model.controls(), figures, qbem::OverviewMode::kExporting, &hooks);
    } catch (const qbem::Error& e) {
      throw qbem::Error("Overview of " + plc + " failed: " + e.what());
    }
    if (!png_dir.empty() || !svg_dir.empty()) WritePictures(figures, png_dir, svg_dir);
  } catch (const qbem::Error& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(plc + ": " + e.what());
  }
  return 0;
}
