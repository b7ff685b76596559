#include "ui/em_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "core/progress.h"
#include "mainwindow/data_exports.h"
#include "overview/figures.h"
#include "render/fonts.h"
#include "render/twips.h"
#include "render/window_colours.h"
#include "ui/about_box.h"
#include "ui/app_icon.h"
#include "ui/caption_frame.h"
#include "ui/common_dialog.h"
#include "ui/compare_window.h"
#include "ui/cut_window.h"
#include "ui/data_io_dialogs.h"
#include "ui/figure_window_view.h"
#include "ui/help_viewer.h"
#include "ui/image_list.h"
#include "ui/mode_window.h"
#include "ui/phase_control.h"
#include "ui/picture_view.h"
#include "ui/status_line.h"
#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

// The window's design: the client area below the menu bar, the toolbar docked across its top.
constexpr int kClientWidth = 9480, kClientHeight = 6165;
constexpr int kToolbarHeight = 390;
constexpr qreal kControlPoints = 9.75, kNamePoints = 9.0, kWindowPoints = 11.25;
constexpr int kOptionHeight = 17;
constexpr const char* kDrawingText = "Drawing...";  // the status line while a long run draws
constexpr const char* kCancelledText =
    "Overview cancelled: the windows and files are those of the last run that completed";
constexpr int kEventsEveryMs = 30;  // how often a long run lets the windows repaint
// Whether exporting runs leave gnuplot scripts (the Export Data dialog's check box).
constexpr const char* kGnuplotScriptsKey = "export/gnuplotScripts";

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A frame's place in the central widget: its twips are relative to the client area, whose top
// the toolbar covers.
QRect framePlace(int left, int top, int width, int height) {
  return pxRect(left, top - kToolbarHeight, width, height);
}

}  // namespace

EM::EM(Session& session, Figures& figures, QWidget* parent)
    : QMainWindow(parent),
      figures_(figures),
      model_(session),
      commands_(model_, figures, *this),
      image_list_(std::make_unique<ImageList>()),
      dialog_(std::make_unique<CommonDialog>(this)),
      run_clock_(std::make_unique<QElapsedTimer>()),
      events_clock_(std::make_unique<QElapsedTimer>()) {
  setObjectName(QStringLiteral("EM"));
  setWindowTitle(QStringLiteral("  Quenby EM       EM-FIELD VIEW FOR CIRCULAR WAVEGUIDE MODES"));
  setWindowIcon(appIcon());
  setFont(gothicFont(kWindowPoints));
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor::fromRgb(kWindowGrey));
  grey.setColor(QPalette::Button, QColor::fromRgb(kWindowGrey));
  setPalette(grey);

  createActions();
  createMenus();
  createToolbar();
  createControls();
  menuBar()->setFont(QApplication::font());
  // The widgets start from the model's start states; Load then changes what it sets.
  for (TextBox box : kAllTextBoxes) TextBoxChanged(box);
  for (CheckBox box : kAllCheckBoxes) CheckBoxChanged(box);
  for (OptionButton button : kAllOptionButtons) OptionButtonChanged(button);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("overviewProgress"));
  progress_->setRange(0, 1000);
  progress_->setMaximumWidth(px(2400));
  progress_->setTextVisible(false);
  progress_->hide();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelRun"));
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, &EM::cancelRun);
  status_line_ = new StatusLine(statusBar());
  statusBar()->addWidget(status_line_, 1);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(cancel_);
  statusBar()->setSizeGripEnabled(false);

  message_box_ =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("Quenby EM"), QString(), QMessageBox::Ok, this);
  message_box_->setObjectName(QStringLiteral("messageBox"));
  message_box_->setWindowModality(Qt::WindowModal);

  about_ = std::make_unique<AboutLC>(this);
  help_ = std::make_unique<HelpViewer>(this);
  for (const FigureModeFacts& facts : kFigureModes) {
    figure_views_[static_cast<std::size_t>(FigureWindowIndex(facts.mode))] =
        std::make_unique<FigureWindowView>(figures_.Window(facts.mode));
  }
  for (auto& view : figure_views_) connectFigureWindow(*view);
  view_settings_ = new ViewSettings(this);
  gnuplot_scripts_ = QSettings().value(QString::fromLatin1(kGnuplotScriptsKey), false).toBool();
  for (const auto& view : figure_views_) {
    for (int n = 1; n <= view->model().picture_count(); ++n)
      view->pictureView(n)->setViewSettings(view_settings_);
  }

  // The client area keeps its designed size; the status bar comes below it.
  const int menu_height = menuBar()->sizeHint().height();
  setFixedSize(px(kClientWidth), menu_height + px(kClientHeight) + statusBar()->sizeHint().height());
  move(px(135), px(1530) - menu_height);
  createPhaseAndCuts();

  model_.set_listener(this);
  model_.Load();
}

