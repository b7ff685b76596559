#pragma once
// assembleApng: an animated PNG from PNG files of equal size, one frame each, played in a loop.
//
// An animated PNG is a PNG whose first frame is its ordinary image (IHDR, IDAT), so a viewer that
// knows no animation shows the first frame. After IHDR an "acTL" chunk gives the frame count and
// the number of plays (0: forever); each frame is announced by an "fcTL" chunk (its sequence
// number, size, offset 0, 0, delay numerator and denominator in seconds, dispose "none", blend
// "source") and carries its compressed data: the first frame in IDAT chunks, the others in
// "fdAT" chunks, which are IDAT data after a sequence number of their own. fcTL and fdAT chunks
// share one running sequence number from 0. The frames' compressed data are taken from their
// PNGs as they are, so every frame decodes to exactly its PNG's pixels.

#include <QByteArray>
#include <vector>

namespace qbem::ui {

// Throws Error when a frame is not a PNG, or differs from the first in size or pixel format.
QByteArray assembleApng(const std::vector<QByteArray>& frames, int delay_ms);

// The chunks of a PNG file, for the tests and the assembly: type (4 letters) and data.
struct PngChunk {
  QByteArray type, data;
};
std::vector<PngChunk> pngChunks(const QByteArray& png);

}  // namespace qbem::ui
