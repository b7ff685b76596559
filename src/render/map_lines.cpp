#include "render/map_lines.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace qbem::ui {
namespace {

// A QTransform without perspective, applied inline: the lines' ends are many.
struct Affine {
  double m11, m12, m21, m22, dx, dy;
  explicit Affine(const QTransform& t)
      : m11(t.m11()), m12(t.m12()), m21(t.m21()), m22(t.m22()), dx(t.dx()), dy(t.dy()) {}
  QPointF operator()(QPointF p) const {
    return {m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy};
  }
};

// Joins the contour segments of each level into lines through their shared ends. Two segments
// meet where they end on the same cell edge at the same level (core/picture_descriptions.h): the edge
// 2 of a cell is the edge 4 of the next cell to the right, the edge 3 of a cell the edge 1 of the
// cell above. Each end on a shared edge gets a key that both sides of the edge agree on, the
// lower or left cell's number and the level's place in the pass order, and the contour stage hands
// out the ends of each side in the order of that key; so the pairs are found by walking the two
// sides together, with no search and no sort.
// The directions in which a chord from the last point kept may run while it passes within the
// tolerance of every point passed over since (see contourLines).
struct Thinning {
  bool bounded = false;  // no point farther than the tolerance passed over yet
  QPointF low, high;     // the wedge's sides
  double reach = 0;      // the squared distance of the farthest point passed over

  bool admits(QPointF v) const {
    if (v.x() * v.x() + v.y() * v.y() < reach) return false;
    if (!bounded) return true;
    return low.x() * v.y() - low.y() * v.x() >= 0 && v.x() * high.y() - v.y() * high.x() >= 0 &&
           low.x() * v.x() + low.y() * v.y() > 0;
  }
  // Takes in the point `v` (relative to the kept point) as passed over.
  void narrow(QPointF v, double tolerance) {
    const double d2 = v.x() * v.x() + v.y() * v.y();
    reach = std::max(reach, d2);
    if (d2 <= tolerance * tolerance) return;  // every chord passes close enough
    // v turned either way by the angle whose sine is tolerance / |v|, both scaled by |v|^2:
    // only the directions count.
    const double r = std::sqrt(d2 - tolerance * tolerance), t = tolerance;
    const QPointF turned_high(r * v.x() - t * v.y(), t * v.x() + r * v.y());
    const QPointF turned_low(r * v.x() + t * v.y(), -t * v.x() + r * v.y());
    if (!bounded) {
      low = turned_low;
      high = turned_high;
      bounded = true;
      return;
    }
    if (low.x() * turned_low.y() - low.y() * turned_low.x() > 0) low = turned_low;
    if (turned_high.x() * high.y() - turned_high.y() * high.x() > 0) high = turned_high;
  }
};

}  // namespace

