// The field data file reader.
//
// Layout. Plain text, a sequence of number items: item 1 (not used), item 2 (grid points per
// side), then one (real, imaginary) pair per grid point, i outer and j inner, so the pair of point
// (i, j) is pair number (i-1)*data_y + j. Exactly data_x * data_y pairs are read; whatever follows
// them (more pairs, a trailing comma, an end-of-file mark, junk) is never looked at.
//
// Separators. Between two items stands a run of blanks, tabs, carriage returns and line feeds
// holding at most one comma. A blank therefore separates items ("1 .5" is two items, 1 and 0.5);
// two commas with nothing but blanks between them enclose an empty item, and a comma before the
// first item does too: both are refused, since an empty place in a grid has no value to show.
// A byte-order mark (EF BB BF) at the very start is skipped.
//
// Line ends. LF, CR LF and a lone CR each end one line; line numbers in messages count them that
// way, so CR-only files report the lines a text editor shows. Lines are only counted when a
// message needs them: the hot walk does not track them.
//
// Items. Decimal numbers as the system's one decimal reader, DecimalFromChars (core/number.h), reads
// them (std::from_chars in general format, with the short ones read on the spot to the same value),
// plus an optional leading "+" (which from_chars does not take). An item must end at a
// separator or at the end of the text: "1.5abc", "&H10", quoted texts and anything else that is not a whole
// decimal number is refused with its line and its place on the line. "nan", "inf" and "infinity", which
// from_chars would accept, are refused as not finite; a value beyond the double range (1e999) is refused as
// too large, while one below the smallest subnormal (1e-999) reads as 0 of its sign, which is what it is for
// any drawing.
//
// Quantities. Amplitude and Intensity take the imaginary part in single precision: the sum is
// re*re (double) plus the float32 im widened and squared. An imaginary part beyond the float32
// range, or a sum that overflows, is refused with its line rather than drawn as infinity.

#include "fielddata/field_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/parallel_for.h"
#include "io/bounded_read.h"
#include "io/mapped_file.h"

namespace qbem {

std::ostream& operator<<(std::ostream& out, FieldQuantity quantity) {
  return out << FieldQuantityCaption(quantity);
}

const char* FieldQuantityCaption(FieldQuantity quantity) {
  switch (quantity) {
    case FieldQuantity::kAmplitude:
      return "Amplitude";
    case FieldQuantity::kRealPart:
      return "Real part";
    case FieldQuantity::kImaginaryPart:
      return "Imaginary part";
    case FieldQuantity::kIntensity:
      return "Intensity";
  }
  return "?";
}

namespace {

// --- reading the file --------------------------------------------------------------------------

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// Where a field data file that is not there was looked for: the folder of its path made absolute
// (a relative name is looked for in the working folder, which the user may not know), or that the
// folder itself is missing.
std::string WhereLookedFor(const std::string& path) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(path, ec);
  if (ec) return std::string();
  folder = folder.lexically_normal().parent_path();
  if (!std::filesystem::is_directory(folder, ec))
    return " (the folder " + Quoted(folder.string()) + " does not exist)";
  return " (looked for in the folder " + Quoted(folder.string()) + ")";
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// --- the item walk -----------------------------------------------------------------------------

enum CharClass : uint8_t { kItemChar = 0, kBlank = 1, kComma = 2 };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> classes{};
  classes[static_cast<unsigned char>(' ')] = kBlank;
  classes[static_cast<unsigned char>('\t')] = kBlank;
  classes[static_cast<unsigned char>('\r')] = kBlank;
  classes[static_cast<unsigned char>('\n')] = kBlank;
  classes[static_cast<unsigned char>(',')] = kComma;
  return classes;
}
constexpr std::array<uint8_t, 256> kCharClass = MakeCharClasses();

inline uint8_t ClassOf(char c) {
  return kCharClass[static_cast<unsigned char>(c)];
}

std::string_view SkipByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Where an item stands, worked out only when a message needs it.
struct ItemPlace {
  std::size_t line = 1;
  std::size_t item = 1;  // place of the item on its line, from 1
  std::string text;      // the item as written, shortened and with control bytes escaped
};

ItemPlace Locate(const char* begin, const char* end, const char* at) {
  ItemPlace place;
  const char* line_start = begin;
  for (const char* p = begin; p < at; ++p) {
    if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) {
      ++place.line;
      line_start = p + 1;
    }
  }
  for (const char* p = line_start; p < at; ++p) {
    if (ClassOf(*p) == kItemChar && (p == line_start || ClassOf(p[-1]) != kItemChar)) ++place.item;
    // An empty item between two commas still takes a place on the line.
    if (*p == ',' && p > line_start) {
      const char* q = p - 1;
      while (q > line_start && ClassOf(*q) == kBlank) --q;
      if (*q == ',') ++place.item;
    }
  }
  constexpr std::size_t kMaxShown = 40;
  const char* p = at;
  for (; p < end && ClassOf(*p) == kItemChar && place.text.size() < kMaxShown; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7f) {
      constexpr char kHex[] = "0123456789ABCDEF";
      place.text += "\\x";
      place.text += kHex[c >> 4];
      place.text += kHex[c & 15];
    } else {
      place.text += static_cast<char>(c);
    }
  }
  if (p < end && ClassOf(*p) == kItemChar) place.text += "...";
  return place;
}

