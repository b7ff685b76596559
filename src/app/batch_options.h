// The command line of qbem-batch as one table: each option's name, the argument it takes, its help
// line and what it sets. Parsing, the usage line and --help all read the table, so an option is one
// row in batch_options.cpp and, where it keeps a value, one field of BatchOptions.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cut.h"
#include "mainwindow/main_window_model.h"

namespace qbem::batch {

// One control set from the command line, as a user's edit of it would set it. Edits of the frame
// "Dimension" come first (its presets of the angles would otherwise undo --azimuth), the others in
// the order given.
struct ControlEdit {
  int stage;  // 0 for "Dimension", 1 for every other control
  std::function<void(MainWindowModel&)> apply;
};

// What the command line asked for; the defaults are a plain run of the input.
struct BatchOptions {
  std::string input;    // the parameter file to run, or a field data file to run with the start-up values
  std::string png_dir;  // pictures of the shown figure windows as PNG, when not empty
  std::string svg_dir;  // ... as SVG
  std::string pdf_dir;  // ... as PDF
  int picture_width = 0, picture_height = 0;  // size of the pictures (--size); 0: the windows' own
  std::string view;                // the pictures' view options, comma-separated (render/view_options.h)
  int threads = 0;                 // threads of the hidden-line test; 0 = as many as the grid keeps busy
  std::vector<ControlEdit> edits;  // the controls the options set, applied after the input is loaded
  std::optional<bool> write;       // "Write" (--write / --no-write); a field data file checks it unless told
  std::string save_plc;            // write the run's settings as a parameter file, when not empty
  std::string data_dir;            // write the data exports (CSV, .npy) into this folder, when not empty
  bool gnuplot = false;            // a gnuplot script beside each XY data file
  double phase = 0;                // phase of the cycle that "Real part" shows, degrees (a view setting)
  bool phase_angle = false;      // the quantity "Phase angle" in place of the frame "View"'s (a view setting)
  int animate = 0;               // --animate N: N frames through the cycle, and their animated PNG
  double fps = 12;               // --fps: frames a second of the animated PNG
  std::vector<CutRequest> cuts;  // --cut: profiles written as <stem>_cut_<name>.csv (and pictures)
  // The analyses of whole fields, which run instead of the Overview (app/batch_analysis.h).
  std::string compare;    // --compare A: compare A with the input B
  std::string identify;   // --identify FIELD: name the mode of FIELD
  std::string component;  // --component: the component of the field to name ("" = from its extension)
  double radius = 0;      // --radius: the guide's radius in grid units (0 = the inscribed circle)
  std::string vector;     // --vector E|H|EH: pictures of the input mode's transverse field
  std::string arrows;     // --arrows length|colour: arrows in the --vector pictures ("" = none)
  std::string re, im;     // two real datasets of an HDF5 or MATLAB file: the parts of the field
  std::vector<std::string> inputs;  // every input given; `input` is the first (app/batch_many.h)
  std::string output_dir;           // --output-dir: each input's output stem goes into this folder
  int jobs = 0;                     // --jobs: runs at once over many inputs; 0 = from the cores and memory
  bool help = false;                // print the options and stop
  bool version = false;             // print the version and stop
};

// A command line the program cannot run; the message is written for the user.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Option {
  std::string_view name;      // "--png"
  std::string_view argument;  // what follows it in the help ("DIR"); empty for a switch
  std::string_view help;      // one line
  // Sets what the option stands for; `value` is empty for a switch. Throws UsageError on a bad value.
  void (*apply)(BatchOptions& options, std::string_view value);
  // The control the option sets and its start-up value, for the help line's brackets (read from
  // the controls' lists, core/controls.h); null when the option sets no control of its own.
  std::string (*start)() = nullptr;
};

std::span<const Option> OptionTable();

// Applies the edits in their stages' order.
void ApplyEdits(const BatchOptions& options, MainWindowModel& model);

// "usage: qbem-batch RUN.plc|FIELD [options]"
std::string_view UsageLine();

// The usage line and one line per option, for --help.
std::string HelpText();

// Reads argv[1..argc-1]: options take their argument as the next word or after "=" ("--png=DIR"),
// so a negative value ("--db -40") is taken as it stands.
// Throws UsageError naming the word that is wrong; a missing input is an error unless --help or
// --version was given.
BatchOptions ParseCommandLine(int argc, const char* const* argv);

}  // namespace qbem::batch
