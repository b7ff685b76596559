// The hostile-input inventory: one table per reader (field data files, the settings of the main
// window, parameter files). Every row names what it feeds in and either the fragment of the
// message it must produce or how it must be accepted; every refusal must leave the pictures, the
// files and (where the field data were not yet taken in) the Session's results as the good run
// before it left them (see inventory_support.h).

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "mainwindow/parameter_file.h"
#include "reliability/inventory_support.h"
#include "support/model_state.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::ControlsAndSettings;
using testing::InventoryRun;
using testing::RunState;

using Setup = std::function<void(InventoryRun&)>;

// The outcomes are checked in RunCases. The first refusal kind runs the checks of the second as
// well as its own comparison of the Session's groups, so a row moved from the second to the first
// is held to more. The choice depends on whether the fault can be seen before the new reading
// replaces the one held.
enum class Outcome {
  kRefusedBeforeReading,  // message; results, pictures and files unchanged
  kRefusedAfterReading,   // message; pictures and files unchanged
  kSameAsGood,            // runs, and draws and writes exactly what the good run did
  kAccepted,              // runs, with finite pictures and files free of "Infinity" and "NaN"
};

// The setup runs on a window that already has a good run behind it, so it states just what differs
// from that run. For the two outcomes that succeed the message must be empty, and fragment is not
// looked at.
struct Case {
  const char* name;
  Setup setup;
  Outcome outcome;
  std::string fragment;  // for the refusals
};

// This and the builders below return a deferred step, because the tables are built before the
// InventoryRun they act on exists. The lambdas capture by value, since the arguments are gone by
// the time RunCases calls them.
Setup Box(TextBox box, std::string text) {
  return [box, text](InventoryRun& r) { r.model.SetText(box, text); };
}
Setup Check(CheckBox box, int state) {
  return [box, state](InventoryRun& r) { r.model.SetCheck(box, state); };
}
Setup Select(OptionButton button) {
  return [button](InventoryRun& r) { r.model.SelectOption(button); };
}
// The steps run in the order listed, so a later step wins where two of them touch the same
// control.
Setup With(std::vector<Setup> steps) {
  return [steps](InventoryRun& r) {
    for (const Setup& s : steps) s(r);
  };
}
// A field data file of these bytes, with the grid size of the box.
Setup File(std::string bytes, int grid_size = InventoryRun::kGoodSize) {
  // The bytes go to bad.ex beside the fixture's good.ex, and the input box is pointed at the new
  // file. The grid size is set too because the box, not the file's header, decides how many pairs
  // are needed: kGood with 10 in the box is refused for needing 100, although its header says 9.
  return [bytes, grid_size](InventoryRun& r) {
    r.model.SetText(TextBox::txtInputFileName, r.folder.Write("bad.ex", bytes));
    r.model.SetText(TextBox::txtDataXY, std::to_string(grid_size));
  };
}
// make is called during the setup, when the scratch folder of that case exists. It may therefore
// create the thing it names, such as a pipe or a locked file, before returning its path.
Setup Path(std::function<std::string(InventoryRun&)> make) {
  return [make](InventoryRun& r) { r.model.SetText(TextBox::txtInputFileName, make(r)); };
}

const std::string kGood = testing::BumpFieldText(InventoryRun::kGoodSize);

// The good text with item `item` (from 1) of line `line` (from 1) replaced.
std::string ReplaceItem(int line, int item, const std::string& replacement, std::string text = kGood) {
  // p walks to the start of the line, then to the start of the item. Both must exist: a failed
  // find gives npos, and adding 1 wraps it to 0, so the walk would start again at the top of the
  // text.
  std::size_t p = 0;
  for (int l = 1; l < line; ++l) p = text.find('\n', p) + 1;
  for (int k = 1; k < item; ++k) p = text.find(',', p) + 1;
  // Stopping at CR or LF as well as at a comma keeps the line end in place when the last item of a
  // line is replaced.
  const std::size_t end = text.find_first_of(",\r\n", p);
  return text.replace(p, end - p, replacement);
}
// from must not be empty, because an empty string is found at any position and the loop would not
// end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Stepping over the inserted text keeps it from being searched again, so a replacement that
  // contains from cannot be expanded over and over.
  for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}
