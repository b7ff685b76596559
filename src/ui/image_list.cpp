#include "ui/image_list.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace qbem::ui {
namespace {

// Drawn without antialiasing so that no edge pixel blends into the transparent grey.
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kDark(128, 128, 128), kMid(160, 160, 160),
    kNavy(0, 0, 128), kBlue(0, 0, 255), kYellow(255, 255, 0), kFolder(240, 200, 64), kOchre(128, 96, 0),
    kMagenta(255, 0, 255), kGreen(0, 160, 0), kGlass(200, 240, 255), kBrown(150, 90, 40),
    kPink(240, 150, 150);

void page(QPainter& p, int left, int top, int right, int bottom) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawPolygon(QPolygon({QPoint(left, top), QPoint(right - 3, top), QPoint(right, top + 3),
                          QPoint(right, bottom), QPoint(left, bottom)}));
  p.drawLine(right - 3, top, right - 3, top + 3);
  p.drawLine(right - 3, top + 3, right, top + 3);
}

void textLines(QPainter& p, int left, int right, int top, int bottom) {
  p.setPen(kDark);
  for (int y = top; y <= bottom; y += 2) p.drawLine(left, y, right, y);
}

void drawNew(QPainter& p) {
  page(p, 3, 1, 13, 14);
}

void drawOpen(QPainter& p) {
  p.setPen(kOchre);
  p.setBrush(kFolder.darker(115));
  p.drawPolygon(
      QPolygon({QPoint(1, 3), QPoint(5, 3), QPoint(6, 4), QPoint(12, 4), QPoint(12, 13), QPoint(1, 13)}));
  p.setBrush(kFolder);
  p.drawPolygon(QPolygon({QPoint(4, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)}));
}

void drawSave(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kNavy);
  p.drawRect(1, 1, 13, 13);
  p.fillRect(3, 2, 10, 6, kWhite);
  p.setPen(kDark);
  p.drawLine(4, 4, 11, 4);
  p.drawLine(4, 6, 11, 6);
  p.fillRect(4, 10, 8, 4, kMid);
  p.fillRect(9, 11, 2, 2, kNavy);
}

void drawOverview(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawRect(0, 1, 15, 13);
  // A wireframe hill: three rows of the surface, one behind the other, joined by columns.
  p.setPen(kBlue);
  p.drawPolyline(
      QPolygon({QPoint(1, 12), QPoint(4, 12), QPoint(6, 7), QPoint(8, 7), QPoint(10, 12), QPoint(13, 12)}));
  p.drawPolyline(
      QPolygon({QPoint(3, 10), QPoint(6, 10), QPoint(8, 4), QPoint(10, 4), QPoint(12, 10), QPoint(14, 10)}));
  p.drawLine(4, 12, 6, 10);
  p.drawLine(6, 7, 8, 4);
  p.drawLine(8, 7, 10, 4);
  p.drawLine(10, 12, 12, 10);
  p.drawLine(1, 12, 3, 10);
  p.drawLine(13, 12, 14, 10);
  p.setPen(kMagenta);
  p.drawLine(2, 3, 4, 3);
  p.drawPoint(1, 4);
  p.drawPoint(5, 4);
  p.drawLine(2, 5, 4, 5);
}

void drawPrinter(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawRect(4, 1, 7, 6);
  p.setBrush(kMid);
  p.drawRect(1, 6, 13, 6);
  p.fillRect(11, 8, 2, 1, kGreen);
  p.setBrush(kWhite);
  p.drawRect(4, 10, 7, 4);
}

void drawHelp(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kYellow);
  p.drawEllipse(QRect(1, 1, 14, 11));
  p.drawPolygon(QPolygon({QPoint(4, 10), QPoint(3, 15), QPoint(8, 11)}));
  p.setPen(kYellow);
  p.drawLine(5, 11, 6, 11);
  // A bold question mark, two pixels wide.
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRect(6, 3, 4, 1);
  p.drawRect(5, 4, 2, 1);
  p.drawRect(9, 4, 2, 2);
  p.drawRect(8, 6, 2, 1);
  p.drawRect(7, 7, 2, 1);
  p.drawRect(7, 9, 2, 2);
}

void drawMake(QPainter& p) {
  page(p, 1, 1, 11, 14);
  textLines(p, 3, 7, 5, 11);
  // A pencil from the lower left up to the right.
  p.setPen(kBlack);
  p.drawLine(8, 12, 13, 7);
  p.drawLine(10, 13, 15, 8);
  p.setPen(kYellow);
  p.drawLine(9, 12, 14, 7);
  p.drawLine(9, 13, 14, 8);
  p.setPen(kPink);
  p.drawLine(14, 6, 15, 7);
  p.setPen(kBlack);
  p.drawPoint(7, 14);
  p.drawPoint(8, 13);
}

void drawClipboard(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kBrown);
  p.drawRect(2, 2, 11, 13);
  p.setBrush(kWhite);
  p.drawRect(4, 4, 7, 9);
  textLines(p, 5, 9, 6, 11);
  p.setPen(kBlack);
  p.setBrush(kMid);
  p.drawRect(5, 1, 5, 2);
}

void drawFind(QPainter& p) {
  page(p, 1, 1, 10, 14);
  textLines(p, 3, 7, 4, 12);
  p.setPen(kBlack);
  p.setBrush(kGlass);
  p.drawEllipse(QRect(6, 5, 6, 6));
  p.setPen(kNavy);
  p.drawLine(11, 11, 14, 14);
  p.drawLine(12, 11, 15, 14);
  p.drawLine(11, 12, 14, 15);
}

using Drawing = void (*)(QPainter&);
constexpr Drawing kDrawings[9] = {drawNew,  drawOpen, drawSave,      drawOverview, drawPrinter,
                                  drawHelp, drawMake, drawClipboard, drawFind};

}  // namespace

ImageList::ImageList() {
  for (int n = 0; n < 9; ++n) {
    QImage image(kImageListSize, kImageListSize, QImage::Format_RGB32);
    image.fill(kImageListMaskColour);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, false);
      kDrawings[n](painter);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(QColor::fromRgb(kImageListMaskColour)));
    pictures_[n] = pixmap;
  }
}

const QPixmap& ImageList::picture(int index) const {
  return index >= 1 && index <= 9 ? pictures_[index - 1] : none_;
}

const QPixmap& ImageList::picture(const QString& key) const {
  if (key.size() != 2 || key[0] != QLatin1Char('i')) return none_;
  return picture(key[1].digitValue());
}

}  // namespace qbem::ui
