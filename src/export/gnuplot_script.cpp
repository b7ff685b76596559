#include "export/gnuplot_script.h"

#include <algorithm>
#include <cmath>

#include "core/number.h"

namespace qbem {
namespace {

// A gnuplot string literal: double quotes, with backslashes and quotes escaped.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

std::string GnuplotScript(const std::string& xy_name, const GnuplotView& view, const XYFileParts& parts) {
  // Twips to pixels at twice the screen's 15 twips per pixel.
  const long width = std::max(16L, std::lround(view.width * 2 / 15));
  const long height = std::max(16L, std::lround(view.height * 2 / 15));
  const double x_low = std::min(view.scale.left, view.scale.right),
               x_high = std::max(view.scale.left, view.scale.right);
  // Pictures have y pointing down and every drawing call negates y; the file holds y upward.
  const double y_low = std::min(-view.scale.top, -view.scale.bottom),
               y_high = std::max(-view.scale.top, -view.scale.bottom);

  std::string s;
  s += "# Draws " + xy_name + " as its figure window shows it, into " + xy_name + ".png:\n";
  s += "#   gnuplot " + xy_name + ".gp\n";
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
  s += "unset border\nunset tics\nunset key\n";
  s += "set xrange [" + NumberToText(x_low) + ":" + NumberToText(x_high) + "]\n";
  s += "set yrange [" + NumberToText(y_low) + ":" + NumberToText(y_high) + "]\n";

  // The header's three lines are skipped; each record is then one block of the file.
  struct Part {
    std::size_t count;
    const char* colour;
  };
  const Part order[] = {{parts.frame, "#00ff00"}, {parts.map, "#ff00ff"}, {parts.wireframe, "#0000ff"}};
  std::string plots;
  std::size_t first = 0;
  for (const Part& part : order) {
    if (part.count == 0) continue;
    plots += plots.empty() ? Literal(xy_name) : std::string(", \\\n     \"\"");
    plots += " skip 3 every :::" + std::to_string(first) + "::" + std::to_string(first + part.count - 1) +
             " with lines linecolor rgb \"" + part.colour + "\"";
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
