// The plotting program's parameter file: a fixed template of 475 lines with seven lines that vary.
//
// The template below is the file as the plotting program reads it, one text line per file line;
// every line is written with CR LF. The odd spellings "[Aixs LogScales]" and "FileOprator" are the
// names that program looks for and must stay as they are. Lines that carry values of the drawing
// stand in the template as marker lines ("%...%" alone on a line, a form no constant line has):
//
//   line 20   %LineCount%     LineCount with a blank in place of its sign, as in the point lines
//   line 80   %XYFilePath%    the XY data file, exactly as it was created
//   line 100  %MinchoFont%    the Japanese serif font name, in code page 932 (the program's code
//   line 101  %GothicFont%    page); everything else is ASCII apart from the file names
//   line 134  %AxisMinLine%   ScaledMin AxisMin ScaledMin AxisMin, two blanks, "0 0"
//   line 136  %AxisMaxLine%   ScaledMax AxisMax ScaledMax AxisMax, two blanks, "10 10"
//   line 473  %CaptionLine%   "@1" + the XY data file + its axis range, as its first line has it
//
// The file goes through AtomicFile, so a failed write leaves the earlier file in place.

#include "export/graphp.h"

#include <string>
#include <string_view>

#include "core/box_path.h"
#include "core/error.h"
#include "core/number.h"
#include "io/atomic_file.h"

