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

#include "core/error.h"
#include "core/number.h"
#include "core/session.h"
#include "fuzz/targets.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "support/model_state.h"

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

}  // namespace

std::string ParameterFileTarget(std::string_view data) {
  try {
    const ParameterFields fields = ParseParameterFields(data);
    for (const ParameterField& field : kParameterFields) {
      const int f = field.index;
      if (field.kind == FieldKind::kText) continue;
      if (!std::isfinite(fields.value[f])) return "field " + std::to_string(f) + " is not finite";
      if (field.kind == FieldKind::kInteger && fields.value[f] != std::floor(fields.value[f]))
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
  const std::string before = qbem::testing::ControlsAndSettings(model);
  try {
    RestoreParameterFile(model, path);
  } catch (const Error& e) {
    const std::string message = e.what();
    if (message.find(path) == std::string::npos) return "a message without the file's name: " + message;
    if (message.size() > kMaxMessageLength + path.size()) return "a message longer than 600 characters";
    if (message.find("the fields before it were restored") == std::string::npos &&
        qbem::testing::ControlsAndSettings(model) != before)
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
