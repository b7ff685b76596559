#pragma once
// What the screenshot tools (qbem-screenshots, qbem-cut-screenshots, qbem-mode-screenshots) share:
// a window drawn as the desktop shows it, with a plain title bar above its client area, and the
// saving of a picture into the output folder, its path printed on stdout, a failure on stderr
// under the tool's name.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdio>

namespace qbem::shots {

inline constexpr int kTitleBar = 24;

inline QImage WithTitleBar(QWidget* window) {
  const QPixmap client = window->grab();
  QImage image(client.width() + 2, client.height() + kTitleBar + 1, QImage::Format_RGB32);
  image.fill(QColor(60, 70, 90));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = window->font();
  font.setPointSizeF(9.5);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(8, 0, image.width() - 16, kTitleBar), Qt::AlignVCenter | Qt::AlignLeft,
                   window->windowTitle());
  painter.drawPixmap(1, kTitleBar, client);
  return image;
}

inline bool SavePicture(const char* tool, const QImage& image, const QString& folder, const char* name) {
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  if (!image.save(path)) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace qbem::shots
