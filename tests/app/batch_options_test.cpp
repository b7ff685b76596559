// The command line of qbem-batch: both forms of an option's value, and the words it refuses.

#include "app/batch_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace qbem::batch {
namespace {

// Puts the program name in front, as a shell would, and passes the words on. The list has no null
// entry at its end, so the parser must go by the count.
BatchOptions Parse(std::initializer_list<const char*> words) {
  std::vector<const char*> argv{"qbem-batch"};
  argv.insert(argv.end(), words);
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One command line mixes both forms and puts the input between the options, so neither the form
// nor the position may matter.
TEST(BatchOptionsTest, ValuesFollowAsTheNextWordOrAfterEquals) {
  const BatchOptions o =
      Parse({"--png", "p", "run.plc", "--svg=s", "--threads=3", "--pdf", "d", "--size=800x600"});
  EXPECT_EQ(o.input, "run.plc");
  EXPECT_EQ(o.png_dir, "p");
  EXPECT_EQ(o.svg_dir, "s");
  EXPECT_EQ(o.pdf_dir, "d");
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(o.picture_width, 800);
  EXPECT_EQ(o.picture_height, 600);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"-h"}).help);
}

// Each case must raise UsageError with a text that contains the given fragment; the rest of the
// wording is free to change.
TEST(BatchOptionsTest, RefusesWhatItCannotRun) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> words;
    const char* message;
  };
  // Several of the thread counts are spellings that a lenient number reader would take: the C
  // library's strtod reads nan and 0x10, and stops after 12 in 12abc without complaint. They must
  // be refused as a whole, with the word quoted as typed.
  const Case cases[] = {
      {"no input", {"--png", "p"}, "no parameter file or field data file given"},
      {"one stem for two inputs", {"a.plc", "b.plc", "--output", "x"}, "--output names one file"},
      {"unknown option", {"a.plc", "--bogus"}, "unexpected argument \"--bogus\""},
      {"value missing at the end", {"a.plc", "--png"}, "--png needs a value (DIR)"},
      {"value given to a switch", {"a.plc", "--help=yes"}, "--help takes no value"},
      {"threads out of range",
       {"a.plc", "--threads", "2000"},
       "--threads needs a whole number from 0 to 1024"},
      {"threads not whole", {"a.plc", "--threads=1.5"}, "not \"1.5\""},
      {"threads not a number", {"a.plc", "--threads", "nan"}, "not \"nan\""},
      {"threads in hexadecimal", {"a.plc", "--threads=0x10"}, "not \"0x10\""},
      {"threads with a tail", {"a.plc", "--threads", "12abc"}, "not \"12abc\""},
      {"threads empty", {"a.plc", "--threads="}, "not \"\""},
      {"unknown quantity",
       {"f.ex", "--quantity", "phase"},
       "--quantity needs one of amplitude|real|imaginary|intensity"},
      {"figure count", {"f.ex", "--figures=3"}, "--figures needs one of 1|2|6, not \"3\""},
      {"angle not a number", {"f.ex", "--azimuth", "north"}, "--azimuth needs a number, not \"north\""},
      {"size without height", {"f.ex", "--size", "800"}, "--size needs a width and a height like 800x600"},
      {"size of nothing", {"f.ex", "--size=0x600"}, "not \"0x600\""},
      {"size too large", {"f.ex", "--size=800x99999"}, "each 1 to 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Parse(c.words);
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BatchOptionsTest, HelpListsEveryOption) {
  const std::string help = HelpText();
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // help begins with the usage line.
  EXPECT_EQ(help.rfind(std::string(UsageLine()), 0), 0u);
  // Walks the parser's own table, so an option added there without a row in the help fails here.
  for (const Option& option : OptionTable()) {
    EXPECT_NE(help.find("  " + std::string(option.name)), std::string::npos) << option.name;
  }
}

// The brackets quote the main window's start-up values from the controls' lists, so the help
// cannot drift from what a field data file is run with.
TEST(BatchOptionsTest, HelpQuotesTheStartUpValuesOfTheControls) {
  const std::string help = HelpText();
  struct Case {
    const char* option;
    std::string start;
  } cases[] = {
      {"--quantity Q", "(frame \"View\"; amplitude)"},
      {"--normalize", "(\"Normalization by the Maximum\"; on)"},
      {"--db CUTOFF", "(\"DB-Transformation\"; off)"},
      {"--azimuth DEG", "(" + std::string(StartText(TextBox::txtAzimuthal)) + ")"},
      {"--interval STEP", "(0.1)"},
      {"--hidden", "(\"Hidden Line\"; off)"},
      {"--figures 1|2|6", "(frame \"Drawing\"; 2)"},
      {"--step N", "(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The two spaces before and the one after tie the match to the option's own row, not to a
    // mention of it in running text or to a longer name.
    const std::size_t at = help.find("  " + std::string(c.option) + " ");
    // Must stop the test here, since substr throws when given a position beyond the end of the
    // text.
    ASSERT_NE(at, std::string::npos);
    const std::string line = help.substr(at, help.find('\n', at) - at);
    // The bracket has to close the line, so nothing may follow the start-up value.
    EXPECT_TRUE(line.ends_with(" " + c.start)) << line;
  }
  // The azimuth row above takes its expected text from StartText itself and would follow any
  // change, so the value is pinned once as a literal.
  EXPECT_EQ(StartText(TextBox::txtAzimuthal), "225");
}

}  // namespace
}  // namespace qbem::batch
