// The view options' cost: painting the contour map of a 401 x 401 field with every option on
// (filled map, colours by level, labels, axes, colour bar), against painting it with none and
// against the Overview run that computes the map (read, project, map and wireframe of the
// two-figure "2D Contour" display). The pictures are DoubleFigs' right picture at its window size.
#ifdef QBEM_WITH_RENDER
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "core/number.h"
#include "overview/overview.h"
#include "render/figure_render.h"
#include "render/view_options.h"
#include "te11_field.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 401;
const QSize kPictureSize(267, 251);  // DoubleFigs' Picture2 in pixels

// One Overview of the TE11 field: normalised amplitude, interval 0.1, "2 Figures", "2D Contour".
struct MapRun {
  fs::path dir = fs::temp_directory_path() / ("qbem_map_bench_" + std::to_string(getpid()));
  qbem::Session s;
  qbem::Controls c;
  qbem::Figures figures;

  MapRun() {
    fs::create_directories(dir);
    qbem::bench::WriteTe11Ex(dir / "te11.ex", kPoints);
    c.txtInputFileName = (dir / "te11.ex").string();
    c.txtDataXY = std::to_string(kPoints);
    c.txtStepXY = "1";
    c.txtAzimuthal = "180";
    c.txtElevation = "90";
    c.txtHeightFactor = "10";
    c.txtContour = qbem::NumberToText(0.1);
    c.txtReducedRateX = c.txtReducedRateY = "1";
    c.txtRealValueX = c.txtRealValueY = "0";
    c.chkNormalization = 1;
    c.Option9 = c.Option2 = c.Option7 = false;
    c.Option1 = c.Option8 = true;
    qbem::bench::MirrorBenchSettings(s, kPoints, 180, 90);
  }
  ~MapRun() { fs::remove_all(dir); }
  void Run() { qbem::Overview(s, c, figures, qbem::OverviewMode::kDisplay); }
  const qbem::Picture& map() const { return figures.DoubleFigs.PeekPicture(2); }
};

QGuiApplication& application() {
  static int argc = 1;
  static char arg0[] = "qbem_bench";
  static char* argv[] = {arg0, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// Argument: read (1) the field file in every run, two copies taken in turn, or keep (0) the field
// the run before read, as a turn of the view does.
void BM_OverviewComputingTheMap(benchmark::State& state) {
  MapRun run;
  const std::string copies[2] = {(run.dir / "te11.ex").string(), (run.dir / "te11b.ex").string()};
  fs::copy_file(copies[0], copies[1]);
  int turn = 0;
  for (auto _ : state) {
    if (state.range(0) != 0) run.c.txtInputFileName = copies[turn ^= 1];
    run.Run();
  }
}
BENCHMARK(BM_OverviewComputingTheMap)
    ->ArgName("read")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PaintMap(benchmark::State& state) {
  application();
  MapRun run;
  run.Run();
  const char* const lists[] = {"", "all", "colour-by-level", "colour-bar", "labels", "filled", "axes"};
  const qbem::ui::ViewOptions options = qbem::ui::parseViewOptions(lists[state.range(0)]);
  for (auto _ : state) {
    QImage image = qbem::ui::renderPicture(run.map(), kPictureSize, 1.0, {}, options);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["segments"] = static_cast<double>(run.map().lines().size());
}
// Argument: every view option on (1) or none (0, the system's own picture).
BENCHMARK(BM_PaintMap)->ArgName("options")->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first paint of a new drawing with every option on: the picture changes before each paint
// (its scale set again, as a run does), so nothing the painter found out of the map is reused.
void BM_PaintMapFirstTime(benchmark::State& state) {
  application();
  MapRun run;
  run.Run();
  qbem::Picture drawn = run.map();
  const qbem::UserScale scale = drawn.scale();
  const char* const lists[] = {"all", "colour-by-level", "labels", "filled", "colour-by-level,labels"};
  const qbem::ui::ViewOptions options = qbem::ui::parseViewOptions(lists[state.range(0)]);
  for (auto _ : state) {
    drawn.Scale(scale.left, scale.top, scale.right, scale.bottom);
    QImage image = qbem::ui::renderPicture(drawn, kPictureSize, 1.0, {}, options);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintMapFirstTime)
    ->ArgName("options")
    ->DenseRange(0, 4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
#endif
