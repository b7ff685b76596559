#include "ui/mode_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <new>

#include "core/error.h"
#include "core/phase.h"
#include "render/mode_sheet_paint.h"

namespace qbem::ui {

// The sheet, painted to the widget's size.
class ModeSheetView : public QWidget {
 public:
  explicit ModeSheetView(const ModeWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("modeSheet"));
    setMinimumSize(480, 300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintModeSheet(painter, QRectF(rect()), window_.sheet(), window_.closestModes());
  }

 private:
  const ModeWindow& window_;
};

namespace {

constexpr int kAnimationStepMs = 80;
constexpr FieldQuantity kQuantities[] = {FieldQuantity::kAmplitude, FieldQuantity::kRealPart,
                                         FieldQuantity::kImaginaryPart, FieldQuantity::kIntensity};

}  // namespace

ModeWindow::ModeWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ModeWindow"));
  setWindowTitle(QStringLiteral("Mode"));
  resize(960, 560);

  quantity_ = new QComboBox(this);
  quantity_->setObjectName(QStringLiteral("modeQuantity"));
  for (const FieldQuantity q : kQuantities) quantity_->addItem(QString::fromLatin1(FieldQuantityCaption(q)));
  transverse_ = new QComboBox(this);
  transverse_->setObjectName(QStringLiteral("modeFields"));
  transverse_->addItems({QStringLiteral("E and H"), QStringLiteral("E"), QStringLiteral("H")});
  arrows_ = new QComboBox(this);
  arrows_->setObjectName(QStringLiteral("modeArrows"));
  arrows_->addItems(
      {QStringLiteral("No arrows"), QStringLiteral("Arrows by length"), QStringLiteral("Arrows by colour")});
  phase_ = new QSlider(Qt::Horizontal, this);
  phase_->setObjectName(QStringLiteral("modePhase"));
  phase_->setRange(0, 359);
  phase_label_ = new QLabel(this);
  phase_label_->setMinimumWidth(80);
  animate_ = new QCheckBox(QStringLiteral("Animate"), this);
  animate_->setObjectName(QStringLiteral("modeAnimate"));
  timer_ = new QTimer(this);
  timer_->setInterval(kAnimationStepMs);
  auto* save = new QPushButton(QStringLiteral("Save Picture..."), this);
  save->setObjectName(QStringLiteral("modeSavePicture"));

  auto* controls = new QHBoxLayout;
  controls->addWidget(quantity_);
  controls->addWidget(transverse_);
  controls->addWidget(arrows_);
  controls->addWidget(new QLabel(QStringLiteral("Phase"), this));
  controls->addWidget(phase_, 1);
  controls->addWidget(phase_label_);
  controls->addWidget(animate_);
  controls->addWidget(save);
  view_ = new ModeSheetView(*this, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(view_, 1);

  connect(quantity_, &QComboBox::currentIndexChanged, this, [this] { remake(); });
  connect(transverse_, &QComboBox::currentIndexChanged, this, [this] { remake(); });
  connect(arrows_, &QComboBox::currentIndexChanged, this, [this] { remake(); });
  connect(phase_, &QSlider::valueChanged, this, [this] { remake(); });
  connect(animate_, &QCheckBox::toggled, this, [this](bool on) { on ? timer_->start() : timer_->stop(); });
  connect(timer_, &QTimer::timeout, this, [this] { step(); });
  connect(save, &QPushButton::clicked, this, [this] { askAndSavePicture(); });
  phase_label_->setText(QStringLiteral("0\u00b0"));
}

ModeWindow::~ModeWindow() = default;

void ModeWindow::showMode(const std::string& path, FieldQuantity quantity) {
  ModeFields fields = ReadModeFields(path);
  std::vector<ModeMatch> best = IdentifyModeFields(fields);
  fields_ = std::move(fields);
  best_ = std::move(best);
  setWindowTitle(QStringLiteral("Mode - ") + QString::fromStdString(fields_.name));
  const QSignalBlocker block(quantity_);
  quantity_->setCurrentIndex(static_cast<int>(
      std::find(std::begin(kQuantities), std::end(kQuantities), quantity) - std::begin(kQuantities)));
  remake();
}

double ModeWindow::phase() const {
  return phase_->value();
}

void ModeWindow::setPhase(double degrees) {
  phase_->setValue(static_cast<int>(std::lround(FoldedPhase(degrees))) % 360);
}

void ModeWindow::setAnimating(bool on) {
  animate_->setChecked(on);
}

void ModeWindow::step() {
  phase_->setValue((phase_->value() + 15) % 360);
}

void ModeWindow::remake() {
  phase_label_->setText(QString::number(phase_->value()) + QStringLiteral("\u00b0"));
  if (fields_.side == 0) return;
  ModeSheetSettings settings;
  settings.quantity = kQuantities[std::clamp(quantity_->currentIndex(), 0, 3)];
  settings.phase_degrees = phase_->value();
  settings.fields = transverse_->currentIndex() == 1   ? TransverseFields::kE
                    : transverse_->currentIndex() == 2 ? TransverseFields::kH
                                                       : TransverseFields::kEH;
  settings.arrows = arrows_->currentIndex() == 1   ? ArrowStyle::kLength
                    : arrows_->currentIndex() == 2 ? ArrowStyle::kColour
                                                   : ArrowStyle::kNone;
  settings.threads = 4;
  sheet_ = MakeModeSheet(fields_, settings);
  view_->update();
}

void ModeWindow::savePicture(const QString& path) const {
  saveModeSheet(sheet_, best_, path, view_->size());
}

void ModeWindow::askAndSavePicture() {
  const QString proposed =
      QString::fromStdString(fields_.name.empty() ? "mode" : fields_.name + "-mode") + QStringLiteral(".png");
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), proposed,
                                                    QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
  if (path.isEmpty()) return;
  try {
    savePicture(path);
  } catch (const Error& e) {
    QMessageBox::warning(this, QStringLiteral("Save Picture"), QString::fromStdString(e.what()));
  } catch (const std::bad_alloc&) {
    QMessageBox::warning(
        this, QStringLiteral("Save Picture"),
        QStringLiteral("Cannot write the file \"%1\": there is not enough memory for it").arg(path));
  }
}

QImage ModeWindow::grabSheet(QSize size) const {
  return renderModeSheet(sheet_, best_, size);
}

}  // namespace qbem::ui
