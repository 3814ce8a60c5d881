/*
 * Keeps one generator function for the whole process in an atomic shared pointer; installing swaps
 * the pointer, and generating loads it and passes the call on.
 */
#include "Engine/Generation/LetteringGeneration.h"

#include <atomic>
#include <memory>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

// Registered once by the lettering subsystem and read by every generation thread.
std::atomic<std::shared_ptr<const LetteringGenerator>>& registeredGenerator()
{
    static std::atomic<std::shared_ptr<const LetteringGenerator>> generator;
    return generator;
}

} // namespace

void setLetteringGenerator(LetteringGenerator generator)
{
    std::shared_ptr<const LetteringGenerator> installed;
    // An empty function leaves the pointer null, which generation reports as not implemented.
    if (generator)
        installed = std::make_shared<const LetteringGenerator>(std::move(generator));
    registeredGenerator().store(std::move(installed));
}

StitchBlock generateLetteringStitches(const LetteringObject& object, const GenerationContext& context)
{
    // This local copy keeps the generator alive until the call returns, even if another is
    // installed meanwhile.
    const auto generator = registeredGenerator().load();
    if (!generator)
        throw GenerationError::notImplemented(DesignObjectKind::lettering);
    return (*generator)(object, context);
}

} // namespace qm
