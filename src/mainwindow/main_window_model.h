#pragma once
// MainWindowModel: the main window EM without a toolkit. It owns the values of every text box,
// check box and option button (Controls), keeps the Session's settings in step with them through
// the change and click handling, and tells a view about every change so the window can follow.
//
// Setting a text (from code or forwarded from a user's edit) runs the box's change handling only
// when the text really changes; setting a check box's state runs its click handling only when the
// state changes; option buttons run no handling, and selecting one clears the others of its frame.
// The frame rules run only on pointer events over the frames' own surfaces (Frame1Pointer,
// Frame8Pointer), never when code selects an option.
//
// Texts are UTF-8. A step too large for a 16-bit integer keeps the last valid StepX; the commands
// that use the step (Overview, Save) refuse it with a message.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/controls.h"
#include "core/session.h"
#include "mainwindow/platform.h"

namespace qbem {

// Whether the path fields (input file, output stem, parameter file) are folded to lower case when
// they are stored: only where the file system ignores case, so the folded name still opens the
// same file. Names that are not paths (the sub name, the legends) are always lower-cased.
enum class PathCase : uint8_t { kKeep, kFold };
std::ostream& operator<<(std::ostream& os, PathCase path_case);
#ifdef _WIN32
inline constexpr PathCase kPlatformPathCase = PathCase::kFold;
#else
inline constexpr PathCase kPlatformPathCase = PathCase::kKeep;
#endif

// What a view hears from the model. Called after the control's value (and the Session variables
// its handling writes) changed; the view reads the new value from the model. A view that
// forwards a user's edit hears about it too and should leave a widget alone that already shows
// the value.
class MainWindowListener {
 public:
  virtual ~MainWindowListener() = default;
  virtual void TextBoxChanged(TextBox /*box*/) {}
  virtual void CheckBoxChanged(CheckBox /*box*/) {}
  virtual void OptionButtonChanged(OptionButton /*button*/) {}
};

class MainWindowModel {
 public:
  explicit MainWindowModel(Session& session, PathCase path_case = kPlatformPathCase);

  // EM Load: the start-up values, in their order, through the change and click handling.
  void Load();

  const Controls& controls() const { return controls_; }
  Session& session() { return session_; }
  const Session& session() const { return session_; }
  PathCase path_case() const { return path_case_; }
  void set_listener(MainWindowListener* listener) { listener_ = listener; }

  const std::string& text(TextBox box) const { return controls_.text(box); }
  // A text set like a user's edit: the change handling runs when the text differs from before.
  void SetText(TextBox box, std::string text);

  int check(CheckBox box) const { return controls_.check(box); }
  // A state set from code: 0 unchecked, 1 checked, 2 grayed. Any other state is an Error and
  // changes nothing. The click handling runs when the state changes.
  void SetCheck(CheckBox box, int state);
  // A user's click: unchecked becomes checked, checked or grayed becomes unchecked.
  void ClickCheck(CheckBox box);

  bool option(OptionButton button) const { return controls_.option(button); }
  // Selecting clears the other buttons of the frame; clearing selects nothing else. No handling.
  void SetOption(OptionButton button, bool selected);
  void SelectOption(OptionButton button) { SetOption(button, true); }

  // Mouse down, move or up over the frame's own surface (not over an option button inside it).
  void Frame1Pointer();  // "Drawing": with "2D Contour" selected, select "2 Figures"
  void Frame8Pointer();  // "Dimension": the angle presets, then Frame1's rule

  // CommonDialog1, the window's one file dialog: what it keeps from one use to the next.
  FileDialogState& CommonDialog1() { return dialog_; }
  const FileDialogState& CommonDialog1() const { return dialog_; }

 private:
  void TextChanged(TextBox box);
  void CheckClicked(CheckBox box);

  Session& session_;
  Controls controls_;
  FileDialogState dialog_;
  PathCase path_case_;
  MainWindowListener* listener_ = nullptr;
};

}  // namespace qbem
