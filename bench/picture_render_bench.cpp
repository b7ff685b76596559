// Rendering a picture's display list into its cached image, against repainting from that cache:
// a picture of a million segments is rendered once per change and then only copied.
#ifdef QBEM_WITH_RENDER
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "overview/figures.h"
#include "render/figure_render.h"

namespace {

// A wireframe-like mesh of short segments over the picture, `colours` colours in turn.
qbem::Picture meshPicture(int segments, int colours) {
  qbem::Picture picture;
  picture.Scale(-50, -50, 50, 50);
  const qbem::Rgb palette[3] = {qbem::kWireframeColour, qbem::kLevelAboveColour, qbem::kFrameColour};
  const int side = 1000;
  for (int n = 0; n < segments; ++n) {
    const int i = n % side, j = n / side;
    const double x = -45 + 90.0 * i / side, y = -45 + 90.0 * (j % side) / side;
    const double dx = (n & 1) ? 0.09 : 0.0, dy = (n & 1) ? 0.0 : 0.09;
    picture.Line(x, y, x + dx, y + dy + 0.02 * ((i * 7 + j) % 5), palette[(n / 997) % colours]);
  }
  return picture;
}

void BM_RenderPicture(benchmark::State& state) {
  const qbem::Picture picture =
      meshPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    QImage image = qbem::ui::renderPicture(picture, QSize(267, 251));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderPicture)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 3})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

// The same picture drawn one segment per painter call with its own pen, for comparison.
void BM_RenderPictureSegmentBySegment(benchmark::State& state) {
  const qbem::Picture picture = meshPicture(static_cast<int>(state.range(0)), 1);
  const qbem::UserScale& s = picture.scale();
  for (auto _ : state) {
    QImage image(QSize(267, 251), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double kx = 267 / (s.right - s.left), ky = 251 / (s.bottom - s.top);
    for (const qbem::Segment& seg : picture.ExpandSegments()) {
      QPen pen(qbem::ui::toQColor(seg.colour));
      pen.setCosmetic(true);
      painter.setPen(pen);
      painter.drawLine(QLineF((seg.x1 - s.left) * kx, (seg.y1 - s.top) * ky, (seg.x2 - s.left) * kx,
                              (seg.y2 - s.top) * ky));
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderPictureSegmentBySegment)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// What a repaint costs once the image is cached: one copy of the picture's pixels.
void BM_RepaintFromCache(benchmark::State& state) {
  const qbem::Picture picture = meshPicture(1'000'000, 1);
  const QImage cache = qbem::ui::renderPicture(picture, QSize(267, 251));
  QImage window(QSize(267, 251), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&window);
    painter.drawImage(0, 0, cache);
    benchmark::DoNotOptimize(window.constBits());
  }
}
BENCHMARK(BM_RepaintFromCache)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
