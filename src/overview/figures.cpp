/*
 * Keeps the state of the figure windows: a fixed layout chosen by mode, and pictures and captions
 * that are reset on every load and unload. A window starts unloaded, and the calls that draw, set
 * a label or show it load it first. Loading, showing, relabelling and closing raise a revision
 * counter. The figure lookups turn a mode and figure number into a window and picture number, and
 * only those returning a picture load the window.
 */
#include "overview/figures.h"

#include <algorithm>

namespace qbem {

FigureWindow::FigureWindow(FigureMode mode) : mode_(mode) {
  switch (mode) {
    case FigureMode::kOne:
      caption_ = " Quenby EM Single Figure";
      place_ = {45, 2175, 9405, 6450};
      picture_places_ = {{360, 300, 5700, 5700}};
      frame_places_ = {{300, 240, 5835, 5835}};
      labels_ = {{"Label1", "", {6300, 420, 2415, 615}, ""},     {"Label2", "", {6300, 1080, 0, 0}, "max i"},
                 {"Label3", "", {6960, 1080, 0, 0}, "Label3"},   {"Label4", "", {6300, 1380, 0, 0}, "max j"},
                 {"Label5", "", {6960, 1380, 0, 0}, "Label5"},   {"label6", "", {6300, 1680, 0, 0}, "zmax"},
                 {"Label7", "", {6900, 1680, 1815, 0}, "Label7"}};
      load_scale_ = {-40, -40, 40, 40};
      break;
    case FigureMode::kTwo:
      caption_ = " Quenby EM Double Figures";
      place_ = {-270, 240, 9480, 5205};
      picture_places_ = {{600, 300, 4005, 3765}, {5040, 300, 4005, 3765}};
      frame_places_ = {{540, 240, 4155, 3915}, {4980, 240, 4155, 3915}};
      labels_ = {{"Label1", "", {600, 4320, 8415, 315}, ""},     {"zmaxi", "", {660, 4740, 0, 0}, "max i"},
                 {"Label2", "", {1260, 4740, 0, 0}, "Label2"},   {"Label4", "", {1860, 4740, 0, 0}, "max j"},
                 {"Label3", "", {2460, 4740, 0, 0}, "Label3"},   {"Label5", "", {3060, 4740, 0, 0}, "Zmax"},
                 {"Label6", "", {3600, 4740, 1335, 0}, "Label6"}};
      load_scale_ = {-50, -50, 50, 50};
      break;
    case FigureMode::kSix: {
      caption_ = "Quenby EM Six Figures";
      place_ = {-105, 585, 9480, 6180};
      const int lefts[3] = {420, 2820, 5220};
      const int tops[2] = {300, 3180};
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
          // Pictures are numbered along the rows: number 4 is the first of the second row, at left
          // 420, top 3180. Its frame starts 60 twips further out and is 120 larger each way, which
          // leaves a border of 60 all round.
          picture_places_.push_back({lefts[col], tops[row], 2175, 2175});
          frame_places_.push_back({lefts[col] - 60, tops[row] - 60, 2295, 2295});
        }
      }
      labels_ = {{"lblPicture1", "", {780, 2640, 0, 0}, "Amplitude   x1"},
                 {"lblPicture2", "", {3240, 2640, 0, 0}, "Amplitude   x5"},
                 {"lblPicture3", "", {5580, 2640, 0, 0}, "Amplitude   x10"},
                 {"lblPicture4", "", {780, 5520, 0, 0}, "Interval   x1"},
                 {"lblPicture5", "", {3315, 5520, 0, 0}, "Interval   x2"},
                 {"lblPicture6", "", {5655, 5520, 0, 0}, "Interval   x4"}};
      load_scale_ = {-50, -50, 50, 50};
      break;
    }
    case FigureMode::kNone:
      break;
  }
  // One picture per place. The vector keeps this size from here on, so a Picture reference handed
  // out stays valid while the window object stays in place, even though Load and Unload replace
  // its contents.
  pictures_.resize(picture_places_.size());
  for (auto& label : labels_) label.caption = label.first_caption;
}

void FigureWindow::Load() {
  for (auto& picture : pictures_) {
    picture = Picture();
    picture.Scale(load_scale_.left, load_scale_.top, load_scale_.right, load_scale_.bottom);
  }
  for (auto& label : labels_) label.caption = label.first_caption;
  loaded_ = true;
  ++revision_;
}

void FigureWindow::EnsureLoaded() {
  if (!loaded_) Load();
}

Picture& FigureWindow::LoadPicture(int n) {
  EnsureLoaded();
  // Raised when the picture is handed out, since what the caller then draws does not pass through
  // this class.
  ++revision_;
  return pictures_[n - 1];
}

void FigureWindow::SetLabel(std::string_view name, std::string caption) {
  // Loading comes first because Load puts every caption back to its first one and would overwrite
  // the new text. An unknown name therefore still loads the window but changes no caption.
  EnsureLoaded();
  for (auto& label : labels_) {
    if (label.name == name) {
      label.caption = std::move(caption);
      ++revision_;
      return;
    }
  }
}

const std::string& FigureWindow::label(std::string_view name) const {
  static const std::string kNone;
  for (const auto& label : labels_) {
    if (label.name == name) return label.caption;
  }
  return kNone;
}

void FigureWindow::Show() {
  EnsureLoaded();
  visible_ = true;
  ++revision_;
}

void FigureWindow::Unload() {
  loaded_ = false;
  visible_ = false;
  busy_pointer_ = false;
  for (auto& picture : pictures_) picture = Picture();
  for (auto& label : labels_) label.caption = label.first_caption;
  pictures_stem_.clear();
  // The counter goes on rather than back to zero, so that a closed and reopened window does not
  // repeat a number already seen.
  ++revision_;
}

FigureWindow& Figures::Window(FigureMode mode) {
  FigureWindow* windows[] = {&SingleFig, &DoubleFigs, &SixFigs};
  // The order of the array must match FigureWindowIndex; a negative index is raised to 0 and gives
  // SingleFig.
  return *windows[std::max(FigureWindowIndex(mode), 0)];
}

const FigureWindow& Figures::Window(FigureMode mode) const {
  const FigureWindow* windows[] = {&SingleFig, &DoubleFigs, &SixFigs};
  return *windows[std::max(FigureWindowIndex(mode), 0)];
}

Figures::Slot Figures::WireframeSlot(FigureMode mode, int figure_number) {
  return {&Window(mode), FactsOf(mode).wireframes.PictureOf(figure_number)};
}

Figures::Slot Figures::ContourSlot(FigureMode mode, int figure_number) {
  return {&Window(mode), FactsOf(mode).maps.PictureOf(figure_number)};
}

Picture& Figures::WireframePicture(FigureMode mode, int figure_number) {
  const Slot slot = WireframeSlot(mode, figure_number);
  return slot.window->LoadPicture(slot.picture);
}

Picture& Figures::ContourPicture(FigureMode mode, int figure_number) {
  const Slot slot = ContourSlot(mode, figure_number);
  return slot.window->LoadPicture(slot.picture);
}

}  // namespace qbem
