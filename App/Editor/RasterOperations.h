#pragma once

// Raster artwork turned into stitches: colour regions as fills and satin columns, photos as
// tone fills. Both merge their thread colours into the palette and append their objects as one
// step. Proving that the new objects sew within the record cap generates every stitch, so the
// editor entry points run that check in the background (latest only per editor) and commit at
// the revision the check was made for.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

namespace rasterOperations {

inline constexpr std::string_view fillsLabel = "Digitize Artwork";
inline constexpr std::string_view photoLabel = "Photo Fills";
inline constexpr std::string_view fillsStaleRefusal =
    "The design changed or the angle is invalid. Reopen raster preparation.";
inline constexpr std::string_view photoStaleRefusal = "The design changed. Reopen raster preparation.";
inline constexpr std::string_view stoppedRefusal = "Creating the fills was stopped before it finished.";
inline constexpr std::string_view closedRefusal = "The design was closed before the fills were made.";
inline constexpr std::int64_t maximumRecords = 2'000'000;

// How colour regions become objects.
struct FillChoices {
    double widthMM = 100;
    // Degrees, within ±360.
    double angle = 45;
    double smoothingPixels = 0.75;
    bool contour = false;
    bool automaticAngle = true;
    std::optional<double> satinUpToWidthMM = 6.0;
    bool operator==(const FillChoices&) const = default;
};

// The step that appends generated objects, and the first of them (to select).
struct GeneratedObjects {
    EditOutcome outcome;
    std::optional<Uuid> first;
};

// The fills of the colour regions tuned to the design's fabric, their colours merged into the
// palette; refused for an angle beyond ±360°, "Could not create raster fills: " and the cause
// (among them more than two million stitch records). Generates every stitch: any thread.
GeneratedObjects rasterFills(const Design& design, const RasterPreprocessor::Result& raster,
                             const FillChoices& choices);
// The photo's layers with their threads merged; "Could not create the photo fills: " and the
// cause. Any thread.
GeneratedObjects photoFills(const Design& design, const PhotoStitch::Result& photo);

// A raster file read for the raster preparation sheet: its file name and its bytes.
struct RasterArtworkFile {
    std::string name;
    Bytes data;
    bool operator==(const RasterArtworkFile&) const = default;
};
// Reads a raster file (a regular file of at most 20 MB) for the raster preparation sheet;
// nothing, with the reason in lastError, when it cannot be read (silently when read-only).
std::optional<RasterArtworkFile> readRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file);

// Nothing when the objects were added, else the refusal (also left in lastError).
using Finished = std::function<void(std::optional<std::string> refusal)>;

// Checks the new objects off the main thread against the design at `revision` and commits them
// as one step "Digitize Artwork" / "Photo Fills" when the document is still at that revision;
// then selects the first and clears the selected stitch. A refusal that
// needs no check (read-only, another revision, a bad angle) reports at once. A newer request
// of the same editor supersedes a running one, which then reports stoppedRefusal, as does a
// cancelled one; a request whose editor closes first reports closedRefusal. Every request
// reports exactly once, on the main thread.
void createRasterFills(DesignEditorModel& editor, RasterPreprocessor::Result raster, FillChoices choices,
                       std::uint64_t revision, Finished finished);
void createPhotoStitch(DesignEditorModel& editor, PhotoStitch::Result photo, std::uint64_t revision,
                       Finished finished);
// True while the editor's check runs.
bool isCreating(DesignEditorModel& editor);
// Stops the editor's check; it then commits nothing and reports stoppedRefusal.
void cancelCreation(DesignEditorModel& editor);

} // namespace rasterOperations

} // namespace qm