EM::~EM() {
  model_.set_listener(nullptr);
}

FigureWindowView* EM::figureWindow(FigureMode mode) const {
  const int index = FigureWindowIndex(mode);
  return index < 0 ? nullptr : figure_views_[static_cast<std::size_t>(index)].get();
}

// --- building -----------------------------------------------------------------------------------

void EM::createActions() {
  for (const ActionRow& row : actionTable()) {
    auto* act = new QAction(QString::fromUtf8(row.caption), this);
    act->setObjectName(QLatin1String(row.name));
    const QKeySequence shortcut(row.shortcut);
    if (!shortcut.isEmpty()) {
      act->setShortcut(shortcut);
      act->setShortcutContext(Qt::WindowShortcut);
      menu_shortcuts_ << shortcut;
      menu_actions_ << act;
    }
    if (row.command) {
      connect(act, &QAction::triggered, this, [this, command = *row.command] { run(command); });
    } else if (row.slot != nullptr) {
      connect(act, &QAction::triggered, this, row.slot);
    }
    actions_.push_back(act);
  }
}

QAction* EM::actionFor(Command command) const {
  const std::span<const ActionRow> rows = actionTable();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (rows[n].command == command) return actions_[n];
  }
  return nullptr;
}

void EM::createMenus() {
  for (const MenuRow& row : menuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(row.caption));
    menu->setObjectName(QLatin1String(row.name));
    menus_.push_back(menu);
  }
  const std::span<const ActionRow> rows = actionTable();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!rows[n].menu) continue;
    QMenu* menu = menus_[static_cast<std::size_t>(*rows[n].menu)];
    if (rows[n].separator_before != nullptr)
      menu->addSeparator()->setObjectName(QLatin1String(rows[n].separator_before));
    menu->addAction(actions_[n]);
  }
}

