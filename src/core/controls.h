#pragma once
// The values of the main window's controls that the commands read when they run: the texts of the
// boxes, the states of the check boxes (0 unchecked, 1 checked; a parameter file may restore other
// values) and whether each option button is selected. Plain data, no handling: the main window
// model (mainwindow/) owns one, runs the change and click handling, and the Qt view mirrors it.
//
// Each control is listed once, below, under its name in the window. The lists give the fields of
// Controls, the enumerations TextBox, CheckBox and OptionButton (in list order), their names and
// counts; the model, the view and the tests iterate them instead of naming every control again.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qbem {

// The start-up columns: the value Load gives a text box ("" for none) or a check box, and whether
// an option button is selected when the window is created. Load fills the texts in list order,
// then the check boxes; the help texts of the command lines quote the same columns.

// X(name, label, caption, start): a text box, the name of the label beside it, the label's caption
// and the text Load puts in the box.
#define QBEM_TEXT_BOXES(X)                                                                          \
  /* Frame2 "EM Data  and Parameter Files" */                                                       \
  X(txtInputFileName, lblInputFileName, "Input File Name (*.ex etc.)", "")        /* field data */  \
  X(txtOutputFileName, lblOutputFileName, "Output File Name (w/o extension)", "") /* output stem */ \
  X(txtParameterFileName, lblParameterFileName, "Parameter File Name", "")        /* Save writes */ \
  X(txtSubName, lblSubName, "SubName", "") /* sub name for Make File Name */                        \
  /* Frame5 "Data /Step Numbers" */                                                                 \
  X(txtDataXY, lblDataXY(0), "Data X,Y", "")  /* grid points per side */                            \
  X(txtStepXY, lblStepXY(1), "Step X,Y", "1") /* sampling step */                                   \
  /* Frame7 "Data Transformation" */                                                                \
  X(txtLowerCutoff, lblLowerCutoff, "Lower Cutoff (-db)", "")                                       \
  /* Frame3 "View Parameters" */                                                                    \
  X(txtAzimuthal, lblAzimuthal, "Azimuthal (deg)", "225")                                           \
  X(txtElevation, lblElevation, "Elevation (deg)", "45")                                            \
  X(txtContour, lblContourSpacing, "Contour Interval (Lin/db)", "0.1")                              \
  X(txtHeightFactor, lblHeightFactor, "Height Factor", "10")                                        \
  /* Frame4 "2D Contour for GP" */                                                                  \
  X(txtLegendY, lblLegendY, "Legend Y", "")                                                         \
  X(txtLegendX, lblLegendX, "Legend X", "")                                                         \
  X(txtReducedRateY, lblReducedRateY, "Scale Y (/point)", "1")                                      \
  X(txtReducedRateX, lblReducedRateX, "Scale X (/point)", "1")                                      \
  X(txtRealValueY, lblRealValueY, "Real Value Y(0)", "0")                                           \
  X(txtRealValueX, lblRealValueX, "Real Value X(0)", "0")

// X(name, caption, start): a check box (Frame7's two, Frame3's "Hidden Line", Frame10's "Write")
// and the state Load gives it.
#define QBEM_CHECK_BOXES(X)                              \
  X(chkNormalization, "Normalization by the Maximum", 1) \
  X(chkDBTransformation, "DB-Transformation", 0)         \
  X(chkHiddenLine, "Hidden Line", 0)                     \
  X(Check10, "Write", 0)

// X(name, frame, selected at the start, caption): an option button. Each frame holds one group:
// Frame6 "View" (Option3..Option6), Frame8 "Dimension" (Option7, Option8) and Frame1 "Drawing"
// (Option9, Option1, Option2).
#define QBEM_OPTION_BUTTONS(X)                \
  X(Option1, Frame1, true, "2 Figures")       \
  X(Option2, Frame1, false, "6 Figures")      \
  X(Option3, Frame6, true, "Amplitude")       \
  X(Option4, Frame6, false, "Real part")      \
  X(Option5, Frame6, false, "Imaginary part") \
  X(Option6, Frame6, false, "Intensity")      \
  X(Option7, Frame8, true, "3D View")         \
  X(Option8, Frame8, false, "2D Contour")     \
  X(Option9, Frame1, false, "1 Figure")