// The text must end in CR LF. For kGood the result keeps the header and 80 pairs.
std::string WithoutLastLine(std::string text) {
  // The final CR LF is cut first so that rfind meets the line feed of the line before. Otherwise
  // it would find the last one, and nothing would be removed.
  text.resize(text.size() - 2);
  return text.substr(0, text.rfind('\n') + 1);
}
// A 3 x 3 field whose pair at (i, j) comes from value.
std::string SmallField(const std::function<std::string(int, int)>& value) {
  // value returns a whole "re,im" pair, and j runs fastest. The text needs 3 in the grid size box,
  // which the callers pass to File.
  std::string text = "3,3\r\n";
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) text += value(i, j) + "\r\n";
  }
  return text;
}

// The search is for these exact spellings in upper and lower case. The map holds the whole folder,
// so an accepted row whose own input file contained either word would fail here too.
bool FilesAreFinite(const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    if (bytes.find("Infinity") != std::string::npos || bytes.find("NaN") != std::string::npos) return false;
  }
  return true;
}

// The names of the entries that differ between two snapshots of the folder, or "" when none does.
std::string ChangedFiles(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
  // The first pass finds new and changed entries, and the second finds those that have gone. The
  // result is text rather than a bool so that a failed comparison with "" names the files.
  std::string changed;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (was == before.end())
      changed += name + " (new) ";
    else if (was->second != bytes)
      changed += name + " (changed) ";
  }
  for (const auto& [name, bytes] : before) {
    if (after.find(name) == after.end()) changed += name + " (gone) ";
  }
  return changed;
}

// For each row this takes a snapshot after the good run, applies the setup, runs again and
// compares a second snapshot with the first as the outcome demands.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per row, whose constructor does the good run, keeps one row's edits and
    // files from reaching the next.
    InventoryRun run;
    RunState good = run.Take();
    c.setup(run);
    // Only the file list is taken again. Without this, bad.ex would be reported as new in a
    // refused case, while results, pictures and labels must still be compared with their state
    // before the setup.
    good.files = run.folder.Contents();  // with the input files the case made
    // This is read after the setup because some rows edit the height factor themselves. What is
    // tested is that the run puts back the value it was started with.
    const double height_factor = run.session.HeightFactor;
    std::string message;
    try {
      // Only Error counts as a refusal; an exception of another type leaves this function and
      // fails the test. When the run succeeds, message stays empty, which the last two outcomes
      // check.
      run.Run();
    } catch (const Error& e) {
      message = e.what();
    }
    const RunState after = run.Take();
    // This is checked whatever the outcome, so a run that stops half way must restore the factor
    // as well.
    EXPECT_EQ(static_cast<double>(run.session.HeightFactor), height_factor)
        << "the height factor was not restored";
    switch (c.outcome) {
      case Outcome::kRefusedBeforeReading:
        // The field, view, export state and loop counters are compared here, and ChangedGroups
        // leaves FieldReadKey out of the comparison. The fall through then adds the message,
        // picture, label and file checks.
        EXPECT_EQ(ChangedGroups(good.results, after.results), "");
        [[fallthrough]];
      case Outcome::kRefusedAfterReading:
        EXPECT_TRUE(Contains(message, c.fragment));
        EXPECT_EQ(after.pictures, good.pictures);
        EXPECT_EQ(after.labels, good.labels);
        EXPECT_EQ(ChangedFiles(good.files, after.files), "");
        break;
      case Outcome::kSameAsGood:
        EXPECT_EQ(message, "");
        EXPECT_EQ(after.pictures, good.pictures);
        // Both runs write under the output name "goodex" set by the fixture, so the second run
        // overwrites the first one's file and the bytes can be compared directly. EXPECT_TRUE on
        // the equality keeps a failure from printing both files.
        EXPECT_TRUE(after.files.at("goodex.xyb") == good.files.at("goodex.xyb"));
        break;
      case Outcome::kAccepted:
        EXPECT_EQ(message, "");
        EXPECT_TRUE(run.PicturesFinite());
        EXPECT_TRUE(FilesAreFinite(after.files));
        break;
    }
  }
}

