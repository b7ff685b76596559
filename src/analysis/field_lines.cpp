#include "analysis/field_lines.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace qbem {
namespace {

constexpr double kLinesAcrossDiameter = 14;
constexpr double kStepsPerSeparation = 10;
constexpr double kTestShare = 0.5;       // a line stops this share of the separation from another
constexpr double kSelfDistance = 3;      // separations along a line before it may stop at itself
constexpr double kCloseAfter = 2;        // separations along a line before it may close on its seed
constexpr double kCriticalShare = 1e-3;  // of the largest |F|: a critical point
constexpr int kMaxSteps = 100000;        // per direction: a bound, far beyond any line's length

// The points drawn so far, in square cells of the separation's size, for the nearest-line tests.
class PointIndex {
 public:
  explicit PointIndex(double cell) : cell_(cell) {}
  struct Entry {
    Vector2 p;
    int line;
    double arc;
  };
  void Add(Vector2 p, int line, double arc) { cells_[Key(p)].push_back(Entry{p, line, arc}); }
  // Whether a point of another line lies within `distance` (<= the cell) of p, or one of `line`'s
  // own points further back than `own_gap` along it.
  bool Near(Vector2 p, double distance, int line, double arc, double own_gap) const {
    const long long ci = Cell(p.x), cj = Cell(p.y);
    for (long long di = -1; di <= 1; ++di) {
      for (long long dj = -1; dj <= 1; ++dj) {
        const auto it = cells_.find(Pack(ci + di, cj + dj));
        if (it == cells_.end()) continue;
        for (const Entry& e : it->second) {
          if (e.line == line && std::abs(arc - e.arc) <= own_gap) continue;
          if (std::hypot(e.p.x - p.x, e.p.y - p.y) < distance) return true;
        }
      }
    }
    return false;
  }

 private:
  long long Cell(double x) const { return static_cast<long long>(std::floor(x / cell_)); }
  static long long Pack(long long i, long long j) { return i * 1000003LL + j; }
  long long Key(Vector2 p) const { return Pack(Cell(p.x), Cell(p.y)); }
  double cell_;
  std::unordered_map<long long, std::vector<Entry>> cells_;
};

class Tracer {
 public:
  Tracer(const InstantField& field, double separation)
      : field_(field), d_(separation), h_(separation / kStepsPerSeparation), index_(separation) {}

  std::vector<FieldLine> Run() {
    if (!(field_.largest() > 0)) return {};
    // The sweep's points stand every d / 2 from the centre, within the disk and the grid.
    const double c = field_.centre(), sweep = d_ / 2;
    const double reach = std::min(field_.radius(), c - 1);
    const double first = c - std::floor(reach / sweep) * sweep, last = c + reach;
    for (double u = first; u <= last; u += sweep) {
      for (double v = first; v <= last; v += sweep) {
        if (TryLine(Vector2{u, v})) Spread();
      }
    }
    return std::move(lines_);
  }

 private:
  // The unit direction of the field, or none near a critical point.
  bool Direction(Vector2 p, Vector2& dir) const {
    const Vector2 f = field_.At(p.x, p.y);
    const double n = std::hypot(f.x, f.y);
    if (n < kCriticalShare * field_.largest()) return false;
    dir = {f.x / n, f.y / n};
    return true;
  }