#define QBEM_CONTROL_ENUMERATOR(name, ...) name,
#define QBEM_CONTROL_COUNT(name, ...) +1
#define QBEM_CONTROL_NAME(name, ...) std::string_view(#name),
#define QBEM_TEXT_BOX_LABEL(name, label, caption, start) std::string_view(#label),
#define QBEM_TEXT_BOX_CAPTION(name, label, caption, start) std::string_view(caption),
#define QBEM_TEXT_BOX_START(name, label, caption, start) std::string_view(start),
#define QBEM_CHECK_BOX_CAPTION(name, caption, start) std::string_view(caption),
#define QBEM_CHECK_BOX_START(name, caption, start) start,
#define QBEM_OPTION_BUTTON_START(name, frame, selected, caption) selected,
#define QBEM_OPTION_BUTTON_CAPTION(name, frame, selected, caption) std::string_view(caption),

enum class TextBox : uint8_t { QBEM_TEXT_BOXES(QBEM_CONTROL_ENUMERATOR) };
enum class CheckBox : uint8_t { QBEM_CHECK_BOXES(QBEM_CONTROL_ENUMERATOR) };
enum class OptionButton : uint8_t { QBEM_OPTION_BUTTONS(QBEM_CONTROL_ENUMERATOR) };
// The frames that hold an option group.
enum class OptionFrame : uint8_t { Frame6, Frame8, Frame1 };

inline constexpr int kTextBoxCount = 0 QBEM_TEXT_BOXES(QBEM_CONTROL_COUNT);
inline constexpr int kCheckBoxCount = 0 QBEM_CHECK_BOXES(QBEM_CONTROL_COUNT);
inline constexpr int kOptionButtonCount = 0 QBEM_OPTION_BUTTONS(QBEM_CONTROL_COUNT);

inline constexpr std::array<std::string_view, kTextBoxCount> kTextBoxNames{
    QBEM_TEXT_BOXES(QBEM_CONTROL_NAME)};
inline constexpr std::array<std::string_view, kCheckBoxCount> kCheckBoxNames{
    QBEM_CHECK_BOXES(QBEM_CONTROL_NAME)};
inline constexpr std::array<std::string_view, kOptionButtonCount> kOptionButtonNames{
    QBEM_OPTION_BUTTONS(QBEM_CONTROL_NAME)};
inline constexpr std::array<std::string_view, kTextBoxCount> kTextBoxLabels{
    QBEM_TEXT_BOXES(QBEM_TEXT_BOX_LABEL)};
inline constexpr std::array<std::string_view, kTextBoxCount> kTextBoxCaptions{
    QBEM_TEXT_BOXES(QBEM_TEXT_BOX_CAPTION)};
inline constexpr std::array<std::string_view, kCheckBoxCount> kCheckBoxCaptions{
    QBEM_CHECK_BOXES(QBEM_CHECK_BOX_CAPTION)};
inline constexpr std::array<std::string_view, kOptionButtonCount> kOptionButtonCaptions{
    QBEM_OPTION_BUTTONS(QBEM_OPTION_BUTTON_CAPTION)};
inline constexpr std::array<std::string_view, kTextBoxCount> kTextBoxStartTexts{
    QBEM_TEXT_BOXES(QBEM_TEXT_BOX_START)};
inline constexpr std::array<int, kCheckBoxCount> kCheckBoxStartStates{QBEM_CHECK_BOXES(QBEM_CHECK_BOX_START)};
inline constexpr std::array<bool, kOptionButtonCount> kOptionButtonStartStates{
    QBEM_OPTION_BUTTONS(QBEM_OPTION_BUTTON_START)};

// Every control of a kind, in list order, for loops over all of them.
template <typename Enum, int N>
constexpr std::array<Enum, N> AllOf() {
  std::array<Enum, N> all{};
  for (int n = 0; n < N; ++n) all[n] = static_cast<Enum>(n);
  return all;
}
inline constexpr std::array<TextBox, kTextBoxCount> kAllTextBoxes = AllOf<TextBox, kTextBoxCount>();
inline constexpr std::array<CheckBox, kCheckBoxCount> kAllCheckBoxes = AllOf<CheckBox, kCheckBoxCount>();
inline constexpr std::array<OptionButton, kOptionButtonCount> kAllOptionButtons =
    AllOf<OptionButton, kOptionButtonCount>();

