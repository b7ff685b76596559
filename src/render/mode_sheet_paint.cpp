/*
 * Lays out a mode sheet with one QPainter routine that serves both an in-memory picture and a
 * saved file. The target is split into a text line at the bottom, taken off only when there are
 * matches, then a left part for six maps and a right part for the transverse picture. Each map
 * goes through an image of one pixel per grid point. Maps and colour bars take their colours from
 * the same function, so a bar reads true for its row.
 */
#include "render/mode_sheet_paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/error.h"
#include "render/colour_map.h"
#include "render/figure_render.h"
#include "render/png_encode.h"
#include "render/vector_paint.h"

namespace qbem::ui {
namespace {

using modes::FieldComponent;

// Four significant digits, fixed or with an exponent, whichever is shorter: 0.5 gives "0.5", 12346
// gives "1.235e+04". The longest such text is well within the 32 characters.
QString figure(double value) {
  // Negative zero compares equal to 0, so this turns it into plain zero, which would otherwise
  // print as "-0".
  if (value == 0) value = 0;
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4);
  return QString::fromLatin1(text, static_cast<int>(r.ptr - text));
}

QColor colourOf(double t, bool signed_values) {
  const Rgb rgb = colourAt(signed_values ? ColourMapKind::kDiverging : ColourMapKind::kViridis, t);
  return QColor(rgb.r, rgb.g, rgb.b);
}

// Needs a component that is present and side * side values; paintModeSheet checks the presence and
// a nonzero side before calling.
QImage mapImage(const ModeSheet& sheet, std::size_t component) {
  const ComponentMap& map = sheet.maps[component];
  const int side = static_cast<int>(sheet.side);
  QImage image(side, side, QImage::Format_RGB32);
  // Components 0 to 2 share one range and 3 to 5 the other, so colours compare across a row but
  // not between the rows.
  const std::size_t field = component < 3 ? 0 : 1;
  const double lo = sheet.lo[field], hi = sheet.hi[field], span = hi - lo;
  for (int j = 1; j <= side; ++j) {
    // Image rows run downwards, so j = 1 goes to the last row. The values are stored with j
    // running fastest: for side 3, point (2, 1) is value 3 and lands in row 2, pixel 1.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(side - j));
    for (int i = 1; i <= side; ++i) {
      const double v =
          map.values[static_cast<std::size_t>(i - 1) * sheet.side + static_cast<std::size_t>(j - 1)];
      // With lo -2 and hi 2, a value of 1 gives 0.75. A constant field has no span to divide by
      // and takes the middle of the diverging map or the low end of viridis.
      const double t = span > 0 ? (v - lo) / span : (sheet.signed_values ? 0.5 : 0.0);
      row[i - 1] = colourOf(t, sheet.signed_values).rgb();
    }
  }
  return image;
}

// Indexed by 3 * field + k, the same index as the sheet's maps, so the order here must follow
// theirs.
const char* kNames[6] = {"Ex", "Ey", "Ez", "Hx", "Hy", "Hz"};

}  // namespace

QString closestModesText(const std::vector<ModeMatch>& best) {
  QString text = QStringLiteral("Closest modes:");
  for (std::size_t k = 0; k < best.size() && k < 3; ++k) {
    text += (k ? QStringLiteral(", ") : QStringLiteral(" ")) + QString::fromStdString(MatchLine(best[k]));
  }
  return text;
}

void paintModeSheet(QPainter& painter, const QRectF& target, const ModeSheet& sheet,
                    const std::vector<ModeMatch>& best) {
  painter.save();
  painter.fillRect(target, Qt::white);
  QFont font = painter.font();
  // A height of 432 gives 12 pixels; 720 would give 20 and is held at 16.
  font.setPixelSize(std::clamp(static_cast<int>(target.height() / 36), 10, 16));
  painter.setFont(font);
  const double line = QFontMetricsF(font).height() * 1.3;
  const double bottom = best.empty() ? 0 : line;
  painter.setPen(Qt::black);
  if (!best.empty()) {
    painter.drawText(QRectF(target.left() + 6, target.bottom() - line, target.width() - 12, line),
                     Qt::AlignLeft | Qt::AlignVCenter, closestModesText(best));
  }
  const QRectF body(target.left(), target.top(), target.width(), target.height() - bottom);
  const QRectF maps(body.left(), body.top(), body.width() * 0.58, body.height());
  const QRectF vectors(maps.right(), body.top(), body.width() - maps.width(), body.height());

  // Two rows of three maps, each row with its label line above and its colour bar below.
  const double gap = 6;
  // The smaller of two fits: three squares and four gaps across, or two rows that each set aside
  // two text lines and two gaps. For a 580 by 600 area and a line of 20 these are 185.3 and 248,
  // so the width decides. A target too small for the text gives 0, not a negative side.
  const double cell =
      std::max(0.0, std::min((maps.width() - 4 * gap) / 3, (maps.height() - 2 * (2 * line + 2 * gap)) / 2));
  for (std::size_t field = 0; field < 2; ++field) {
    const double top = maps.top() + gap + static_cast<double>(field) * (cell + 2 * line + 2 * gap);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t component = 3 * field + k;
      const QRectF square(maps.left() + gap + static_cast<double>(k) * (cell + gap), top + line, cell, cell);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(square.left(), top, cell, line), Qt::AlignCenter,
                       QString::fromLatin1(kNames[component]));
      if (sheet.maps[component].present && sheet.side > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(square, mapImage(sheet, component));
      } else {
        painter.setPen(Qt::gray);
        painter.drawRect(square);
        painter.drawText(square, Qt::AlignCenter,
                         QStringLiteral("no .%1").arg(QString::fromLatin1(kNames[component]).toLower()));
      }
    }
    // The row's colour bar and its ends.
    const QRectF bar(maps.left() + gap, top + line + cell + gap / 2, 3 * cell + 2 * gap, line * 0.45);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    // Qt blends linearly between stops, so 17 of them follow the curved colour map closely where
    // two would show only its ends.
    for (int s = 0; s <= 16; ++s) gradient.setColorAt(s / 16.0, colourOf(s / 16.0, sheet.signed_values));
    painter.fillRect(bar, gradient);
    painter.setPen(Qt::black);
    const QRectF ends(bar.left(), bar.bottom(), bar.width(), line);
    painter.drawText(ends, Qt::AlignLeft | Qt::AlignTop, figure(sheet.lo[field]));
    painter.drawText(ends, Qt::AlignRight | Qt::AlignTop, figure(sheet.hi[field]));
    painter.drawText(ends, Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromLatin1(field == 0 ? "E: " : "H: ") +
                         QString::fromLatin1(FieldQuantityCaption(sheet.quantity)));
  }
  // Painted before the restore, so it starts with the sheet's font and a black pen.
  paintTransversePicture(painter, vectors, sheet.picture);
  painter.restore();
}

QImage renderModeSheet(const ModeSheet& sheet, const std::vector<ModeMatch>& best, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintModeSheet(painter, QRectF(QPointF(0, 0), QSizeF(size)), sheet, best);
  return image;
}

void saveModeSheet(const ModeSheet& sheet, const std::vector<ModeMatch>& best, const QString& path,
                   QSize size) {
  const QRectF target(QPointF(0, 0), QSizeF(size));
  savePaintedPicture(path, size, QString::fromStdString(sheet.name), [&](QPainter& painter) {
    if (pictureFormatOf(path) == PictureFormat::kPng) painter.setRenderHint(QPainter::Antialiasing, true);
    paintModeSheet(painter, target, sheet, best);
  });
}

}  // namespace qbem::ui
