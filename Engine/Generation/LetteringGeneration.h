#pragma once

// The one place where lettering layout plugs into stitch generation. The lettering
// subsystem registers its generator once; until then a lettering object cannot be
// generated.

#include <functional>

namespace qm {

class StitchBlock;
struct GenerationContext;
struct LetteringObject;

// Lays out a lettering object and returns one block in the object's colour.
using LetteringGenerator = std::function<StitchBlock(const LetteringObject&, const GenerationContext&)>;

// Installs the generator (an empty function removes it). Safe to call while other threads
// generate; a generation already running keeps the generator it started with.
void setLetteringGenerator(LetteringGenerator generator);

// The registered generator's block; GenerationError::notImplemented(lettering) when none is
// registered.
StitchBlock generateLetteringStitches(const LetteringObject& object, const GenerationContext& context);

} // namespace qm