constexpr std::string_view ControlName(TextBox box) {
  return kTextBoxNames[static_cast<int>(box)];
}
constexpr std::string_view ControlName(CheckBox box) {
  return kCheckBoxNames[static_cast<int>(box)];
}
constexpr std::string_view ControlName(OptionButton button) {
  return kOptionButtonNames[static_cast<int>(button)];
}
std::string_view ControlName(OptionFrame frame);
// The caption the user sees: beside a text box (on its label), on a check box or option button.
constexpr std::string_view ControlCaption(TextBox box) {
  return kTextBoxCaptions[static_cast<int>(box)];
}
constexpr std::string_view ControlCaption(CheckBox box) {
  return kCheckBoxCaptions[static_cast<int>(box)];
}
constexpr std::string_view ControlCaption(OptionButton button) {
  return kOptionButtonCaptions[static_cast<int>(button)];
}
// The start-up columns: what Load puts in a text box ("" for nothing) and a check box, and whether
// an option button is selected from the start.
constexpr std::string_view StartText(TextBox box) {
  return kTextBoxStartTexts[static_cast<int>(box)];
}
constexpr int StartState(CheckBox box) {
  return kCheckBoxStartStates[static_cast<int>(box)];
}
constexpr bool SelectedAtStart(OptionButton button) {
  return kOptionButtonStartStates[static_cast<int>(button)];
}
// The name of a text box's label.
constexpr std::string_view LabelName(TextBox box) {
  return kTextBoxLabels[static_cast<int>(box)];
}

constexpr OptionFrame FrameOf(OptionButton button) {
#define QBEM_OPTION_FRAME(name, frame, ...) \
  case OptionButton::name:                  \
    return OptionFrame::frame;
  switch (button) { QBEM_OPTION_BUTTONS(QBEM_OPTION_FRAME) }
#undef QBEM_OPTION_FRAME
  return OptionFrame::Frame6;
}

std::ostream& operator<<(std::ostream& os, TextBox box);
std::ostream& operator<<(std::ostream& os, CheckBox box);
std::ostream& operator<<(std::ostream& os, OptionButton button);
std::ostream& operator<<(std::ostream& os, OptionFrame frame);

struct Controls {
#define QBEM_TEXT_FIELD(name, ...) std::string name;
#define QBEM_CHECK_FIELD(name, ...) int name = 0;
#define QBEM_OPTION_FIELD(name, frame, selected, ...) bool name = selected;
  QBEM_TEXT_BOXES(QBEM_TEXT_FIELD)
  QBEM_CHECK_BOXES(QBEM_CHECK_FIELD)
  QBEM_OPTION_BUTTONS(QBEM_OPTION_FIELD)
#undef QBEM_TEXT_FIELD
#undef QBEM_CHECK_FIELD
#undef QBEM_OPTION_FIELD

  // The value of one control, by its enumerator.
  std::string& text(TextBox box);
  const std::string& text(TextBox box) const;
  int& check(CheckBox box);
  int check(CheckBox box) const;
  bool& option(OptionButton button);
  bool option(OptionButton button) const;

  friend bool operator==(const Controls&, const Controls&) = default;
};

#define QBEM_CONTROL_MEMBER(name, ...) &Controls::name,
inline constexpr std::string Controls::*kTextMembers[] = {QBEM_TEXT_BOXES(QBEM_CONTROL_MEMBER)};
inline constexpr int Controls::*kCheckMembers[] = {QBEM_CHECK_BOXES(QBEM_CONTROL_MEMBER)};
inline constexpr bool Controls::*kOptionMembers[] = {QBEM_OPTION_BUTTONS(QBEM_CONTROL_MEMBER)};
#undef QBEM_CONTROL_MEMBER

