/*
 * Gives GoogleTest printers for Qt values, found by argument-dependent lookup because they share
 * the Qt types' global namespace.
 */
#pragma once
// Readable Qt values in test failures.
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

inline std::ostream& operator<<(std::ostream& os, const QRect& r) {
  // QRect(10, 20, 30, 40) prints as 10,20 30x40.
  return os << r.left() << "," << r.top() << " " << r.width() << "x" << r.height();
}

inline std::ostream& operator<<(std::ostream& os, const QSize& s) {
  return os << s.width() << "x" << s.height();
}
