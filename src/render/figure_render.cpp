/*
 * Paints figure windows, their labels and single pictures through QPainter, and saves such
 * paintings as PNG, SVG or PDF. Screen and file output run through the same paint functions; the
 * savers wrap them in a callback for saveDrawing, which picks the format from the path, draws into
 * memory and passes the finished bytes to writePictureBytes. Window geometry comes in designed
 * twips, and figurePlace maps it to the requested size, so frames, pictures and labels stretch
 * together. Label text keeps its font size and is wrapped or shortened to fit instead.
 */
#include "render/figure_render.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "core/error.h"
#include "fielddata/memory_check.h"
#include "io/atomic_file.h"
#include "overview/figures.h"
#include "render/fonts.h"
#include "render/map_decorations.h"
#include "render/map_layout.h"
#include "render/picture_lines.h"
#include "render/png_encode.h"
#include "render/twips.h"
#include "render/wireframe_thinning.h"

namespace qbem::ui {
namespace {

// Never returns, so callers can use it as the last step of a failing branch.
[[noreturn]] void failWrite(const QString& path, const QString& reason) {
  throw Error("Cannot write the picture file \"" + path.toStdString() + "\": " + reason.toStdString());
}

// Room kept free between a label that runs on and the window's right edge.
constexpr int kLabelMargin = 4;

// Lays `text` out in lines of `width`, breaking after "/" and "\" where it can and anywhere else
// where it must.
void layWrapped(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
  // The text is copied with an invisible break point after each slash, so a long path splits
  // between folders before it splits inside a name.
  QString breakable;
  breakable.reserve(text.size() * 2);
  for (QChar c : text) {
    breakable += c;
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) breakable += QChar(0x200B);  // zero-width space
  }
  layout.clearLayout();
  layout.setText(breakable);
  layout.setFont(font);
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  // An invalid line means the text is used up. Positions are relative to the layout, so the caller
  // chooses the origin when it draws the lines.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

// The SVG's font families with those every Linux viewer has after them: the windows' Gothic is a
// name that fontconfig maps to IPA P Gothic here, but another viewer looks the name up as it
// stands and replaces what it does not find.
QByteArray withFontFallbacks(const QByteArray& svg) {
  // Static, so the pattern is compiled once and shared by later calls.
  static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
  QString text = QString::fromUtf8(svg);
  QString out;
  out.reserve(text.size() + 4096);
  qsizetype from = 0;
  for (auto it = family.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(from, m.capturedStart() - from);
    const QString name = m.captured(1);
    // The toolkit's own "Sans Serif" becomes the generic family. Another name, such as Gothic,
    // becomes 'Gothic', 'IPAPGothic', 'IPA PGothic', sans-serif, in single quotes because the
    // attribute itself uses double ones.
    out += name == QLatin1String("Sans Serif")
               ? QStringLiteral("font-family=\"sans-serif\"")
               : QStringLiteral("font-family=\"'%1', 'IPAPGothic', 'IPA PGothic', sans-serif\"").arg(name);
    from = m.capturedEnd();
  }
  // Copies what follows the last match; with no match at all this is the whole text, unchanged.
  out += QStringView(text).mid(from);
  return out.toUtf8();
}

// Begins a painter on `device`, runs paint(painter) and ends the painter, for a vector picture
// whose engine writes what it holds when the painter ends. That last write may want memory as
// well: when painting or ending fails (no memory), the failure goes to the caller, and a painter
// whose end failed is let go unended instead of being ended once more by its destructor, where a
// second failure would end the process.
template <typename Paint>
void paintAndEnd(QPaintDevice& device, const QString& path, const QString& start_failure, Paint& paint) {
  // Held by pointer because a painter on the stack would always run its destructor, and release()
  // below has to be able to prevent that.
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(&device)) failWrite(path, start_failure);
  std::exception_ptr failure;
  try {
    paint(*painter);
  } catch (...) {
    // Kept instead of thrown on at once, since the painter must still be ended before the device
    // goes away.
    failure = std::current_exception();
  }
  try {
    painter->end();
  } catch (...) {
    // The first failure is the one reported; one from ending the painter counts only when the
    // painting itself succeeded.
    if (!failure) failure = std::current_exception();
    (void)painter.release();
  }
  if (failure) std::rethrow_exception(failure);
}

// Paints through `paint` into `path` as SVG, PDF or PNG of `size` logical pixels, atomically.
template <typename Paint>
void saveDrawing(const QString& path, QSize size, const QString& title, Paint paint, qreal dpr = 1.0) {
  // Drawn into memory first, then written as every file of the system is (io/atomic_file.h).
  QByteArray bytes;
  // Nothing reaches the disk until the drawing is complete, so a failure on the way leaves an
  // existing file at this path alone.
  QBuffer file(&bytes);
  if (!file.open(QIODevice::WriteOnly)) failWrite(path, file.errorString());
  const PictureFormat format = pictureFormatOf(path);
  if (format == PictureFormat::kPdf) {
    // One page of `size` points at 72 dots per inch, so a logical pixel is a point and the
    // one-pixel pens are one point wide.
    QPdfWriter writer(&file);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quenby EM"));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const auto lossless = [&paint](QPainter& painter) {
      painter.setRenderHint(QPainter::LosslessImageRendering, true);  // a filled map never as JPEG
      paint(painter);
    };
    paintAndEnd(writer, path, QStringLiteral("the PDF drawing could not be started"), lossless);
  } else if (format == PictureFormat::kSvg) {
    // The SVG goes into a buffer of its own because its font families are rewritten before it is
    // passed on.
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("Quenby EM"));
    paintAndEnd(generator, path, QStringLiteral("the SVG drawing could not be started"), paint);
    const QByteArray text = withFontFallbacks(svg.data());
    if (file.write(text) != text.size()) failWrite(path, file.errorString());
  } else {
    // Only PNG uses the ratio: 400 x 300 at 2 becomes 800 x 600 pixels, while the painting still
    // works in 400 x 300 logical units.
    const QSize pixels = size * dpr;
    // Asked before the allocation, so that a picture too large gives a message with its size and
    // not a bare allocation failure.
    checkPictureMemory(path, pixels, AvailableMemory());
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) checkPictureMemory(path, pixels, 0);  // what was there a moment ago is gone
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      paint(painter);
    }
    QByteArray png;
    try {
      png = encodePng(image);
    } catch (const std::bad_alloc&) {
      // Passing 0 bytes as available turns the failed allocation into the same readable message.
      checkPictureMemory(path, pixels, 0);  // the encoder found less than the image left
    }
    if (png.isEmpty()) failWrite(path, QStringLiteral("the picture could not be encoded"));
    if (file.write(png) != png.size()) failWrite(path, file.errorString());
  }
  file.close();
  // The buffer is closed and the drawing devices have been destroyed by now, so the bytes are
  // final.
  writePictureBytes(path, bytes);
}

}  // namespace

