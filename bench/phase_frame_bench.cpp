// One frame of the viewer turning the phase of TE11's Ex ("Real part", normalised): the phase moves
// by 15 degrees (one of 24 frames a cycle), and the two-figure window is drawn again as the viewer's
// frame draws it: a display-mode Overview that keeps the field read and derives the field at the new
// phase from its kept phasor (no file read), projects, tests visibility (Hidden Line on), draws the
// wireframe and the contour map, then the painting of both pictures (267 x 251 each). Named
// BM_PhaseFrame/<points>/<hidden line>; wall time per frame, with the run and the painting as
// counters (ms per frame). BM_PhaseTransform/<points> is the derivation of the field at a phase
// alone (the phasor turned, normalised, its extremes and levels).
#ifdef QBEM_WITH_RENDER
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/controls.h"
#include "core/number.h"
#include "core/phase.h"
#include "core/session.h"
#include "fielddata/read_field_data.h"
#include "overview/figures.h"
#include "overview/overview.h"
#include "render/figure_render.h"
#include "te11_field.h"

namespace {

using namespace qbem;

class PhaseFrameHooks final : public OverviewHooks {
 public:
  bool ReuseReadField() const override { return true; }
  FieldView FieldViewOfRun() const override { return view; }
  FieldView view;
};

struct PhaseBench {
  std::filesystem::path dir;
  Controls controls;
  Session session;
  Figures figures;
  PhaseFrameHooks hooks;

  PhaseBench(int n, int hidden_line) {
    dir = std::filesystem::temp_directory_path() / ("qbem_phase_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bench::WriteTe11Ex(dir / "te11.ex", n);
    bench::SetBenchControls(controls, dir / "te11.ex", n, 10);
    controls.chkHiddenLine = hidden_line;
    controls.Option3 = false;
    controls.Option4 = true;  // "Real part"
    controls.Option9 = controls.Option2 = false;
    controls.Option1 = true;  // two figures
    bench::MirrorBenchSettings(session, n, 225, 45);
    Overview(session, controls, figures, OverviewMode::kDisplay, &hooks);  // the read that keeps the phasor
  }
  ~PhaseBench() { std::filesystem::remove_all(dir); }
};

void EnsureApplication() {
  static int argc = 1;
  static char arg0[] = "qbem_bench";
  static char* argv[] = {arg0, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}

void BM_PhaseFrame(benchmark::State& state) {
  EnsureApplication();
  PhaseBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  using Clock = std::chrono::steady_clock;
  double run_ms = 0, paint_ms = 0;
  int frame = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    b.hooks.view.phase_degrees = AnimationPhase(++frame % kDefaultAnimationFrames, kDefaultAnimationFrames);
    Overview(b.session, b.controls, b.figures, OverviewMode::kDisplay, &b.hooks);
    const Clock::time_point drawn = Clock::now();
    for (int n = 1; n <= 2; ++n) {
      QImage image = ui::renderPicture(b.figures.DoubleFigs.PeekPicture(n), QSize(267, 251), 1.0, {}, {});
      benchmark::DoNotOptimize(image.constBits());
    }
    run_ms += std::chrono::duration<double, std::milli>(drawn - start).count();
    paint_ms += std::chrono::duration<double, std::milli>(Clock::now() - drawn).count();
  }
  if (!b.session.PhasorRe.allocated()) state.SkipWithError("the frames did not keep the phasor");
  state.counters["run_ms"] = benchmark::Counter(run_ms, benchmark::Counter::kAvgIterations);
  state.counters["paint_ms"] = benchmark::Counter(paint_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhaseFrame)->ArgsProduct({{201, 401}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhaseTransform(benchmark::State& state) {
  PhaseBench b(static_cast<int>(state.range(0)), 0);
  int frame = 0;
  for (auto _ : state) {
    const FieldView view{AnimationPhase(++frame % kDefaultAnimationFrames, kDefaultAnimationFrames)};
    benchmark::DoNotOptimize(DeriveAtPhase(b.session, b.controls, view));
  }
}
BENCHMARK(BM_PhaseTransform)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif  // QBEM_WITH_RENDER
