/*
 * Backs the editor's operations with stitch generation, scene building and error text. Generation
 * here runs with the default context, so a trial of one object and the regeneration of a whole
 * design follow the same settings. A result of generateScene can be handed back as `earlier` on
 * the next call, which lets successive regenerations reuse work.
 */
#include "App/Editor/EditorSupport.h"

#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm::editor {

DesignCommand::Batch replacedInPlace(const Uuid& id, std::size_t index, const std::vector<DesignObject>& objects)
{
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::ReplaceObject{id, objects.front()});
    // Each insert counts on the steps before it: for index 4 and three objects, the first replaces
    // the one at 4 and the others go in at 5 and 6.
    for (std::size_t k = 1; k < objects.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Insert{objects[k], static_cast<std::int64_t>(index + k)});
    return batch;
}

StitchBlock generateObject(const DesignObject& object)
{
    return generateStitches(object, GenerationContext::defaultContext());
}

std::shared_ptr<const StitchScene> sceneOf(const GeneratedDesignSequence& generated)
{
    return std::make_shared<const StitchScene>(generated);
}

std::shared_ptr<const StitchScene> paletteScene(const Design& design)
{
    StitchSequence sequence;
    sequence.colors = design.colors;
    return std::make_shared<const StitchScene>(sequence);
}

std::shared_ptr<const GeneratedScene> generateScene(Design&& design, const GeneratedScene* earlier)
{
    auto made = std::make_shared<GeneratedScene>();
    made->generation = generateResumable(std::move(design), GenerationContext::defaultContext(),
                                         earlier ? &earlier->generation : nullptr);
    // Starting from an earlier scene also takes the earlier stitches kept with it; without a
    // scene, the new one is built whole.
    if (earlier && earlier->scene)
        made->scene = std::make_shared<const StitchScene>(made->generation.generated, earlier->generation.generated,
                                                          *earlier->scene, made->generation.resumedBlocks);
    else
        made->scene = sceneOf(made->generation.generated);
    return made;
}

std::string describe(const std::exception& error)
{
    return userFacingMessage(error);
}

std::string describeTrimmed(const std::exception& error)
{
    return userFacingMessageTrimmed(error);
}

std::string describeCurrent()
{
    try {
        // Rethrowing recovers the exception's type; with none in flight, a bare throw ends the
        // program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return describe(error);
    } catch (...) {
        return "The operation could not be completed.";
    }
}

std::string lowerExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    if (!ext.empty() && ext.front() == '.')
        ext.erase(ext.begin());
    // Only ASCII letters change, whatever the locale: "Logo.SVG" gives "svg".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace qm::editor
