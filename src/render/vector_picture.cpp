/*
 * Draws a transverse-field picture with QPainter and writes it, as a still or as a series of
 * phases, into a folder per format. Both writers end in paintTransversePicture, which paints the
 * caption, fits the wall circle below it and draws lines and arrows clipped to that circle through
 * one shared Frame. Stills, and the SVG and PDF frames of a series, go through savePicture; the
 * PNG frames of a series are painted into an image and encoded here, because the same bytes are
 * used again for the animated file. Failures leave as exceptions, so a list of written paths is
 * returned only when the whole call succeeded.
 */
#include "render/vector_picture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/error.h"
#include "render/apng_write.h"
#include "render/colour_map.h"
#include "render/figure_render.h"
#include "render/headless_gui.h"
#include "render/png_encode.h"
#include "render/vector_paint.h"

namespace qbem::ui {
namespace {

constexpr int kDefaultSide = 600;
const QColor kElectric(170, 20, 20);
const QColor kMagnetic(20, 50, 170);

// Grid coordinates to the picture's pixels: the wall circle fills the square below the caption.
struct Frame {
  // The pixel position of (grid_centre, grid_centre). With scale 5 and grid_centre 50, At(60, 60)
  // lies 50 pixels right of it and 50 above, as v grows upwards and pixel y downwards.
  QPointF centre;
  double scale = 1;  // pixels per grid unit
  double grid_centre = 0;
  QPointF At(double u, double v) const {
    return {centre.x() + (u - grid_centre) * scale, centre.y() - (v - grid_centre) * scale};
  }
};

// Each line becomes one open path, so a dash pattern runs on across its points. A line must hold
// at least one point, since the first is read unconditionally.
void paintLines(QPainter& painter, const Frame& frame, const std::vector<FieldLine>& lines, const QPen& pen) {
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const FieldLine& line : lines) {
    QPainterPath path;
    path.moveTo(frame.At(line.points.front().x, line.points.front().y));
    for (std::size_t k = 1; k < line.points.size(); ++k)
      path.lineTo(frame.At(line.points[k].x, line.points[k].y));
    painter.drawPath(path);
  }
}

void paintArrows(QPainter& painter, const Frame& frame, const TransversePicture& picture,
                 const std::vector<Arrow>& arrows, double largest, const QColor& colour) {
  // Written as a negation so that NaN is turned away along with zero; the shares below divide by
  // this value.
  if (!(largest > 0)) return;
  // Nine tenths of the arrow spacing in pixels, which keeps neighbouring arrows in a row from
  // touching.
  const double full = picture.arrow_spacing * frame.scale * 0.9;
  for (const Arrow& a : arrows) {
    const double magnitude = std::hypot(a.field.x, a.field.y);
    // Also keeps a zero field from reaching the divisions by magnitude below.
    if (magnitude < 1e-6 * largest) continue;
    const double share = magnitude / largest;
    // Only kLength lets the length follow the strength; the other styles draw equal arrows. With
    // full = 18, an arrow of half the largest field is 9 pixels long in kLength and 14.4
    // otherwise.
    const double length = picture.arrows == ArrowStyle::kLength ? full * share : full * 0.8;
    QColor c = colour;
    if (picture.arrows == ArrowStyle::kColour) {
      const Rgb rgb = colourAt(ColourMapKind::kViridis, share);
      c = QColor(rgb.r, rgb.g, rgb.b);
    }
    // The arrow in pixels: y of the field upwards is y of the picture downwards.
    const double dx = a.field.x / magnitude, dy = -a.field.y / magnitude;
    const QPointF mid = frame.At(a.u, a.v);
    const QPointF tail(mid.x() - dx * length / 2, mid.y() - dy * length / 2);
    const QPointF tip(mid.x() + dx * length / 2, mid.y() + dy * length / 2);
    painter.setPen(QPen(c, 1.2));
    painter.drawLine(tail, tip);
    // The head grows with the arrow up to a cap and never falls below 2 pixels: with full = 18, a
    // length of 9 gives 3.15, and a length of 18 gives 5.4 rather than 6.3.
    const double head = std::max(2.0, std::min(length * 0.35, full * 0.3));
    // Both back corners lie 0.9 head behind the tip along the arrow and 0.45 head to either side
    // of it.
    const QPointF left(tip.x() - head * (dx * 0.9 - dy * 0.45), tip.y() - head * (dy * 0.9 + dx * 0.45));
    const QPointF right(tip.x() - head * (dx * 0.9 + dy * 0.45), tip.y() - head * (dy * 0.9 - dx * 0.45));
    painter.setBrush(c);
    painter.drawPolygon(QPolygonF({tip, left, right}));
  }
}

// Creates the folder with its parents before giving the path, so callers can write at once. The
// names are decoded as file-system bytes, not assumed to be plain ASCII.
QString filePath(const std::string& dir, const std::string& name, const char* suffix) {
  const QString folder = QFile::decodeName(QByteArray::fromStdString(dir));
  if (!QDir().mkpath(folder)) throw Error("Cannot create the picture folder \"" + dir + "\"");
  return QDir(folder).filePath(QFile::decodeName(QByteArray::fromStdString(name)) + QLatin1String(suffix));
}

[[noreturn]] void failWrite(const QString& path, const QString& reason) {
  throw Error("Cannot write the picture file \"" + path.toStdString() + "\": " + reason.toStdString());
}

void savePicture(const TransversePicture& picture, const QString& path, QSize size) {
  const QRectF target(QPointF(0, 0), QSizeF(size));
  savePaintedPicture(path, size, QString::fromStdString(picture.caption),
                     [&](QPainter& painter) { paintTransversePicture(painter, target, picture); });
}

}  // namespace

