#pragma once
// A field data file for the window tests: n x n points of a smooth hill with its maximum 1 at the
// centre and a small imaginary part, its numbers with 9 significant digits.

#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <utility>

#include "support/field_file_writer.h"

namespace qbem::ui {

inline QString writeFieldFile(const QTemporaryDir& dir, const QString& name, int n) {
  const QString path = dir.filePath(name);
  testing::WriteFieldFile(path.toStdString(), n,
                          [n](int i, int j) {
                            const double x = (i - (n + 1) / 2.0) / n, y = (j - (n + 1) / 2.0) / n;
                            const double re = std::exp(-8 * (x * x + y * y)), im = 0.25 * re * x;
                            return std::pair(re, im);
                          },
                          {.digits = 9, .first_item = "0"});
  return path;
}

}  // namespace qbem::ui