// The refusals in this table are all of the stricter kind, including those that depend on computed
// values such as a normalisation or a dB transformation. A bad field file must therefore be found
// out before the Session's field is replaced.
TEST(HostileInputInventoryTest, FieldDataFiles) {
  const auto before = Outcome::kRefusedBeforeReading;
  // 10 << 20 is 10485760 digits. The expected message shows only the first 40 of them followed by
  // dots, so the report must shorten a long item.
  const std::string huge_item(10 << 20, '7');
  RunCases({
      {"0-byte file", File(""), before,
       "holds no number: it must start with two header items, then 81 value pairs"},
      {"empty: blank lines only", File("\r\n  \r\n\t\r\n"), before, "holds no number"},
      {"header only", File("9,9\r\n"), before, "holds no value pairs after its two header items"},
      {"one pair short", File(WithoutLastLine(kGood)), before,
       "holds only 80 value pairs after its two header items, but a grid of 9 x 9 points (\"Data X,Y\") "
       "needs 81"},
      {"a lone real part at the end", File(WithoutLastLine(kGood) + "0.5\r\n"), before,
       "and a lone real part"},
      {"grid size above the file's", File(kGood, 10), before, "needs 100"},
      {"extra data after the pairs", File(kGood + "1,2\r\n3,4\r\n\"junk\"\x1a"), Outcome::kSameAsGood, ""},
      {"nan", File(ReplaceItem(5, 1, "nan")), before, "line 5, item 1: \"nan\" is not a finite number"},
      {"inf", File(ReplaceItem(7, 2, "inf")), before, "line 7, item 2: \"inf\" is not a finite number"},
      {"-Infinity", File(ReplaceItem(3, 1, "-Infinity")), before, "\"-Infinity\" is not a finite number"},
      {"1e999", File(ReplaceItem(4, 2, "1e999")), before,
       "line 4, item 2: \"1e999\" is too large for a number (beyond 1.7E+308)"},
      {"-1e999", File(ReplaceItem(4, 1, "-1e999")), before, "\"-1e999\" is too large for a number"},
      {"1e-999 reads as 0", File(ReplaceItem(2, 1, "1e-999")), Outcome::kAccepted, ""},
      {"quoted text", File(ReplaceItem(6, 1, "\"0.5\"")), before,
       "line 6, item 1: \"\"0.5\"\" is not a number"},
      {"hexadecimal &H10", File(ReplaceItem(6, 2, "&H10")), before,
       "line 6, item 2: \"&H10\" is not a number"},
      {"decimal comma 0,5 shifts the pairs", File(ReplaceItem(82, 2, "0,5")), Outcome::kAccepted, ""},
      {"blank inside a number splits it", File(ReplaceItem(82, 2, "0. 5")), Outcome::kAccepted, ""},
      {"empty item between commas", File(ReplaceItem(3, 2, ",")), before,
       "line 3: an empty item between two commas"},
      {"comma before the first item", File("," + kGood), before, "an empty item before the first number"},
      {"CR-only line ends", File(Replace(kGood, "\r\n", "\r")), Outcome::kSameAsGood, ""},
      {"LF-only line ends", File(Replace(kGood, "\r\n", "\n")), Outcome::kSameAsGood, ""},
      {"UTF-8 byte-order mark", File("\xEF\xBB\xBF" + kGood), Outcome::kSameAsGood, ""},
      {"byte-order mark inside",
       File(ReplaceItem(2, 1,
                        "\xEF\xBB\xBF"
                        "0")),
       before, "line 2, item 1"},
      {"binary garbage", File(std::string("9,9\r\n\x00\x01\x02\xff\xfe,1\r\n", 13) + kGood), before,
       "line 2, item 1: \"\\x00\\x01\\x02\xff\xfe\" is not a number"},
      {"a 10 MB item", File("9,9\r\n" + huge_item + ",0\r\n" + kGood), before,
       "line 2, item 1: \"7777777777777777777777777777777777777777...\" is too large for a number"},
      {"intensity beyond the range", With({File(ReplaceItem(10, 1, "1e200")), Select(OptionButton::Option6)}),
       before,
       "line 10, item 1: \"1e200\" and its imaginary part give an Intensity beyond the range of numbers"},
      {"imaginary part beyond single precision", File(ReplaceItem(10, 2, "1e39")), before,
       "line 10, item 2: \"1e39\" is too large for the single precision in which Amplitude takes the "
       "imaginary part"},
      {"normalisation beyond the range",
       With({File(SmallField([](int i, int j) { return i == 1 && j == 1 ? "1e-310,0" : "-1e10,0"; }), 3),
             Select(OptionButton::Option4), Check(CheckBox::chkNormalization, 1)}),
       before, "Normalising the Real part of field data file"},
      {"contour levels beyond the range",
       With({File(SmallField([](int, int) { return "1e300,0"; }), 3), Select(OptionButton::Option4),
             Check(CheckBox::chkNormalization, 0), Box(TextBox::txtContour, "1e-320")}),
       before, "the number of contour levels is beyond the range of numbers"},
      {"normalising a field of zeros",
       With({File(SmallField([](int, int) { return "0,0"; }), 3), Check(CheckBox::chkNormalization, 1)}),
       before, "its largest value is 0"},
      {"dB of a field of zeros",
       With({File(SmallField([](int, int) { return "0,0"; }), 3), Check(CheckBox::chkNormalization, 0),
             Check(CheckBox::chkDBTransformation, 1)}),
       before, "to dB: its largest value is 0, and dB needs a value above 0"},
      {"missing file", Path([](InventoryRun& r) { return r.folder.PathOf("missing.ex"); }), before,
       "missing.ex\": No such file or directory"},
      {"a folder", Path([](InventoryRun& r) { return r.folder.path().string(); }), before,
       "is a folder, not a file"},
      {"a named pipe (would wait for a writer)", Path([](InventoryRun& r) {
         const std::string path = r.folder.PathOf("pipe.ex");
         // Opening a pipe for reading normally blocks until a writer comes, so a reader that
         // opened it before looking at its type would hang the test instead of failing it.
         mkfifo(path.c_str(), 0644);
         return path;
       }),
       before, "pipe.ex\" is not a regular file"},
      {"a device", Path([](InventoryRun&) { return std::string("/dev/zero"); }), before,
       "\"/dev/zero\" is not a regular file"},
      {"no file name", Path([](InventoryRun&) { return std::string(); }), before,
       "No field data file is chosen: choose one with Find File Name (Ctrl+U)"},
  });
}

