/*
 * Runs the batch analyses on field files: the comparison of two fields, the naming of the closest
 * modes, and the pictures of a transverse field. Each reads its grids whole and hands them to the
 * analysis functions; input that cannot be used ends in an Error. RunCompare and RunIdentify print
 * their results, while RunVector returns the paths it wrote. The grids are held locally and passed
 * on by pointer in the last two, so they have to outlive the analysis calls.
 */
#include "app/batch_analysis.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/compare.h"
#include "analysis/identify.h"
#include "analysis/mode_files.h"
#include "analysis/transverse_picture.h"
#include "core/error.h"
#include "core/phase.h"
#include "export/data_export.h"
#include "fielddata/complex_grid.h"

#ifdef QBEM_WITH_RENDER
#include "render/vector_picture.h"
#endif

namespace qbem::batch {
namespace {

// Flushes after each line, so that a program reading through a pipe gets it at once rather than
// when the buffer fills.
void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

void RunCompare(const BatchOptions& options) {
  const ComplexGrid a = ReadWholeComplexGrid(options.compare);
  const ComplexGrid b = ReadWholeComplexGrid(options.input);
  PrintLine(ComparisonLine(CompareFields(a, b, Quoted(options.compare), Quoted(options.input))));
  // The figures are out by now, so a failure to write the files does not lose them.
  if (options.data_dir.empty()) return;
  std::error_code ignored;  // a folder that cannot be made is named by the file's failure
  std::filesystem::create_directories(options.data_dir, ignored);
  std::string name = std::filesystem::path(options.compare).filename().string();
  // Takes out every dot, not only the extension's: te11.ex leads to te11ex_difference.csv, and
  // a.b.ex to abex_difference.csv.
  std::erase(name, '.');
  const ComplexGrid difference = DifferenceGrid(a, b);
  const std::string base = (std::filesystem::path(options.data_dir) / (name + "_difference")).string();
  std::vector<std::pair<std::string, std::string>> files;  // moved in, never copied
  files.emplace_back(base + ".csv", ComplexGridCsv(difference));
  files.emplace_back(base + ".npy", ComplexGridNpy(difference));
  WriteFilesTogether(files);
  // Printed after the write has returned, so an exception from it leaves no path listed.
  for (const auto& file : files) PrintLine(file.first);
}

void RunIdentify(const BatchOptions& options) {
  const std::string& field = options.identify;
  std::vector<std::pair<modes::FieldComponent, std::string>> paths;
  if (!options.component.empty()) {
    // A component given by option applies to this one file, and no siblings are looked for. The
    // option must already hold one of the six extensions, since the optional is dereferenced
    // directly.
    paths.emplace_back(*modes::ComponentFromExtension(options.component), field);
  } else if (const auto component = ComponentOfFile(field)) {
    // The file and the other components beside it, all used together.
    const ModeFiles files = FindModeFiles(field);
    for (const modes::FieldComponent c : modes::kFieldComponents) {
      if (c == *component) {
        // The named file is read under the path the user gave, even if the sibling search settled
        // on another spelling of it.
        paths.emplace_back(c, field);
      } else if (files.Has(c)) {
        paths.emplace_back(c, files.Path(c));
      }
    }
  } else {
    throw Error("The component of " + Quoted(field) +
                " does not follow from its extension: give it with --component ex|ey|ez|hx|hy|hz");
  }
  std::vector<ComplexGrid> grids;
  grids.reserve(paths.size());
  for (const auto& p : paths) {
    grids.push_back(ReadWholeComplexGrid(p.second));
    // Every grid is held against the first, so the message can name two files that disagree. The
    // first one compares with itself and passes.
    if (grids.back().side != grids.front().side) {
      throw Error("The components of one mode must have grids of one size: " + Quoted(paths.front().second) +
                  " has " + std::to_string(grids.front().side) + " points per side, " + Quoted(p.second) +
                  " has " + std::to_string(grids.back().side));
    }
  }
  std::vector<ComponentField> fields;
  // The pointers are taken only once grids has stopped growing; an element added later could move
  // the others.
  for (std::size_t k = 0; k < paths.size(); ++k) fields.push_back(ComponentField{paths[k].first, &grids[k]});
  const std::vector<ModeMatch> matches = IdentifyMode(fields, options.radius);
  for (std::size_t k = 0; k < 3 && k < matches.size(); ++k) PrintLine(MatchLine(matches[k]));
}

std::vector<std::string> RunVector(const BatchOptions& options) {
  const std::string& input = options.input;
  const ModeFiles files = FindModeFiles(input);
  if (files.Empty()) {
    throw Error("No component file of a mode was found for " + Quoted(input) +
                ": give one of its files (.ex, .ey, .ez, .hx, .hy, .hz)");
  }
  // A fixed array, so the addresses stored in transverse stay valid while the pictures are made.
  std::array<ComplexGrid, 4> grids;
  TransverseGrids transverse;
  // Pairs each component with the pointer it fills. The two E entries come first, which the k < 2
  // test below relies on.
  const std::pair<modes::FieldComponent, const ComplexGrid**> wanted[] = {
      {modes::FieldComponent::kEx, &transverse.ex},
      {modes::FieldComponent::kEy, &transverse.ey},
      {modes::FieldComponent::kHx, &transverse.hx},
      {modes::FieldComponent::kHy, &transverse.hy}};
  const TransverseFields fields = options.vector == "E"   ? TransverseFields::kE
                                  : options.vector == "H" ? TransverseFields::kH
                                                          : TransverseFields::kEH;
  for (std::size_t k = 0; k < 4; ++k) {
    const bool electric = k < 2;
    if ((electric && fields == TransverseFields::kH) || (!electric && fields == TransverseFields::kE))
      continue;
    // A missing file leaves its pointer null, and MakeTransversePicture then reports the component
    // by name. Files of a field not asked for are not even read.
    if (!files.Has(wanted[k].first)) continue;
    grids[k] = ReadWholeComplexGrid(files.Path(wanted[k].first));
    *wanted[k].second = &grids[k];
  }
  std::string name = std::filesystem::path(files.stem).filename().string();
  const ArrowStyle arrows = options.arrows == "length"   ? ArrowStyle::kLength
                            : options.arrows == "colour" ? ArrowStyle::kColour
                                                         : ArrowStyle::kNone;
  const std::string base = name + "-vector-" + options.vector;
  const int frames = options.animate > 0 ? options.animate : 1;
  std::vector<TransversePicture> pictures;
  // All frames are made before the first file is written, so an error in the data leaves no
  // partial set of pictures. Without --animate the loop runs once.
  for (int frame = 0; frame < frames; ++frame) {
    const double phase = FoldedPhase(options.phase + AnimationPhase(frame, frames));
    pictures.push_back(MakeTransversePicture(transverse, fields, phase, arrows, name, options.radius));
  }
#ifdef QBEM_WITH_RENDER
  const ui::VectorPictureFolders folders{options.png_dir, options.svg_dir, options.pdf_dir,
                                         options.picture_width, options.picture_height};
  // Tests the option and not the number of frames: --animate 1 also makes one picture, but still
  // goes out as an animation.
  if (options.animate > 0) return ui::writeTransverseAnimation(pictures, folders, base, options.fps);
  return ui::writeTransversePicture(pictures.front(), folders, base);
#else
  // Reached only after the grids were read and the pictures made, so errors in the input are
  // reported ahead of this one.
  throw Error("No pictures written: this build has no picture renderer (Qt was not found)");
#endif
}

}  // namespace qbem::batch
