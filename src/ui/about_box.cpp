/*
 * Builds a fixed-size white window with an icon, labels and an OK button, laid out by hand in
 * units that px and pxRect turn into pixels. showAbout places the box on its first call and brings
 * it forward; ok hides it, brings the main window forward and then emits okClicked. The child
 * widgets belong to the box, and paintEvent adds the one element that is not a widget.
 */
#include "ui/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "render/fonts.h"
#include "render/twips.h"
#include "ui/app_icon.h"

namespace qbem::ui {
namespace {

// A one-line label at its place, grown to its caption's size where the caption needs more room,
// so that no letter is cut off.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                 const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(font);
  // The font must be set before this, as sizeHint depends on it. expandedTo takes the larger width
  // and height separately: a 45 x 17 place and a 52 x 15 hint give 52 x 17.
  label->setGeometry(QRect(place.topLeft(), place.size().expandedTo(label->sizeHint())));
  label->setAutoFillBackground(true);  // white, like the box
  return label;
}

}  // namespace

// The box gets no parent widget, so the main window's destruction does not delete it. main_window
// may be null; otherwise it must still exist whenever OK is clicked.
AboutLC::AboutLC(QWidget* main_window)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      main_window_(main_window) {
  setObjectName(QStringLiteral("AboutLC"));
  setWindowTitle(QStringLiteral("Quenby EM About"));
  setFixedSize(px(5550), px(3015));
  // Child labels inherit this palette, which is what makes their filled backgrounds white.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setAutoFillBackground(true);

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(pxRect(420, 300, 480, 480));
  image->setPixmap(appIcon().pixmap(32, 32));

  const QFont title_font = gothicFont(12);
  addLabel(this, "Label1", QStringLiteral("QBEM"), pxRect(1440, 180, 675, 255), title_font);
  addLabel(this, "Label3", QStringLiteral("Ver 1.0"), pxRect(2700, 180, 795, 255), title_font);
  addLabel(this, "Label2", QStringLiteral("Field Pattern Viewer"), pxRect(1320, 600, 3675, 315), title_font);
  auto* text =
      new QLabel(QStringLiteral("This software is the visual presentation of electromagnetic field "
                                "patterns in the smooth circular waveguide which are calculated from "
                                "my software Tarn."),
                 this);
  text->setObjectName(QStringLiteral("Label4"));
  QFont small = text->font();
  small.setPointSizeF(8);
  text->setFont(small);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setGeometry(pxRect(420, 1620, 4635, 585));
  text->setAutoFillBackground(true);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("Command1"));
  ok->setGeometry(pxRect(3840, 2520, 1215, 375));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &AboutLC::ok);
}

void AboutLC::showAbout() {
  if (!placed_) {
    move(px(1605), px(1425));
    placed_ = true;
  }
  // show() changes nothing for a box already visible, so the two calls after it bring that one
  // forward.
  show();
  raise();
  activateWindow();
}

void AboutLC::ok() {
  hide();
  if (main_window_ != nullptr) {
    main_window_->show();
    main_window_->raise();
    main_window_->activateWindow();
  }
  // Emitted last, so a receiver finds the box hidden and the main window shown.
  emit okClicked();
}

void AboutLC::paintEvent(QPaintEvent*) {
  // Line1: a rule two pixels thick across the box.
  QPainter painter(this);
  // Each end is converted before subtracting, so the right end falls at px(5340) whatever the
  // rounding.
  painter.fillRect(QRect(px(120), px(1260), px(5340) - px(120), 2), QColor(128, 128, 128));
}

}  // namespace qbem::ui
