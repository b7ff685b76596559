// One frame of turning a wireframe with Hidden Line over TE11's Ex: the view moves by one degree of azimuth,
// then ProjectGrid, ComputeVisibility, the clipped DrawWireframe into the display list and the painting of
// that list into an image of the two-figure window's picture (267 x 251). Arguments: points per side (101,
// 201, 401), height factor (10, 80), threads of the visibility test and the clipped drawing (0: all cores,
// 2), and the step of the frame's grid: 1 for the full frame, k for the coarse frame of a drag that
// keeps every k-th line (overview/coarse_frame.h; the copy is made once, before the frames, as a drag
// makes it). Named BM_RotationFrame/<points>/<height factor>/<threads>/<step>; wall time per frame, and
// the share of each stage as counters (ms per frame). BM_RotationFrameByHeight/<points>/<height
// factor>/<threads> is the same frame with the wireframe kept with its heights and painted coloured by
// height. BM_WindowTurnFrame/<points>/<step> is the whole frame of the two-figure window as the viewer
// turns it (below).
#ifdef QBEM_WITH_RENDER
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/controls.h"
#include "core/number.h"
#include "core/session.h"
#include "fielddata/read_field_data.h"
#include "overview/coarse_frame.h"
#include "overview/figures.h"
#include "overview/map_description.h"
#include "overview/overview.h"
#include "render/figure_render.h"
#include "render/map_decorations.h"
#include "render/picture_lines.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"
#include "support/view3d_support.h"
#include "te11_field.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

namespace {

using namespace qbem;

// The normalised amplitude of TE11's Ex on n x n points, read from its field data file as a run
// reads it, seen from 225/45 at the given height factor.
std::unique_ptr<Session> FieldSession(int n, double height_factor, Controls& c) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qbem_rotation_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  bench::WriteTe11Ex(dir / "te11.ex", n);
  bench::SetBenchControls(c, dir / "te11.ex", n, height_factor);
  auto s = std::make_unique<Session>();
  bench::MirrorBenchSettings(*s, n, 225, 45);
  ReadFieldData(*s, c);
  std::filesystem::remove_all(dir);
  s->BisectionSteps = 1;
  s->FigureNumber = 1;
  return s;
}

// With a step above 1, `s` becomes the coarse copy a drag draws, every step-th line; false (the
// benchmark skipped) when the grid cannot be thinned by that step.
bool ThinForDrag(benchmark::State& state, int step, std::unique_ptr<Session>& s) {
  if (step <= 1) return true;
  auto coarse = std::make_unique<Session>();
  if (!CoarsenSession(*s, step, *coarse)) {
    state.SkipWithError("the grid cannot be thinned by that step");
    return false;
  }
  s = std::move(coarse);
  return true;
}

void EnsureApplication() {
  static int argc = 1;
  static char arg0[] = "qbem_bench";
  static char* argv[] = {arg0, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // fonts and images need one; it lives as long as the process
  }
}

