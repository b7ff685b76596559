#pragma once
// A field data file for the window tests: n x n points of a smooth hill with its maximum 1 at the
// centre and a small imaginary part.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cmath>

namespace qbem::ui {

inline QString writeFieldFile(const QTemporaryDir& dir, const QString& name, int n) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::number(0) + "," + QByteArray::number(n) + "\r\n");
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double x = (i - (n + 1) / 2.0) / n, y = (j - (n + 1) / 2.0) / n;
      const double re = std::exp(-8 * (x * x + y * y)), im = 0.25 * re * x;
      file.write(QByteArray::number(re, 'g', 9) + "," + QByteArray::number(im, 'g', 9) + "\r\n");
    }
  }
  return path;
}

}  // namespace qbem::ui
