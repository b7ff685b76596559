/*
 * Builds each export completely in memory as one string, then writes finished strings to disk as a
 * group. The CSV and .npy builders walk their grid in the same order, first index outer and second
 * inner, both from 1, so line k of a CSV and element k of its array are the same point. The
 * builders touch no file; only WriteFilesTogether does.
 */
#include "export/data_export.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <memory>

#include "io/atomic_file.h"

namespace qbem {
namespace {

// AppendDouble copies the bytes as they lie in memory, so on a big-endian machine the data would
// contradict the '<' in the header.
static_assert(std::endian::native == std::endian::little,
              "the .npy writer writes the machine's doubles as '<f8'");

// Without a precision argument to_chars gives the shortest round-trip form, with a point as
// decimal mark in any locale. That is at most 24 characters, so the buffer always suffices and the
// error code needs no test.
void AppendNumber(std::string& out, double value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

void AppendIndex(std::string& out, std::size_t value) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

void AppendDouble(std::string& out, double value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

// Zero or a negative count gives 0, which leaves an export with its header alone; converting a
// negative double to an unsigned type would be undefined.
std::size_t Side(const Number& n) {
  return n > 0 ? static_cast<std::size_t>(static_cast<double>(n)) : 0;
}

}  // namespace

std::string NpyHeader(std::string_view descr, std::size_t rows, std::size_t cols) {
  std::string dict = "{'descr': '" + std::string(descr) + "', 'fortran_order': False, 'shape': (" +
                     std::to_string(rows) + ", " + std::to_string(cols) + "), }";
  // Magic (6), version (2), length (2), then the dict padded with blanks and ended by a line feed
  // so that the data start on a multiple of 64 bytes.
  const std::size_t total = (10 + dict.size() + 1 + 63) / 64 * 64;
  // For "<f8", 3 rows and 4 columns the dict has 59 characters: total is 133 / 64 * 64 = 128, so
  // 58 blanks and the line feed bring the dict to 118.
  dict.append(total - 10 - dict.size() - 1, ' ');
  dict.push_back('\n');
  // The explicit length is needed because the literal holds a zero byte, where a plain C string
  // would end.
  std::string header("\x93NUMPY\x01\x00", 8);
  // The length counts the padding and the line feed, low byte first: 118 is written as 0x76 0x00.
  header.push_back(static_cast<char>(dict.size() & 0xff));
  header.push_back(static_cast<char>(dict.size() >> 8));
  return header + dict;
}

std::string SampledGridCsv(const Session& s) {
  const std::size_t px = Side(s.PointsX), py = s.PointsY > 0 ? static_cast<std::size_t>(s.PointsY) : 0;
  std::string out = "i,j,x,y,value\r\n";
  // The largest indices set the bound for every line. With 100 by 50 points a line has at most 3 +
  // 2 + 72 + 4 + 2 = 83 characters, so 415000 are reserved.
  out.reserve(out.size() +
              px * py * static_cast<std::size_t>(GridCsvLineBound(CsvIndexDigits(px) + CsvIndexDigits(py))));
  for (std::size_t i = 1; i <= px; ++i) {
    for (std::size_t j = 1; j <= py; ++j) {
      AppendIndex(out, i);
      out.push_back(',');
      AppendIndex(out, j);
      out.push_back(',');
      AppendNumber(out, s.GridX(i));
      out.push_back(',');
      AppendNumber(out, s.GridY(j));
      out.push_back(',');
      AppendNumber(out, s.ZData(i, j));
      out.append("\r\n");
    }
  }
  return out;
}

std::string SampledGridNpy(const Session& s) {
  const std::size_t px = Side(s.PointsX), py = s.PointsY > 0 ? static_cast<std::size_t>(s.PointsY) : 0;
  std::string out = NpyHeader("<f8", px, py);
  out.reserve(out.size() + px * py * 8);
  // The second index must run fastest to match 'fortran_order': False; with the loops exchanged,
  // the header would still look right but readers would get misplaced values.
  for (std::size_t i = 1; i <= px; ++i) {
    for (std::size_t j = 1; j <= py; ++j) AppendDouble(out, s.ZData(i, j));
  }
  return out;
}

std::string ComplexGridCsv(const ComplexGrid& g) {
  std::string out = "i,j,re,im\r\n";
  out.reserve(out.size() +
              g.side * g.side * static_cast<std::size_t>(FieldCsvLineBound(2 * CsvIndexDigits(g.side))));
  for (std::size_t i = 1; i <= g.side; ++i) {
    for (std::size_t j = 1; j <= g.side; ++j) {
      AppendIndex(out, i);
      out.push_back(',');
      AppendIndex(out, j);
      out.push_back(',');
      AppendNumber(out, g.re(i, j));
      out.push_back(',');
      AppendNumber(out, g.im(i, j));
      out.append("\r\n");
    }
  }
  return out;
}

std::string ComplexGridNpy(const ComplexGrid& g) {
  std::string out = NpyHeader("<c16", g.side, g.side);
  out.reserve(out.size() + g.side * g.side * 16);
  for (std::size_t i = 1; i <= g.side; ++i) {
    for (std::size_t j = 1; j <= g.side; ++j) {
      // A complex128 element is two doubles in a row, real part first, hence 16 bytes per point.
      AppendDouble(out, g.re(i, j));
      AppendDouble(out, g.im(i, j));
    }
  }
  return out;
}

void WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::unique_ptr<AtomicFile>> open;
  std::vector<AtomicFile*> group;
  for (const auto& [path, contents] : files) {
    // Held by pointer so that each AtomicFile stays at its address while the vector grows; group
    // keeps raw pointers to them. An exception here leaves before CommitTogether is reached.
    open.push_back(std::make_unique<AtomicFile>(path));
    open.back()->Write(contents);
    group.push_back(open.back().get());
  }
  // Every file on the disk before the first takes its name: all of them or none.
  CommitTogether(group);
}

}  // namespace qbem