// This case stands in a test of its own so that skipping it does not skip the other field file
// rows.
TEST(HostileInputInventoryTest, FieldDataFileWithoutReadPermission) {
  // Root passes the permission bits, so the file would open and the expected refusal would not
  // come.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: every file is readable";
  RunCases({{"no read permission", Path([](InventoryRun& r) {
               const std::string path = r.folder.Write("locked.ex", kGood);
               chmod(path.c_str(), 0);
               return path;
             }),
             Outcome::kRefusedBeforeReading, "locked.ex\": Permission denied"}});
}

// The field file stays the good one here, and the rows change controls only. Refusals marked after
// are those for contour level counts and heights, which depend on the values read; the others
// concern a setting that can be judged without replacing the field.
TEST(HostileInputInventoryTest, Settings) {
  const auto before = Outcome::kRefusedBeforeReading, after = Outcome::kRefusedAfterReading;
  const auto normalised_db = Check(CheckBox::chkDBTransformation, 1);  // normalisation is on after Load
  // 32767 squared gives the 1073676289 pairs of the large grid row. A normalised field with a
  // contour interval of 1e-7 would need about ten million levels, against a limit of 100000. 1E999
  // does not fit a double and is refused at once, while 1e308 does fit and fails only when heights
  // are computed; likewise 5e307 times 10 is 5e308, past the limit of about 1.8e308.
  RunCases({
      {"grid size 0", Box(TextBox::txtDataXY, "0"), before, "The grid size (Data X,Y) is \"0\": it must be"},
      {"grid size empty", Box(TextBox::txtDataXY, ""), before, "The grid size (Data X,Y) is empty"},
      {"grid size negative", Box(TextBox::txtDataXY, "-5"), before, "(Data X,Y) is \"-5\""},
      {"grid size 2.5", Box(TextBox::txtDataXY, "2.5"), before,
       "\"Data X,Y\" is \"2.5\": the grid size must be a whole number of points from 1 to 32767"},
      {"grid size 40000", Box(TextBox::txtDataXY, "40000"), before, "(Data X,Y) is \"40000\""},
      {"grid size 1e9", Box(TextBox::txtDataXY, "1e9"), before, "(Data X,Y) \"1e9\" reads as 1000000000"},
      {"grid size 1E999", Box(TextBox::txtDataXY, "1E999"), before, "(Data X,Y) \"1E999\" reads as Infinity"},
      {"grid size 32767, far beyond the file", Box(TextBox::txtDataXY, "32767"), before, "needs 1073676289"},
      {"step 0", Box(TextBox::txtStepXY, "0"), before, "The step (Step X,Y) is \"0\": it must be at least 1"},
      {"step abc", Box(TextBox::txtStepXY, "abc"), before,
       "The step (Step X,Y) \"abc\" reads as 0: it must be"},
      {"step 0.4 rounds to 0", Box(TextBox::txtStepXY, "0.4"), before, "\"0.4\", which rounds to 0"},
      {"step -1", Box(TextBox::txtStepXY, "-1"), before, "(Step X,Y) is \"-1\""},
      {"step 40000", Box(TextBox::txtStepXY, "40000"), before, "(Step X,Y) is \"40000\""},
      {"step 1E999", Box(TextBox::txtStepXY, "1E999"), before, "(Step X,Y) \"1E999\" reads as Infinity"},
      {"step larger than the grid", Box(TextBox::txtStepXY, "20"), Outcome::kAccepted, ""},
      {"contour interval 0", Box(TextBox::txtContour, "0"), before,
       "\"Contour Interval (Lin/db)\" is \"0\": the contour interval must not be 0"},
      {"contour interval empty", Box(TextBox::txtContour, ""), before, "the contour interval must not be 0"},
      {"contour interval for millions of levels", Box(TextBox::txtContour, "1e-7"), after,
       "contour levels in one pass; at most 100000 can be drawn"},
      {"contour interval for 1e300 levels", Box(TextBox::txtContour, "1e-300"), after,
       "contour levels in one pass; at most 100000"},
      {"contour interval 1E999", Box(TextBox::txtContour, "1E999"), before,
       "\"Contour Interval (Lin/db)\" is \"1E999\": the value is beyond the range of numbers"},
      {"contour interval negative", Box(TextBox::txtContour, "-0.1"), Outcome::kAccepted, ""},
      {"lower cutoff 0 in normalised dB", With({normalised_db, Box(TextBox::txtLowerCutoff, "0")}), before,
       "the normalised dB transformation needs a lower cutoff other than 0"},
      {"lower cutoff 7000 dB", With({normalised_db, Box(TextBox::txtLowerCutoff, "7000")}), before,
       "the lower cutoff lies beyond the range of numbers"},
      {"lower cutoff 1E999", Box(TextBox::txtLowerCutoff, "1E999"), before,
       "\"Lower Cutoff (-db)\" is \"1E999\": the value is beyond the range of numbers"},
      {"normalised dB contour step for millions of levels",
       With({normalised_db, Box(TextBox::txtContour, "1e-6")}), after, "at most 100000"},
      {"height factor 1e308", Box(TextBox::txtHeightFactor, "1e308"), after,
       "\"Height Factor\" is \"1e308\""},
      {"height factor -1e308", Box(TextBox::txtHeightFactor, "-1e308"), after,
       "\"Height Factor\" is \"-1e308\""},
      {"height factor x10 beyond the range in six figures",
       With({Select(OptionButton::Option2), Box(TextBox::txtHeightFactor, "5e307")}), after,
       "\"Height Factor\" is \"5e307\""},
      {"height factor 1E999", Box(TextBox::txtHeightFactor, "1E999"), before,
       "\"Height Factor\" is \"1E999\": the value is beyond the range of numbers"},
      {"height factor 1e300, beyond single precision", Box(TextBox::txtHeightFactor, "1e300"), after,
       "the 3D view's heights would reach 1E+300, more than a picture can draw (3.4E+38)"},
      {"height factor 1e30 still draws", Box(TextBox::txtHeightFactor, "1e30"), Outcome::kAccepted, ""},
      {"height factor 1e308 with \"2D Contour\" draws no wireframe",
       With({Select(OptionButton::Option1), Select(OptionButton::Option8),
             Box(TextBox::txtHeightFactor, "1e308")}),
       Outcome::kAccepted, ""},
      {"azimuth 1e308", Box(TextBox::txtAzimuthal, "1e308"), Outcome::kAccepted, ""},
      {"elevation -1e308", Box(TextBox::txtElevation, "-1e308"), Outcome::kAccepted, ""},
      {"azimuth 1E999", Box(TextBox::txtAzimuthal, "1E999"), before, "\"Azimuthal (deg)\" is \"1E999\""},
      {"elevation 1E999", Box(TextBox::txtElevation, "1E999"), before, "\"Elevation (deg)\" is \"1E999\""},
      {"dB state grayed", Check(CheckBox::chkDBTransformation, 2), Outcome::kAccepted, ""},
      {"hidden line state grayed", Check(CheckBox::chkHiddenLine, 2), Outcome::kAccepted, ""},
      {"no quantity selected", [](InventoryRun& r) { r.model.SetOption(OptionButton::Option3, false); },
       before, "No quantity is selected in the frame \"View\""},
      {"Write without an output name", Box(TextBox::txtOutputFileName, ""), before, "No output file name"},
      {"legend with a line break, for the \".xy\" header",
       With({Select(OptionButton::Option1), Select(OptionButton::Option8),
             Box(TextBox::txtLegendX, "r\r\n(mm)")}),
       before, "The legend X holds a line break, which the header of the XY data file cannot hold"},
      {"legend with a line break, not written", Box(TextBox::txtLegendX, "r\r\n(mm)"), Outcome::kAccepted,
       ""},
      {"output name with a line break",
       [](InventoryRun& r) { r.model.SetText(TextBox::txtOutputFileName, r.folder.PathOf("a\nb")); }, before,
       "holds a line break"},
  });
}

