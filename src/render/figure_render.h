#pragma once
// Painting the figure-window models with Qt Gui only (no widgets), shared by the figure windows on
// screen and by the headless picture export.
//
// A picture's user scale maps its top-left corner (left, top) onto the target's top-left and its
// bottom-right corner (right, bottom) onto the target's bottom-right, so y grows downward as the
// drawing routines expect. Segments are drawn in display-list order, one drawLines call per run of
// equal colour, antialiased with cosmetic one-pixel pens (render/picture_lines.h), into an image
// in bands of rows on the kept worker threads, pixel for pixel as one pass paints them.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "overview/figures.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"
#include "render/window_colours.h"

class QPainter;

namespace qbem::ui {

inline QColor toQColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// Draws every segment of `picture` into `target` (in the painter's coordinates), the whole drawing
// fitted in and the zoom on top (render/picture_mapping.h), with what the view options add to a
// contour map (render/map_decorations.h); every option off, the default, adds nothing.
void paintPicture(QPainter& painter, const Picture& picture, const QRectF& target,
                  const PictureZoom& zoom = {}, const ViewOptions& options = {});
// The picture on a white image of `size` logical pixels at the device pixel ratio `dpr`.
QImage renderPicture(const Picture& picture, QSize size, qreal dpr = 1.0, const PictureZoom& zoom = {},
                     const ViewOptions& options = {});

// The font of a figure window's label: 9.75 pt, the six captions of SixFigs 11.25 pt.
QFont figureLabelFont(const FigureWindow& window, const FigureLabel& label);
// Where a label stands: its given width and height, or the size of its caption when not given.
QRect figureLabelRect(const FigureWindow& window, const FigureLabel& label, QSize size = {});
// A label high enough for two lines of its font (Label1 of SingleFig) wraps its caption.
bool figureLabelWraps(const FigureWindow& window, const FigureLabel& label);
// Paints a label's caption whole and within the window. A wrapping label breaks the caption into
// the full lines its height holds, preferably after a path separator; a one-line label may run on
// to the right of its width up to the window's edge. A caption longer than that room shows its
// start and its end with "…" in place of the middle, so a file name keeps its folder and its name.
void paintFigureLabel(QPainter& painter, const FigureWindow& window, const FigureLabel& label,
                      QSize size = {});

// The client area of a figure window in logical pixels at its designed size; everything of it but
// the pictures' lines (grey ground, frames, white picture surfaces, labels); and the whole of it as
// the window shows it. An empty `size` paints the designed size; another size stretches the
// designed places to it (the pictures and frames grow, the labels keep their font and move along).
QSize figureWindowSize(const FigureWindow& window);
void paintFigureChrome(QPainter& painter, const FigureWindow& window, QSize size = {});
void paintFigureWindow(QPainter& painter, const FigureWindow& window, QSize size = {},
                       const ViewOptions& options = {});
// A designed place of the window stretched to a client area of `size` (empty: the designed size).
QRect figurePlace(const FigureWindow& window, const TwipRect& place, QSize size = {});

// The kinds of picture file, by the name's ending (any case): ".svg", ".pdf", anything else PNG.
enum class PictureFormat { kPng, kSvg, kPdf };
PictureFormat pictureFormatOf(const QString& path);

// Writes a picture's encoded bytes to `path` as every file of the system is written: complete
// under a temporary, then renamed into place, links followed only as the kernel would follow them
// (io/atomic_file.h). Throws Error naming the file.
void writePictureBytes(const QString& path, const QByteArray& bytes);
// Paints through `paint` into `path` as SVG, PDF or PNG (by its ending, pictureFormatOf) of `size`
// logical pixels, PNG at the device pixel ratio `dpr`, and writes it as writePictureBytes does; a
// PNG larger than the memory or the side bound allows is refused first. Throws Error naming the
// file.
void savePaintedPicture(const QString& path, QSize size, const QString& title,
                        const std::function<void(QPainter&)>& paint, qreal dpr = 1.0);

// Writes a picture of `size` logical pixels, or a whole figure window, to `path` in the format its
// name gives. A PNG is painted at `dpr` device pixels per logical pixel; SVG and PDF are drawings
// of `size` points. Lines keep their one-pixel width whatever the size. Written under a temporary
// name and renamed when complete; throws Error naming the file and the reason.
// Refuses (throws Error naming `path`) a PNG of `pixels` that is larger than kMaxPictureSide a
// side or needs more memory than `available` (nullopt: nothing says), before anything is
// allocated, so a picture too large gives one message instead of a failed painting.
void checkPictureMemory(const QString& path, QSize pixels, std::optional<std::uint64_t> available);

void savePictureFile(const Picture& picture, QSize size, const QString& path, const PictureZoom& zoom = {},
                     qreal dpr = 1.0, const ViewOptions& options = {});
void saveFigureWindowFile(const FigureWindow& window, const QString& path, QSize size = {},
                          const ViewOptions& options = {});
// Any drawing so: `paint` draws on white at `size` logical pixels (PNG at one device pixel each).
void savePaintedFile(const QString& path, QSize size, const QString& title,
                     const std::function<void(QPainter&)>& paint);

}  // namespace qbem::ui