namespace qbem {

namespace {

// "MS " + the two kanji of the serif face, and "MS " + the five kana of the Gothic face, in code
// page 932 bytes.
constexpr std::string_view kMinchoFont = "MS \x96\xbe\x92\xa9";
constexpr std::string_view kGothicFont = "MS \x83\x53\x83\x56\x83\x62\x83\x4e";

constexpr std::string_view kTemplate = R"(GraphP parameters file version 5.01

[Remarks]
*** You can put remarks here. ***


[Graphic Colors]

GraphPalette
 $000000 $0000FF $FF0000 $008000 $00FFFF $800080 $800000 $808000 $808080 $B070FF $FFFF00 $00FF00 $008080 $FF00FF $000080 $C0C0C0
PanelColor
 -1
BorderColor
 -1


[Data Sizes]

MaxNData
%LineCount%
MaxNFiles
9
NScales
5
NNotes
10
NCaptions
9
NArrows
10


[Data Form]

TitleLineNo
1
XlabelLineNo
2
YlabelLineNo
3
DataHeadLineNo
4
ColumnStrings
      X , Y
      X , Y
      X , Y
      X , Y
      X , Y
      X , Y
      X , Y
      X , Y
      X , Y



[Path and Directories]

DataPath
*XY*

ParamPath
*.GPR

PlotPath
*.GL

DriverPath
*.DLL

LogPath
*.LOG



[Data Files]

NumberOfFiles
1
FileNames
%XYFilePath%



[Overlay Files]

NumberOfFiles
0
FileNames


[Fonts]

NumberOfFonts
6
FontNames
Times New Roman
Arial
Courier New
Symbol
%MinchoFont%
%GothicFont%



[Plot Sizes]

PlotForm
2
FormSize
 0 210 0 297
PlotArea
 30 170 20 120
PlotMag
 100 100


[Axis Parameters]

AxisSw
 1 1 0 0 2 2
AxisLabel







AxisFunction
 0 0 0 0 0 0
AxisPower
 1 1 1 1 1 1
AxisMin
%AxisMinLine%
AxisMax
%AxisMaxLine%
AxisPosition
 0 0 0 0 0 0
AxisAutoScale
 1 1 1 1 0 0


[Axis Scales]

AxisTick
 10 0 0 0 0 10 0 0 0 0 10 0 0 0 0 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisSubTick
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisNum
 20 0 0 0 0 20 0 0 0 0 20 0 0 0 0 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisGrid
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisMin
 -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisMax
 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 0 0 0 0 0 0 0 0 0 0
AxisNumStyle
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0


[Aixs LogScales]

LogTick
 1 1 1 1 1 1
LogNum
 2 2 2 2 2 2
LogGrid
 0 0 0 0 0 0
AxisNumStyle
 0 0 0 0 0 0


[Axis Options]

FrameColor
 1 1 1 1 1 1
FrameWidth
 0 0 0 0 0 0
FrameStyle
 1 1 1 1 1 1
TickColor
 0 0 0 0 0 0
TickWidth
 0 0 0 0 0 0
TickStyle
 1 1 1 1 1 1
TickLength
 2 2 2 2 2 2
TickAngle
 90 -90 -90 90 90 -90
NumColor
 0 0 0 0 0 0
NumFont
 0 0 0 0 0 0
NumDistance
 0 0 0 0 0 0
NumAngle
 -90 90 90 -90 -90 90
NumWidth
 1 1 1 1 1 1
NumHeight
 4 4 4 4 4 4
NumSpace
 0 0 0 0 0 0
LabelColor
 1 1 1 1 1 1
LabelFont
 0 0 0 0 0 0
LabelDistance
 0 0 0 0 0 0
LabelAngle
 -90 90 90 -90 -90 90
LabelWidth
 1 1 1 1 1 1
LabelHeight
 5 5 5 5 5 5
LabelSpace
 0 0 0 0 0 0
LabelPosition
 50 50 50 50 100 100
GridColor
 1 1 1 1 1 1
GridWidth
 0 0 0 0 0 0
GridStyle
 2 2 2 2 2 2
GridPeriod
 1 1 1 1 1 1
GridLength
 100 140 100 140 0 0
GridAngle
 90 -90 -90 90 90 -90


[Data Operators]

DataZero
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
DataPower
 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
DataMag
 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
DataShift
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
DataMin
 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38 -3.39999995E+38
DataMax
 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38 3.39999995E+38
DataSmooth
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
DataAxis
 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
DataClip
 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3


[File Operators]

FileOprator
 0 0 0 0 0 0 0 0 0
FileObject
 0 0 0 0 0 0 0 0 0


[MathFunction Operators]

CalcSwitch
 0 0 0 0 0 0 0 0 0
AutoRange
 1 1 1 1 1 1 1 1 1
ParamRange
 0 10 1 0 10 1 0 10 1 0 10 1 0 10 1 0 10 1 0 10 1 0 10 1 0 10 1
Xfunction
X
X
X
X
X
X
X
X
X

Yfunction
Y
Y
Y
Y
Y
Y
Y
Y
Y



[Math Variables]



[Fitting Parameters]

FitFunctions










InitialParams
0

Range
 -3.39999995E+38 3.39999995E+38 -3.39999995E+38 3.39999995E+38


[Differentiation Parameters]

Orders
 0 0 0 0 0 0 0 0 0


[Integration Parameters]

FileNumber
0
Range
 -3.39999995E+38 3.39999995E+38


[Sort Parameters]

Orders
 0 0 0 0 0 0 0 0 0


[Mark Styles]

MarkColor
 1 2 3 4 5 6 7 8 0
MarkType
 0 0 0 0 0 0 0 0 0
MarkSize
 2 2 2 2 2 2 2 2 2


[Error-bar Styles]

ErrorBarColor
 1 2 3 4 5 6 7 8 0
ErrorBarType
 1 1 1 1 1 1 1 1 1
ErrorBarSize
 1 1 1 1 1 1 1 1 1


[Bar Styles]

BarColor
 1 2 3 4 5 6 7 8 0
BarType
 0 0 0 0 0 0 0 0 0
BarSize
 0 0 0 0 0 0 0 0 0


[Line Styles]

LineColor
 1 2 3 4 5 6 7 8 0
LineWidth
 0 0 0 0 0 0 0 0 0
LineType
 1 2 3 4 5 6 7 1 1
LineSize
 0 1 2 3 10 15 15 0 0
Spline
 0 0 0 0 0 0 0 0 0


[Arrow Styles]

ArrowColor
 1 1 1 1 1 1 1 1 1 1
ArrowType
 0 0 0 0 0 0 0 0 0 0
ArrowSize
 2 2 2 2 2 2 2 2 2 2
ArrowX1
 0 0 0 0 0 0 0 0 0 0
ArrowY1
 90 80 70 60 50 40 30 20 10 0
ArrowX2
 10 10 10 10 10 10 10 10 10 10
ArrowY2
 90 80 70 60 50 40 30 20 10 0
LineType
 1 1 1 1 1 1 1 1 1 1
LineSize
 0 0 0 0 0 0 0 0 0 0


[Note Styles]

NoteColor
 1 1 1 1 1 1 1 1 1 1
NoteBackground
 0 0 0 0 0 0 0 0 0 0
NoteFont
 0 0 0 0 0 0 0 0 0 0
NoteRefPoint
 0 0 0 0 0 0 0 0 0 0
NoteX
 10 10 10 10 10 10 10 10 10 10
NoteY
 90 80 70 60 50 40 30 20 10 0
NoteWidth
 1 1 1 1 1 1 1 1 1 1
NoteHeight
 4 4 4 4 4 4 4 4 4 4
NoteSpace
 0 0 0 0 0 0 0 0 0 0
NoteDirection
 0 0 0 0 0 0 0 0 0 0
NoteStrings












[Caption Styles]

CaptionColor
 0 0 0 0 0 0 0 0 0
CaptionBackground
 0 0 0 0 0 0 0 0 0
CaptionFont
 0 0 0 0 0 0 0 0 0
CaptionRefPoint
 0 0 0 0 0 0 0 0 0
CaptionX
 0 0 0 0 0 0 0 0 0
CaptionY
 150 145 140 135 130 125 120 115 110
CaptionWidth
 1 1 1 1 1 1 1 1 1
CaptionHeight
 4 4 4 4 4 4 4 4 4
CaptionSpace
 0 0 0 0 0 0 0 0 0
CaptionDirection
 0 0 0 0 0 0 0 0 0
CaptionStrings








%CaptionLine%

[End of file]
)";

// A line break inside a file name would split one line of the template into two and shift every
// line after it, so the plotting program would read the wrong values under every later key.
void CheckOneLine(std::string_view text, const std::string& parameter_file) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw Error("Could not write " + parameter_file + ": the XY data file name \"" + std::string(text) +
                "\" holds a line break");
  }
}

}  // namespace

