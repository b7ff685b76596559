#pragma once
// Figure-window models: what SingleFig, DoubleFigs and SixFigs show, without any toolkit.
//
// A FigureWindow holds its Pictures (core/picture.h). It loads the first time a command
// touches it (scale, clear, label), which sets its load scales and its labels' first captions;
// closing it unloads it, and the next touch loads it again. The Qt view paints these models and
// follows their `revision` counters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/controls.h"
#include "core/picture.h"

namespace qbem {

// Position and size in twips (1/1440 inch): left, top, width, height. Width/height 0 = auto.
struct TwipRect {
  int left, top, width, height;
};

struct FigureLabel {
  std::string name;     // control name, e.g. "Label3"
  std::string caption;  // current caption
  TwipRect place;
  std::string first_caption;  // caption when the window loads
};

class FigureWindow {
 public:
  // The window of `mode` (not kNone).
  explicit FigureWindow(FigureMode mode);

  FigureMode mode() const { return mode_; }
  const std::string& caption() const { return caption_; }
  const TwipRect& place() const { return place_; }
  bool loaded() const { return loaded_; }
  // The scale every picture gets when the window loads.
  const UserScale& load_scale() const { return load_scale_; }
  bool visible() const { return visible_; }
  bool busy_pointer() const { return busy_pointer_; }
  int picture_count() const { return static_cast<int>(pictures_.size()); }
  const TwipRect& picture_place(int n) const { return picture_places_[n - 1]; }
  const TwipRect& frame_place(int n) const { return frame_places_[n - 1]; }

  // Pictures and labels are numbered/named as in the window. LoadPicture loads the window (as
  // drawing into a picture of an unloaded window does) and gives picture n to draw on;
  // PeekPicture gives it as it stands and loads nothing.
  Picture& LoadPicture(int n);
  const Picture& PeekPicture(int n) const { return pictures_[n - 1]; }
  void SetLabel(std::string_view name, std::string caption);
  const std::string& label(std::string_view name) const;
  const std::vector<FigureLabel>& labels() const { return labels_; }

  void Show();  // loads if needed, then makes the window visible
  void SetBusyPointer(bool busy) {
    busy_pointer_ = busy;
    ++revision_;
  }
  // The output stem of the run that drew the window's pictures (empty before one did), which the
  // names Save Picture As proposes start with: a later run into another window, or another name
  // in the box, does not rename pictures it did not draw.
  const std::string& pictures_stem() const { return pictures_stem_; }
  void SetPicturesStem(std::string stem) { pictures_stem_ = std::move(stem); }
  void Unload();  // the user closed the window
  void EnsureLoaded();
  uint64_t revision() const { return revision_; }

 private:
  void Load();

  FigureMode mode_;
  std::string caption_;
  TwipRect place_;
  std::vector<Picture> pictures_;
  std::vector<TwipRect> picture_places_, frame_places_;
  std::vector<FigureLabel> labels_;
  UserScale load_scale_;
  std::string pictures_stem_;
  bool loaded_ = false, visible_ = false, busy_pointer_ = false;
  uint64_t revision_ = 0;
};

// The three figure windows of a session.
struct Figures final : PictureTargets {
  FigureWindow SingleFig{FigureMode::kOne};
  FigureWindow DoubleFigs{FigureMode::kTwo};
  FigureWindow SixFigs{FigureMode::kSix};

  // The window of a mode other than kNone.
  FigureWindow& Window(FigureMode mode);
  const FigureWindow& Window(FigureMode mode) const;

  // The pictures the drawing routines choose from the figure mode and FigureNumber; touching one
  // loads its window.
  Picture& WireframePicture(FigureMode mode, int figure_number) override;
  Picture& ContourPicture(FigureMode mode, int figure_number) override;

  // Which window and picture number those are (kFigureModes, core/controls.h), without loading the
  // window. The drawing routines draw nothing for a FigureNumber their span does not draw.
  struct Slot {
    FigureWindow* window;
    int picture;
  };
  Slot WireframeSlot(FigureMode mode, int figure_number);
  Slot ContourSlot(FigureMode mode, int figure_number);
};

}  // namespace qbem