inline std::string& Controls::text(TextBox box) {
  return this->*kTextMembers[static_cast<int>(box)];
}
inline const std::string& Controls::text(TextBox box) const {
  return this->*kTextMembers[static_cast<int>(box)];
}
inline int& Controls::check(CheckBox box) {
  return this->*kCheckMembers[static_cast<int>(box)];
}
inline int Controls::check(CheckBox box) const {
  return this->*kCheckMembers[static_cast<int>(box)];
}
inline bool& Controls::option(OptionButton button) {
  return this->*kOptionMembers[static_cast<int>(button)];
}
inline bool Controls::option(OptionButton button) const {
  return this->*kOptionMembers[static_cast<int>(button)];
}

// The figure mode of a run: frame "Drawing" with its options "1 Figure" (Option9), "2 Figures"
// (Option1) and "6 Figures" (Option2), tested in that order, so a parameter file that selects more
// than one gets the first. This is the only place that reads the three options for a run; the
// figure windows are named by the same enumeration (a window is never kNone).
enum class FigureMode { kNone, kOne, kTwo, kSix };
std::ostream& operator<<(std::ostream& os, FigureMode mode);

// The pictures of a window that a drawing goes into: FigureNumber picks among first..last, and a
// span of one picture takes every FigureNumber.
struct PictureSpan {
  int first = 0, last = 0;
  // Whether a drawing with `figure_number` is drawn at all, and the picture it goes into (the
  // FigureNumber itself where the span has several).
  constexpr bool Draws(int figure_number) const { return first == last || Holds(figure_number); }
  constexpr int PictureOf(int figure_number) const { return first == last ? first : figure_number; }
  constexpr bool Holds(int picture) const { return picture >= first && picture <= last; }
  constexpr int count() const { return last - first + 1; }
};

// Everything a figure mode decides, in one row: the option button that selects it, its figure
// window (SingleFig, DoubleFigs, SixFigs, in this order), the word of its pictures' file names, its
// picture count, and the pictures its wireframes and its maps go into. One figure puts both into
// its one picture (the layout of core/picture_placement.h shares it between them).
struct FigureModeFacts {
  FigureMode mode;
  OptionButton option;
  std::string_view window;
  std::string_view picture_word;
  int pictures;
  PictureSpan wireframes, maps;
};

inline constexpr std::array<FigureModeFacts, 3> kFigureModes{{
    {FigureMode::kOne, OptionButton::Option9, "SingleFig", "single", 1, {1, 1}, {1, 1}},
    {FigureMode::kTwo, OptionButton::Option1, "DoubleFigs", "double", 2, {1, 1}, {2, 2}},
    {FigureMode::kSix, OptionButton::Option2, "SixFigs", "six", 6, {1, 3}, {4, 6}},
}};

// The row of a mode other than kNone (kNone gets the first row; callers test for it first).
constexpr const FigureModeFacts& FactsOf(FigureMode mode) {
  for (const FigureModeFacts& facts : kFigureModes) {
    if (facts.mode == mode) return facts;
  }
  return kFigureModes[0];
}
// 0, 1, 2 for the three windows, as kFigureModes orders them; -1 for kNone.
constexpr int FigureWindowIndex(FigureMode mode) {
  return mode == FigureMode::kNone ? -1 : static_cast<int>(mode) - 1;
}
static_assert(kFigureModes[FigureWindowIndex(FigureMode::kOne)].mode == FigureMode::kOne &&
              kFigureModes[FigureWindowIndex(FigureMode::kTwo)].mode == FigureMode::kTwo &&
              kFigureModes[FigureWindowIndex(FigureMode::kSix)].mode == FigureMode::kSix);

inline FigureMode SelectedFigureMode(const Controls& c) {
  for (const FigureModeFacts& facts : kFigureModes) {
    if (c.option(facts.option)) return facts.mode;
  }
  return FigureMode::kNone;
}

// The controls with the frame "Drawing" set to `mode` alone, whatever it said.
inline Controls WithFigureMode(Controls controls, FigureMode mode) {
  for (const FigureModeFacts& facts : kFigureModes) controls.option(facts.option) = facts.mode == mode;
  return controls;
}

}  // namespace qbem