// One frame as above; with `by_height` the wireframe is kept with its heights and painted coloured
// by height (the view option colour by level), as the viewer turns it with that option on.
void RotationFrame(benchmark::State& state, bool by_height, int step) {
  EnsureApplication();
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(2));
  Controls controls;
  controls.Option9 = controls.Option2 = false;
  controls.Option1 = true;  // two figures: the wireframe in the left picture
  controls.chkHiddenLine = 1;
  auto s = FieldSession(n, static_cast<double>(state.range(1)), controls);
  if (!ThinForDrag(state, step, s)) return;
  Figures figures;
  Picture& picture = figures.DoubleFigs.LoadPicture(1);
  picture.Scale(-50, -50, 50, 50);
  std::size_t segments = 0, lines = 0;
  ui::ViewOptions options;
  options.colour_by_level = by_height;
  // Where a frame's time goes, in ms per frame: projection, visibility, clipped drawing, painting.
  using Clock = std::chrono::steady_clock;
  double stage_ms[4] = {0, 0, 0, 0};
  const auto lap = [&stage_ms](int stage, Clock::time_point& from) {
    const Clock::time_point now = Clock::now();
    stage_ms[stage] += std::chrono::duration<double, std::milli>(now - from).count();
    from = now;
  };
  for (auto _ : state) {
    Clock::time_point from = Clock::now();
    s->Azimuthal = std::fmod(static_cast<double>(s->Azimuthal) + 1, 360);
    ProjectGrid(*s);
    lap(0, from);
    ComputeVisibility(*s, threads);
    lap(1, from);
    picture.Cls();
    if (by_height) {
      std::vector<float> heights;
      test::DrawWireframeAsRun(*s, controls, figures, nullptr, threads, &heights);
      DescribeWireframe(*s, *s, controls, ShareMapField(*s), 0.1, picture, 0, 0, std::move(heights));
    } else {
      test::DrawWireframeAsRun(*s, controls, figures, nullptr, threads);
    }
    lap(2, from);
    QImage image = ui::renderPicture(picture, QSize(267, 251), 1.0, {}, options);
    benchmark::DoNotOptimize(image.constBits());
    lap(3, from);
    segments = picture.segment_count();
    lines = picture.lines().size();
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["lines"] = static_cast<double>(lines);  // of them drawn one by one (clipped pieces)
  const char* stage_names[4] = {"project_ms", "visibility_ms", "drawing_ms", "paint_ms"};
  for (int stage = 0; stage < 4; ++stage) {
    state.counters[stage_names[stage]] =
        benchmark::Counter(stage_ms[stage], benchmark::Counter::kAvgIterations);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RotationFrame(benchmark::State& state) {
  RotationFrame(state, false, static_cast<int>(state.range(3)));
}
// Named BM_RotationFrameByHeight/<points>/<height factor>/<threads>.
void BM_RotationFrameByHeight(benchmark::State& state) {
  RotationFrame(state, true, 1);
}
// The painting alone of a whole wireframe (no Hidden Line, seen from 225/45 at height factor
// 0.4 (N - 1), as bench/compare's job draws it) into a white image of side x side pixels, on
// `threads` threads (0: as many as the list and the cores are worth).
// Named BM_PaintWireframe/<points>/<side>/<threads>; wall time per picture.
void BM_PaintWireframe(benchmark::State& state) {
  EnsureApplication();
  const int n = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  Controls controls;
  controls.Option9 = controls.Option2 = false;
  controls.Option1 = true;
  controls.chkHiddenLine = 0;
  auto s = FieldSession(n, 0.4 * (n - 1), controls);
  Figures figures;
  Picture& picture = figures.DoubleFigs.LoadPicture(1);
  picture.Scale(-50, -50, 50, 50);
  ProjectGrid(*s);
  test::DrawWireframeAsRun(*s, controls, figures, nullptr);
  const QRectF target(0, 0, side, side);
  const ui::PictureMapping mapping = *ui::viewMapping(picture, target, {});
  const ui::MapPainter decorations(picture, {},
                                   QTransform(mapping.kx, 0, 0, mapping.ky, mapping.ox, mapping.oy), target);
  QImage image(side, side, QImage::Format_RGB32);
  int bands = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    bands = ui::paintPictureLines(painter, picture, mapping, target, decorations, threads);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["segments"] = static_cast<double>(picture.segment_count());
  state.counters["bands"] = bands;
}
BENCHMARK(BM_PaintWireframe)
    ->ArgsProduct({{401, 801}, {267, 800}, {1, 2, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RotationFrame)
    ->ArgsProduct({{101, 201, 401}, {10, 80}, {0, 2}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The drag frames and the full frames of the big grids: 801 thinned by 4 (201 points a side) and
// 1601 by 5 and 8 (321 and 201), the steps a drag picks there from full frames of 60 to 600 ms.
BENCHMARK(BM_RotationFrame)
    ->Args({801, 10, 0, 4})
    ->Args({801, 10, 0, 1})
    ->Args({1601, 10, 0, 5})
    ->Args({1601, 10, 0, 8})
    ->Args({1601, 10, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The whole frame of turning the two-figure window by one degree, as the viewer draws it: a
// display-mode Overview that keeps the field read (projection, visibility, the wireframe and the
// contour map, each picture described for the view options), then both pictures painted at the
// window's picture size with the window's view options (dense wireframes thinned). Step 1 is the
// full frame after the pointer stops; step k the coarse frame of a drag over every k-th line.
// Named BM_WindowTurnFrame/<points>/<step>; wall time per frame, the run and the painting as
// counters (ms per frame).
class KeptFieldHooks final : public OverviewHooks {
 public:
  bool ReuseReadField() const override { return true; }
};
void BM_WindowTurnFrame(benchmark::State& state) {
  EnsureApplication();
  const int n = static_cast<int>(state.range(0)), step = static_cast<int>(state.range(1));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qbem_window_frame_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  bench::WriteTe11Ex(dir / "te11.ex", n);
  Controls controls;
  bench::SetBenchControls(controls, dir / "te11.ex", n, 10);
  controls.Option9 = controls.Option2 = false;
  controls.Option1 = true;
  controls.chkHiddenLine = 1;
  auto s = std::make_unique<Session>();
  bench::MirrorBenchSettings(*s, n, 225, 45);
  Figures figures;
  KeptFieldHooks hooks;
  Overview(*s, controls, figures, OverviewMode::kDisplay, &hooks);  // the read that the frames keep
  // The frames look at the file to see that it is unchanged: it stays until the frames are done.
  struct RemoveAtEnd {
    std::filesystem::path dir;
    ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
  } remove_at_end{dir};
  if (!ThinForDrag(state, step, s)) return;
  ui::ViewOptions options;
  options.thin_wireframes = true;  // as a window starts
  using Clock = std::chrono::steady_clock;
  double run_ms = 0, paint_ms = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    s->Azimuthal = std::fmod(static_cast<double>(s->Azimuthal) + 1, 360);
    controls.txtAzimuthal = NumberToText(s->Azimuthal);
    Overview(*s, controls, figures, OverviewMode::kDisplay, &hooks);
    const Clock::time_point drawn = Clock::now();
    for (int picture = 1; picture <= 2; ++picture) {
      QImage image =
          ui::renderPicture(figures.DoubleFigs.PeekPicture(picture), QSize(267, 251), 1.0, {}, options);
      benchmark::DoNotOptimize(image.constBits());
    }
    run_ms += std::chrono::duration<double, std::milli>(drawn - start).count();
    paint_ms += std::chrono::duration<double, std::milli>(Clock::now() - drawn).count();
  }
  state.counters["segments"] = static_cast<double>(figures.DoubleFigs.PeekPicture(1).segment_count());
  state.counters["run_ms"] = benchmark::Counter(run_ms, benchmark::Counter::kAvgIterations);
  state.counters["paint_ms"] = benchmark::Counter(paint_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowTurnFrame)
    ->Args({201, 1})
    ->Args({401, 1})
    ->Args({801, 4})
    ->Args({801, 1})
    ->Args({1601, 8})
    ->Args({1601, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RotationFrameByHeight)
    ->ArgsProduct({{401}, {10, 80}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
#endif