ContourLines contourLines(const Picture& picture, const MapDescription& map, const QTransform& to_surface,
                          bool with_level_zero, double tolerance) {
  ContourLines lines;
  const std::size_t begin = map.first_segment + kFrameSides;
  const std::vector<ContourPiece>& pieces = map.pieces;
  const std::size_t count = pieces.size();
  if (!map.field || map.field->points_y < 2 || begin + count > picture.lines().size() ||
      begin + count != map.end_segment) {
    return lines;
  }
  const auto rows = static_cast<uint64_t>(map.field->points_y - 1);  // cells per column
  const Affine affine(to_surface);
  const std::vector<Segment>& segments = picture.lines();
  // End e of contour segment k on the surface.
  const auto at = [&](int64_t end) {
    const Segment& s = segments[begin + static_cast<std::size_t>(end / 2)];
    return (end & 1) == 0 ? affine(QPointF(s.x1, s.y1)) : affine(QPointF(s.x2, s.y2));
  };
  // Ends beyond any surface (millions of pixels) are left off with those that are not numbers;
  // the first are kept apart, as they may still cross the surface. The contour lines lie within
  // the frame, whose corners are the ends of its sides: when those all land nearer, so does every
  // end, and only the numbers need a look.
  constexpr double kFar = 1e7;
  const auto near = [&](QPointF p) { return std::abs(p.x()) < kFar && std::abs(p.y()) < kFar; };
  bool all_near = true;
  for (std::size_t side = map.first_segment; side < begin; ++side) {
    const Segment& s = segments[side];
    all_near = all_near && near(affine(QPointF(s.x1, s.y1))) && near(affine(QPointF(s.x2, s.y2)));
  }
  std::vector<char> used(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Segment& s = segments[begin + k];
    used[k] = (!with_level_zero && pieces[k].level() == 0) |
              !(std::isfinite(s.x1) & std::isfinite(s.y1) & std::isfinite(s.x2) & std::isfinite(s.y2));
  }
  if (!all_near) {
    for (std::size_t k = 0; k < count; ++k) {
      if (used[k]) continue;
      const int64_t end = 2 * static_cast<int64_t>(k);
      used[k] = !(near(at(end)) && near(at(end + 1)));
      if (used[k]) lines.loose.push_back(static_cast<uint32_t>(k));
    }
  }

  // The ends on each kind of edge (0 to 3 for the edges 1 to 4), in the stage's order, each with
  // the key of its shared edge: the number of the cell below or to the left of it in the high
  // half, the level's place in the pass order (0, s, 2s ... before -s, -2s ...) in the low. Ends
  // on the grid's border share their edge with no cell and are left out. The ends of all four
  // kinds share one buffer, counted out first.
  struct Side {
    uint64_t key;
    uint32_t end;  // 2 k + e for end e of contour segment k
  };
  const auto place = [](int32_t level) {
    return level >= 0 ? static_cast<uint64_t>(level)
                      : (uint64_t{1} << 31) + static_cast<uint64_t>(-static_cast<int64_t>(level));
  };
  // Calls f(edge, key, end) for every usable end on a shared edge, in the stage's order.
  const auto for_each_end = [&](auto&& f) {
    uint64_t column_first = 0, column = 0;  // of the cell at hand, whose column the record walks on
    for (std::size_t k = 0; k < count; ++k) {
      if (used[k]) continue;
      const ContourPiece piece = pieces[k];
      const uint64_t cell = piece.cell;
      while (cell >= column_first + rows) {
        column_first += rows;
        ++column;
      }
      const uint64_t level = place(piece.level());
      for (int e = 0; e < 2; ++e) {
        const auto end = static_cast<uint32_t>(2 * k + static_cast<std::size_t>(e));
        switch (const int edge = piece.edge(e)) {
          case 0:  // edge 1: the edge 3 of the cell below, none in the first row
            if (cell != column_first) f(edge, (cell - 1) << 32 | level, end);
            break;
          case 3:  // edge 4: the edge 2 of the cell to the left, none in the first column
            if (column != 0) f(edge, (cell - rows) << 32 | level, end);
            break;
          default:
            f(edge, cell << 32 | level, end);
            break;
        }
      }
    }
  };
  std::array<std::size_t, 5> kind_start{};  // of each kind's ends in the buffer
  for_each_end([&](int edge, uint64_t, uint32_t) { ++kind_start[static_cast<std::size_t>(edge) + 1]; });
  for (std::size_t edge = 0; edge < 4; ++edge) kind_start[edge + 1] += kind_start[edge];
  const std::unique_ptr<Side[]> sides(new Side[kind_start[4] + 1]);
  std::array<std::size_t, 4> fill{kind_start[0], kind_start[1], kind_start[2], kind_start[3]};
  for_each_end([&](int edge, uint64_t key, uint32_t end) {
    sides[fill[static_cast<std::size_t>(edge)]++] = {key, end};
  });
  // Equal keys are the two ends of one crossing, whatever the order of the record; in another
  // order than the stage's some pairs would only be missed.
  std::vector<int32_t> partner(2 * count, -1);
  for (const auto& [one, other] : {std::pair{1, 3}, std::pair{2, 0}}) {
    const Side *a = sides.get() + kind_start[one], *a_end = sides.get() + kind_start[one + 1];
    const Side *b = sides.get() + kind_start[other], *b_end = sides.get() + kind_start[other + 1];
    while (a != a_end && b != b_end) {
      if (a->key < b->key) {
        ++a;
      } else if (b->key < a->key) {
        ++b;
      } else {
        partner[a->end] = static_cast<int32_t>(b->end);
        partner[b->end] = static_cast<int32_t>(a->end);
        ++a;
        ++b;
      }
    }
  }

  lines.points.reserve(count / 2 + 64);
  lines.along.reserve(count / 2 + 64);
  for (std::size_t k = 0; k < count; ++k) {
    if (used[k]) continue;
    // Back from this segment's first end to the line's first segment (or round a closed line
    // once), then forward along the line from there.
    int64_t first = 2 * static_cast<int64_t>(k);
    for (;;) {
      const int64_t other = partner[first];
      if (other < 0 || used[other / 2] || static_cast<std::size_t>(other / 2) == k) break;
      first = other ^ 1;
    }
    const auto start = static_cast<uint32_t>(lines.points.size());
    QPointF kept = at(first);  // the last point kept
    double along = 0;
    lines.points.push_back(kept);
    lines.along.push_back(along);
    const auto keep = [&](QPointF p) {
      const QPointF d = p - kept;
      along += std::sqrt(d.x() * d.x() + d.y() * d.y());
      lines.points.push_back(p);
      lines.along.push_back(along);
      kept = p;
    };
    // The points passed over since the last one kept bound the chords that may replace them: a
    // chord from the kept point must run within the tolerance of each, that is, inside the wedge
    // of directions from the kept point that pass that close to all of them, and reach at least
    // as far as the farthest. `low` and `high` are the wedge's clockwise and counter-clockwise
    // sides, relative to the kept point (y downward makes them the other way round on screen).
    Thinning wedge;
    QPointF last = kept;  // the point passed over last
    for (int64_t end = first;;) {
      used[end / 2] = 1;
      end ^= 1;  // leave the segment by its other end
      const QPointF p = at(end);
      if (tolerance <= 0) {
        keep(p);
      } else {
        if (!wedge.admits(p - kept)) {
          keep(last);
          wedge = Thinning();
        }
        wedge.narrow(p - kept, tolerance);
        last = p;
      }
      const int64_t other = partner[end];
      if (other < 0 || used[other / 2]) break;
      end = other;
    }
    if (tolerance > 0) keep(last);
    lines.runs.push_back({pieces[k].level(), start, static_cast<uint32_t>(lines.points.size()) - start,
                          static_cast<uint32_t>(k)});
  }
  return lines;
}

}  // namespace qbem::ui