class ItemReader {
 public:
  ItemReader(std::string_view text, const std::string& path)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), path_(path) {}
  // A reader of part of a text, which begins after `items_before` items of the whole.
  ItemReader(const char* begin, const char* end, const std::string& path, std::size_t items_before)
      : begin_(begin), p_(begin), end_(end), commas_allowed_(items_before == 0 ? 0 : 1), path_(path) {}

  // Reads the next item; false when the text holds no more. Inlined into each quantity's loop,
  // which it dominates.
  [[gnu::always_inline]] bool Next(double& value) {
    int commas = 0;
    while (p_ != end_) {
      const uint8_t c = ClassOf(*p_);
      if (c == kItemChar) break;
      if (c == kComma && ++commas > commas_allowed_) FailEmptyItem(p_);
      ++p_;
    }
    if (p_ == end_) return false;
    commas_allowed_ = 1;
    item_ = p_;
    const char* first = p_;
    if (*first == '+') {
      ++first;
      if (first != end_ && *first == '-') FailAt(item_, "is not a number");
    }
    const auto [stop, ec] = DecimalFromChars(first, end_, value);
    if (ec != std::errc()) {
      if (ec != std::errc::result_out_of_range) FailAt(item_, "is not a number");
      FailAt(item_, "is too large for a number (beyond 1.7E+308)");
    }
    if (!std::isfinite(value)) FailAt(item_, "is not a finite number");
    if (stop != end_ && ClassOf(*stop) == kItemChar) FailAt(item_, "is not a number");
    p_ = stop;
    return true;
  }

  // The item just read.
  const char* item() const { return item_; }

  [[noreturn]] void FailAt(const char* at, const std::string& what) const {
    const ItemPlace place = Locate(begin_, end_, at);
    throw Error("Field data file " + Quoted(path_) + ", line " + std::to_string(place.line) + ", item " +
                std::to_string(place.item) + ": \"" + place.text + "\" " + what);
  }

 private:
  [[noreturn]] void FailEmptyItem(const char* comma) const {
    const ItemPlace place = Locate(begin_, end_, comma);
    throw Error("Field data file " + Quoted(path_) + ", line " + std::to_string(place.line) +
                ": an empty item " +
                (commas_allowed_ == 0 ? "before the first number" : "between two commas") +
                "; every item must be a number");
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const char* item_ = nullptr;
  int commas_allowed_ = 0;  // no comma before the first item, one between two items
  const std::string& path_;
};

std::size_t CountItems(std::string_view text, const std::string& path, std::size_t limit) {
  ItemReader reader(text, path);
  std::size_t count = 0;
  double value = 0;
  while (count < limit && reader.Next(value)) ++count;
  return count;
}

std::string PairsText(std::size_t pairs) {
  return std::to_string(pairs) + (pairs == 1 ? " value pair" : " value pairs");
}

