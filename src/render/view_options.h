#pragma once
// The view options of the figure windows: how a contour map is shown on the screen and in the
// pictures, never what the run draws or writes. They live in the viewer's own settings, never in
// the parameter file, and qbem-batch takes them as --view with a comma-separated list of the words
// below. With every option off a picture is the system's own drawing.

#include <string>
#include <string_view>

class QSettings;

namespace qbem::ui {

struct ViewOptions {
  bool colour_by_level = false;  // "colour-by-level": contour lines in the colour map's colour of their level
  bool colour_bar = false;       // "colour-bar": the map's colours and levels beside the map, unit named
  bool labels = false;           // "labels": the level on the contour lines, a few per line
  bool filled = false;           // "filled": the map area tinted by value under the lines
  bool axes = false;             // "axes": ticks and numbers along the frame, grid points or physical units
  // "thin-wireframes": a dense wireframe painted with every k-th grid line, 3 pixels apart at the
  // least (render/wireframe_thinning.h). On in the windows unless turned off, and with --view unless
  // the list says "dense-wireframes"; off, as here, every line is painted.
  bool thin_wireframes = false;

  bool any() const { return colour_by_level || colour_bar || labels || filled || axes; }
  friend bool operator==(const ViewOptions&, const ViewOptions&) = default;
};

// The options of a comma-separated list of words ("" gives none; "all" gives every one; a list
// that is not empty thins dense wireframes unless it has "dense-wireframes"). Throws
// Error naming the word that is not an option and listing those that are.
ViewOptions parseViewOptions(std::string_view list);
// The words of the options that are on, comma-separated, in the order above.
std::string viewOptionsText(const ViewOptions& options);

// The options kept in `settings` under "view/..." (missing keys read as off), and writing them.
ViewOptions loadViewOptions(QSettings& settings);
void saveViewOptions(QSettings& settings, const ViewOptions& options);

}  // namespace qbem::ui