void EM::createToolbar() {
  QToolBar* toolbar = addToolBar(QStringLiteral("Toolbar2"));
  toolbar->setObjectName(QStringLiteral("Toolbar2"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  toolbar->setIconSize(QSize(kImageListSize, kImageListSize));
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar->setFixedHeight(px(kToolbarHeight));
  toolbar->setContentsMargins(0, 0, 0, 0);
  for (const ToolbarButton& button : kToolbar2Buttons) {
    if (button.placeholder()) {
      auto* gap = new QWidget(toolbar);
      gap->setFixedWidth(px(120));
      toolbar->addWidget(gap);
      continue;
    }
    // The menu's action where the command has one: the toolbar shows its picture, the menu its
    // caption.
    QAction* act = actionFor(*button.command);
    act->setIcon(QIcon(image_list_->picture(button.image)));
    act->setIconVisibleInMenu(false);
    act->setToolTip(qs(button.tooltip));
    act->setData(qs(button.key));
    toolbar->addAction(act);
  }
}

void EM::addTextBox(QWidget* frame, TextBox box, QRect label_rect, QRect box_rect, bool right_aligned,
                    qreal point_size) {
  auto* caption = new QLabel(qs(ControlCaption(box)), frame);
  caption->setObjectName(qs(LabelName(box)));
  caption->setGeometry(label_rect);
  caption->setFont(gothicFont(kControlPoints));
  caption->setAlignment((right_aligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  auto* edit = new QLineEdit(frame);
  edit->setObjectName(qs(ControlName(box)));
  edit->setGeometry(box_rect);
  edit->setFont(gothicFont(point_size));
  edit->installEventFilter(this);
  caption->setBuddy(edit);
  // Every change of the text reaches the model (typing, pasting, undo, input methods); a text
  // that the model itself put there is already its own and changes nothing.
  connect(edit, &QLineEdit::textChanged, this, [this, box](const QString& text) {
    std::string value = text.toStdString();
    if (value != model_.text(box)) model_.SetText(box, std::move(value));
  });
  text_boxes_[static_cast<int>(box)] = edit;
}

void EM::addCheckBox(CaptionFrame* frame, CheckBox box, QRect place) {
  auto* check = new QCheckBox(qs(ControlCaption(box)), frame);
  check->setObjectName(qs(ControlName(box)));
  check->setGeometry(place);
  check->setFont(gothicFont(kControlPoints));
  check->installEventFilter(this);
  connect(check, &QCheckBox::clicked, this, [this, box] {
    model_.ClickCheck(box);
    CheckBoxChanged(box);
  });
  check_boxes_[static_cast<int>(box)] = check;
}

void EM::addOption(CaptionFrame* frame, OptionButton button, QPoint place) {
  auto* option = new QRadioButton(qs(ControlCaption(button)), frame);
  option->setObjectName(qs(ControlName(button)));
  option->setFont(gothicFont(kControlPoints));
  // The model keeps the groups: a group may be left with no button selected.
  option->setAutoExclusive(false);
  // As high as a line of its caption, so that a frame of one row holds it inside its border.
  option->resize(option->sizeHint().width(), kOptionHeight);
  option->move(place);
  option->installEventFilter(this);
  frame->keepPointerEvents(option);
  connect(option, &QRadioButton::clicked, this, [this, button] {
    // A quantity of the frame "View" takes the place of the phase angle.
    if (FrameOf(button) == OptionFrame::Frame6 && phase_control_ != nullptr)
      phase_control_->setPhaseAngle(false);
    model_.SelectOption(button);
    OptionButtonChanged(button);
  });
  options_[static_cast<int>(button)] = option;
}

void EM::createControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("EMClient"));
  central->setAutoFillBackground(true);
  setCentralWidget(central);
  central->setFont(gothicFont(kControlPoints));

  auto frame = [central](const char* name, const QString& caption, QColor colour, QRect place) {
    auto* f = new CaptionFrame(caption, colour, central);
    f->setObjectName(QLatin1String(name));
    f->setFont(gothicFont(kControlPoints));
    f->setGeometry(place);
    return f;
  };
  const QColor kDefault = palette().color(QPalette::WindowText);
  CaptionFrame* frame2 = frame("Frame2", QStringLiteral("EM Data  and Parameter Files"), QColor(255, 0, 0),
                               framePlace(180, 480, 9015, 1755));
  CaptionFrame* frame5 = frame("Frame5", QStringLiteral("Data /Step Numbers"), QColor(255, 0, 255),
                               framePlace(180, 2220, 2115, 1035));
  CaptionFrame* frame7 = frame("Frame7", QStringLiteral("Data Transformation"), QColor(255, 0, 255),
                               framePlace(2340, 2220, 4815, 1035));
  CaptionFrame* frame6 =
      frame("Frame6", QStringLiteral("View"), QColor(192, 0, 192), framePlace(7260, 2220, 1935, 1335));
  CaptionFrame* frame8 =
      frame("Frame8", QStringLiteral("Dimension"), QColor(0, 128, 0), framePlace(180, 3240, 3015, 555));
  CaptionFrame* frame1 =
      frame("Frame1", QStringLiteral("Drawing"), QColor(0, 128, 0), framePlace(3240, 3240, 3915, 555));
  CaptionFrame* frame10 =
      frame("Frame10", QStringLiteral("GP File Output"), kDefault, framePlace(7260, 3600, 1935, 615));
  CaptionFrame* frame3 = frame("Frame3", QStringLiteral("View Parameters"), QColor(0, 0, 192),
                               framePlace(180, 3780, 6975, 1035));
  CaptionFrame* frame4 = frame("Frame4", QStringLiteral("2D Contour for GP"), QColor(0, 0, 255),
                               framePlace(180, 4860, 6975, 1275));
  // The frames report the pointer over their own surface; two of them have rules for it.
  connect(frame1, &CaptionFrame::pointerEvent, this, [this] { model_.Frame1Pointer(); });
  connect(frame8, &CaptionFrame::pointerEvent, this, [this] { model_.Frame8Pointer(); });

  // Frame2: three file-name rows with right-aligned labels, the rule Line1, the sub-name row.
  constexpr int kRow = 20, kPitch = 23;
  const int rows2[3] = {17, 17 + kPitch, 17 + 2 * kPitch};
  const QRect name_label(4, 0, 210, kRow), name_box(218, 0, 268, kRow);
  addTextBox(frame2, TextBox::txtInputFileName, name_label.translated(0, rows2[0]),
             name_box.translated(0, rows2[0]), true, kNamePoints);
  addTextBox(frame2, TextBox::txtOutputFileName, name_label.translated(0, rows2[1]),
             name_box.translated(0, rows2[1]), true, kNamePoints);
  addTextBox(frame2, TextBox::txtParameterFileName, name_label.translated(0, rows2[2]),
             name_box.translated(0, rows2[2]), true, kNamePoints);
  auto* find = new QPushButton(QStringLiteral("Find File Name"), frame2);
  find->setObjectName(QStringLiteral("cmdFindFileName"));
  find->setGeometry(492, rows2[0] - 1, 102, kRow + 2);
  connect(find, &QPushButton::clicked, this, [this] { run(Command::kFindFileName); });
  auto* rule = new QFrame(frame2);
  rule->setObjectName(QStringLiteral("Line1"));
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(8, 85, frame2->width() - 18, 3);
  addTextBox(frame2, TextBox::txtSubName, QRect(154, 92, 62, kRow), QRect(218, 92, 120, kRow), false,
             kControlPoints);
  auto* make = new QPushButton(QStringLiteral("Make File Name with Sub Name"), frame2);
  make->setObjectName(QStringLiteral("cmdMakeFile"));
  make->setGeometry(346, 91, 210, kRow + 2);
  connect(make, &QPushButton::clicked, this, [this] { run(Command::kMakeFileNames); });

  // Frame5: grid size and step.
  addTextBox(frame5, TextBox::txtDataXY, QRect(8, 19, 56, kRow), QRect(66, 19, 66, kRow), false,
             kControlPoints);
  addTextBox(frame5, TextBox::txtStepXY, QRect(8, 43, 56, kRow), QRect(66, 43, 66, kRow), false,
             kControlPoints);

  // Frame7: normalisation, dB, lower cutoff.
  addCheckBox(frame7, CheckBox::chkNormalization, QRect(10, 19, 220, kRow));
  addCheckBox(frame7, CheckBox::chkDBTransformation, QRect(10, 43, 141, kRow));
  addTextBox(frame7, TextBox::txtLowerCutoff, QRect(154, 43, 111, kRow), QRect(267, 43, 48, kRow), false,
             kControlPoints);

  // Frame6: the quantity shown.
  addOption(frame6, OptionButton::Option3, QPoint(12, 14));
  addOption(frame6, OptionButton::Option6, QPoint(12, 31));
  addOption(frame6, OptionButton::Option4, QPoint(12, 48));
  addOption(frame6, OptionButton::Option5, QPoint(12, 65));

  // Frame8 and Frame1: dimension and number of figures.
  addOption(frame8, OptionButton::Option7, QPoint(8, 16));
  addOption(frame8, OptionButton::Option8, QPoint(94, 16));
  addOption(frame1, OptionButton::Option9, QPoint(8, 16));
  addOption(frame1, OptionButton::Option1, QPoint(91, 16));
  addOption(frame1, OptionButton::Option2, QPoint(175, 16));

  // Frame10: Write.
  addCheckBox(frame10, CheckBox::Check10, QRect(14, 17, 100, kRow));

  // Frame3: view angles, height factor, contour interval, hidden line.
  const QRect label_a(8, 0, 95, kRow), box_a(105, 0, 44, kRow), label_b(157, 0, 152, kRow),
      box_b(311, 0, 44, kRow);
  addTextBox(frame3, TextBox::txtAzimuthal, label_a.translated(0, 19), box_a.translated(0, 19), false,
             kControlPoints);
  addTextBox(frame3, TextBox::txtElevation, label_b.translated(0, 19), box_b.translated(0, 19), false,
             kControlPoints);
  addTextBox(frame3, TextBox::txtHeightFactor, label_a.translated(0, 43), box_a.translated(0, 43), false,
             kControlPoints);
  addTextBox(frame3, TextBox::txtContour, label_b.translated(0, 43), box_b.translated(0, 43), false,
             kControlPoints);
  addCheckBox(frame3, CheckBox::chkHiddenLine, QRect(362, 43, 99, kRow));

  // Frame4: legends, scales and real values for the export, labels right-aligned.
  // Rows a little closer than in Frame2, so the last one stays inside the frame's lower border.
  constexpr int kPitch4 = 22;
  const int rows4[3] = {15, 15 + kPitch4, 15 + 2 * kPitch4};
  const TextBox left[3] = {TextBox::txtLegendY, TextBox::txtReducedRateY, TextBox::txtRealValueY};
  const TextBox right[3] = {TextBox::txtLegendX, TextBox::txtReducedRateX, TextBox::txtRealValueX};
  for (int row = 0; row < 3; ++row) {
    const qreal points = row == 0 ? kNamePoints : kControlPoints;
    addTextBox(frame4, left[row], QRect(4, rows4[row], 98, kRow), QRect(104, rows4[row], 120, kRow), true,
               points);
    addTextBox(frame4, right[row], QRect(230, rows4[row], 98, kRow), QRect(332, rows4[row], 124, kRow), true,
               points);
  }

  // The button Overview, below "GP File Output".
  auto* overview = new QPushButton(QStringLiteral("Overview"), central);
  overview->setObjectName(QStringLiteral("cmdOverview"));
  overview->setFont(gothicFont(kControlPoints));
  overview->setGeometry(framePlace(7260, 4560, 1935, 495));
  connect(overview, &QPushButton::clicked, this, [this] { run(Command::kExportingOverview); });
}

// --- following the model ------------------------------------------------------------------------

void EM::TextBoxChanged(TextBox box) {
  QLineEdit* edit = text_boxes_[static_cast<int>(box)];
  const QString text = QString::fromStdString(model_.text(box));
  if (edit->text() != text) edit->setText(text);  // a box that shows it already keeps its caret
}

void EM::CheckBoxChanged(CheckBox box) {
  QCheckBox* check = check_boxes_[static_cast<int>(box)];
  const int state = model_.check(box);
  check->setTristate(state == 2);
  check->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void EM::OptionButtonChanged(OptionButton button) {
  // Selecting one button of a frame may clear the others: show the whole frame. While the phase
  // angle is shown, the frame "View" shows none of its quantities selected; the model keeps the
  // one selected for the parameter file.
  const bool angle = phase_control_ != nullptr && phase_control_->phaseAngle();
  for (OptionButton other : kAllOptionButtons) {
    if (FrameOf(other) == FrameOf(button)) {
      options_[static_cast<int>(other)]->setChecked(model_.option(other) &&
                                                    !(angle && FrameOf(other) == OptionFrame::Frame6));
    }
  }
}

// --- commands -----------------------------------------------------------------------------------

void EM::run(Command command) {
  if (running_) return;
  if (RunsOverview(command)) beginRun();
  commands_.Run(command);
  if (running_) endRun();
  if (exiting_) return;
  if (RunsOverview(command) && !message_box_->isVisible()) noteClosestMode();
  syncFigureWindows();
  if (raise_after_run_ != nullptr && raise_after_run_->isVisible()) raise_after_run_->raise();
  raise_after_run_ = nullptr;
}

void EM::beginRun() {
  const Controls& controls = model_.controls();
  raise_after_run_ = figureWindow(SelectedFigureMode(controls));
  running_ = true;
  cancel_requested_ = false;
  run_clock_->start();
  for (auto& view : figure_views_) view->setBusy(true);
}

void EM::endRun() {
  for (auto& view : figure_views_) {
    view->setBusy(false);
    view->hideProgress();
  }
  running_ = false;
  if (input_guard_ != nullptr) {
    qApp->removeEventFilter(input_guard_.get());
    input_guard_.reset();
  }
  if (progress_->isVisible()) {
    progress_->hide();
    cancel_->hide();
    // A completed run has put its own line there already; a failed one leaves this.
    if (status_line_->message() == QLatin1String(kDrawingText)) status_line_->showText(QString());
  }
}

void EM::cancelRun() {
  if (running_) cancel_requested_ = true;
}

void EM::syncFigureWindows() {
  // Save Picture As proposes names from the output stem of the run that drew each window's
  // pictures: te11ex-double-1.png.
  for (auto& view : figure_views_) {
    // A window that changed since its readout's record was taken was drawn by a run that completed
    // since (a failed or cancelled run leaves every window as it was), from the session as it is.
    if (view->model().loaded() && view->model().revision() != view->readoutRevision()) {
      keepReadoutRecord(view.get(), model_.session());
    }
    view->setPictureNames(QString::fromStdString(view->model().pictures_stem())
                              .section(QRegularExpression(QStringLiteral("[/\\\\]")), -1));
    view->sync();
  }
  followCuts();
}

void EM::exitApplication() {
  if (exiting_) return;
  exiting_ = true;
  for (auto& view : figure_views_) view->hide();
  if (mode_window_) mode_window_->hide();
  if (compare_window_) compare_window_->hide();
  about_->hide();
  help_->hide();
  message_box_->hide();
  hide();
  emit exited();
  QCoreApplication::exit(0);
}

void EM::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program, as Exit does.
  if (running_) {
    event->ignore();
    return;
  }
  event->accept();
  exitApplication();
}

bool EM::eventFilter(QObject* watched, QEvent* event) {
  // Menu shortcuts come before the focused control: a text box must not claim Ctrl+X for cutting,
  // so the window's shortcut runs (Exit) and the text stays.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    if (menu_shortcuts_.contains(pressed)) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- platform -----------------------------------------------------------------------------------

std::optional<std::string> EM::ShowOpenDialog(const FileDialogState& dialog) {
  return dialog_->showOpen(dialog);
}

std::optional<std::string> EM::ChooseFolder(const std::string& title, const std::string& start,
                                            const std::string& problem) {
  return chooseFolder(this, title, start, problem);
}

std::optional<std::string> EM::ChooseExportFolder(const std::string& start) {
  bool scripts = gnuplot_scripts_;
  std::optional<std::string> folder = chooseExportFolder(this, start, scripts);
  if (folder && scripts != gnuplot_scripts_) {
    gnuplot_scripts_ = scripts;
    QSettings().setValue(QString::fromLatin1(kGnuplotScriptsKey), scripts);
  }
  return folder;
}

std::optional<std::string> EM::ShowSaveDialog(const std::string& title, const std::string& proposed,
                                              std::string_view filter) {
  return chooseSaveFile(this, title, proposed, filter);
}

std::optional<std::string> EM::ChooseItem(const std::string& title, const std::string& label,
                                          const std::vector<std::string>& items) {
  QStringList names;
  for (const std::string& item : items) names << QString::fromStdString(item);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, QString::fromStdString(title),
                                               QString::fromStdString(label), names, 0, false, &ok);
  if (!ok) return std::nullopt;
  return chosen.toStdString();
}

void EM::openGivenFile(const QString& path) {
  commands_.OpenGivenFile(path.toStdString());
}

void EM::ShowHelpContents(const std::string& help_file) {
  help_->showContents(QString::fromStdString(help_file));
}

void EM::ShowAbout() {
  about_->showAbout();
}

void EM::Exit() {
  exitApplication();
}

void EM::ShowStatus(const std::string& message) {
  showStatusLine(QString::fromStdString(message));
}

void EM::showStatusLine(const QString& message) {
  // A message too long for the line is shown whole in the message box too, so it can be read.
  if (!status_line_->showText(message)) ShowMessage(message.toStdString());
}

void EM::ShowMessage(const std::string& message) {
  message_box_->setText(QString::fromStdString(message));
  message_box_->open();
}

void EM::SetBusyPointer(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void EM::Progress(double fraction) {
  if (!running_ || run_clock_->elapsed() < progress_delay_ms_) return;
  if (!progress_->isVisible()) {
    status_line_->showText(QLatin1String(kDrawingText));
    progress_->show();
    cancel_->show();
    // From here on the windows take events while the run goes on: they repaint, and Cancel (or
    // Escape) can be pressed; every other input is held back until the run ends, so no edit of
    // a box or another command reaches the run that reads them.
    input_guard_ = std::make_unique<RunInputGuard>(*this);
    qApp->installEventFilter(input_guard_.get());
    events_clock_->invalidate();
  }
  progress_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
  if (raise_after_run_ != nullptr && raise_after_run_->isVisible()) raise_after_run_->showProgress(fraction);
  // The event loop gets a turn some thirty times a second, however often the stages report.
  if (!events_clock_->isValid() || events_clock_->elapsed() >= kEventsEveryMs) {
    progress_->repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsEveryMs);
    events_clock_->start();
  }
  if (cancel_requested_) throw RunCancelled(kCancelledText);
}

bool EM::RunInputGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken by the guard, so no menu shortcut fires during the run.
      event->accept();
      return true;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) window_.cancelRun();
      return watched->isWidgetType();
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      // The window system's event reaches the widget under the pointer as an event of its own,
      // which is let through only for a Cancel button.
      if (!watched->isWidgetType()) return false;
      return watched->objectName() != QLatin1String("cancelRun");
    default:
      return false;
  }
}

}  // namespace qbem::ui
