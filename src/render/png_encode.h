#pragma once
// encodePng: a picture as the bytes of a PNG file, quickly, for pictures of line drawings.
//
// The file holds the image's pixels exactly (8-bit RGB, or RGBA where the image has an alpha
// channel) and its resolution; only how they are packed differs from a general encoder's. Each row
// is filtered with "Up" (its difference from the row above), which leaves a white ground and
// vertical runs as zeros, and the rows are compressed in strips on the kept worker threads at
// a low compression level: each strip is a run of deflate blocks ending on a byte boundary, so
// the strips put together are one zlib stream, whose checksum is combined from theirs.

#include <QByteArray>
#include <QImage>

namespace qbem::ui {

// Empty for an empty image. Throws std::bad_alloc when memory runs out, the compression
// library's own included.
QByteArray encodePng(const QImage& image);

}  // namespace qbem::ui
