#include "export/gnuplot_script.h"

#include <algorithm>
#include <cmath>

#include "core/number.h"

namespace qbem {
namespace {

// A name as gnuplot reads it as data, whatever bytes it holds. Single-quoted strings are the one
// form gnuplot never looks into: no backquote command, no macro, no escape but '' for a quote. A
// line break would end the command, so each control byte is spliced in as a double-quoted octal
// escape of our own ('a'."\012".'b'); no byte of the name ever stands inside double quotes. The
// "./" in front keeps a name from reading as one of gnuplot's special files: "<cmd" (a command
// whose output is plotted), "|cmd" (an output piped to a command), "-" and "" (standard input, the
// last file).
std::string Literal(const std::string& name) {
  std::string out = "'./";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kOctal[] = "01234567";
      out += "'.\"\\";
      out += kOctal[byte >> 6];
      out += kOctal[(byte >> 3) & 7];
      out += kOctal[byte & 7];
      out += "\".'";
    } else {
      if (c == '\'') out.push_back('\'');
      out.push_back(c);
    }
  }
  return out + "'";
}

// A name inside a comment line: a control byte shown as '?', so no line break ends the comment
// and lets the rest of the name be read as a command.
std::string CommentText(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

// The command a comment proposes, quoted for a POSIX shell, so a user who pastes it runs gnuplot
// and nothing the name holds.
std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// "#rrggbb", as a colour name of gnuplot's, and 0xrrggbb, as a number for "linecolor rgb variable".
std::string HexDigits(Rgb c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const uint8_t v : {c.r, c.g, c.b}) {
    out.push_back(kHex[v >> 4]);
    out.push_back(kHex[v & 15]);
  }
  return out;
}
std::string ColourName(Rgb c) {
  return "\"#" + HexDigits(c) + "\"";
}

// The pictures' white ground: a level drawn in its colour (level 0) is not seen in the window,
// and the script leaves it out.
constexpr Rgb kGround{255, 255, 255};

// The colour runs of the levels as two arrays: the block after each run's last record and the
// run's colour (-1 for a level not seen), and a function that gives the colour of a block, finding
// its run by halving (a dozen steps for thousands of runs). A line of the script holds a few numbers, with
// gnuplot's continuation mark between lines.
std::string LevelColourArrays(const std::vector<ColourRun>& runs, std::size_t first_block) {
  constexpr std::size_t kPerLine = 12;
  const std::string count = std::to_string(runs.size());
  std::string ends = "array level_end[" + count + "] = [", colours = "array level_colour[" + count + "] = [";
  std::size_t block = first_block;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    block += runs[k].count;
    const char* gap = k == 0 ? "" : k % kPerLine == 0 ? ", \\\n  " : ", ";
    ends += gap + std::to_string(block);
    colours += gap + (runs[k].colour == kGround ? std::string("-1") : "0x" + HexDigits(runs[k].colour));
  }
  std::string s =
      "# The colour of each level record as its figure window draws it, -1 where it is not seen (level 0,\n"
      "# white on white): runs of records of one colour, each ending before the block in level_end.\n";
  s += ends + "]\n" + colours + "]\n";
  s += "level_run(b, lo, hi) = lo >= hi ? lo : (b < level_end[(lo + hi) / 2] ? level_run(b, lo, (lo + hi) / "
       "2) "
       ": level_run(b, (lo + hi) / 2 + 1, hi))\n";
  // Both points of a record, and the y and the colour of each, ask for the same block in a row:
  // the last answer is kept, so each record is looked up once.
  s += "level_seen_block = -1\nlevel_seen_colour = 0\n";
  s += "level_colour_of(b) = b == level_seen_block ? level_seen_colour : (level_seen_block = b, "
       "level_seen_colour = "
       "level_colour[level_run(b, 1, " +
       count + ")])\n";
  return s;
}

}  // namespace

