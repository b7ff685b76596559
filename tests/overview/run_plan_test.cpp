/*
 * Runs a table of option-button and check-box settings through PlanRun and compares each resulting
 * plan with an expected line of text. Describe flattens a plan into that line, so one string
 * comparison covers the heading, the order of the steps and the values printed with them. Each
 * case fills its own Controls, so the order of the table does not matter.
 */
#include "overview/run_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qbem {
namespace {

// A plan as one line: "writes" or "display", then each step with what it carries.
std::string Describe(const RunPlan& plan) {
  std::ostringstream out;
  out << plan.figures << (plan.writes ? " writes:" : " draws:");
  for (const RunStep& step : plan.steps) {
    out << ' ' << step.kind;
    switch (step.kind) {
      case StepKind::kOpenFile:
        // Flags print only when set, so a missing word is checked too: "open .xy p2 legends" also
        // requires that frame is off.
        out << ' ' << step.suffix << " p" << step.shown_picture << (step.frame ? " frame" : "")
            << (step.legends ? " legends" : "");
        break;
      case StepKind::kCloseFile:
        out << ' ' << step.suffix;
        break;
      // Both drawing kinds print figure, then factor: "wireframe 2x5" is figure 2 with factor 5.
      case StepKind::kContour:
      case StepKind::kWireframe:
        out << ' ' << step.figure << 'x' << step.factor;
        break;
      // Prepare, save-height and restore-height end up here and print their kind alone. A new kind
      // that carries data needs its own case above, or its values go uncompared.
      default:
        break;
    }
    // The last step gets a semicolon too, so a plan without steps is the bare heading, as in "no
    // figure draws:".
    out << ';';
  }
  return out.str();
}

// The plan of every figure mode from the option buttons as a parameter file may leave them: the
// first selected of "1 Figure", "2 Figures", "6 Figures" wins when two are selected at once.
TEST(RunPlanTest, PlansFollowTheFigureModeAndTheBoxes) {
  struct Case {
    const char* name;
    bool one, two, six;  // Option9, Option1, Option2
    bool contour_only;   // Option8 ("2D Contour") instead of Option7 ("3D View")
    OverviewMode mode;
    // These go to Check10 and chkDBTransformation as numbers, because a box can also be grayed,
    // which is 2.
    int write, db;
    const char* plan;
  };
  const char* const kOne =
      "1 Figure writes: open .xyb p1 frame; prepare; contour 1x1; save-height; wireframe 1x1; "
      "restore-height; close "
      ".gpb;";
  const char* const kSix =
      "6 Figures draws: prepare; save-height; wireframe 1x1; wireframe 2x5; wireframe 3x10; contour 4x1; "
      "contour 5x2; "
      "contour 6x4; restore-height;";
  // Unchecking Write changes only "writes" to "draws"; the open and close steps stay in the plan.
  const Case cases[] = {
      {"one figure", true, false, false, false, OverviewMode::kExporting, 1, 0, kOne},
      {"one figure, Write unchecked", true, false, false, false, OverviewMode::kExporting, 0, 0,
       "1 Figure draws: open .xyb p1 frame; prepare; contour 1x1; save-height; wireframe 1x1; "
       "restore-height; close "
       ".gpb;"},
      {"one figure, dB grayed: no contour pass", true, false, false, false, OverviewMode::kExporting, 1, 2,
       "1 Figure writes: open .xyb p1 frame; prepare; save-height; wireframe 1x1; restore-height; close "
       ".gpb;"},
      {"two figures, 3D View", false, true, false, false, OverviewMode::kExporting, 1, 0,
       "2 Figures writes: open .xyc p2 frame; prepare; contour 1x1; close .gpc; open .xya p1 frame; "
       "save-height; "
       "wireframe 1x1; restore-height; close .gpa;"},
      {"two figures, 2D Contour exporting: the map alone, with legends and no frame", false, true, false,
       true, OverviewMode::kExporting, 1, 0,
       "2 Figures writes: open .xy p2 legends; prepare; contour 1x1; close .gpc;"},
      {"two figures, 2D Contour display: both pictures", false, true, false, true, OverviewMode::kDisplay, 1,
       0,
       "2 Figures draws: open .xy p2 legends; prepare; contour 1x1; close .gpc; open .xya p1 frame; "
       "save-height; "
       "wireframe 1x1; restore-height; close .gpa;"},
      {"six figures never write", false, false, true, false, OverviewMode::kExporting, 1, 0, kSix},
      {"none selected", false, false, false, false, OverviewMode::kExporting, 1, 0, "no figure draws:"},
      {"1 Figure and 6 Figures selected: one figure", true, false, true, false, OverviewMode::kExporting, 1,
       0, kOne},
      {"2 Figures and 6 Figures selected: two figures", false, true, true, true, OverviewMode::kExporting, 1,
       0, "2 Figures writes: open .xy p2 legends; prepare; contour 1x1; close .gpc;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields not set below keep their defaults in every case.
    Controls controls;
    controls.Option9 = c.one;
    controls.Option1 = c.two;
    controls.Option2 = c.six;
    controls.Option7 = !c.contour_only;
    controls.Option8 = c.contour_only;
    controls.Check10 = c.write;
    controls.chkDBTransformation = c.db;
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    EXPECT_EQ(Describe(PlanRun(controls, c.mode)), c.plan);
  }
}

}  // namespace
}  // namespace qbem