  bool Step(Vector2 p, double sign, Vector2& next) const {
    Vector2 k1, k2, k3, k4;
    const double s = sign * h_;
    if (!Direction(p, k1)) return false;
    if (!Direction({p.x + s / 2 * k1.x, p.y + s / 2 * k1.y}, k2)) return false;
    if (!Direction({p.x + s / 2 * k2.x, p.y + s / 2 * k2.y}, k3)) return false;
    if (!Direction({p.x + s * k3.x, p.y + s * k3.y}, k4)) return false;
    next = {p.x + s / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x),
            p.y + s / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y)};
    return true;
  }

  bool InGrid(Vector2 p) const {
    const double top = static_cast<double>(field_.side());
    return p.x >= 1 && p.y >= 1 && p.x <= top && p.y <= top;
  }

  bool Seedable(Vector2 p) const {
    Vector2 dir;
    return field_.Inside(p.x, p.y) && InGrid(p) && Direction(p, dir) && !index_.Near(p, d_ * 0.999, -1, 0, 0);
  }

  // Where the segment from p (inside) to q (outside) meets the wall.
  Vector2 OnWall(Vector2 p, Vector2 q) const {
    const double c = field_.centre(), r = field_.radius();
    const double px = p.x - c, py = p.y - c, dx = q.x - p.x, dy = q.y - p.y;
    const double a = dx * dx + dy * dy, b = 2 * (px * dx + py * dy), k = px * px + py * py - r * r;
    const double t =
        a > 0 ? std::clamp((-b + std::sqrt(std::max(0.0, b * b - 4 * a * k))) / (2 * a), 0.0, 1.0) : 0;
    return {p.x + t * dx, p.y + t * dy};
  }

  // One direction from the seed; `own` holds the line's points so far with their arcs.
  void Follow(Vector2 seed, double sign, int id, PointIndex& own, std::vector<Vector2>& out,
              bool& closed) const {
    Vector2 p = seed;
    double arc = 0, nearest = 0;
    bool approaching = false;  // back near the seed after a long way: closing, or passing it by
    for (int k = 0; k < kMaxSteps; ++k) {
      Vector2 q;
      if (!Step(p, sign, q)) return;
      if (!field_.Inside(q.x, q.y)) {
        out.push_back(OnWall(p, q));
        return;
      }
      // A wall beyond the grid (a radius larger than the grid's): the grid's edge ends the line.
      if (!InGrid(q)) return;
      arc += h_;
      const double to_seed = std::hypot(q.x - seed.x, q.y - seed.y);
      if (sign > 0 && arc > kCloseAfter * d_ && to_seed < kTestShare * d_) {
        if (approaching && to_seed > nearest) {
          // Past the nearest approach: a loop when it came within a step or two of the seed.
          if (nearest < 2 * h_) {
            closed = true;
            out.push_back(seed);
          }
          return;
        }
        approaching = true;
        nearest = to_seed;
        out.push_back(q);
        p = q;
        continue;
      }
      const double signed_arc = sign * arc;
      if (index_.Near(q, kTestShare * d_, id, signed_arc, 0) ||
          own.Near(q, kTestShare * d_, id, signed_arc, kSelfDistance * d_)) {
        return;
      }
      own.Add(q, id, signed_arc);
      out.push_back(q);
      p = q;
    }
  }

  bool TryLine(Vector2 seed) {
    if (!Seedable(seed)) return false;
    const int id = static_cast<int>(lines_.size());
    PointIndex own(d_);
    own.Add(seed, id, 0);
    std::vector<Vector2> forward, backward;
    bool closed = false;
    Follow(seed, +1, id, own, forward, closed);
    if (!closed) Follow(seed, -1, id, own, backward, closed);
    FieldLine line;
    line.closed = closed;
    line.points.assign(backward.rbegin(), backward.rend());
    line.points.push_back(seed);
    line.points.insert(line.points.end(), forward.begin(), forward.end());
    if (line.points.size() < 3) return false;  // a stub between lines draws nothing useful
    double arc = 0;
    for (std::size_t k = 0; k < line.points.size(); ++k) {
      if (k > 0)
        arc += std::hypot(line.points[k].x - line.points[k - 1].x, line.points[k].y - line.points[k - 1].y);
      index_.Add(line.points[k], id, arc);
    }
    lines_.push_back(std::move(line));
    pending_.push_back(static_cast<std::size_t>(id));
    return true;
  }

  // Seeds beside every line drawn, until none has room for another.
  void Spread() {
    while (!pending_.empty()) {
      const std::size_t id = pending_.front();
      pending_.pop_front();
      for (std::size_t k = 0; k + 1 < lines_[id].points.size(); ++k) {
        const Vector2 a = lines_[id].points[k], b = lines_[id].points[k + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0) continue;
        const Vector2 normal{-(b.y - a.y) / len * d_, (b.x - a.x) / len * d_};
        for (const double side : {1.0, -1.0}) TryLine(Vector2{a.x + side * normal.x, a.y + side * normal.y});
      }
    }
  }

  const InstantField& field_;
  double d_, h_;
  PointIndex index_;
  std::vector<FieldLine> lines_;
  std::deque<std::size_t> pending_;
};

}  // namespace

double DefaultLineSeparation(const InstantField& field) {
  return 2 * field.radius() / kLinesAcrossDiameter;
}

std::vector<FieldLine> TraceFieldLines(const InstantField& field, double separation) {
  if (!(separation > 0)) separation = DefaultLineSeparation(field);
  if (field.side() < 2 || !(separation > 0) || !std::isfinite(separation)) return {};
  return Tracer(field, separation).Run();
}

}  // namespace qbem
