/*
 * Turns the words of the command line into a BatchOptions and builds the help text from the same
 * option table. ParseCommandLine looks each option word up with Find, takes its value and hands it
 * to the row's apply function, which stores it in a field or queues edits of main-window controls.
 * The queued edits touch no model until ApplyEdits is called with one. Rules that join several
 * options are tested after the last word is read, so they hold in whatever order the words come. A
 * bad word or combination raises a UsageError.
 */
#include "app/batch_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/error.h"
#include "core/number.h"
#include "core/picture.h"
#include "core/plain_number.h"
#include "fielddata/container_field.h"
#include "mainwindow/data_io.h"
#include "mainwindow/file_names.h"
#include "modes/circular_mode.h"

namespace qbem::batch {
namespace {

// Fixed text shared by UsageLine and HelpText; it is not built from kOptions, so a new row there
// does not change it.
constexpr std::string_view kUsage = "usage: qbem-batch RUN.plc|FIELD [options]";

// Reads `value` as a whole number from `low` to `high`, both included. The bounds also guard
// values with a meaning of their own in BatchOptions: --jobs starts at 1 because a `jobs` of 0
// stands for "not given", while --threads starts at 0 because 0 may be asked for.
int WholeNumber(std::string_view option, std::string_view value, int low, int high) {
  // A plain decimal number only: "nan", "0x10", "12abc" and "" are refused, not read as 0 or 12.
  const double n = ParsePlainNumber(value).status == PlainNumberStatus::kOk ? TextToNumber(std::string(value))
                                                                            : std::nan("");
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined. The whole test is negated so that the NaN of a refused text, which fails each
  // comparison, ends here too. For --animate 2.5 the range 1 to 360 holds, but the cast gives 2,
  // which differs from 2.5, so it is refused.
  if (!(n >= low && n <= high && n == static_cast<int>(n))) {
    throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + std::string(value) + "\"");
  }
  return static_cast<int>(n);
}

// A number as the box would take it; anything but a plain decimal number is refused here, where
// the box itself would quietly read its leading number.
std::string NumberText(std::string_view option, std::string_view value) {
  if (ParsePlainNumber(value).status != PlainNumberStatus::kOk) {
    throw UsageError(std::string(option) + " needs a number, not " + QuoteForMessage(value));
  }
  // Handed on as typed, not as a number printed anew: "30.50" reaches the box as "30.50".
  return std::string(value);
}

// An angle in degrees, any finite plain number.
double Degrees(std::string_view option, std::string_view value) {
  const PlainNumber number = ParsePlainNumber(value);
  if (number.status != PlainNumberStatus::kOk) {
    throw UsageError(std::string(option) + " needs an angle in degrees, not " + QuoteForMessage(value));
  }
  // No range is imposed and nothing is wrapped into one turn: --phase 370 is kept as 370.
  return number.value;
}

// Queues an edit at the end of the list, so edits of one stage keep the order of the command line.
// The edit ends up in a std::function that lives on in BatchOptions after parsing, so it must be
// copyable and hold its data by value; a reference to a local captured in it would dangle.
template <typename Edit>
void Add(BatchOptions& o, int stage, Edit edit) {
  o.edits.push_back(ControlEdit{stage, std::move(edit)});
}

// Takes the string by value and moves it into the closure, which then owns the text for as long as
// the edit exists. Stage 1 puts the edit after the one of --contour-only.
void SetText(BatchOptions& o, TextBox box, std::string text) {
  Add(o, 1, [box, text = std::move(text)](MainWindowModel& m) { m.SetText(box, text); });
}
// The rows pass 1 for on and 0 for off. A pair such as --normalize and --no-normalize does not
// cancel out while parsing: both edits are queued and run, and the later one sets the final state.
void SetCheck(BatchOptions& o, CheckBox box, int state) {
  Add(o, 1, [box, state](MainWindowModel& m) { m.SetCheck(box, state); });
}
// Giving such an option twice queues two selections: --quantity real --quantity imaginary selects
// Option4 and then Option5.
void Select(BatchOptions& o, OptionButton button) {
  Add(o, 1, [button](MainWindowModel& m) { m.SelectOption(button); });
}

// One of a few words, each selecting one option button.
struct Choice {
  std::string_view word;
  OptionButton button;
};
// Selects the button of the choice whose word equals `value`. The whole word has to match,
// capitals included, so "Real" or "amp" is refused for --quantity. Nothing is queued when no word
// matches.
void Choose(BatchOptions& o, std::string_view option, std::string_view value,
            std::span<const Choice> choices) {
  std::string words;
  for (const Choice& c : choices) {
    if (c.word == value) return Select(o, c.button);
    // Collects the words already tried, so the list is complete just when the loop ends without a
    // match and the message needs it; for kFigures it then reads 1|2|6.
    words.append(words.empty() ? "" : "|").append(c.word);
  }
  throw UsageError(std::string(option) + " needs one of " + words + ", not " + QuoteForMessage(value));
}

constexpr Choice kQuantities[] = {{"amplitude", OptionButton::Option3},
                                  {"real", OptionButton::Option4},
                                  {"imaginary", OptionButton::Option5},
                                  {"intensity", OptionButton::Option6}};
// The word is the number of figure windows, and it has no relation to the number in the button's
// name: "1" selects Option9, "2" Option1 and "6" Option2.
constexpr Choice kFigures[] = {
    {"1", OptionButton::Option9}, {"2", OptionButton::Option1}, {"6", OptionButton::Option2}};

// The start-up values the help lines quote, as the controls' lists give them.
std::string Quoted(std::string_view caption) {
  return "\"" + std::string(caption) + "\"";
}
// The StartOf overloads make the text a help line shows in its brackets: the bare start text for a
// text box, caption and state for a check box, frame caption and word for a group of option
// buttons.
std::string StartOf(TextBox box) {
  return std::string(StartText(box));
}
std::string StartOf(CheckBox box) {
  // Only a start state of 1 reads as "on"; any other value reads as "off".
  return Quoted(ControlCaption(box)) + "; " + (StartState(box) == 1 ? "on" : "off");
}
std::string StartOf(std::string_view frame_caption, std::span<const Choice> choices) {
  for (const Choice& c : choices) {
    // The first choice whose button is selected at start supplies the word. When none of them is,
    // the text ends after the frame's caption, so a help line never names a wrong default.
    if (SelectedAtStart(c.button)) return "frame " + Quoted(frame_caption) + "; " + std::string(c.word);
  }
  return "frame " + Quoted(frame_caption);
}

// The rows stand in the order --help prints them. The array's length is deduced from them, which
// needs each row to be spelled as an Option. The lambdas must capture nothing, or they would not
// convert to the plain function pointers of Option; that is why a row repeats its own name in the
// calls that report errors. A row without a third function leaves `start` null and gets no
// brackets in the help.
const std::array kOptions = {
    // The controls of the main window, for a field data file (or over a parameter file's settings).
    Option{"--quantity", "Q", "amplitude, real, imaginary or intensity",
           [](BatchOptions& o, std::string_view v) { Choose(o, "--quantity", v, kQuantities); },
           [] { return StartOf("View", kQuantities); }},
    Option{"--normalize", "", "divide by the largest value",
           [](BatchOptions& o, std::string_view) { SetCheck(o, CheckBox::chkNormalization, 1); },
           [] { return StartOf(CheckBox::chkNormalization); }},
    Option{"--no-normalize", "", "do not normalise",
           [](BatchOptions& o, std::string_view) { SetCheck(o, CheckBox::chkNormalization, 0); }},
    Option{"--db", "CUTOFF", "convert to dB with this lower cutoff in dB",
           [](BatchOptions& o, std::string_view v) {
             // NumberText throws before anything is queued, so a bad cutoff leaves no half-set
             // option. With --db -40 the first edit puts "-40" into the cutoff box and the second
             // checks the conversion. A later --no-db queues only an uncheck and leaves the cutoff
             // text as set.
             SetText(o, TextBox::txtLowerCutoff, NumberText("--db", v));
             SetCheck(o, CheckBox::chkDBTransformation, 1);
           },
           [] { return StartOf(CheckBox::chkDBTransformation); }},
    Option{"--no-db", "", "no dB conversion",
           [](BatchOptions& o, std::string_view) { SetCheck(o, CheckBox::chkDBTransformation, 0); }},
    Option{"--azimuth", "DEG", "view azimuth in degrees",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtAzimuthal, NumberText("--azimuth", v));
           },
           [] { return StartOf(TextBox::txtAzimuthal); }},
    Option{"--elevation", "DEG", "view elevation in degrees",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtElevation, NumberText("--elevation", v));
           },
           [] { return StartOf(TextBox::txtElevation); }},
    Option{"--height", "FACTOR", "height factor of the wireframe",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtHeightFactor, NumberText("--height", v));
           },
           [] { return StartOf(TextBox::txtHeightFactor); }},
    Option{"--interval", "STEP", "contour interval",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtContour, NumberText("--interval", v));
           },
           [] { return StartOf(TextBox::txtContour); }},
    Option{"--hidden", "", "remove hidden lines from the wireframe",
           [](BatchOptions& o, std::string_view) { SetCheck(o, CheckBox::chkHiddenLine, 1); },
           [] { return StartOf(CheckBox::chkHiddenLine); }},
    Option{"--no-hidden", "", "draw every line of the wireframe",
           [](BatchOptions& o, std::string_view) { SetCheck(o, CheckBox::chkHiddenLine, 0); }},
    Option{"--phase", "DEG", "phase of the cycle in degrees: \"Real part\" shows Re(E e^{j DEG}) (0)",
           [](BatchOptions& o, std::string_view v) { o.phase = Degrees("--phase", v); }},
    Option{"--phase-angle", "",
           "the quantity \"Phase angle\": arg(E) in degrees, masked below the lower cutoff (or 1 %) of the "
           "largest amplitude, in place of the chosen quantity; normalisation and dB do not apply",
           [](BatchOptions& o, std::string_view) { o.phase_angle = true; }},
    Option{"--animate", "N",
           "with --png DIR: N pictures through the cycle of the phase (<stem>-double-phase000.png, ...) and "
           "their animated PNG (<stem>-double.apng)",
           [](BatchOptions& o, std::string_view v) { o.animate = WholeNumber("--animate", v, 1, 360); }},
    Option{"--fps", "F", "frames a second of the animated PNG (12)",
           [](BatchOptions& o, std::string_view v) {
             const PlainNumber number = ParsePlainNumber(v);
             // Fractions such as 12.5 are allowed, unlike the options that go through WholeNumber.
             // Zero is refused because a rate of no frames a second gives a frame no finite
             // duration.
             if (number.status != PlainNumberStatus::kOk || !(number.value > 0 && number.value <= 100)) {
               throw UsageError("--fps needs a number of frames a second above 0 and at most 100, not " +
                                QuoteForMessage(v));
             }
             o.fps = number.value;
           }},
    Option{"--cut", "x|y|angle:DEG|circle:R",
           "a profile through the centre (or a circle of R grid units about it) as <stem>_cut_<name>.csv in "
           "--data DIR or beside the outputs, and as a picture with --png/--svg/--pdf; repeatable",
           [](BatchOptions& o, std::string_view v) {
             // Each --cut adds a request to the list, whereas a repeated option that fills a
             // single field, such as --png, keeps just its last value.
             try {
               o.cuts.push_back(ParseCutRequest(v));
             } catch (const Error& e) {
               // Rethrown as a UsageError, so that a malformed cut is reported like any other bad
               // word, with the option's name in front.
               throw UsageError(std::string("--cut: ") + e.what());
             }
           }},
    Option{"--figures", "1|2|6", "the figure windows drawn",
           [](BatchOptions& o, std::string_view v) { Choose(o, "--figures", v, kFigures); },
           [] { return StartOf("Drawing", kFigures); }},
    Option{"--contour-only", "",
           "\"2D Contour\": view from above (180/90) with two figures, as the window does",
           [](BatchOptions& o, std::string_view) {
             // The one edit of stage 0: ApplyEdits runs it before every other edit, wherever
             // --contour-only stands on the line. The button is selected first and Frame8Pointer
             // is called on the model after that.
             Add(o, 0, [](MainWindowModel& m) {
               m.SelectOption(OptionButton::Option8);
               m.Frame8Pointer();
             });
           }},
    Option{
        "--step", "N", "sampling step of the grid",
        [](BatchOptions& o, std::string_view v) { SetText(o, TextBox::txtStepXY, NumberText("--step", v)); },
        [] { return StartOf(TextBox::txtStepXY); }},
    Option{
        "--output", "STEM", "output stem of the export files (from FIELD as Find File Name makes it)",
        [](BatchOptions& o, std::string_view v) { SetText(o, TextBox::txtOutputFileName, std::string(v)); }},
    Option{"--legend-x", "TEXT", "legend X of the two-figure contour map's XY data file",
           [](BatchOptions& o, std::string_view v) { SetText(o, TextBox::txtLegendX, std::string(v)); }},
    Option{"--legend-y", "TEXT", "legend Y likewise",
           [](BatchOptions& o, std::string_view v) { SetText(o, TextBox::txtLegendY, std::string(v)); }},
    // The picture's physical units: value = real value + scale x point, as the Axes option shows them.
    Option{"--scale-x", "RATE", "\"Scale X (/point)\": physical units per grid point along x",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtReducedRateX, NumberText("--scale-x", v));
           },
           [] { return StartOf(TextBox::txtReducedRateX); }},
    Option{"--scale-y", "RATE", "\"Scale Y (/point)\" likewise along y",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtReducedRateY, NumberText("--scale-y", v));
           },
           [] { return StartOf(TextBox::txtReducedRateY); }},
    Option{"--real-value-x", "VALUE", "\"Real Value X(0)\": the physical x of grid point 0",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtRealValueX, NumberText("--real-value-x", v));
           },
           [] { return StartOf(TextBox::txtRealValueX); }},
    Option{"--real-value-y", "VALUE", "\"Real Value Y(0)\" likewise",
           [](BatchOptions& o, std::string_view v) {
             SetText(o, TextBox::txtRealValueY, NumberText("--real-value-y", v));
           },
           [] { return StartOf(TextBox::txtRealValueY); }},
    Option{"--write", "", "write the XY data and plotting-program files (\"Write\"; on for FIELD)",
           [](BatchOptions& o, std::string_view) { o.write = true; }},
    Option{"--no-write", "", "draw only: write no XY data files",
           [](BatchOptions& o, std::string_view) { o.write = false; }},
    // Which field of an HDF5 or MATLAB file, when it holds its parts as two real datasets.
    Option{"--re", "PATH", "the real part's dataset of FIELD (an HDF5 or MATLAB file), with --im",
           [](BatchOptions& o, std::string_view v) { o.re = v; }},
    Option{"--im", "PATH", "the imaginary part's dataset likewise, with --re",
           [](BatchOptions& o, std::string_view v) { o.im = v; }},
    // Many inputs: each runs on its own with the same options.
    Option{"--output-dir", "DIR",
           "write each input's files into DIR (made if missing), named after the input's own stem",
           [](BatchOptions& o, std::string_view v) { o.output_dir = v; }},
    Option{"--jobs", "N",
           "runs at once over many inputs (the default: as many as the cores and the memory allow)",
           [](BatchOptions& o, std::string_view v) { o.jobs = WholeNumber("--jobs", v, 1, 1024); }},
    // What else the run writes.
    Option{"--save-plc", "FILE", "keep the run's settings as the parameter file FILE",
           [](BatchOptions& o, std::string_view v) { o.save_plc = v; }},
    Option{"--data", "DIR",
           "write the sampled grid and the full complex grid as CSV and .npy into DIR (made if missing)",
           [](BatchOptions& o, std::string_view v) { o.data_dir = v; }},
    Option{"--gnuplot", "", "write a gnuplot script beside each XY data file (X.xyb gets X.xyb.gp)",
           [](BatchOptions& o, std::string_view) { o.gnuplot = true; }},
    Option{"--png", "DIR", "write the shown figure windows as PNG pictures into DIR (STEM-single.png ...)",
           [](BatchOptions& o, std::string_view v) { o.png_dir = v; }},
    Option{"--svg", "DIR", "write the shown figure windows as SVG pictures into DIR",
           [](BatchOptions& o, std::string_view v) { o.svg_dir = v; }},
    Option{"--pdf", "DIR", "write the shown figure windows as PDF pictures into DIR",
           [](BatchOptions& o, std::string_view v) { o.pdf_dir = v; }},
    Option{"--size", "WxH", "size of the pictures in pixels, e.g. 800x800 (the window's own size)",
           [](BatchOptions& o, std::string_view v) {
             // Width and height come as a pair or not at all, so a bad text never leaves one side
             // set and the other at 0, the value for the windows' own size.
             const std::optional<PictureSize> size = ParsePictureSize(v);
             if (!size) {
               throw UsageError("--size needs a width and a height like 800x600, each 1 to " +
                                std::to_string(kMaxPictureSide) + ", not \"" + std::string(v) + "\"");
             }
             o.picture_width = size->width;
             o.picture_height = size->height;
           }},
    Option{
        "--view", "LIST",
        "view options of the pictures, comma-separated: colour-by-level, colour-bar, labels, filled, axes, "
        "thin-wireframes (or all); a list thins dense wireframes unless it has dense-wireframes",
        [](BatchOptions& o, std::string_view v) { o.view = v; }},
    Option{"--threads", "N",
           "threads of the hidden-line test (0, the default: as many as the grid keeps busy)",
           [](BatchOptions& o, std::string_view v) { o.threads = WholeNumber("--threads", v, 0, 1024); }},
    // The analyses of whole fields, instead of a run.
    Option{"--compare", "A",
           "compare the field A with the input B (same grid): relative L2 error, largest |A-B| and where, "
           "overlap, the factor alpha of least ||alpha A - B||; with --data DIR the difference A-B too",
           [](BatchOptions& o, std::string_view v) { o.compare = v; }},
    Option{
        "--identify", "FIELD",
        "print the three circular-guide modes closest to FIELD (with the components beside it), best first",
        [](BatchOptions& o, std::string_view v) { o.identify = v; }},
    Option{"--component", "C",
           "the component of the field --identify names: ex, ey, ez, hx, hy or hz "
           "(from its extension)",
           [](BatchOptions& o, std::string_view v) {
             // The second test refuses capitals even where ComponentFromExtension would take them,
             // so "Ex" is an error and `component` holds lower-case text when it is set.
             if (!modes::ComponentFromExtension(v) ||
                 std::string_view(v).find_first_of("EHXYZ") != std::string_view::npos) {
               throw UsageError("--component needs one of ex, ey, ez, hx, hy, hz, not " + QuoteForMessage(v));
             }
             o.component = v;
           }},
    Option{"--radius", "R",
           "the guide's radius in grid units for --identify and --vector (the grid's inscribed circle)",
           [](BatchOptions& o, std::string_view v) {
             // NumberText refuses what is not a plain number before TextToNumber converts it.
             const double r = TextToNumber(NumberText("--radius", v));
             // Zero has to be refused here, because a `radius` of 0 in BatchOptions means the
             // inscribed circle; --radius 0 would otherwise pass as if the option had not been
             // given.
             if (!(r > 0))
               throw UsageError("--radius needs a positive number of grid units, not " + QuoteForMessage(v));
             o.radius = r;
           }},
    Option{"--vector", "E|H|EH",
           "instead of a run, draw the transverse E, H or both of the input's mode (its .ex/.ey, .hx/.hy "
           "beside it) as field lines into the --png/--svg/--pdf folders",
           [](BatchOptions& o, std::string_view v) {
             // The match is exact: "eh" and "HE" are refused, so code that reads `vector` meets
             // the empty text or one of these three spellings.
             if (v != "E" && v != "H" && v != "EH") {
               throw UsageError("--vector needs one of E|H|EH, not " + QuoteForMessage(v));
             }
             o.vector = v;
           }},
    Option{"--arrows", "length|colour",
           "arrows of the --vector pictures, their magnitude by length or by colour",
           [](BatchOptions& o, std::string_view v) {
             if (v != "length" && v != "colour") {
               throw UsageError("--arrows needs one of length|colour, not " + QuoteForMessage(v));
             }
             o.arrows = v;
           }},
    Option{"--help", "", "print this list and exit",
           [](BatchOptions& o, std::string_view) { o.help = true; }},
    Option{"--version", "", "print the version and exit",
           [](BatchOptions& o, std::string_view) { o.version = true; }},
};

