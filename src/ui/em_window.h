#pragma once
// EM: the main window. A thin view over the main window model: its constructor builds the menus,
// the toolbar, the frames and their controls (each widget named after its control), then runs the
// model's Load; user edits are forwarded to the model, and the model's changes come back through
// the listener. The commands run through MainWindowCommands with this window as their platform:
// the shared file dialog, the help viewer, the About box, Exit, the status bar, message boxes,
// the busy pointer and the progress of an Overview run.

#include <QKeyCombination>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/cut.h"
#include "core/phase.h"
#include "core/session.h"
#include "mainwindow/commands.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/platform.h"
#include "overview/coarse_frame.h"
#include "overview/figures.h"

class QAction;
class QCheckBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolBar;
class QPointF;

namespace qbem::ui {

class AboutLC;
class CaptionFrame;
class CommonDialog;
class FigureWindowView;
class ViewSettings;
class HelpViewer;
class StatusLine;
class ImageList;
class ModeWindow;
class CompareWindow;
class PhaseControl;
class CutWindow;

class EM : public QMainWindow, private MainWindowListener, private Platform {
  Q_OBJECT

 public:
  EM(Session& session, Figures& figures, QWidget* parent = nullptr);
  ~EM() override;

  MainWindowModel& model() { return model_; }
  MainWindowCommands& commands() { return commands_; }
  FigureWindowView* figureWindow(FigureMode kind) const;
  // The view options every figure window shows (kept in the viewer's settings).
  ViewSettings* viewSettings() const { return view_settings_; }
  AboutLC* aboutBox() const { return about_.get(); }
  HelpViewer* helpViewer() const { return help_.get(); }
  CommonDialog& commonDialog() const { return *dialog_; }
  // `qbem FILE`: a parameter file as by Open, a field data file as by Find File Name.
  void openGivenFile(const QString& path);
  QMessageBox* messageBox() const { return message_box_; }
  PhaseControl* phaseControl() const { return phase_control_; }
  CutWindow* cutWindow() const { return cut_window_.get(); }
  StatusLine* statusLine() const { return status_line_; }
  // The Mode window of the mode beside `path` (ui/em_mode.cpp), at the quantity of the frame "View";
  // a failure is shown as any command's failure. `qbem FILE --mode-view` opens it.
  void showModeWindow(const QString& path);
  ModeWindow* modeWindow() const { return mode_window_.get(); }
  // The window of the last "Compare With..." (ui/em_mode.cpp), or null.
  CompareWindow* compareWindow() const { return compare_window_.get(); }
  // Compares the field in the box "Input File Name" with `other` and shows the difference.
  void compareWithFile(const QString& other);
  // True from the start to the end of an Overview run.
  bool running() const { return running_; }
  // The time a frame of a drag may take before the drag's frames are drawn coarse (tests).
  void setDragFrameBudget(double ms) { drag_frames_.SetBudget(ms); }
  // How long a run goes before the status bar shows its progress (half a second).
  void setProgressDelay(int milliseconds) { progress_delay_ms_ = milliseconds; }

 signals:
  // Exit has closed every window; the application's event loop ends.
  void exited();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's menus, left to right, and its actions: one row per action (ui/em_actions.cpp).
  // A row names the action, its caption and shortcut, the menu it sits in (if any) and what it
  // runs: a command through MainWindowCommands, or a verb of the window's own. The menus, the
  // shortcuts that come before a focused control and the toolbar's buttons are all built from it.
  enum class MenuName { kFile, kFind, kCut, kHelp };
  friend std::ostream& operator<<(std::ostream& os, MenuName menu);
  struct MenuRow {
    MenuName menu;
    const char* name;  // men...
    const char* caption;
  };
  struct ActionRow {
    const char* name;  // mi..., or Toolbar2_... for a toolbar button that no menu shows
    const char* caption;
    QKeyCombination shortcut = {};
    std::optional<MenuName> menu = std::nullopt;
    const char* separator_before = nullptr;  // the name of a rule above the item in its menu
    std::optional<Command> command = std::nullopt;
    void (EM::*slot)() = nullptr;  // when the row runs no command
  };
  static std::span<const MenuRow> menuTable();
  static std::span<const ActionRow> actionTable();

  void createActions();
  QAction* actionFor(Command command) const;
  void createMenus();
  void createToolbar();
  void createControls();
  // A control with its caption from the controls' list, at its place in the frame.
  void addTextBox(QWidget* frame, TextBox box, QRect label_rect, QRect box_rect, bool right_aligned,
                  qreal point_size);
  void addCheckBox(CaptionFrame* frame, CheckBox box, QRect place);
  void addOption(CaptionFrame* frame, OptionButton button, QPoint place);

  // Every command runs through here: to its end, then the figure windows follow their models.
  // An Overview run marks the window busy from its start to its end.
  void run(Command command);
  void beginRun();
  void endRun();
  // Cancel beside a long run's progress (or Escape): the run stops at its next step and leaves
  // the pictures and files of the last run that completed.
  void cancelRun();
  // Holds back user input while a long run lets the event loop turn (em_window.cpp).
  class RunInputGuard : public QObject {
   public:
    explicit RunInputGuard(EM& window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    EM& window_;
  };
  void syncFigureWindows();
  // After a run or a frame that drew into `view` from `drawn_from`: the readout of the window
  // reads that session's record from now on (ui/readout_record.h). syncFigureWindows takes it from
  // the main session for a window that changed since; a frame drawn from a coarse copy takes it
  // itself, before.
  void keepReadoutRecord(FigureWindowView* view, Session& drawn_from);
  void exitApplication();
  // Find/Overview > Mode... and Compare With... (ui/em_mode.cpp).
  void openModeWindow();
  void compareWith();
  // After an Overview run that completed: the closest mode of the field (and the components beside
  // it) is named on the status bar once a worker has found it, unless the line changed meanwhile.
  void noteClosestMode();
  void showStatusLine(const QString& message);

