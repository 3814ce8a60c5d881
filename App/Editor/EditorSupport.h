#pragma once

// Small helpers shared by the editor's operations: stitch generation with the default context,
// scenes, edit batches, error sentences and file extensions.

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ResumableGeneration.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

// A design's stitches kept with the scene built from them, for the next design's scene to
// start from.
struct GeneratedScene {
    ResumableGeneration generation;
    std::shared_ptr<const StitchScene> scene;
};

} // namespace qm

namespace qm::editor {

// One object's stitches with the default generation context, as a proof that it can be sewn.
StitchBlock generateObject(const DesignObject& object);

// The scene of generated stitches.
std::shared_ptr<const StitchScene> sceneOf(const GeneratedDesignSequence& generated);
// The scene of a design without stitches: its palette and no blocks.
std::shared_ptr<const StitchScene> paletteScene(const Design& design);

// The stitches and scene of the design with the default generation context, exactly what
// sceneOf(generateDetailedSequence(design, GenerationContext::defaultContext())) gives; what the design shares with `earlier` (the leading
// objects and blocks) is taken from it. Throws the first generator error.
// The design's objects are kept by moving them out of it once generated.
std::shared_ptr<const GeneratedScene> generateScene(Design&& design, const GeneratedScene* earlier);

// The object `id` at `index` replaced by the first of `objects` (at least one), the others
// inserted after it in order: the steps of an object turned into several.
DesignCommand::Batch replacedInPlace(const Uuid& id, std::size_t index, const std::vector<DesignObject>& objects);

// The sentence the user sees for any error.
std::string describe(const std::exception& error);
std::string describeTrimmed(const std::exception& error);
// The message of the exception in flight (inside a catch block).
std::string describeCurrent();

// The path's extension in lower case, without the dot ("" when it has none).
std::string lowerExtension(const std::filesystem::path& path);

} // namespace qm::editor