// Hands the painting over as it is, without a background: a PNG starts white, but SVG and PDF hold
// only what the callback draws.
void savePaintedPicture(const QString& path, QSize size, const QString& title,
                        const std::function<void(QPainter&)>& paint, qreal dpr) {
  saveDrawing(path, size, title, paint, dpr);
}

void writePictureBytes(const QString& path, const QByteArray& bytes) {
  // An empty result is refused here, so it cannot replace a good picture with an empty file.
  if (bytes.isEmpty()) failWrite(path, QStringLiteral("the picture could not be encoded"));
  AtomicFile file(QFile::encodeName(path).toStdString());
  file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // An exception from the write above skips the commit.
  file.Commit();
}

// Returns when the picture fits and throws otherwise. With no figure for the available memory,
// only the limit on the sides applies.
void checkPictureMemory(const QString& path, QSize pixels, std::optional<std::uint64_t> available) {
  // Computed in double because the product of two int sides can overflow: 50000 x 50000 is already
  // 2.5 billion.
  const double need = double(pixels.width()) * double(pixels.height()) * kPngBytesPerPixel;
  if (pixels.width() <= kMaxPictureSide && pixels.height() <= kMaxPictureSide &&
      (!available || need <= double(*available))) {
    return;
  }
  std::string reason = "a picture of " + std::to_string(pixels.width()) + " x " +
                       std::to_string(pixels.height()) + " pixels needs " +
                       MemoryText(static_cast<std::uint64_t>(need));
  // A side over the limit replaces the memory message, since more memory would not help.
  if (pixels.width() > kMaxPictureSide || pixels.height() > kMaxPictureSide) {
    reason = "a picture of " + std::to_string(pixels.width()) + " x " + std::to_string(pixels.height()) +
             " pixels is larger than " + std::to_string(kMaxPictureSide) + " pixels a side";
  } else {
    // Reached only when the memory test failed, so a value for the available memory is present.
    reason += " and " + MemoryText(available.value_or(0)) + " are available";
  }
  failWrite(path, QString::fromStdString(reason + "; choose a smaller size"));
}