// `items` is the number of items the text holds in all, header included.
[[noreturn]] void FailTooFewPairs(const std::string& path, std::size_t items, int data_x, int data_y) {
  const std::size_t needed = static_cast<std::size_t>(data_x) * static_cast<std::size_t>(data_y);
  if (items < 2) {
    throw Error("Field data file " + Quoted(path) + " holds " +
                (items == 0 ? std::string("no number") : std::string("only one number")) +
                ": it must start with two header items, then " + PairsText(needed) + " for a grid of " +
                std::to_string(data_x) + " x " + std::to_string(data_y) + " points (\"Data X,Y\")");
  }
  const std::size_t data_items = items - 2;
  const std::size_t pairs = data_items / 2;
  throw Error("Field data file " + Quoted(path) +
              (pairs == 0 ? " holds no value pairs" : " holds only " + PairsText(pairs)) +
              (data_items % 2 ? " and a lone real part" : "") +
              " after its two header items, but a grid of " + std::to_string(data_x) + " x " +
              std::to_string(data_y) + " points (\"Data X,Y\") needs " + std::to_string(needed));
}

// Items of the text before the pair of point (i, j): the two header items and the earlier pairs.
std::size_t ItemsBefore(int i, int j, int data_y) {
  return 2 + 2 * (static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(data_y) +
                  static_cast<std::size_t>(j - 1));
}

// The quantity of a pair; false for a pair that cannot be drawn (FillQuantity
// names the fault).
template <FieldQuantity kQuantity>
inline bool PairValue(double re, double im, double& out) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  if constexpr (kQuantity == FieldQuantity::kRealPart) {
    out = re;
  } else if constexpr (kQuantity == FieldQuantity::kImaginaryPart) {
    out = im;
  } else {
    if (!(std::fabs(im) <= kFloatMax)) return false;
    const double im_single = static_cast<float>(im);
    const double sum = re * re + im_single * im_single;
    out = kQuantity == FieldQuantity::kIntensity ? sum : std::sqrt(sum);
    if (!std::isfinite(out)) return false;
  }
  return true;
}

template <FieldQuantity kQuantity>
void FillQuantity(ItemReader& reader, const std::string& path, int data_x, int data_y, Grid2D<double>& full) {
  for (int i = 1; i <= data_x; ++i) {
    double* row = &full(static_cast<std::size_t>(i), 0);
    for (int j = 1; j <= data_y; ++j) {
      double re = 0, im = 0;
      if (!reader.Next(re)) FailTooFewPairs(path, ItemsBefore(i, j, data_y), data_x, data_y);
      const char* re_item = reader.item();
      if (!reader.Next(im)) FailTooFewPairs(path, ItemsBefore(i, j, data_y) + 1, data_x, data_y);
      if (!PairValue<kQuantity>(re, im, row[j])) {
        if (!(std::fabs(im) <= std::numeric_limits<float>::max())) {
          reader.FailAt(reader.item(), std::string("is too large for the single precision in which ") +
                                           FieldQuantityCaption(kQuantity) +
                                           " takes the imaginary part (at most 3.4E+38)");
        }
        reader.FailAt(re_item, std::string("and its imaginary part give an ") +
                                   FieldQuantityCaption(kQuantity) + " beyond the range of numbers");
      }
    }
  }
}

// --- parsing in parallel ---------------------------------------------------------------------
//
// A big text is cut into pieces, which count their items (the maximal runs of item bytes) in
// rounds from the start until the grid's items are all found, so that nothing past the round
// holding the last needed pair is touched. The counts give every piece the number of its first
// item; each cut is then moved to the end of an item it falls in, and every piece reads its items
// into their grid points at once.
// A pair whose real part ends one piece and whose imaginary part begins the next is joined after
// both. The values come from the same reading and the same arithmetic as the walk from the start,
// so they are the same. Whatever looks wrong (a fault in any piece, a run of separators across a
// cut holding more commas than allowed, too few items) gives up, and the walk from the start
// reads the text again and reports the fault where it stands.

constexpr std::size_t kParallelBytes = std::size_t{4} << 20;  // smaller texts are read in one walk
constexpr std::size_t kMinPieceBytes = std::size_t{1} << 20;