// ---- parameter files ---------------------------------------------------------------------------

// The fields of a good parameter file, 1 to 32.
std::vector<std::string> GoodFields() {
  // The position in this list is the field number, so an insertion would shift the numbers that
  // the rows and messages use. Text fields carry their own double quotes. Field 22 is a text
  // although it holds a check box state, which is why its bad value is written as a quoted 3.
  return {"1",
          "0",
          "1",
          "0",
          "0",
          "0",
          "\"c:\\fields\\te11.ex\"",
          "\"c:\\fields\\te11ex\"",
          "\"c:\\fields\\te11ex.plc\"",
          "\"\"",
          "61",
          "61",
          "1",
          "1",
          "1",
          "0",
          "40",
          "10",
          "225",
          "45",
          "2",
          "\"0\"",
          "\"\"",
          "\"\"",
          "1",
          "1",
          "0",
          "0",
          "1",
          "0",
          "0",
          "0"};
}
// Fields are joined as they stand, with no quoting or escaping, so a row can also produce
// malformed text.
std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) line += (k ? "," : "") + fields[k];
  return line + "\r\n";
}
// field counts from 1 and must lie between 1 and 32, as the index is not checked. value goes in
// raw, so a text needs its quotes included.
std::string WithField(int field, const std::string& value) {
  auto fields = GoodFields();
  fields[field - 1] = value;
  return Line(fields);
}