// The comparison ignores case, and a path with another suffix or none falls through to PNG.
PictureFormat pictureFormatOf(const QString& path) {
  if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return PictureFormat::kSvg;
  if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return PictureFormat::kPdf;
  return PictureFormat::kPng;
}

// Paints one picture into the target in layers whose order matters: decorations below, their
// lines, the picture's own lines, then the decorations that must stay on top. The layout is
// computed once, and its mapping is shared by all layers so that they line up.
void paintPicture(QPainter& painter, const Picture& picture, const QRectF& target, const PictureZoom& zoom,
                  const ViewOptions& options) {
  if (picture.empty()) return;
  const PictureLayout layout = pictureLayout(picture, target, zoom, options);
  const std::optional<PictureMapping>& mapping = layout.mapping;
  // Without a mapping there are no coordinates to draw with, so the target is left untouched.
  if (!mapping) return;
  // The view options' additions to a map; nothing at all with every option off.
  const MapPainter decorations(picture, options,
                               QTransform(mapping->kx, 0, 0, mapping->ky, mapping->ox, mapping->oy),
                               layout.drawing, &layout);
  decorations.paintUnder(painter);
  decorations.paintLines(painter);
  const WireframeThinning thinning(picture, *mapping, options);
  paintPictureLines(painter, picture, *mapping, layout.drawing, decorations, 0, &thinning);
  decorations.paintOver(painter);
}

QImage renderPicture(const Picture& picture, QSize size, qreal dpr, const PictureZoom& zoom,
                     const ViewOptions& options) {
  QImage image(size * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintPicture(painter, picture, QRectF(QPointF(0, 0), QSizeF(size)), zoom, options);
  return image;
}

QFont figureLabelFont(const FigureWindow& window, const FigureLabel& label) {
  const bool six_caption = window.mode() == FigureMode::kSix && label.name.starts_with("lblPicture");
  return gothicFont(six_caption ? 11.25 : 9.75);
}

// Decided from the designed height, not the stretched one: with a line spacing of 16 pixels, a
// label 32 high wraps and one 31 high does not.
bool figureLabelWraps(const FigureWindow& window, const FigureLabel& label) {
  const QFontMetrics metrics(figureLabelFont(window, label));
  return label.place.height > 0 && px(label.place.height) >= 2 * metrics.lineSpacing();
}

// Position and width follow the window's size, but the height stays as designed because the font
// does not grow. A width or height of 0 means the label has none of its own, and the caption's
// measured size is used.
QRect figureLabelRect(const FigureWindow& window, const FigureLabel& label, QSize size) {
  const QFontMetrics metrics(figureLabelFont(window, label));
  const QRect stretched = figurePlace(window, label.place, size);
  QRect rect(stretched.topLeft(), QSize());
  const QString caption = QString::fromStdString(label.caption);
  rect.setWidth(label.place.width > 0 ? stretched.width() : metrics.horizontalAdvance(caption) + 2);
  rect.setHeight(label.place.height > 0 ? px(label.place.height) : metrics.height());
  return rect;
}

QSize figureWindowSize(const FigureWindow& window) {
  return {px(window.place().width), px(window.place().height)};
}

// Scales the edges and takes the width from them, so places that touch in the design still touch
// when stretched. From a width of 300 to 400, left 10 becomes 13 and right edge 35 becomes 47,
// giving a width of 34. At the designed size, or with an empty one, the place is returned
// unscaled.
QRect figurePlace(const FigureWindow& window, const TwipRect& place, QSize size) {
  const QRect designed = pxRect(place);
  const QSize full = figureWindowSize(window);
  if (size.isEmpty() || size == full) return designed;
  const double sx = double(size.width()) / full.width(), sy = double(size.height()) / full.height();
  const int left = int(std::lround(designed.left() * sx)), top = int(std::lround(designed.top() * sy));
  // Built from left plus width because QRect::right() is one less than the true edge.
  const int right = int(std::lround((designed.left() + designed.width()) * sx));
  const int bottom = int(std::lround((designed.top() + designed.height()) * sy));
  return {left, top, right - left, bottom - top};
}

void paintFigureChrome(QPainter& painter, const FigureWindow& window, QSize size) {
  if (size.isEmpty()) size = figureWindowSize(window);
  painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(kWindowGrey));
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  for (int n = 1; n <= window.picture_count(); ++n) {
    // A one-pixel pen draws a rectangle one pixel wider and higher than asked, so the frame is
    // made smaller to stay within its place.
    painter.drawRect(figurePlace(window, window.frame_place(n), size).adjusted(0, 0, -1, -1));
  }
  // A second loop, after the frames are drawn, so the white areas cover frame lines that run into
  // them.
  for (int n = 1; n <= window.picture_count(); ++n) {
    painter.fillRect(figurePlace(window, window.picture_place(n), size), Qt::white);
  }
  for (const FigureLabel& label : window.labels()) paintFigureLabel(painter, window, label, size);
}

