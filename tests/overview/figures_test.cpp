/*
 * Checks the figure windows: what a window holds when it is first used, how long its pictures keep
 * their state, and which picture a drawing goes to. A window loads itself on first use and keeps
 * its scales and lines until it is unloaded. The option buttons in Controls give the figure mode,
 * and the mode with a figure number picks the window and picture.
 */
#include "overview/figures.h"

#include <gtest/gtest.h>

namespace qbem {
namespace {

TEST(FiguresTest, FirstTouchLoadsWithLoadScalesAndFirstCaptions) {
  Figures figures;
  EXPECT_FALSE(figures.SingleFig.loaded());
  figures.SingleFig.SetLabel("Label3", "12");
  EXPECT_TRUE(figures.SingleFig.loaded());
  // Loading does not show the window; that takes a call of Show.
  EXPECT_FALSE(figures.SingleFig.visible());
  EXPECT_EQ(figures.SingleFig.PeekPicture(1).scale(), (UserScale{-40, -40, 40, 40}));
  EXPECT_EQ(figures.SingleFig.label("Label3"), "12");
  // A label not yet set reads as its own name or, like Label1, as empty, depending on the label.
  EXPECT_EQ(figures.SingleFig.label("Label5"), "Label5");
  EXPECT_EQ(figures.SingleFig.label("Label1"), "");
  EXPECT_EQ(figures.DoubleFigs.label("Label6"), "Label6");
  EXPECT_EQ(figures.SixFigs.label("lblPicture3"), "Amplitude   x10");
  figures.SixFigs.LoadPicture(6);
  EXPECT_EQ(figures.SixFigs.PeekPicture(6).scale(), (UserScale{-50, -50, 50, 50}));
}

TEST(FiguresTest, ScaleStaysUntilTheWindowIsClosed) {
  Figures figures;
  Picture& picture = figures.DoubleFigs.LoadPicture(1);
  picture.Scale(-100, -100, 100, 100);
  picture.Line(0, 0, 1, 1, kWireframeColour);
  figures.DoubleFigs.Show();
  EXPECT_TRUE(figures.DoubleFigs.visible());
  // Loading a picture again, even after Show, returns it as it was, with its scale and its one
  // line.
  EXPECT_EQ(figures.DoubleFigs.LoadPicture(1).scale(), (UserScale{-100, -100, 100, 100}));
  EXPECT_EQ(figures.DoubleFigs.LoadPicture(1).segment_count(), 1u);
  figures.DoubleFigs.Unload();
  EXPECT_FALSE(figures.DoubleFigs.loaded());
  // Unload dropped the scale of 100 and the line, so this use loads the window afresh with its
  // starting scale of 50. The reference taken above is not used past that point.
  EXPECT_EQ(figures.DoubleFigs.LoadPicture(1).scale(), (UserScale{-50, -50, 50, 50}));
  EXPECT_TRUE(figures.DoubleFigs.LoadPicture(1).empty());
}

TEST(FiguresTest, DrawingRoutinesPickTheirPictureByFigureMode) {
  Figures figures;
  Controls controls;  // "2 Figures" at start
  // With two figures the wireframe goes to picture 1 and the map to picture 2, though both are
  // asked for as figure 1.
  EXPECT_EQ(&figures.WireframePicture(SelectedFigureMode(controls), 1), &figures.DoubleFigs.PeekPicture(1));
  EXPECT_EQ(&figures.ContourPicture(SelectedFigureMode(controls), 1), &figures.DoubleFigs.PeekPicture(2));
  // The test clears the old button itself before it sets the next, so that one is on at a time.
  controls.Option1 = false;
  controls.Option9 = true;
  EXPECT_EQ(&figures.ContourPicture(SelectedFigureMode(controls), 1), &figures.SingleFig.PeekPicture(1));
  controls.Option9 = false;
  controls.Option2 = true;
  // With six figures the figure number is the picture number, for wireframes and maps alike.
  EXPECT_EQ(&figures.WireframePicture(SelectedFigureMode(controls), 3), &figures.SixFigs.PeekPicture(3));
  EXPECT_EQ(&figures.ContourPicture(SelectedFigureMode(controls), 5), &figures.SixFigs.PeekPicture(5));
}

// Each mode's option button selects it alone, its window is the one of that mode with its picture
// count, and its wireframes and maps go into the pictures that window has.
TEST(FiguresTest, EveryFigureModeNamesItsButtonWindowAndPictures) {
  Figures figures;
  for (const FigureModeFacts& facts : kFigureModes) {
    SCOPED_TRACE(facts.window);
    // Each pass starts from fresh Controls, where "2 Figures" is on, so choosing another mode must
    // also switch that button off.
    const Controls controls = WithFigureMode(Controls(), facts.mode);
    EXPECT_TRUE(controls.option(facts.option));
    EXPECT_EQ(SelectedFigureMode(controls), facts.mode);
    const FigureWindow& window = figures.Window(facts.mode);
    EXPECT_EQ(window.mode(), facts.mode);
    EXPECT_EQ(window.picture_count(), facts.pictures);
    for (const PictureSpan span : {facts.wireframes, facts.maps}) {
      EXPECT_GE(span.first, 1);
      EXPECT_LE(span.last, facts.pictures);
    }
  }
  EXPECT_EQ(SelectedFigureMode(WithFigureMode(Controls(), FigureMode::kNone)), FigureMode::kNone);
}
}  // namespace
}  // namespace qbem
