#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

// Edits of a design's palette that keep the objects' palette indices right. Objects refer to
// the palette by position: ObjectBase::colorIndex, and for imported stitches also the block's
// colorIndex. Each operation returns a new design; the given one is never changed.
struct PaletteEditing {
    PaletteEditing() = delete;

    class Error : public qm::Error {
    public:
        enum class Case { invalidIndex, colorInUse, lockedObject };

        explicit Error(Case errorCase) : case_(errorCase) {}
        static Error invalidIndex() { return Error(Case::invalidIndex); }
        static Error colorInUse() { return Error(Case::colorInUse); }
        static Error lockedObject() { return Error(Case::lockedObject); }

        Case errorCase() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_; }

        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    // Whether the object uses the palette index (its own index or, for imported stitches,
    // its block's).
    static bool uses(std::int64_t index, const DesignObject& object);

    // The design with the entry at `index` replaced; objects are not touched. Fails with
    // invalidIndex unless 0 ≤ index < palette size, and with lockedObject when a locked object
    // uses the index.
    static Design replacing(std::int64_t index, const ColorStop& entry, const Design& design);

    // The design with the entry at `from` moved to `to`, the others keeping their order and
    // every object following its entry. Fails with invalidIndex for an index outside the
    // palette, or when an object's index already lies outside it.
    static Design moving(std::int64_t from, std::int64_t to, const Design& design);

    // The design without entry `source`, whose users now use `target`. Fails with invalidIndex
    // for an index outside the palette, equal indices or an object index outside the palette,
    // and with lockedObject when a locked object uses `source`.
    static Design merging(std::int64_t source, std::int64_t target, const Design& design);

    // The design without entry `index`, which no object may use (colorInUse, locked or not).
    // Fails with invalidIndex as merging does.
    static Design removingUnused(std::int64_t index, const Design& design);
};

} // namespace qm