// What runs over many inputs cannot take: options that name one file or one field.
void CheckManyInputs(const BatchOptions& options, int argc, const char* const* argv) {
  // Goes back to argv because BatchOptions cannot answer the question: --output is kept only as a
  // queued edit, which does not tell which option made it.
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    // Cutting at "=" finds both "--output=x" and "--output x". The names are then compared whole,
    // so --output-dir is not taken for --output.
    const std::string_view name = word.substr(0, word.find('='));
    for (const std::string_view single : {"--output", "--save-plc", "--compare", "--identify", "--vector"}) {
      if (name == single) {
        throw UsageError(
            std::string(single) + " names one file, so it cannot go with " +
            std::to_string(options.inputs.size()) + " inputs" +
            (single == "--output" ? " (--output-dir DIR puts each input's files into DIR)" : ""));
      }
    }
  }
}

// Two field inputs whose files would take one output stem (a/te11.ex and b/te11.ex into one
// --output-dir) would write over each other's files: refused before anything runs. A parameter
// file's stem is its own, read by its run.
void CheckOwnStems(const BatchOptions& options) {
  // Maps each normalised stem to the first input that claimed it, so that the message can name
  // both inputs.
  std::map<std::string, std::string> first_of;
  for (const std::string& input : options.inputs) {
    if (IsParameterFileName(input)) continue;
    std::filesystem::path stem = OutputStemOf(input, FindForm::kFull);
    if (stem.empty()) continue;
    // With an output folder only the last part of the stem counts. For --output-dir out, the stems
    // a/te11 and b/te11 both become out/te11 and clash; without the option they stay apart.
    if (!options.output_dir.empty()) stem = std::filesystem::path(options.output_dir) / stem.filename();
    // Made absolute and normalised so that two spellings of one place, such as a/te11 and
    // ./a/te11, give the same key. This works on the path's text, so the output files need not
    // exist yet.
    const std::string key = std::filesystem::absolute(stem).lexically_normal().string();
    // emplace leaves an existing entry alone, so on a clash `at` still points to the earlier
    // input. The same field given twice is refused in this way too.
    const auto [at, fresh] = first_of.emplace(key, input);
    if (!fresh) {
      throw UsageError(QuoteForMessage(at->second) + " and " + QuoteForMessage(input) +
                       " would both write the files of the stem " + QuoteForMessage(stem.string()) +
                       ": run them into different folders");
    }
  }
}