std::string GnuplotScript(const std::string& xy_name, const GnuplotView& view, const XYFileParts& parts) {
  // Twips to pixels at twice the screen's 15 twips per pixel.
  const long width = std::max(16L, std::lround(view.width * 2 / 15));
  const long height = std::max(16L, std::lround(view.height * 2 / 15));
  double x_low = std::min(view.scale.left, view.scale.right),
         x_high = std::max(view.scale.left, view.scale.right);
  // Pictures have y pointing down and every drawing call negates y; the file holds y upward.
  double y_low = std::min(-view.scale.top, -view.scale.bottom),
         y_high = std::max(-view.scale.top, -view.scale.bottom);
  if (view.drawing) {
    const UserScale& d = *view.drawing;
    const double dx_low = std::min(d.left, d.right), dx_high = std::max(d.left, d.right);
    const double dy_low = std::min(-d.top, -d.bottom), dy_high = std::max(-d.top, -d.bottom);
    if (dx_low < x_low || dx_high > x_high || dy_low < y_low || dy_high > y_high) {
      // The window shows such a drawing whole, with a share of kFitMargin of its box free on
      // each side.
      constexpr double kFitMargin = 0.02;
      const double grow = 1 / (1 - 2 * kFitMargin);
      const double cx = (dx_low + dx_high) / 2, cy = (dy_low + dy_high) / 2;
      const double hx = (dx_high - dx_low) / 2 * grow, hy = (dy_high - dy_low) / 2 * grow;
      x_low = cx - hx;
      x_high = cx + hx;
      y_low = cy - hy;
      y_high = cy + hy;
    }
  }

  std::string s;
  s += "# Draws " + CommentText(xy_name) + " as its figure window shows it, into " + CommentText(xy_name) +
       ".png:\n";
  s += "#   gnuplot " + ShellWord(CommentText(xy_name) + ".gp") + "\n";
  s += "# Records: " + std::to_string(parts.frame) + " of the contour map's frame, " +
       std::to_string(parts.map) + " of its levels, " + std::to_string(parts.wireframe) +
       " of the wireframe.\n";
  s += "here = \"\"\n";
  s += "if (exists(\"ARG0\")) { do for [k = 1:strlen(ARG0)] { if (ARG0[k:k] eq \"/\") { here = ARG0[1:k] } } "
       "}\n";
  s += "if (strlen(here) > 0) { cd here }\n";
  s += "set terminal pngcairo size " + std::to_string(width) + "," + std::to_string(height) +
       " background rgb \"white\"\n";
  s += "set output " + Literal(xy_name + ".png") + "\n";
  s += "set margins 0, 0, 0, 0\n";
  s += "set size ratio -1\n";
  s += "unset border\nunset tics\nunset key\n";
  s += "set xrange [" + NumberToText(x_low) + ":" + NumberToText(x_high) + "]\n";
  s += "set yrange [" + NumberToText(y_low) + ":" + NumberToText(y_high) + "]\n";

  // The map's frame, where the file holds the levels without it.
  if (parts.frame == 0 && parts.map > 0) {
    for (const Segment& side : view.frame) {
      s += "set arrow from " + NumberToText(side.x1) + "," + NumberToText(-static_cast<double>(side.y1)) +
           " to " + NumberToText(side.x2) + "," + NumberToText(-static_cast<double>(side.y2)) +
           " nohead linecolor rgb " + ColourName(kFrameColour) + "\n";
    }
  }
  // The levels in one colour, or each record in the colour of its run. Runs that do not add up
  // to the level records cannot be placed: the levels then all take the colour of those above 0.
  std::vector<ColourRun> runs;
  std::size_t run_records = 0;
  for (const ColourRun& run : parts.map_colours) {
    if (run.count == 0) continue;
    if (!runs.empty() && runs.back().colour == run.colour) {
      runs.back().count += run.count;
    } else {
      runs.push_back(run);
    }
    run_records += run.count;
  }
  if (run_records != parts.map) runs.clear();
  const Rgb map_colour = runs.empty() ? kLevelAboveColour : runs.front().colour;
  const bool by_run = runs.size() > 1;
  if (by_run) s += LevelColourArrays(runs, parts.frame);
  // A record not seen gets no y, so gnuplot draws no line to it.
  std::string map_drawing =
      by_run
          ? "using 1:(level_colour_of(column(-1)) < 0 ? NaN : $2):(level_colour_of(column(-1))) with lines "
            "linecolor rgb variable"
      : map_colour == kGround ? std::string()
                              : "with lines linecolor rgb " + ColourName(map_colour);

  // The header's three lines are skipped; each record is then one block of the file.
  struct Part {
    std::size_t count;
    std::string drawing;
  };
  const Part order[] = {{parts.frame, "with lines linecolor rgb " + ColourName(kFrameColour)},
                        {parts.map, std::move(map_drawing)},
                        {parts.wireframe, "with lines linecolor rgb " + ColourName(kWireframeColour)}};
  std::string plots;
  std::size_t first = 0;
  for (const Part& part : order) {
    if (part.count == 0 || part.drawing.empty()) {
      first += part.count;
      continue;
    }
    plots += plots.empty() ? Literal(xy_name) : std::string(", \\\n     \"\"");
    plots += " skip 3 every :::" + std::to_string(first) + "::" + std::to_string(first + part.count - 1) +
             " " + part.drawing;
    first += part.count;
  }
  s += "plot " + (plots.empty() ? std::string("NaN") : plots) + "\n";
  // CR LF, as every text file of the system ends its lines (gnuplot reads either).
  std::string crlf;
  crlf.reserve(s.size() + 32);
  for (const char c : s) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

}  // namespace qbem
