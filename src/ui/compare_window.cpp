/*
 * Loads two complex fields, compares them and paints a map of their difference. compare() reads
 * the pair and stores it, then remake() turns the stored grids and the choice in the combo box
 * into the picture that View paints. Changing the choice runs remake() alone, so the files are not
 * read again. grabPicture() paints the same picture into an image instead of the widget.
 */
#include "ui/compare_window.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "fielddata/complex_grid.h"
#include "render/difference_paint.h"

namespace qbem::ui {

// Paints whatever `picture` holds at its current size; remake() fills the picture and then asks
// for a repaint.
class CompareWindow::View : public QWidget {
 public:
  explicit View(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("differencePicture"));
    setMinimumSize(480, 280);
  }
  DifferencePicture picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintDifferencePicture(painter, QRectF(rect()), picture);
  }
};

CompareWindow::CompareWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("CompareWindow"));
  setWindowTitle(QStringLiteral("Compare"));
  resize(900, 520);
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("differenceKind"));
  kind_->addItems({QStringLiteral("|A| - |B|"), QStringLiteral("|A - B|")});
  figures_ = new QLabel(this);
  figures_->setObjectName(QStringLiteral("lblFigures"));
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures_->setWordWrap(true);
  view_ = new View(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Difference"), this));
  top->addWidget(kind_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(figures_);
  layout->addWidget(view_, 1);
  // Connected after the items are in: adding the first item to an empty combo box moves its index
  // from -1 to 0, which would otherwise run remake() before view_ exists.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { remake(); });
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::compare(const std::string& a, const std::string& b) {
  // Both files are read into locals and compared before a member changes, so an exception from
  // reading or comparing leaves the earlier fields, names and picture in place.
  ComplexGrid grid_a = ReadWholeComplexGrid(a);
  ComplexGrid grid_b = ReadWholeComplexGrid(b);
  comparison_ = CompareFields(grid_a, grid_b, "\"" + a + "\"", "\"" + b + "\"");
  a_ = std::move(grid_a);
  b_ = std::move(grid_b);
  a_name_ = a;
  b_name_ = b;
  setWindowTitle(QStringLiteral("Compare - ") + QString::fromStdString(a) + QStringLiteral(" with ") +
                 QString::fromStdString(b));
  figures_->setText(figuresText());
  remake();
}

DifferenceKind CompareWindow::kind() const {
  return kind_->currentIndex() == 1 ? DifferenceKind::kMagnitudeOfDifference : DifferenceKind::kOfMagnitudes;
}

// Changing the index runs remake() through the combo box's signal; setting the kind that is
// already chosen emits nothing and so redraws nothing.
void CompareWindow::setKind(DifferenceKind kind) {
  kind_->setCurrentIndex(kind == DifferenceKind::kMagnitudeOfDifference ? 1 : 0);
}

QString CompareWindow::figuresText() const {
  return QString::fromStdString(ComparisonLine(comparison_));
}

void CompareWindow::remake() {
  // A side of 0 means there is no field to show, so a change of the combo box leaves the picture
  // alone.
  if (a_.side == 0) return;
  DifferencePicture& p = view_->picture;
  p.side = a_.side;
  p.values = DifferenceMap(a_, b_, kind());
  // |A| - |B| can fall below zero, while |A - B| cannot: for A = 3 and B = -4 the first is -1 and
  // the second 7.
  p.signed_values = kind() == DifferenceKind::kOfMagnitudes;
  // The names alone: the window's title holds the whole paths.
  const auto file_name = [](const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
  };
  p.caption = {QStringLiteral("A: ") + file_name(a_name_), QStringLiteral("B: ") + file_name(b_name_),
               (p.signed_values ? QStringLiteral("|A| - |B|") : QStringLiteral("|A - B|")) +
                   QStringLiteral(", ") + QString::number(a_.side) + QStringLiteral(" x ") +
                   QString::number(a_.side) + QStringLiteral(" points")};
  view_->update();
}

QImage CompareWindow::grabPicture(QSize size) const {
  // A new QImage has undefined pixels, so it is filled before anything is painted on it.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintDifferencePicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), view_->picture);
  return image;
}

}  // namespace qbem::ui