// Restoring is tested on a window with a good run behind it and without a run afterwards. Whether
// the file is taken or refused, the results, pictures, labels and files must stay as they were;
// only the settings may change.
TEST(HostileInputInventoryTest, ParameterFiles) {
  auto fields_31 = GoodFields();
  fields_31.pop_back();
  auto fields_33 = GoodFields();
  fields_33.push_back("7");
  // The same filler is used on both sides of the limit. Placed before the good fields it pushes
  // their end past the first 1 MB and is refused; placed after them on the same line it does no
  // harm, as the 32 fields end early.
  const std::string ten_mb(10 << 20, 'x');
  // A value that a control rejects (a check box state) is met while restoring: the fields before
  // it keep their new values, and the message says so.
  const std::string kPartly = "; the fields before it were restored";
  // In the unterminated quote row, the first six fields and their commas take 12 characters, so a
  // cut at 20 falls inside the quoted seventh field. The binary row gives its length explicitly
  // because a plain literal would end at its first zero byte.
  const struct ParameterCase {
    const char* name;
    std::string bytes;     // the file's contents
    std::string fragment;  // empty: the file is restored
  } cases[] = {
      {"a good file", Line(GoodFields()), ""},
      {"33 fields: the 33rd is ignored", Line(fields_33), ""},
      {"31 fields", Line(fields_31), "line 1 has 31 fields, 32 are needed"},
      {"empty file", "", "the file holds no fields, 32 are needed"},
      {"a text where an integer is expected", WithField(14, "\"one\""), "field 14"},
      {"a word where a number is expected", WithField(11, "sixty-one"), "field 11"},
      {"an unterminated quote", Line(GoodFields()).substr(0, 20),
       "the text opened by a double quote is never closed"},
      {"a check state of 3", WithField(15, "3"),
       "line 1, field 15: \"3\" is not a check box state (0, 1 or 2)" + kPartly},
      {"a hidden-line state of 3", WithField(22, "\"3\""),
       "field 22: \"3\" is not a check box state (0, 1 or 2)" + kPartly},
      {"a step beyond 16 bits", WithField(14, "40000"), "field 14"},
      {"a number typed as 1E999", WithField(18, "1E999"), "field 18"},
      {"a 10 MB line", "\"" + ten_mb + "\"," + Line(GoodFields()), "do not end within the first 1 MB"},
      {"a 10 MB line after the 32 fields",
       Line(GoodFields()).substr(0, Line(GoodFields()).size() - 2) + "," + ten_mb, ""},
      {"binary garbage", std::string("\x00\x01\xff\xfe\x7f,,,\x00", 9) + Line(GoodFields()), "zero byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryRun run;
    const std::string path = run.folder.Write("bad.plc", c.bytes);
    // bad.plc is already written at this point, so the snapshot includes it and the file list need
    // not be taken again as it is in RunCases.
    const RunState good = run.Take();
    const std::string settings = ControlsAndSettings(run.model);
    std::string message;
    try {
      RestoreParameterFile(run.model, path);
    } catch (const Error& e) {
      message = e.what();
    }
    if (c.fragment.empty()) {
      EXPECT_EQ(message, "");
      // The fixture had put "9" in this box, so finding 61 shows that the file's values reached
      // the controls. The leading blank is part of the text expected.
      EXPECT_EQ(run.model.text(TextBox::txtDataXY), " 61");
    } else {
      EXPECT_TRUE(Contains(message, c.fragment));
      // The message must name the file as well as the fault.
      EXPECT_TRUE(Contains(message, path));
      // A refusal must leave the settings untouched unless its message admits to a partial
      // restore. The two check box state rows demand that admission in their fragments, so for
      // them the settings are not compared.
      if (message.find(kPartly) == std::string::npos) {
        EXPECT_EQ(ControlsAndSettings(run.model), settings);
      }
    }
    const RunState after = run.Take();
    EXPECT_EQ(ChangedGroups(good.results, after.results), "");
    EXPECT_EQ(after.pictures, good.pictures);
    EXPECT_EQ(after.labels, good.labels);
    EXPECT_EQ(ChangedFiles(good.files, after.files), "");
  }
}

// One window serves the three places, because a refused restore must leave its settings as they
// were and the next row can start from them.
TEST(HostileInputInventoryTest, ParameterFilePlacesThatAreNoFile) {
  InventoryRun run;
  const std::string pipe = run.folder.PathOf("pipe.plc");
  // This has to be an assertion that stops the test: without the pipe, its row would meet a
  // missing file instead.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const struct {
    const char* name;
    std::string path;
    std::string fragment;
  } cases[] = {
      {"missing", run.folder.PathOf("missing.plc"), "No such file or directory"},
      {"a folder", run.folder.path().string(), "folder"},
      {"a named pipe (would wait for a writer)", pipe, "it is not a plain file"},
  };
  const std::string settings = ControlsAndSettings(run.model);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RestoreParameterFile(run.model, c.path);
      // Reaching this line means that the place was read as a parameter file. The failure is
      // recorded and the loop goes on to the next place.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_TRUE(Contains(e.what(), c.fragment));
    }
    // The comparison is with the settings before the first row, so a change made by one row would
    // also show in those after it.
    EXPECT_EQ(ControlsAndSettings(run.model), settings);
  }
}

}  // namespace
}  // namespace qbem