struct Piece {
  const char* begin;
  const char* end;
  std::size_t first_item = 0;  // items of the text before the piece
  std::size_t items = 0;
  double lead = 0;  // the imaginary part that begins the piece, when its real part ends the one before
  bool has_lead = false;
  bool failed = false;
};

std::size_t CountItemRuns(const char* p, const char* end, bool after_item) {
  std::size_t n = 0;
  for (; p != end; ++p) {
    const bool item = ClassOf(*p) == kItemChar;
    n += item && !after_item ? 1 : 0;
    after_item = item;
  }
  return n;
}

template <FieldQuantity kQuantity>
void ReadPiece(Piece& piece, const std::string& path, std::size_t needed_items, int data_y,
               Grid2D<double>& full) {
  ItemReader reader(piece.begin, piece.end, path, piece.first_item);
  const std::size_t last = std::min(piece.first_item + piece.items, needed_items);
  const auto point = [&](std::size_t pair) -> double& {
    return full(pair / static_cast<std::size_t>(data_y) + 1, pair % static_cast<std::size_t>(data_y) + 1);
  };
  std::size_t n = piece.first_item;
  double value = 0;
  for (; n < last && n < 2; ++n) {
    if (!reader.Next(value)) return void(piece.failed = true);
  }
  if (n < last && (n - 2) % 2 == 1) {  // an imaginary part first
    double im = 0;
    if (!reader.Next(im)) return void(piece.failed = true);
    if constexpr (kQuantity == FieldQuantity::kImaginaryPart) {
      point((n - 2) / 2) = im;
    } else {
      piece.lead = im;
      piece.has_lead = true;
    }
    ++n;
  }
  for (; n + 1 < last; n += 2) {
    double re = 0, im = 0;
    if (!reader.Next(re) || !reader.Next(im)) return void(piece.failed = true);
    if (!PairValue<kQuantity>(re, im, point((n - 2) / 2))) return void(piece.failed = true);
  }
  if (n < last) {  // a real part last: its pair is finished after the next piece is read
    double re = 0;
    if (!reader.Next(re)) return void(piece.failed = true);
    if constexpr (kQuantity != FieldQuantity::kImaginaryPart) point((n - 2) / 2) = re;
  }
}

// Commas in the run of separators around `at` (a cut between two pieces).
int CommasAround(const char* begin, const char* end, const char* at) {
  int commas = 0;
  for (const char* p = at; p != begin && ClassOf(p[-1]) != kItemChar; --p) commas += p[-1] == ',' ? 1 : 0;
  for (const char* p = at; p != end && ClassOf(*p) != kItemChar; ++p) commas += *p == ',' ? 1 : 0;
  return commas;
}

