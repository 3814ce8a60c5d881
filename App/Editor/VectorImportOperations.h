#pragma once

// Vector artwork (SVG, DXF, PDF) turned into design objects: the file read into the editor's
// waiting import for review, and the reviewed shapes committed as one undo step "Import SVG",
// "Import DXF" or "Import PDF".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

class DesignEditorModel;

namespace vectorImportOperations {

inline constexpr std::string_view staleRefusal = "The design changed or is read-only. Reopen the import.";

// The reviewed choices, one entry per shape of the document.
struct ImportChoices {
    std::vector<VectorPathMapping> mappings;
    std::vector<double> widths;
    // Shapes left out (a hidden layer); none includes every shape.
    std::optional<std::vector<bool>> included;
    // Sew layer by layer (in order of first appearance), each layer colour by colour.
    bool groupByColor = false;
    // Shapes whose largest extent is below it are skipped; 0 to 1000 mm.
    double minimumSizeMM = 0;
};

// "Import SVG" / "Import DXF" / "Import PDF".
std::string undoLabel(const VectorDocument& document);

// What an import adds to a design: its palette with the shapes' colours merged in (new entries
// named for their colour), and the new objects, each tuned to the design's fabric, named for its
// layer and carrying the fabric's decision, their stitches generated to prove the record cap;
// or the refusal, when not empty.
struct PreparedImport {
    std::vector<ColorStop> palette;
    std::vector<DesignObject> objects;
    std::string refusal;
};

// Prepares the import for a design of `palette` and fabric; the expensive part, safe on any
// thread. Refused with staleRefusal when the choices do not fit the document or the size filter
// is out of range, else with the first conversion failure, "Import exceeds 512 editable
// objects", "Import exceeds two million generated records" or "No importable geometry".
PreparedImport prepareImport(std::vector<ColorStop> palette, const std::optional<std::string>& fabricPresetID,
                             const VectorDocument& document, const ImportChoices& choices);
// Why the shape cannot be imported with this mapping and width on the fabric: the sentence of
// its conversion or of its stitch generation, each naming the shape; none when it imports.
// Safe on any thread; a cancelled task stops with its cancellation error.
std::optional<std::string> conversionProblem(const std::optional<std::string>& fabricPresetID,
                                             const VectorDocument::Shape& shape, VectorPathMapping mapping,
                                             double widthMM);
// The command that sets the prepared palette and appends the prepared objects, or its refusal.
EditOutcome importCommand(const Design& design, const PreparedImport& prepared);

// Parses the file (SVG, DXF or PDF) for the vector import sheet; nothing, with the reason in
// lastError, when it cannot be read (silently on a read-only document).
std::optional<VectorDocument> readVectorArtwork(DesignEditorModel& editor, const std::filesystem::path& file);
// A lesson sample imported into an editor without a lesson begins its lesson.
void beginArtworkLesson(DesignEditorModel& editor, const std::filesystem::path& file);
// Asks for one vector artwork file; nothing when cancelled, read-only or without dialogs.
std::optional<std::filesystem::path> chooseVectorArtworkFile(DesignEditorModel& editor);
// Commits an import prepared for the document at `revision` as one step when the document is
// still at that revision and writable (else staleRefusal); then selects the first new object
// and counts "vectorImports". False with the reason, this import's
// own, in lastError; nothing changes then. Main thread.
bool commitImport(DesignEditorModel& editor, std::uint64_t revision, const VectorDocument& document,
                  const PreparedImport& prepared);
// Prepares the reviewed import on the calling thread and commits it the same way.
bool applyVectorImport(DesignEditorModel& editor, const VectorDocument& document, const ImportChoices& choices,
                       std::uint64_t revision);

} // namespace vectorImportOperations

} // namespace qm