// Looks a name up by exact match; there are no abbreviations. Returns null for an unknown name,
// otherwise a pointer into the static table, which stays valid for the whole run.
const Option* Find(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::span<const Option> OptionTable() {
  return kOptions;
}

std::string_view UsageLine() {
  return kUsage;
}

void ApplyEdits(const BatchOptions& options, MainWindowModel& model) {
  // Goes through the list once per stage, which keeps the given order within a stage. For
  // --azimuth 30 --contour-only the first pass applies the contour preset and the second sets the
  // azimuth, so 30 stands. An edit with a stage not listed here would never be applied.
  for (int stage : {0, 1}) {
    for (const ControlEdit& edit : options.edits) {
      if (edit.stage == stage) edit.apply(model);
    }
  }
}

std::string HelpText() {
  std::string text =
      std::string(kUsage) +
      "\n\n"
      "Runs the parameter file RUN.plc as File > Open and the button \"Overview\" would, without\n"
      "windows; relative paths in it start at its own folder. Given a field data file FIELD (.ex,\n"
      ".ey, .ez, .hx, .hy, .hz), a NumPy .npy array, FILE.h5[:/DATASET] or FILE.mat[:VARIABLE],\n"
      "runs it as Find File Name on it would, with the main window's start-up values (in brackets\n"
      "below) and \"Write\" checked. The options that set controls apply to a parameter file's\n"
      "settings too. Given several inputs (RUN.plc... or FIELD...), runs each of them with the\n"
      "same options, --jobs at a time, each input's files named after its own stem; a line on\n"
      "stderr names each input that failed, and the exit code is 1 when any did.\n";
  // The note comes from UnavailableInputs without its full stop; an empty one adds nothing, not
  // even a blank line.
  if (const std::string unavailable = UnavailableInputs(); !unavailable.empty()) text += unavailable + ".\n";
  text += "\noptions:\n";
  // The widest head sets the column of the help texts. The sum counts a blank after the name even
  // for a switch, which has no argument, so no head is longer than `width`.
  std::size_t width = 0;
  for (const Option& option : kOptions)
    width = std::max(width, option.name.size() + 1 + option.argument.size());
  for (const Option& option : kOptions) {
    std::string head(option.name);
    if (!option.argument.empty()) head.append(" ").append(option.argument);
    // Pads to the common column plus two blanks. The widest head is that of --cut with 28
    // characters, so "--png DIR" with 9 gets 21 blanks. The subtraction is unsigned and would wrap
    // round if `width` did not cover every head.
    text.append("  ").append(head).append(width - head.size() + 2, ' ').append(option.help);
    // The start-up value is asked for only while the help is built, and only from rows that have a
    // function for it; calling a null pointer would crash.
    if (option.start != nullptr) text.append(" (").append(option.start()).append(")");
    text.append("\n");
  }
  return text;
}

// Works through the words in one pass, applying each option as it is met, so the first bad word is
// the one reported. The checks on combinations follow in a fixed order once all words are read.
BatchOptions ParseCommandLine(int argc, const char* const* argv) {
  BatchOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    // A lone "-" counts as an input, not as an option. Options and inputs may be mixed freely; the
    // order of the inputs is kept.
    if (!word.starts_with("-") || word == "-") {
      if (options.input.empty()) options.input = word;
      options.inputs.emplace_back(word);
      continue;
    }
    // Only the first "=" splits the word, so a value may hold further ones. Without any, find
    // gives npos and substr returns the whole word as the name. "--png=DIR" gives the name --png
    // and the value DIR.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) throw UsageError("unexpected argument \"" + std::string(word) + "\"");
    std::string_view value;
    if (option->argument.empty()) {
      // A switch with a value is refused rather than the value dropped: "--write=0" would
      // otherwise turn writing on.
      if (equals != std::string_view::npos) throw UsageError(std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (k + 1 < argc) {
      // The next word is taken without a look at its first character and skipped by the loop. In
      // "--db -40" the word -40 becomes the value; on its own it would be an unexpected argument.
      value = argv[++k];
    } else {
      throw UsageError(std::string(name) + " needs a value (" + std::string(option->argument) + ")");
    }
    option->apply(options, value);
  }
  // The two tests differ exactly when one of the pair was given and the other was not; neither or
  // both is fine.
  if (options.re.empty() != options.im.empty()) throw UsageError("--re and --im go together");
  // These checks wait until the loop is over because they need the full list of inputs and
  // --output-dir, which may be the last word on the line.
  if (options.inputs.size() > 1) CheckManyInputs(options, argc, argv);
  if (options.inputs.size() > 1) CheckOwnStems(options);
  // The field is the option's value, not an input. In "--identify a.ex b.ex" the word a.ex goes to
  // `identify` and b.ex lands among the inputs, which is refused here.
  if (!options.identify.empty() && !options.input.empty()) {
    throw UsageError("--identify takes its field after it, so \"" + options.input +
                     "\" is one word too many");
  }
  // `animate` is 0 unless the option was given, since WholeNumber lets nothing below 1 through.
  // Only --png counts; --svg or --pdf alone does not satisfy it.
  if (options.animate > 0 && options.png_dir.empty()) {
    throw UsageError("--animate needs --png DIR, the folder of the animation's pictures");
  }
  // Stands before the general test for an input so that a lone --compare A gets the message that
  // names A and asks for B. --help and --version lift this check and the next one, but not those
  // above.
  if (!options.compare.empty() && options.input.empty() && !options.help && !options.version) {
    throw UsageError("--compare " + QuoteForMessage(options.compare) +
                     " needs the field B to compare it with");
  }
  // --identify is the one analysis that runs without an input, as it brings its own field;
  // --vector draws the input's mode and so still needs one.
  if (options.input.empty() && !options.help && !options.version && options.identify.empty()) {
    throw UsageError("no parameter file or field data file given");
  }
  return options;
}

}  // namespace qbem::batch
