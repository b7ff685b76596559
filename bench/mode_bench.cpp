// Naming a mode (analysis/identify.h) and the Mode window's sheet (overview/mode_sheet.h): the
// identification of a 401-point field on one core, alone and with all five components of its
// mode; the sheet of six 201-point components made on 1 and 4 threads, and made and painted as the
// window paints one frame.

#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/identify.h"
#include "modes/circular_mode.h"
#include "overview/mode_sheet.h"

#ifdef QBEM_WITH_RENDER
#include <QGuiApplication>

#include "render/mode_sheet_paint.h"
#endif

namespace {

using qbem::ComplexGrid;
using qbem::modes::FieldComponent;

// One component of TE21 (polarisation turned by 17 degrees) on a side x side grid, evaluated as
// qbem-genfield does: the mode's constants once, the Bessel values at each point.
ComplexGrid ModeGrid(FieldComponent component, int side) {
  const qbem::modes::CircularMode mode{qbem::modes::ModeKind::kTE, 2, 1};
  const qbem::modes::ModeConstants k = qbem::modes::ModeConstantsOf(mode);
  const double turn = 17 * M_PI / 180;
  ComplexGrid g;
  g.side = static_cast<std::size_t>(side);
  g.re.Allocate(g.side, g.side);
  g.im.Allocate(g.side, g.side);
  for (int i = 1; i <= side; ++i) {
    for (int j = 1; j <= side; ++j) {
      const double x = -1 + 2.0 * (i - 1) / (side - 1), y = -1 + 2.0 * (j - 1) / (side - 1);
      const double rho = std::hypot(x, y);
      if (rho > 1) continue;
      const double phi = rho > 0 ? std::atan2(y, x) : 0.0;
      const auto v = qbem::modes::ModeComponent(mode, k, qbem::modes::RadialAt(mode, k.kc * rho),
                                                std::cos(2 * (phi - turn)), std::sin(2 * (phi - turn)),
                                                std::cos(phi), std::sin(phi), component) *
                     std::polar(1.0, 0.5);
      g.re(i, j) = v.real();
      g.im(i, j) = v.imag();
    }
  }
  return g;
}

// TE21's five components; with `six`, a sixth in the place of Ez (a copy of Hz), so that the
// sheet has all six maps to make and paint.
qbem::ModeFields ModeOf(int side, bool six = false) {
  qbem::ModeFields fields;
  fields.name = "te21";
  fields.side = static_cast<std::size_t>(side);
  for (const FieldComponent c : qbem::modes::kFieldComponents) {
    if (c != FieldComponent::kEz) fields.grids[static_cast<std::size_t>(c)] = ModeGrid(c, side);
  }
  if (six) fields.grids[static_cast<std::size_t>(FieldComponent::kEz)] = ModeGrid(FieldComponent::kHz, side);
  return fields;
}

void BM_IdentifyMode(benchmark::State& state) {
  static const qbem::ModeFields fields = ModeOf(401);
  const bool all = state.range(0) != 0;
  std::vector<qbem::ComponentField> given = {{FieldComponent::kHz, fields.Grid(FieldComponent::kHz)}};
  if (all) {
    given.clear();
    for (const FieldComponent c : qbem::modes::kFieldComponents) {
      if (const ComplexGrid* g = fields.Grid(c)) given.push_back({c, g});
    }
  }
  qbem::IdentifyMode(given);  // the candidates' table is made once per run of the program
  for (auto _ : state) benchmark::DoNotOptimize(qbem::IdentifyMode(given));
  state.SetLabel(all ? "401 points, 5 components, one core" : "401 points, Hz, one core");
}
BENCHMARK(BM_IdentifyMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModeSheet(benchmark::State& state) {
  static const qbem::ModeFields fields = ModeOf(201, true);
  qbem::ModeSheetSettings settings;
  settings.threads = static_cast<int>(state.range(0));
  settings.quantity = qbem::FieldQuantity::kRealPart;
  settings.phase_degrees = 30;
  for (auto _ : state) benchmark::DoNotOptimize(qbem::MakeModeSheet(fields, settings));
  state.SetLabel("201 points, 6 components, E and H lines, " + std::to_string(state.range(0)) + " threads");
}
BENCHMARK(BM_ModeSheet)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QBEM_WITH_RENDER
// The sheet made and painted into the window's 1100 x 620 image, as one frame of the window.
void BM_ModeWindowFrame(benchmark::State& state) {
  static int argc = 1;
  static char arg0[] = "qbem_bench";
  static char* argv[] = {arg0, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // fonts and images need one; it lives as long as the process
  }
  static const qbem::ModeFields fields = ModeOf(201, true);
  static const std::vector<qbem::ModeMatch> best = qbem::IdentifyModeFields(fields);
  qbem::ModeSheetSettings settings;
  settings.threads = 4;
  settings.phase_degrees = 30;
  for (auto _ : state) {
    const qbem::ModeSheet sheet = qbem::MakeModeSheet(fields, settings);
    benchmark::DoNotOptimize(qbem::ui::renderModeSheet(sheet, best, QSize(1100, 620)));
  }
  state.SetLabel("201 points, 6 components, 4 threads, 1100 x 620");
}
BENCHMARK(BM_ModeWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
