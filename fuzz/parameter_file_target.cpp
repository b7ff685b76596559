// The parameter file reader under fuzzing.
//
// Checks. Parsing any bytes either refuses them with an Error of bounded length or yields 32
// fields whose integer fields are whole and whose number fields are finite. Restoring the main
// window from a file of those bytes either succeeds or fails with a message naming the file; a
// failure in reading changes no control and no setting. After a successful restore, Save's line
// read back and restored again gives the same line once more: what Save writes, Open restores.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/targets.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "pipeline/error.h"
#include "pipeline/number.h"
#include "pipeline/session.h"

namespace qbem::fuzz {
namespace {

constexpr std::size_t kMaxMessageLength = 600;

class ScratchFile {
 public:
  ScratchFile() {
    path_ = (std::filesystem::temp_directory_path() / ("qbem_fuzz_plc_" + std::to_string(getpid()))).string();
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& Write(std::string_view bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path_;
  }

 private:
  std::string path_;
};

const ScratchFile& File() {
  static const ScratchFile file;
  return file;
}

// Every control and the settings the Session mirrors, as one text.
std::string State(const MainWindowModel& model) {
  const Controls& c = model.controls();
  std::string out;
  for (const std::string* t :
       {&c.txtInputFileName, &c.txtOutputFileName, &c.txtParameterFileName, &c.txtSubName, &c.txtDataXY,
        &c.txtStepXY, &c.txtLowerCutoff, &c.txtAzimuthal, &c.txtElevation, &c.txtHeightFactor, &c.txtContour,
        &c.txtLegendY, &c.txtLegendX, &c.txtReducedRateY, &c.txtReducedRateX, &c.txtRealValueY,
        &c.txtRealValueX}) {
    out += *t + '|';
  }
  for (int v : {c.chkNormalization, c.chkDBTransformation, c.chkHiddenLine, c.Check10, int{c.Option1},
                int{c.Option2}, int{c.Option3}, int{c.Option4}, int{c.Option5}, int{c.Option6}, int{c.Option7},
                int{c.Option8}, int{c.Option9}}) {
    out += std::to_string(v) + ',';
  }
  const Session& s = model.session();
  for (double v : {static_cast<double>(s.DataX), static_cast<double>(s.DataY), static_cast<double>(s.StepX),
                   static_cast<double>(s.StepY), static_cast<double>(s.Normalization),
                   static_cast<double>(s.DBTransformation), static_cast<double>(s.LowerCutoff),
                   static_cast<double>(s.HeightFactor), static_cast<double>(s.Azimuthal),
                   static_cast<double>(s.Elevation), static_cast<double>(s.ContourInterval)}) {
    out += NumberToText(v) + ',';
  }
  return out + s.InputFileName + '|' + s.OutputFileName + '|' + s.HiddenLine + '|' + s.LegendXLine;
}

bool IsIntegerField(int f) { return f == 14 || f == 32; }
bool IsTextField(int f) { return (f >= 7 && f <= 10) || (f >= 22 && f <= 24); }

}  // namespace

std::string ParameterFileTarget(std::string_view data) {
  try {
    const ParameterFields fields = ParseParameterFields(data);
    for (int f = 1; f <= kParameterFieldCount; ++f) {
      if (IsTextField(f)) continue;
      if (!std::isfinite(fields.value[f])) return "field " + std::to_string(f) + " is not finite";
      if (IsIntegerField(f) && fields.value[f] != std::floor(fields.value[f]))
        return "integer field " + std::to_string(f) + " is not whole";
    }
  } catch (const Error& e) {
    if (std::string(e.what()).size() > kMaxMessageLength) return "a message longer than 600 characters";
  } catch (const std::exception& e) {
    return std::string("an exception other than Error from parsing: ") + e.what();
  }

  Session session;
  MainWindowModel model(session);
  model.Load();
  const std::string& path = File().Write(data);
  const std::string before = State(model);
  try {
    RestoreParameterFile(model, path);
  } catch (const Error& e) {
    const std::string message = e.what();
    if (message.find(path) == std::string::npos) return "a message without the file's name: " + message;
    if (message.size() > kMaxMessageLength + path.size()) return "a message longer than 600 characters";
    if (message.find("the fields before it were restored") == std::string::npos && State(model) != before)
      return "a file refused in reading changed the window: " + message;
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception other than Error from restoring: ") + e.what();
  }

  // What Save writes, Open restores: Save, Open, Save gives the same line twice.
  std::string first;
  try {
    first = FormatParameterLine(model);
  } catch (const Error&) {
    return {};  // a text with a double quote or a step beyond 16 bits, which Save refuses
  }
  try {
    RestoreParameterFile(model, File().Write(first));
  } catch (const Error& e) {
    return std::string("Open refused the line that Save wrote: ") + e.what();
  }
  std::string second;
  try {
    second = FormatParameterLine(model);
  } catch (const Error& e) {
    return std::string("Save refused the settings that its own line restored: ") + e.what();
  }
  if (second != first) return "Save after Open of Save's line wrote another line:\n" + first + second;
  return {};
}

}  // namespace qbem::fuzz