void paintTransversePicture(QPainter& painter, const QRectF& target, const TransversePicture& picture) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(target, Qt::white);
  QFont font = painter.font();
  // A fortieth of the height, so a 600-pixel picture gets 15-pixel text; small ones stop at 10.
  font.setPixelSize(std::max(10, static_cast<int>(target.height() / 40)));
  painter.setFont(font);
  const double caption = QFontMetricsF(font).height() * 1.4;
  painter.setPen(Qt::black);
  painter.drawText(QRectF(target.left() + 6, target.top() + 2, target.width() - 12, caption),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(picture.caption));
  const double margin = 8;
  // Side of the square left for the wall: a 600 by 600 target with a caption 25 high gives
  // min(600, 575) - 16 = 559.
  const double room = std::min(target.width(), target.height() - caption) - 2 * margin;
  // Nothing can be scaled here, so the picture stays a caption on white. The early return needs
  // its own restore to match the save above.
  if (picture.side == 0 || room <= 0 || !(picture.radius > 0)) {
    painter.restore();
    return;
  }
  Frame frame;
  frame.centre = QPointF(target.center().x(), target.top() + caption + margin + room / 2);
  frame.scale = room / (2 * picture.radius);
  frame.grid_centre = picture.centre;

  // A second save confines the clip to the field: the wall is stroked after its restore, or the
  // clip would cut off the outer half of the pen.
  painter.save();
  QPainterPath wall;
  wall.addEllipse(frame.centre, picture.radius * frame.scale, picture.radius * frame.scale);
  painter.setClipPath(wall);
  if (picture.has_e) paintLines(painter, frame, picture.e_lines, QPen(kElectric, 1.3));
  if (picture.has_h) {
    QPen dashed(kMagnetic, 1.3, Qt::DashLine);
    // Dash lengths count in pen widths: 6.5 pixels drawn, 3.9 left open.
    dashed.setDashPattern({5, 3});
    paintLines(painter, frame, picture.h_lines, dashed);
  }
  if (picture.arrows != ArrowStyle::kNone) {
    paintArrows(painter, frame, picture, picture.e_arrows, picture.e_largest, kElectric);
    paintArrows(painter, frame, picture, picture.h_arrows, picture.h_largest, kMagnetic);
  }
  painter.restore();
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(wall);
  painter.restore();
}

namespace {

// Both sides must be positive; if either is not, the default square replaces both.
QSize sizeOf(const VectorPictureFolders& folders) {
  return folders.width > 0 && folders.height > 0 ? QSize(folders.width, folders.height)
                                                 : QSize(kDefaultSide, kDefaultSide);
}

}  // namespace

std::vector<std::string> writeTransversePicture(const TransversePicture& picture,
                                                const VectorPictureFolders& folders,
                                                const std::string& name) {
  // Declared first, so it is destroyed after the painting objects below.
  const HeadlessGui gui;
  const QSize size = sizeOf(folders);
  std::vector<std::string> written;
  const std::pair<const std::string*, const char*> formats[] = {
      {&folders.png, ".png"}, {&folders.svg, ".svg"}, {&folders.pdf, ".pdf"}};
  for (const auto& [dir, suffix] : formats) {
    // An empty folder name switches its format off.
    if (dir->empty()) continue;
    const QString path = filePath(*dir, name, suffix);
    savePicture(picture, path, size);
    written.push_back((std::filesystem::path(*dir) / (name + suffix)).string());
  }
  return written;
}

std::vector<std::string> writeTransverseAnimation(const std::vector<TransversePicture>& frames,
                                                  const VectorPictureFolders& folders,
                                                  const std::string& name, double fps) {
  const HeadlessGui gui;
  const QSize size = sizeOf(folders);
  std::vector<std::string> written;
  std::vector<QByteArray> pngs;
  // The phase is rounded to whole degrees and wrapped: 7.4 gives "-phase007", and 359.6 rounds to
  // 360 and gives "-phase000".
  const auto frame_name = [&](const TransversePicture& frame) {
    char phase[16];
    std::snprintf(phase, sizeof phase, "-phase%03ld", std::lround(frame.phase_degrees) % 360);
    return name + phase;
  };
  for (const TransversePicture& frame : frames) {
    if (!folders.png.empty()) {
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        paintTransversePicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), frame);
      }
      pngs.push_back(encodePng(image));
      const QString path = filePath(folders.png, frame_name(frame), ".png");
      // encodePng reports a failed compression by empty bytes, which must not be written or passed
      // on to the animation.
      if (pngs.back().isEmpty()) failWrite(path, QStringLiteral("the picture could not be encoded"));
      writePictureBytes(path, pngs.back());
      written.push_back((std::filesystem::path(folders.png) / (frame_name(frame) + ".png")).string());
    }
    for (const auto& [dir, suffix] : {std::pair{&folders.svg, ".svg"}, std::pair{&folders.pdf, ".pdf"}}) {
      if (dir->empty()) continue;
      savePicture(frame, filePath(*dir, frame_name(frame), suffix), size);
      written.push_back((std::filesystem::path(*dir) / (frame_name(frame) + suffix)).string());
    }
  }
  if (!pngs.empty()) {
    // Milliseconds per frame: 12 frames a second gives 83, also used when fps is zero, negative or
    // NaN. The clamp keeps at least 10 ms, so 200 frames a second plays at 100, and at most what
    // 16 bits hold.
    const int delay_ms =
        static_cast<int>(std::lround(std::clamp(1000 / (fps > 0 ? fps : 12), 10.0, 65535.0)));
    writePictureBytes(filePath(folders.png, name, ".apng"), assembleApng(pngs, delay_ms));
    written.push_back((std::filesystem::path(folders.png) / (name + ".apng")).string());
  }
  return written;
}

}  // namespace qbem::ui
