#pragma once
// XYDataFile: the open XY data file that the drawing routines append segment records to.
//
// Layout: three header lines (written by the Overview command), then segment records of three
// lines each: the point line of the first end, that of the second end, an empty line. A point
// line holds x from column 1 and y from the start of the next 14-column print zone after x's text
// (always at least one blank between them, so a 14-character x never runs into a negative y), each
// in the general decimal form with a blank in place of the sign of a non-negative value. Every
// line ends with CR LF. The drawing routines add 1 to the session's LineCount per line they write.

#include <string>
#include <string_view>

#include "pipeline/atomic_file.h"

namespace qbem {

class XYDataFile {
 public:
  explicit XYDataFile(std::string path) : file_(std::move(path)) {}

  void WriteTextLine(std::string_view text) {
    file_.Write(text);
    file_.Write("\r\n");
  }
  void WritePointLine(double x, double y);
  void WriteEmptyLine() { file_.Write("\r\n"); }
  // The three lines of one segment record.
  void WriteSegmentRecord(double x1, double y1, double x2, double y2) {
    WritePointLine(x1, y1);
    WritePointLine(x2, y2);
    WriteEmptyLine();
  }

  void Close() { file_.Commit(); }  // renames the finished file into place
  const std::string& path() const { return file_.path(); }

 private:
  AtomicFile file_;
};

// The text of one point line without its line end (for tests and tools).
std::string PointLineText(double x, double y);

}  // namespace qbem