void paintFigureLabel(QPainter& painter, const FigureWindow& window, const FigureLabel& label, QSize size) {
  const QString caption = QString::fromStdString(label.caption);
  if (caption.isEmpty()) return;
  const QFont font = figureLabelFont(window, label);
  const QFontMetricsF metrics(font);
  const QRect rect = figureLabelRect(window, label, size);
  const int window_width = size.isEmpty() ? px(window.place().width) : size.width();
  painter.save();
  painter.setPen(Qt::black);
  painter.setFont(font);
  if (!figureLabelWraps(window, label)) {
    // A single line may run past its own rectangle up to the window's margin. In a window 400
    // wide, a label at 20 with width 100 gets 376 pixels; only a longer caption loses its middle.
    const qreal room = std::max<qreal>(rect.width(), window_width - rect.left() - kLabelMargin);
    painter.drawText(QRectF(rect.left(), rect.top(), room, rect.height()), Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(caption, Qt::ElideMiddle, room));
    painter.restore();
    return;
  }
  // At least one line, even when the rectangle is lower than the font.
  const int line_count = std::max(1, static_cast<int>(rect.height() / metrics.lineSpacing()));
  QString shown = caption;
  QTextLayout layout;
  // The whole caption is tried first. If it needs too many lines, it is shortened to the width of
  // all lines together, then by a tenth less each time, because breaks leave lines partly empty.
  // With width 100 and two lines the limits are 200, 180, 162 and so on; below 100 the loop gives
  // up, so it always ends for a positive width.
  for (qreal room = rect.width() * line_count;; room *= 0.9) {
    layWrapped(layout, shown, font, rect.width());
    if (layout.lineCount() <= line_count || room < rect.width()) break;
    shown = metrics.elidedText(caption, Qt::ElideMiddle, room);
  }
  // The second condition matters when the loop gave up: surplus lines are dropped and not painted
  // below the label.
  for (int n = 0; n < layout.lineCount() && n < line_count; ++n) {
    layout.lineAt(n).draw(&painter, rect.topLeft());
  }
  painter.restore();
}

void paintFigureWindow(QPainter& painter, const FigureWindow& window, QSize size,
                       const ViewOptions& options) {
  // The chrome goes first because it fills the whole window and would cover the pictures.
  paintFigureChrome(painter, window, size);
  for (int n = 1; n <= window.picture_count(); ++n) {
    paintPicture(painter, window.PeekPicture(n), figurePlace(window, window.picture_place(n), size), {},
                 options);
  }
}

void savePictureFile(const Picture& picture, QSize size, const QString& path, const PictureZoom& zoom,
                     qreal dpr, const ViewOptions& options) {
  saveDrawing(
      path, size, QStringLiteral("Quenby EM picture"),
      [&](QPainter& painter) {
        // The background is painted explicitly since SVG and PDF pages start without one.
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        paintPicture(painter, picture, QRectF(QPointF(0, 0), QSizeF(size)), zoom, options);
      },
      dpr);
}

void saveFigureWindowFile(const FigureWindow& window, const QString& path, QSize size,
                          const ViewOptions& options) {
  // The size is settled here because saveDrawing needs real dimensions for the page or image, and
  // the callback must paint at the same ones.
  if (size.isEmpty()) size = figureWindowSize(window);
  saveDrawing(path, size, QString::fromStdString(window.caption()),
              [&](QPainter& painter) { paintFigureWindow(painter, window, size, options); });
}

// Unlike savePaintedPicture it lays a white background under the callback in all three formats,
// and a PNG has one pixel for each logical one.
void savePaintedFile(const QString& path, QSize size, const QString& title,
                     const std::function<void(QPainter&)>& paint) {
  saveDrawing(path, size, title, [&](QPainter& painter) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    paint(painter);
  });
}

}  // namespace qbem::ui