void WriteGraphPParameters(const Session& session) {
  CheckOneLine(session.XYFilePath, session.PlotParamFilePath);
  AtomicFile file(ResolveBoxPath(session.PlotParamFilePath, session.BaseFolder));
  WriteGraphPParameters(session, file);
  file.Commit();
}

void WriteGraphPParameters(const Session& session, AtomicFile& file) {
  const std::string& xy = session.XYFilePath;
  CheckOneLine(xy, session.PlotParamFilePath);
  const std::string axis_range = "xmin=" + session.AxisMinText + ",xmax=" + session.AxisMaxText +
                                 ",ymin=" + session.AxisMinText + ",ymax=" + session.AxisMaxText;

  std::string_view rest = kTemplate;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);

    if (line.size() < 2 || line.front() != '%' || line.back() != '%') {
      file.Write(line);
    } else if (line == "%LineCount%") {
      file.Write(NumberToSignedText(session.LineCount));
    } else if (line == "%XYFilePath%") {
      file.Write(xy);
    } else if (line == "%MinchoFont%") {
      file.Write(kMinchoFont);
    } else if (line == "%GothicFont%") {
      file.Write(kGothicFont);
    } else if (line == "%AxisMinLine%") {
      file.Write(session.ScaledMinText + " " + session.AxisMinText + " " + session.ScaledMinText + " " +
                 session.AxisMinText + " " + " 0 0");
    } else if (line == "%AxisMaxLine%") {
      file.Write(session.ScaledMaxText + " " + session.AxisMaxText + " " + session.ScaledMaxText + " " +
                 session.AxisMaxText + " " + " 10 10");
    } else if (line == "%CaptionLine%") {
      file.Write("@1" + xy + " " + axis_range);
    } else {
      file.Write(line);
    }
    file.Write("\r\n");
  }
}

}  // namespace qbem
