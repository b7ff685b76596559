#include "render/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/parallel_for.h"

namespace qbem::ui {
namespace {

// Low: a line drawing on a white ground is mostly zeros after the Up filter, which every level
// packs alike; the higher levels only take longer over the few busy rows.
constexpr int kLevel = 1;
// A small window and hash table: the matches that count lie within a row or two, and a strip's
// compressor then takes some 20 KB instead of 256 KB.
constexpr int kWindowBits = 12;
constexpr int kMemoryLevel = 5;
// Strips of at least this many bytes, so a small picture stays on one or a few threads.
constexpr std::size_t kMinStripBytes = std::size_t{256} << 10;
constexpr uint8_t kFilterUp = 2;

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t size) {
  put32(out, static_cast<uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + start, out.size() - start);
  put32(out, static_cast<uint32_t>(crc));
}

// One row's bytes as the file stores them, R G B (A) per pixel.
void rowBytes(const QImage& image, int y, int channels, uint8_t* out) {
  if (channels == 3 && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      out[0] = static_cast<uint8_t>(qRed(pixels[x]));
      out[1] = static_cast<uint8_t>(qGreen(pixels[x]));
      out[2] = static_cast<uint8_t>(qBlue(pixels[x]));
      out += 3;
    }
    return;
  }
  std::memcpy(out, image.constScanLine(y), static_cast<std::size_t>(image.width()) * channels);
}

struct Strip {
  std::unique_ptr<uint8_t[]> deflated;  // not zeroed: only what deflate writes is touched
  std::size_t deflated_size = 0;
  uLong adler = 1;
  uLong raw_size = 0;
  bool failed = false;
};

// Filters and deflates rows [first, last) as raw deflate blocks: ending on a byte boundary
// (a sync flush), or the stream's final block for the last strip.
void deflateStrip(const QImage& image, int channels, int first, int last, bool final_strip, Strip& strip) {
  const std::size_t row_size = static_cast<std::size_t>(image.width()) * channels;
  std::vector<uint8_t> above(row_size), row(row_size);  // the row above the first is zeros
  std::vector<uint8_t> filtered((row_size + 1) * static_cast<std::size_t>(last - first));
  if (first > 0) rowBytes(image, first - 1, channels, above.data());
  uint8_t* out = filtered.data();
  for (int y = first; y < last; ++y) {
    rowBytes(image, y, channels, row.data());
    *out++ = kFilterUp;
    for (std::size_t k = 0; k < row_size; ++k) out[k] = static_cast<uint8_t>(row[k] - above[k]);
    out += row_size;
    std::swap(row, above);
  }
  strip.raw_size = static_cast<uLong>(filtered.size());
  strip.adler = adler32_z(adler32(0L, Z_NULL, 0), filtered.data(), filtered.size());

  z_stream z{};
  const int init = deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();  // carried to the caller by ParallelFor
  if (init != Z_OK) {
    strip.failed = true;
    return;
  }
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(filtered.size())) + 16;
  try {
    strip.deflated.reset(new uint8_t[bound]);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = strip.deflated.get();
  z.avail_out = static_cast<uInt>(bound);
  const int result = deflate(&z, final_strip ? Z_FINISH : Z_SYNC_FLUSH);
  if (result == Z_MEM_ERROR) {
    deflateEnd(&z);
    throw std::bad_alloc();
  }
  strip.failed = final_strip ? result != Z_STREAM_END : (result != Z_OK || z.avail_in != 0);
  strip.deflated_size = bound - z.avail_out;
  deflateEnd(&z);
}

}  // namespace

QByteArray encodePng(const QImage& source) {
  if (source.isNull()) return {};
  const bool alpha = source.hasAlphaChannel();
  QImage image = source;
  if (alpha) {
    image = source.convertToFormat(QImage::Format_RGBA8888);
  } else if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32) {
    image = source.convertToFormat(QImage::Format_RGB888);
  }
  if (image.isNull()) throw std::bad_alloc();  // no memory for the converted copy
  const int channels = alpha ? 4 : 3;
  const int height = image.height();

  const std::size_t bytes =
      (static_cast<std::size_t>(image.width()) * channels + 1) * static_cast<std::size_t>(height);
  const int strips = static_cast<int>(std::clamp<std::size_t>(
      std::min<std::size_t>(static_cast<std::size_t>(HardwareThreads()), bytes / kMinStripBytes), 1,
      static_cast<std::size_t>(std::max(height, 1))));
  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  ParallelFor(0, strips, strips, [&](int k) {
    const int first = static_cast<int>(static_cast<long long>(height) * k / strips);
    const int last = static_cast<int>(static_cast<long long>(height) * (k + 1) / strips);
    deflateStrip(image, channels, first, last, k == strips - 1, parts[static_cast<std::size_t>(k)]);
  });

  std::vector<uint8_t> idat;
  idat.push_back(0x78);  // deflate, a window of at most 32 KB (the strips use less)
  idat.push_back(0x01);  // the fastest level; the check bits make the pair a multiple of 31
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const Strip& part : parts) {
    if (part.failed) return {};
    idat.insert(idat.end(), part.deflated.get(), part.deflated.get() + part.deflated_size);
    adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.raw_size));
  }
  put32(idat, static_cast<uint32_t>(adler));

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(image.width()));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(),
                {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});  // depth, colour, -, -, no interlace
  putChunk(png, "IHDR", header.data(), header.size());
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
    std::vector<uint8_t> physical;
    put32(physical, static_cast<uint32_t>(image.dotsPerMeterX()));
    put32(physical, static_cast<uint32_t>(image.dotsPerMeterY()));
    physical.push_back(1);  // per metre
    putChunk(png, "pHYs", physical.data(), physical.size());
  }
  putChunk(png, "IDAT", idat.data(), idat.size());
  putChunk(png, "IEND", nullptr, 0);
  return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

}  // namespace qbem::ui
