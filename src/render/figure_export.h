#pragma once
// Headless export of the figure windows as pictures, for the batch runner and the screenshots.
// This header needs no Qt: a caller links the library qbem_render and includes only this.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/cut.h"
#include "overview/figures.h"
#include "render/view_options.h"

namespace qbem::ui {

// Writes every shown figure window, as the window paints it, into `png_dir` as <name>.png and into
// `svg_dir` as <name>.svg, <name> being single, double or six (mainwindow/picture_names.h). An empty folder
// name skips that format; a missing folder is created. Each file is written under a temporary name and
// renamed into place when complete, so a failure never leaves a truncated picture where a good one
// stood. Returns the paths written, in window order; throws Error naming the file and the reason.
// Starts a headless Qt Gui application for the call when none runs yet.
std::vector<std::string> writeShownFigures(const Figures& figures, const std::string& png_dir,
                                           const std::string& svg_dir);

// The same with PDF beside PNG and SVG (<name>.pdf in `pdf`), every window painted at `width` x
// `height` logical pixels (or points) when both are above 0, else at its designed size, <name>
// starting with the run's output stem: <stem>-single, <stem>-double, <stem>-six.
struct PictureFolders {
  std::string png, svg, pdf;
  int width = 0, height = 0;
  ViewOptions view;  // the view options of the pictures (render/view_options.h)
  std::string stem;  // the run's output stem (DataExportName); empty: the window's word alone
};
std::vector<std::string> writeShownFigures(const Figures& figures, const PictureFolders& folders);
// The same, with every PNG painted and encoded before `ready` is called and the files written
// after it returns: a caller whose run is still finishing its export files waits for them in
// `ready`, so the painting goes on meanwhile, and nothing is written when `ready` throws.
std::vector<std::string> writeShownFigures(const Figures& figures, const PictureFolders& folders,
                                           const std::function<void()>& ready);

// An animation of the shown figure windows through one cycle: for frame k of `frames` (1 to 360),
// draw(phase) runs the Overview at the phase 360 k / frames degrees, and every shown window is
// painted; then each window's frames are written into folders.png as
// <stem>-<window>-phase000.png, ... (the phase in whole degrees) and as one animated PNG
// <stem>-<window>.apng of `fps` frames a second, playing in a loop. Every file is written under a
// temporary name and put into place when complete; nothing is written when a frame fails.
// Returns the paths written, frames first; throws Error naming the file or frame and the reason.
std::vector<std::string> writeAnimation(const Figures& figures, const PictureFolders& folders, int frames,
                                        double fps, const std::function<void(double phase_degrees)>& draw);

// Each cut's plot (render/cut_plot.h) as <name>.png, .svg and .pdf into the folders that are not
// empty, names[k] naming cut k ("te11ex_cut_x"), at folders' size or 640 x 400. Returns the paths.
std::vector<std::string> writeCutPictures(const std::vector<CutProfile>& profiles,
                                          const std::vector<std::string>& names,
                                          const PictureFolders& folders, const std::string& value_caption);

// Keeps the toolkit's own warnings (an image library's "Write Error" beside the failure the caller
// reports) off stderr, for a program whose every failure is one line of its own.
void quietToolkitMessages();

}  // namespace qbem::ui
