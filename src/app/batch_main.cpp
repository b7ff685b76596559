// qbem-batch RUN.plc|FIELD [options]  (the options are the table in batch_options.cpp; --help lists them)
//
// A field data file FIELD in place of RUN.plc is taken as Find File Name on it would take it, with
// the start-up values and "Write" checked; options set the controls (batch_input.cpp).
// Does headless what a user does in the main window: the window loads, File > Open restores the
// parameter file RUN.plc, and the button "Overview" runs in its exporting mode, writing the XY data
// and plotting-program parameter files that the settings ask for ("Write" checked, one or two
// figures). Relative paths in the parameter file resolve against its own folder, as in the
// viewer after File > Open. With --png DIR, --svg DIR or --pdf DIR the shown figure windows are written as
// pictures too (at --size WxH, else at their own size), where
// the build links the renderer (QBEM_WITH_RENDER); a build without it says so and writes none.
// Exit code 0 on success; otherwise one line on stderr naming the file and the reason, and exit
// code 1 (2 for a wrong command line). --threads N limits the hidden-line test to N threads (0, the
// default, uses as many as the grid keeps busy); the output does not depend on it.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/batch_input.h"
#include "app/batch_options.h"
#include "core/error.h"
#include "core/session.h"
#include "mainwindow/data_exports.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "overview/figures.h"
#include "overview/overview.h"

#ifdef QBEM_WITH_RENDER
#include "render/figure_export.h"
#include "render/view_options.h"
#endif

namespace {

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

// The view options of --view, checked before the run; a word that is not one is a wrong command line.
#ifdef QBEM_WITH_RENDER
qbem::ui::ViewOptions ViewOptionsOf(const std::string& list) {
  try {
    return qbem::ui::parseViewOptions(list);
  } catch (const qbem::Error& e) {
    throw qbem::batch::UsageError(std::string("--view: ") + e.what());
  }
}
#endif

// The pictures of the figure windows the run showed, at --size, with the view options of --view.
void WritePictures(const qbem::Figures& figures, const qbem::batch::BatchOptions& options) {
#ifdef QBEM_WITH_RENDER
  qbem::ui::writeShownFigures(figures, qbem::ui::PictureFolders{options.png_dir, options.svg_dir, options.pdf_dir,
                                                                options.picture_width, options.picture_height,
                                                                ViewOptionsOf(options.view)});
#else
  (void)figures, (void)options;
  std::cerr << "qbem-batch: no pictures written: this build has no picture renderer (Qt was not found)\n";
#endif
}

class BatchHooks : public qbem::OverviewHooks {
 public:
  explicit BatchHooks(int threads) : threads_(threads) {}
  int WorkerThreads() const override { return threads_; }
  bool WritesGnuplotScripts() const override { return true; }

 private:
  int threads_;
};

}  // namespace

int main(int argc, char** argv) {
  qbem::batch::BatchOptions options;
  try {
    options = qbem::batch::ParseCommandLine(argc, argv);
#ifdef QBEM_WITH_RENDER
    ViewOptionsOf(options.view);
#endif
  } catch (const qbem::batch::UsageError& e) {
    return Fail(std::string(e.what()) + "; " + std::string(qbem::batch::UsageLine()), 2);
  }
  if (options.help) {
    std::cout << qbem::batch::HelpText();
    return 0;
  }
  if (options.version) {
    std::cout << "qbem-batch " QBEM_VERSION "\n";
    return 0;
  }
  const std::string& input = options.input;
  const std::string& png_dir = options.png_dir;
  const std::string& svg_dir = options.svg_dir;
  const int threads = options.threads;

  try {
    qbem::Session session;
    qbem::Figures figures;
    qbem::MainWindowModel model(session);
    model.Load();
    qbem::batch::LoadInput(model, options);
    if (!options.save_plc.empty()) qbem::batch::PrepareSavedSettings(model, options.save_plc);
    try {
      BatchHooks hooks(threads);
      qbem::Overview(session, model.controls(), figures, qbem::OverviewMode::kExporting, &hooks);
    } catch (const qbem::Error& e) {
      throw qbem::Error("Overview of " + input + " failed: " + e.what());
    }
    if (!options.data_dir.empty()) {
      std::error_code ignored;  // a folder that cannot be made is named by the first file's failure
      std::filesystem::create_directories(options.data_dir, ignored);
      qbem::WriteDataExports(session, model.controls(), options.data_dir);
    }
    if (!options.save_plc.empty()) qbem::batch::SaveSettings(model);
    if (!png_dir.empty() || !svg_dir.empty() || !options.pdf_dir.empty()) WritePictures(figures, options);
  } catch (const qbem::Error& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(input + ": " + e.what());
  }
  return 0;
}
