// Stitch recovery on arbitrary stitch blocks: every three bytes make one record (a kind and a
// small move). Recovery must never crash, and the pieces it returns must sew every stitch of
// the block exactly once. Only the generation error of a whole-object proposal may escape.
#include <cstddef>
#include <cstdint>

#include "Engine/Foundation/Error.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Recovery/StitchRecovery.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StitchBlock block(0);
    Point position;
    for (std::size_t i = 0; i + 2 < size && i < 3 * 4096; i += 3) {
        const std::uint8_t code = data[i];
        position = Point(position.x + static_cast<std::int8_t>(data[i + 1]),
                         position.y + static_cast<std::int8_t>(data[i + 2]));
        const auto kind = code < 200 ? Stitch::Kind::stitch
                                     : static_cast<Stitch::Kind>(code % 6);
        block.append(Stitch(kind, position));
    }
    ImportedStitchObject object(ObjectBase(Uuid(), "fuzz", 0, Provenance::imported, true, false), block);
    try {
        const auto result = StitchRecovery::recover(object);
        if (result) {
            std::int64_t stitches = 0;
            for (const auto& piece : result->pieces) {
                stitches += piece.proposal() ? piece.proposal()->original.block.stitchCount()
                                             : piece.stitches()->block.stitchCount();
            }
            if (stitches != block.stitchCount())
                __builtin_trap();
        }
    } catch (const Error&) {
    }
    return 0;
}
