#pragma once
// The fuzz targets: one function per reader, taking any bytes and checking that they are handled
// soundly (no crash, no unbounded work, an Error with a usable message, nothing changed by a
// failure, and results that agree with a plain reference where one is cheap). Each returns an
// empty string when all is well and otherwise says which check failed; the libFuzzer entry points
// of fuzz/ abort on such a text, and the regression replay test of tests/reliability/ expects it
// empty for every saved input.

#include <string>
#include <string_view>

namespace qbem::fuzz {

// The field data file reader on its own. Byte 0 chooses the grid (1..12 columns, 1..12 rows via
// byte 1) and the quantity; the rest is the file's text. Successful reads are compared with a
// plain item-by-item reading through std::from_chars.
std::string FieldFileTarget(std::string_view data);

// TextToNumber on any text, against std::from_chars for plain decimals; NumberToText and
// NumberToSignedText of the first eight bytes as a double must read back to the same double.
std::string TextToNumberTarget(std::string_view data);

// One Overview run from the boxes to the pictures and export files: the first line holds the
// settings "DataXY;StepXY;LowerCutoff;Contour;HeightFactor;Azimuthal;Elevation;flags" (flags: one
// digit each for the quantity, normalisation, dB, figure mode, hidden line, Write and Dimension),
// the rest is the field data file.
std::string PipelineTarget(std::string_view data);

// The parameter file reader: parsing, and restoring the main window from the parsed fields.
std::string ParameterFileTarget(std::string_view data);

}  // namespace qbem::fuzz
