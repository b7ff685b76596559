#pragma once
// Painting a picture's display list: the pass in paint order that maps each finite segment onto
// the surface and hands runs of one colour to the painter, antialiased with cosmetic one-pixel
// pens, on the calling thread or in bands of rows on the kept worker threads.
//
// Bands. An image painted by the raster engine is cut into bands of device rows, each painted
// by its own painter on the same pixels with the band as its clip. Every pixel then receives the
// same lines in the same order, each blended onto what the lines before it left, as one painter
// would give it, so the image is the same to the last bit:
//   - a one-pixel antialiased line is laid out against the device's bounds alone, never against
//     the clip (a painter on a band-sized image, or one moved by a translation, would lay a line
//     crossing the band's edge out from another start, and its pixels would differ);
//   - the clip only decides which of the line's pixels are written, and each pixel's blend reads
//     that pixel alone;
//   - a band paints every line that can reach one of its rows: a line's pixels lie at most one
//     row beyond its ends' rows, and kDeviceReach keeps more room than that.
// A band walks the display list in blocks of a few dozen segments with their extent and passes
// over the blocks beyond its rows whole. The segments of a wireframe's runs go to the painter as
// polylines: the engine lays out each segment of a polyline exactly as the line between the same
// two points, mapping each point once (see LineBatch::addRun).
// Only a plain painter on an RGB32 or premultiplied ARGB32 image is cut (no clip of its own, no
// view transform, no rotation, full opacity, source-over): anything else (SVG, PDF, a widget),
// and a small list, is painted in one pass of single lines, the way the system has always painted
// it. The band edges follow where the blocks lie, so each band has about as many segments.

#include <QRectF>
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "render/picture_mapping.h"

class QPainter;

namespace qbem::ui {

class MapPainter;
class WireframeThinning;

// Paints the segments of `picture` mapped by `mapping`, clipped to `target` (painter
// coordinates), in the colours and order `decorations` gives, on up to `threads` threads (0: as
// many as the list and the cores are worth; 1: the calling thread alone). The pixels are the same
// for every thread count. Returns the number of bands painted: 1 for one pass, 0 for no segments.
// With `thinning`, the wireframe's runs and pieces on grid lines it does not keep are passed over.
int paintPictureLines(QPainter& painter, const Picture& picture, const PictureMapping& mapping,
                      const QRectF& target, const MapPainter& decorations, int threads = 0,
                      const WireframeThinning* thinning = nullptr);

}  // namespace qbem::ui