  // The figure windows' mouse and keys (em_figures.cpp): the main window's shortcuts in every
  // figure window, turning the view, the value readout on the status bar.
  void connectFigureWindow(FigureWindowView& view);
  void turnView(FigureMode kind, double d_azimuth, double d_elevation);
  // One frame of the window of `kind` when the event loop is free; requests meanwhile only wait
  // for it. The full frame follows a coarse one once no request has come for a while.
  void requestFrame(FigureMode kind);
  void drawTurnedView();
  void drawFullView();  // once the pointer has stopped, in place of a coarse frame
  void showReadout(FigureMode kind, int picture, QPointF user_point, double reach);

  // The phase, its animation and the cuts (em_phase_cuts.cpp).
  void createPhaseAndCuts();
  void phaseChanged();
  void phaseAngleChanged();
  void showQuantityControls();
  void drawPhaseFrame();
  void playOrPause();
  void animationTick();
  void saveAnimationAs();
  void animationSettings();
  void cutAlongX();
  void cutAlongY();
  void cutAtAngle();
  void cutCircle();
  void clearCuts();
  void addCut(const CutRequest& request);
  void cutDrawnOn(FigureMode kind, int picture, QPointF from, QPointF to);
  void followCuts();  // after every run and frame: the Cut window samples again, the maps show the cuts
  void showCutMarker(std::optional<std::pair<double, double>> grid_place);
  FigureMode shownFigureMode() const;

  // MainWindowListener
  void TextBoxChanged(TextBox box) override;
  void CheckBoxChanged(CheckBox box) override;
  void OptionButtonChanged(OptionButton button) override;
  // Platform
  std::optional<std::string> ShowOpenDialog(const FileDialogState& dialog) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start,
                                          const std::string& problem) override;
  std::optional<std::string> ShowSaveDialog(const std::string& title, const std::string& proposed,
                                            std::string_view filter) override;
  std::optional<std::string> ChooseExportFolder(const std::string& start) override;
  bool WritesGnuplotScripts() const override { return gnuplot_scripts_; }
  std::optional<std::string> ChooseItem(const std::string& title, const std::string& label,
                                        const std::vector<std::string>& items) override;
  void ShowHelpContents(const std::string& help_file) override;
  void ShowAbout() override;
  void Exit() override;
  void ShowStatus(const std::string& message) override;
  void ShowMessage(const std::string& message) override;
  void SetBusyPointer(bool busy) override;
  void Progress(double fraction) override;
  FieldView FieldViewOfRun() const override;
  void ProgressWithinStage(double fraction) override { Progress(fraction); }

  Figures& figures_;
  MainWindowModel model_;
  MainWindowCommands commands_;
  std::unique_ptr<ImageList> image_list_;
  std::unique_ptr<CommonDialog> dialog_;
  std::unique_ptr<AboutLC> about_;
  std::unique_ptr<HelpViewer> help_;
  std::array<std::unique_ptr<FigureWindowView>, 3> figure_views_;
  std::unique_ptr<ModeWindow> mode_window_;
  std::unique_ptr<CompareWindow> compare_window_;
  ViewSettings* view_settings_ = nullptr;  // the figure windows' view options (QSettings)
  std::vector<QMenu*> menus_;              // in the order of menuTable()
  std::vector<QAction*> actions_;          // in the order of actionTable()
  std::array<QLineEdit*, kTextBoxCount> text_boxes_{};
  std::array<QCheckBox*, kCheckBoxCount> check_boxes_{};
  std::array<QRadioButton*, kOptionButtonCount> options_{};
  QList<QKeySequence> menu_shortcuts_;
  QList<QAction*> menu_actions_;
  FigureMode turning_kind_ = FigureMode::kOne;
  bool turn_pending_ = false;
  DragFrames drag_frames_;       // coarse frames while a drag turns a big wireframe
  QTimer* full_view_ = nullptr;  // the full frame after the last turn, made on the first one
  QMessageBox* message_box_ = nullptr;
  QProgressBar* progress_ = nullptr;
  StatusLine* status_line_ = nullptr;
  std::unique_ptr<QElapsedTimer> run_clock_;
  std::unique_ptr<QElapsedTimer> events_clock_;  // since the run last let the event loop turn
  std::unique_ptr<RunInputGuard> input_guard_;
  QPushButton* cancel_ = nullptr;
  bool cancel_requested_ = false;
  FigureWindowView* raise_after_run_ = nullptr;
  qint64 progress_delay_ms_ = 500;
  bool running_ = false;
  bool exiting_ = false;
  bool gnuplot_scripts_ = false;
  PhaseControl* phase_control_ = nullptr;  // the phase box, slider and Play/Pause in the status bar
  QTimer* animation_ = nullptr;            // the frames of Play
  bool phase_pending_ = false;             // a phase frame is to be drawn when the loop is free
  std::unique_ptr<CutWindow> cut_window_;
  std::optional<std::pair<double, double>>
      cut_marker_;  // grid place of the Cut window's pointer  // the Export Data dialog's check box, kept in
                    // the viewer's settings
};

}  // namespace qbem::ui
