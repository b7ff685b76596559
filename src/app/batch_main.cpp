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
// default, uses as many as the grid keeps busy); the output does not depend on it. stdout lists
// the path of every file written, one a line, and nothing else.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_analysis.h"
#include "app/batch_input.h"
#include "app/batch_many.h"
#include "app/batch_options.h"
#include "core/error.h"
#include "core/session.h"
#include "fielddata/memory_check.h"
#include "mainwindow/cut_exports.h"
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

// The path of every file the run wrote goes to stdout, one a line and nothing else there, so a
// script can tell what happened (a run that writes nothing prints nothing). The path is the
// system's bytes, whatever they are.
void ReportWritten(const std::string& path) {
  std::fwrite(path.data(), 1, path.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Under an address-space or data limit (ulimit -v, -d) the C library's malloc would give every
// thread that allocates an arena of its own, each reserving 64 MB of address space: some twenty
// threads then use up a limit of a gigabyte or two that the run itself, tens of megabytes, fits
// in many times over. One arena for all of them keeps the limit for the data.
void KeepToOneArenaUnderALimit() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      ::mallopt(M_ARENA_MAX, 1);
      return;
    }
  }
}

int Fail(const std::string& message, int code = 1) {
  std::cerr << "qbem-batch: " << qbem::batch::OneLine(message) << '\n';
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

// Whether --view colours the wireframes by height, which keeps their heights through the run.
bool ColoursWireframes(const std::string& list) {
#ifdef QBEM_WITH_RENDER
  return !list.empty() && ViewOptionsOf(list).colour_by_level;
#else
  return false;
#endif
}

// The pictures of the figure windows the run showed, at --size, with the view options of --view.
// The PNGs are painted first, then `ready` finishes the run's other files, then the pictures are
// written, so the painting overlaps the export files' last step and no picture is written for a
// run that failed.
void WritePictures(const qbem::Figures& figures, const qbem::batch::BatchOptions& options,
                   const std::string& stem, const std::function<void()>& ready) {
#ifdef QBEM_WITH_RENDER
  qbem::ui::quietToolkitMessages();
  const std::vector<std::string> written = qbem::ui::writeShownFigures(
      figures,
      qbem::ui::PictureFolders{options.png_dir, options.svg_dir, options.pdf_dir, options.picture_width,
                               options.picture_height, ViewOptionsOf(options.view), stem},
      ready);
  for (const std::string& path : written) ReportWritten(path);
#else
  (void)figures, (void)options, (void)stem;
  ready();
  std::cerr << "qbem-batch: no pictures written: this build has no picture renderer (Qt was not found)\n";
#endif
}

class BatchHooks : public qbem::OverviewHooks {
 public:
  BatchHooks(int threads, bool gnuplot, bool view_options, bool colour_by_level, qbem::FieldView view,
             qbem::RunOutputs outputs)
      : threads_(threads),
        gnuplot_(gnuplot),
        view_options_(view_options),
        colour_by_level_(colour_by_level),
        view_(view),
        outputs_(outputs) {}
  int WorkerThreads() const override { return threads_; }
  void Wrote(const std::string& path) override { ReportWritten(path); }
  bool WritesGnuplotScripts() const override { return gnuplot_; }
  // Only pictures painted with view options read the maps' descriptions.
  bool DescribesMaps() const override { return view_options_; }
  // Only a wireframe coloured by height reads its description.
  bool DescribesWireframes() const override { return colour_by_level_; }
  qbem::FieldView FieldViewOfRun() const override { return view_; }
  void SetFieldView(qbem::FieldView view) { view_ = view; }
  qbem::RunOutputs OutputsAfterRun() const override { return outputs_; }

 private:
  int threads_;
  bool gnuplot_;
  bool view_options_;
  bool colour_by_level_;
  qbem::FieldView view_;
  qbem::RunOutputs outputs_;
};

// What the run writes after its drawing, for the memory checked before it reads: the shown figure
// window and every cut as a picture in each format asked for, and the data exports.
qbem::RunOutputs OutputsOf(const qbem::batch::BatchOptions& options) {
  const int pictures = 1 + static_cast<int>(options.cuts.size());
  qbem::RunOutputs outputs;
  outputs.data_exports = !options.data_dir.empty();
  outputs.png_pages = options.png_dir.empty() ? 0 : pictures;
  outputs.vector_pages = ((options.svg_dir.empty() ? 0 : 1) + (options.pdf_dir.empty() ? 0 : 1)) * pictures;
  outputs.picture_width = options.picture_width;
  outputs.picture_height = options.picture_height;
  outputs.view_options = !options.view.empty();
  return outputs;
}

// The pictures of the cuts, with --png/--svg/--pdf: <stem>_cut_<name>.png, ... beside the run's pictures.
void WriteCutPictures(const qbem::Session& session, const qbem::Controls& controls,
                      const qbem::batch::BatchOptions& options) {
  if (options.png_dir.empty() && options.svg_dir.empty() && options.pdf_dir.empty()) return;
#ifdef QBEM_WITH_RENDER
  std::vector<std::string> names;
  for (const qbem::CutRequest& request : options.cuts) names.push_back(qbem::CutFileStem(controls, request));
  const std::vector<std::string> written =
      qbem::ui::writeCutPictures(qbem::SampleCuts(session, options.cuts), names,
                                 qbem::ui::PictureFolders{options.png_dir,
                                                          options.svg_dir,
                                                          options.pdf_dir,
                                                          options.picture_width,
                                                          options.picture_height,
                                                          {},
                                                          {}},
                                 qbem::CutValueCaption(session, controls));
  for (const std::string& path : written) ReportWritten(path);
#else
  (void)session, (void)controls;
#endif
}

// --animate N: the run again in its display mode at each phase of the cycle, after everything else
// is written, each frame painted as the pictures are.
void WriteAnimation(qbem::Session& session, const qbem::Controls& controls, qbem::Figures& figures,
                    BatchHooks& hooks, const qbem::batch::BatchOptions& options) {
#ifdef QBEM_WITH_RENDER
  const qbem::FieldView given = hooks.FieldViewOfRun();
  const auto draw = [&](double phase) {
    hooks.SetFieldView(qbem::FieldView{given.phase_degrees + phase, given.phase_angle});
    qbem::Overview(session, controls, figures, qbem::OverviewMode::kDisplay, &hooks);
  };
  const std::vector<std::string> written =
      qbem::ui::writeAnimation(figures,
                               qbem::ui::PictureFolders{options.png_dir,
                                                        {},
                                                        {},
                                                        options.picture_width,
                                                        options.picture_height,
                                                        ViewOptionsOf(options.view),
                                                        qbem::DataExportName(controls)},
                               options.animate, options.fps, draw);
  for (const std::string& path : written) ReportWritten(path);
#else
  (void)session, (void)controls, (void)figures, (void)hooks, (void)options;
  std::cerr << "qbem-batch: no animation written: this build has no picture renderer (Qt was not found)\n";
#endif
}

// What a run short of memory could do without.
std::string RunAdvice(const qbem::batch::BatchOptions& options) {
  const bool pictures = !options.png_dir.empty() || !options.svg_dir.empty() || !options.pdf_dir.empty();
  return pictures ? "choose a larger step, fewer figures or a smaller --size"
                  : "choose a larger step or fewer figures";
}

// The run's line for a memory failure; should even the few bytes of its text not be had, a fixed
// line, never an end of the process from an exception in a handler.
int FailForMemory(const std::string& field, const qbem::batch::BatchOptions& options) {
  try {
    return Fail(qbem::RunMemoryFailure(field, RunAdvice(options)));
  } catch (...) {
    static constexpr char kLine[] = "qbem-batch: Not enough memory for the run\n";
    (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with "File too large", which the run
  // reports as one line, rather than the process dying of the signal without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  KeepToOneArenaUnderALimit();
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
  if (options.inputs.size() > 1) {
    const int jobs = options.jobs > 0 ? options.jobs : qbem::batch::DefaultJobs(options.inputs);
    return qbem::batch::RunMany("/proc/self/exe", options.inputs, qbem::batch::SharedArguments(argc, argv),
                                jobs);
  }
  if (!options.compare.empty() || !options.identify.empty() || !options.vector.empty()) {
    try {
      if (!options.identify.empty()) {
        qbem::batch::RunIdentify(options);
      } else if (!options.vector.empty()) {
        if (options.png_dir.empty() && options.svg_dir.empty() && options.pdf_dir.empty()) {
          return Fail("--vector draws into the folders of --png, --svg or --pdf: give one of them", 2);
        }
        for (const std::string& path : qbem::batch::RunVector(options)) ReportWritten(path);
      } else {
        qbem::batch::RunCompare(options);
      }
    } catch (const qbem::Error& e) {
      return Fail(e.what());
    } catch (const std::bad_alloc&) {
      return Fail("there is not enough memory for the fields");
    }
    return 0;
  }
  const std::string& input = options.input;
  const std::string& png_dir = options.png_dir;
  const std::string& svg_dir = options.svg_dir;
  const int threads = options.threads;
  // The field data file the run reads, as its messages name it (a parameter file's own field).
  std::string field = input;

  try {
    qbem::Session session;
    qbem::Figures figures;
    qbem::MainWindowModel model(session);
    model.Load();
    qbem::batch::LoadInput(model, options);
    if (!model.controls().txtInputFileName.empty()) field = model.controls().txtInputFileName;
    qbem::batch::CheckWritablePlaces(model, options);
    if (!options.save_plc.empty()) qbem::batch::PrepareSavedSettings(model, options.save_plc);
    // The run returns with its export files still being finished on a thread of their own; the
    // pictures are painted meanwhile, and everything else waits for them.
    BatchHooks hooks(threads, options.gnuplot, !options.view.empty(), ColoursWireframes(options.view),
                     qbem::FieldView{options.phase, options.phase_angle}, OutputsOf(options));
    qbem::ExportsInFlight exports;
    const auto overview_failed = [&](const qbem::Error& e) {
      return qbem::Error("Overview of " + input + " failed: " + e.what());
    };
    try {
      exports = qbem::OverviewCommittingLater(session, model.controls(), figures,
                                              qbem::OverviewMode::kExporting, &hooks);
    } catch (const qbem::Error& e) {
      throw overview_failed(e);
    }
    bool exported = false;
    const auto wait_for_exports = [&] {
      exported = true;
      try {
        exports.Wait();
      } catch (const qbem::Error& e) {
        throw overview_failed(e);
      }
    };
    const auto after_export = [&] {
      wait_for_exports();
      // A run that left something undrawn by design says so, as the viewer's status bar does.
      if (const std::string notice = qbem::OverviewNotice(session, model.controls()); !notice.empty()) {
        std::cerr << "qbem-batch: " << input << ": " << qbem::batch::OneLine(notice) << '\n';
      }
      if (!options.data_dir.empty()) {
        std::error_code ignored;  // a folder that cannot be made is named by the first file's failure
        std::filesystem::create_directories(options.data_dir, ignored);
        for (const std::string& path : qbem::WriteDataExports(session, model.controls(), options.data_dir)) {
          ReportWritten(path);
        }
      }
      if (!options.cuts.empty()) {
        for (const std::string& path :
             qbem::WriteCutFiles(session, model.controls(), options.cuts, options.data_dir)) {
          ReportWritten(path);
        }
        WriteCutPictures(session, model.controls(), options);
      }
      if (!options.save_plc.empty()) {
        qbem::batch::SaveSettings(model);
        ReportWritten(options.save_plc);
      }
    };
    if (!png_dir.empty() || !svg_dir.empty() || !options.pdf_dir.empty()) {
      try {
        WritePictures(figures, options, qbem::DataExportName(model.controls()), after_export);
      } catch (...) {
        // A failed export is the first thing to report; a run whose pictures failed writes
        // nothing more.
        if (!exported) wait_for_exports();
        throw;
      }
    } else {
      after_export();
    }
    if (options.animate > 0) WriteAnimation(session, model.controls(), figures, hooks, options);
  } catch (const qbem::Error& e) {
    return Fail(e.what());
  } catch (const std::bad_alloc&) {
    // Whatever ran out, the reading, the drawing, a picture's painting or encoding, the data
    // exports: the run's one line, and every file the run had not finished stays as it was.
    return FailForMemory(field, options);
  } catch (const std::length_error&) {
    return FailForMemory(field, options);
  } catch (const std::exception& e) {
    return Fail(input + ": the run failed unexpectedly (" + e.what() + ")");
  }
  return 0;
}