template <FieldQuantity kQuantity>
bool ParseInPieces(std::string_view text, const std::string& path, int data_x, int data_y, int threads,
                   Grid2D<double>& full) {
  const std::size_t needed_items =
      2 + 2 * static_cast<std::size_t>(data_x) * static_cast<std::size_t>(data_y);
  if (threads < 2 || text.size() < 2 * kMinPieceBytes) return false;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const std::size_t max_pieces = std::size_t(threads) * 4;

  // Counted in rounds, each as long as all before it, until the grid's items are found: the text
  // after the last needed pair (however long) is never touched beyond the round that holds that
  // pair. A cut may fall inside an item here; the item is counted where it begins.
  std::vector<Piece> pieces;
  std::size_t items = 0;
  std::size_t round_bytes = std::max(2 * needed_items, std::size_t(threads) * kMinPieceBytes);
  for (const char* from = begin; from != end && items < needed_items;) {
    const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(end - from), round_bytes);
    const std::size_t count = std::clamp<std::size_t>(span / kMinPieceBytes, 1, max_pieces);
    const std::size_t first = pieces.size();
    for (std::size_t k = 1; k <= count; ++k) {
      const char* to = k == count ? from + span : from + span / count * k;
      pieces.push_back({k == 1 ? from : pieces.back().end, to});
    }
    const int round_workers = std::min<int>(threads, static_cast<int>(count));
    ParallelFor(static_cast<int>(first), static_cast<int>(pieces.size()), round_workers, [&](int k) {
      Piece& piece = pieces[static_cast<std::size_t>(k)];
      piece.items = CountItemRuns(piece.begin, piece.end,
                                  piece.begin != begin && ClassOf(piece.begin[-1]) == kItemChar);
    });
    for (std::size_t k = first; k < pieces.size(); ++k) {
      pieces[k].first_item = items;
      items += pieces[k].items;
    }
    from += span;
    round_bytes = static_cast<std::size_t>(from - begin);
  }
  if (items < needed_items) return false;
  if (pieces.size() < 2) return false;

  // Each piece that is read begins where an item begins or a run of separators does: an item cut
  // in two goes whole to the piece it begins in. Only a needed item is followed to its end, and a
  // run of item bytes longer than any number is left to the walk from the start.
  constexpr std::size_t kLongestItem = 4096;
  for (std::size_t k = 1; k < pieces.size() && pieces[k].first_item <= needed_items; ++k) {
    const char* cut = pieces[k].begin;
    const char* const limit = cut + std::min<std::size_t>(static_cast<std::size_t>(end - cut), kLongestItem);
    if (ClassOf(cut[-1]) != kItemChar) continue;
    while (cut != limit && ClassOf(*cut) == kItemChar) ++cut;
    if (cut == limit && cut != end) return false;
    if (cut > pieces[k].end) return false;
    pieces[k - 1].end = cut;
    pieces[k].begin = cut;
  }
  const int workers = std::min<int>(threads, static_cast<int>(pieces.size()));
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    if (piece.first_item >= needed_items) break;
    if (CommasAround(begin, end, piece.begin) > (piece.first_item == 0 ? 0 : 1)) return false;
  }
  ParallelFor(0, static_cast<int>(pieces.size()), workers, [&](int k) {
    Piece& piece = pieces[static_cast<std::size_t>(k)];
    if (piece.first_item >= needed_items) return;
    try {
      ReadPiece<kQuantity>(piece, path, needed_items, data_y, full);
    } catch (const Error&) {
      piece.failed = true;
    }
  });
  for (const Piece& piece : pieces) {
    if (piece.failed) return false;
    if (!piece.has_lead) continue;
    const std::size_t pair = (piece.first_item - 2) / 2;
    double& point =
        full(pair / static_cast<std::size_t>(data_y) + 1, pair % static_cast<std::size_t>(data_y) + 1);
    if (!PairValue<kQuantity>(point, piece.lead, point)) return false;
  }
  return true;
}

bool ParseInPieces(std::string_view text, const std::string& path, int data_x, int data_y,
                   FieldQuantity quantity, int threads, Grid2D<double>& full) {
  if (threads <= 0) threads = text.size() < kParallelBytes ? 1 : HardwareThreads();
  if (threads < 2) return false;
  switch (quantity) {
    case FieldQuantity::kAmplitude:
      return ParseInPieces<FieldQuantity::kAmplitude>(text, path, data_x, data_y, threads, full);
    case FieldQuantity::kRealPart:
      return ParseInPieces<FieldQuantity::kRealPart>(text, path, data_x, data_y, threads, full);
    case FieldQuantity::kImaginaryPart:
      return ParseInPieces<FieldQuantity::kImaginaryPart>(text, path, data_x, data_y, threads, full);
    case FieldQuantity::kIntensity:
      return ParseInPieces<FieldQuantity::kIntensity>(text, path, data_x, data_y, threads, full);
  }
  return false;
}

}  // namespace

