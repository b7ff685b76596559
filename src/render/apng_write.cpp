/*
 * Splits PNG files into chunks and joins the chunks of several into one animated PNG, without
 * decompressing any pixels. assembleApng takes every frame through pngChunks, which rejects a
 * malformed one by throwing, and writes its output through AppendChunk, which adds length and
 * checksum. The first frame supplies the header and the descriptive chunks for the whole file; the
 * later ones contribute image data only.
 */
#include "render/apng_write.h"

#include <zlib.h>

#include <cstdint>
#include <string>

#include "core/error.h"

namespace qbem::ui {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Given explicitly because the literal also holds a terminating zero, which is not part of the
// signature.
constexpr int kSignatureSize = 8;

std::uint32_t ReadBigEndian(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype k) {
    // The step through unsigned char prevents sign extension: where char is signed, byte 0x89
    // would otherwise widen to 0xFFFFFF89 and spoil the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k]));
  };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

void AppendBigEndian(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>(value >> 24));
  out.append(static_cast<char>(value >> 16 & 0xff));
  out.append(static_cast<char>(value >> 8 & 0xff));
  out.append(static_cast<char>(value & 0xff));
}

void AppendShort(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value >> 8));
  out.append(static_cast<char>(value & 0xff));
}

// The length counts the data alone, while the CRC covers type and data, hence the + 4. `type` must
// point to at least four characters.
void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  // Taken only after both appends, since an append may move the buffer and leave an earlier
  // pointer dangling.
  const auto* typed = reinterpret_cast<const Bytef*>(out.constData() + start);
  AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(data.size() + 4))));
}

}  // namespace

std::vector<PngChunk> pngChunks(const QByteArray& png) {
  if (png.size() < kSignatureSize || png.left(kSignatureSize) != QByteArray(kSignature, kSignatureSize)) {
    throw Error("A frame of the animation is not a PNG picture");
  }
  std::vector<PngChunk> chunks;
  qsizetype at = kSignatureSize;
  // A chunk has 12 bytes besides its data: length, type and CRC, four each. An empty IEND
  // therefore just fits at the end of the file.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = ReadBigEndian(png, at);
    // Compared with the bytes that remain, so a huge length cannot overflow a sum. A cut-off chunk
    // ends the loop, and the missing IEND then raises the error below.
    if (length > static_cast<std::uint32_t>(png.size() - at - 12)) break;
    chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
    at += 12 + static_cast<qsizetype>(length);
  }
  if (chunks.empty() || chunks.front().type != "IHDR" || chunks.back().type != "IEND") {
    throw Error("A frame of the animation is not a complete PNG picture");
  }
  return chunks;
}

QByteArray assembleApng(const std::vector<QByteArray>& frames, int delay_ms) {
  if (frames.empty()) throw Error("An animation needs at least one frame");
  const std::vector<PngChunk> first = pngChunks(frames.front());
  const QByteArray& header = first.front().data;
  if (header.size() != 13) throw Error("A frame of the animation has a damaged PNG header");
  const std::uint32_t width = ReadBigEndian(header, 0), height = ReadBigEndian(header, 4);

  QByteArray out(kSignature, kSignatureSize);
  AppendChunk(out, "IHDR", header);
  QByteArray control;
  AppendBigEndian(control, static_cast<std::uint32_t>(frames.size()));
  AppendBigEndian(control, 0);  // plays forever
  AppendChunk(out, "acTL", control);
  // The first frame's ancillary chunks before its data (its resolution, say) describe the file.
  for (const PngChunk& chunk : first) {
    // Stopping at the first IDAT leaves out whatever follows the image data, including IEND, which
    // must come last in the new file.
    if (chunk.type == "IDAT") break;
    if (chunk.type != "IHDR") AppendChunk(out, chunk.type.constData(), chunk.data);
  }

  std::uint32_t sequence = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const std::vector<PngChunk> chunks = k == 0 ? first : pngChunks(frames[k]);
    // Compares all 13 header bytes, so bit depth, colour type and interlacing must match as well
    // as the size: the file has a single IHDR for all frames.
    if (chunks.front().data != header) {
      throw Error("Frame " + std::to_string(k + 1) +
                  " of the animation differs from the first in size or format");
    }
    QByteArray frame_control;
    // Three frames of one IDAT each number their chunks fcTL 0; fcTL 1, fdAT 2; fcTL 3, fdAT 4.
    // The first frame's IDAT takes no number.
    AppendBigEndian(frame_control, sequence++);
    AppendBigEndian(frame_control, width);
    AppendBigEndian(frame_control, height);
    AppendBigEndian(frame_control, 0);
    AppendBigEndian(frame_control, 0);
    AppendShort(frame_control, static_cast<std::uint16_t>(delay_ms));
    // A denominator of 1000 makes the numerator milliseconds: 40 stands for 40/1000 s.
    AppendShort(frame_control, 1000);
    frame_control.append('\0');  // dispose: none
    frame_control.append('\0');  // blend: source
    AppendChunk(out, "fcTL", frame_control);
    for (const PngChunk& chunk : chunks) {
      if (chunk.type != "IDAT") continue;
      if (k == 0) {
        AppendChunk(out, "IDAT", chunk.data);
      } else {
        // Each IDAT becomes one fdAT of its own, so the compressed stream keeps its order and its
        // divisions.
        QByteArray data;
        AppendBigEndian(data, sequence++);
        data.append(chunk.data);
        AppendChunk(out, "fdAT", data);
      }
    }
  }
  AppendChunk(out, "IEND", QByteArray());
  return out;
}

}  // namespace qbem::ui