FieldFileText ReadFieldFileText(const std::string& path) {
  if (path.empty()) {
    throw Error("No field data file: the box \"Input File Name (*.ex etc.)\" is empty");
  }
  // Without O_NONBLOCK, opening a named pipe would wait for a writer that may never come; the
  // file type is checked before anything is read, and reads of a regular file never block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    throw Error("Cannot open the field data file " + Quoted(path) + ": " + std::strerror(error) +
                (error == ENOENT || error == ENOTDIR ? WhereLookedFor(path) : std::string()));
  }
  FdCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw Error("Cannot read the field data file " + Quoted(path) + ": " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) throw Error("The field data file " + Quoted(path) + " is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw Error("The field data file " + Quoted(path) + " is not a regular file");

  // Mapped, the parse touches only the pages its pairs stand on. An empty file has nothing to
  // map, and a file system (or an address-space limit) that refuses the mapping gets a plain read.
  const auto size = static_cast<std::size_t>(info.st_size);
  if (static_cast<off_t>(size) == info.st_size) {
    if (std::optional<MappedFile> mapped = MapWholeFile(fd, size)) return std::move(*mapped);
  }

  std::string text;
  try {
    text.resize(size);
  } catch (const std::bad_alloc&) {
    throw Error("The field data file " + Quoted(path) + " is too large to read (" +
                std::to_string(info.st_size) + " bytes)");
  } catch (const std::length_error&) {
    throw Error("The field data file " + Quoted(path) + " is too large to read (" +
                std::to_string(info.st_size) + " bytes)");
  }
  // A file that shrank since it was opened gives what is there.
  try {
    text.resize(ReadUpTo(fd, text.data(), text.size()));
  } catch (const Error& e) {
    throw Error("Cannot read the field data file " + Quoted(path) + ": " + e.what());
  }
  return FieldFileText(std::move(text));
}

FieldFileHeader ReadFieldFileHeader(const std::string& path) {
  const FieldFileText text = ReadFieldFileText(path);
  ItemReader reader(SkipByteOrderMark(text.view()), path);
  FieldFileHeader header;
  if (!reader.Next(header.first) || !reader.Next(header.grid_size)) {
    throw Error("Field data file " + Quoted(path) + " does not start with two header items");
  }
  return header;
}

void CheckLeadingItems(std::string_view prefix, const std::string& path, std::size_t count) {
  prefix = SkipByteOrderMark(prefix);
  const std::size_t cut = prefix.find_last_of(" ,\t\r\n");
  if (cut == std::string_view::npos) {
    throw Error("Field data file " + Quoted(path) +
                " does not start with a number: its first item runs on past its first " +
                std::to_string(prefix.size()) + " bytes");
  }
  ItemReader reader(prefix.substr(0, cut), path);
  double value = 0;
  for (std::size_t k = 0; k < count && reader.Next(value); ++k) {
  }
}

void ParseFieldData(std::string_view text, const std::string& path, int data_x, int data_y,
                    FieldQuantity quantity, Grid2D<double>& full, int threads) {
  text = SkipByteOrderMark(text);
  const std::size_t needed = static_cast<std::size_t>(data_x) * static_cast<std::size_t>(data_y);
  if (text.size() / kMinBytesPerPair < needed) {
    // The pairs cannot all be there: count what is (validating it) without allocating the grid.
    FailTooFewPairs(path, CountItems(text, path, 2 + 2 * needed), data_x, data_y);
  }
  try {
    full.Allocate(static_cast<std::size_t>(data_x), static_cast<std::size_t>(data_y));
  } catch (const std::bad_alloc&) {
    throw Error("Not enough memory for the grid of " + std::to_string(data_x) + " x " +
                std::to_string(data_y) + " points of field data file " + Quoted(path));
  }

  if (ParseInPieces(text, path, data_x, data_y, quantity, threads, full)) return;
  ItemReader reader(text, path);
  double header = 0;
  if (!reader.Next(header) || !reader.Next(header))
    FailTooFewPairs(path, CountItems(text, path, 2), data_x, data_y);
  switch (quantity) {
    case FieldQuantity::kAmplitude:
      FillQuantity<FieldQuantity::kAmplitude>(reader, path, data_x, data_y, full);
      break;
    case FieldQuantity::kRealPart:
      FillQuantity<FieldQuantity::kRealPart>(reader, path, data_x, data_y, full);
      break;
    case FieldQuantity::kImaginaryPart:
      FillQuantity<FieldQuantity::kImaginaryPart>(reader, path, data_x, data_y, full);
      break;
    case FieldQuantity::kIntensity:
      FillQuantity<FieldQuantity::kIntensity>(reader, path, data_x, data_y, full);
      break;
  }
}

}  // namespace qbem
