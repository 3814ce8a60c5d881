#pragma once

// Stitch recovery: imported machine stitches back into editable run, satin and fill objects.
// `propose` explains a whole imported object by one object, verified by regenerating it;
// `recover` cuts an object it cannot explain into pieces and recovers them one by one. The
// user reviews the result before anything is applied. Stateless: every operation is a pure
// function of its arguments and may run on any thread; detectors observe the calling
// thread's CancellationScope and give no result when cancelled.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Engine/Model/DesignObject.h"
#include "Engine/Model/ImportedStitchObject.h"

namespace qm {

struct StitchRecovery {
    StitchRecovery() = delete;

    // One editable object proposed for an imported object.
    struct Proposal {
        ImportedStitchObject original;
        DesignObject object;
        std::string reason;
        // 0.5 to 1.0; higher is better.
        double fitScore = 0;
        std::int64_t originalStitches = 0;
        std::int64_t regeneratedStitches = 0;
        // The p95 deviation (mm) of the original needle points from the regenerated path, when
        // the proposal was verified by path comparison.
        std::optional<double> verifiedDeviationMM;

        bool operator==(const Proposal&) const = default;
    };

    // An imported object recovered piece by piece.
    struct BlockRecovery {
        // A recovered proposal, or records kept as stitches.
        struct Piece {
            std::variant<Proposal, ImportedStitchObject> value;

            static Piece recovered(Proposal proposal) { return Piece{std::move(proposal)}; }
            static Piece unchanged(ImportedStitchObject stitches) { return Piece{std::move(stitches)}; }
            const Proposal* proposal() const { return std::get_if<Proposal>(&value); }
            const ImportedStitchObject* stitches() const { return std::get_if<ImportedStitchObject>(&value); }

            bool operator==(const Piece&) const = default;
        };

        ImportedStitchObject original;
        std::vector<Piece> pieces;

        // One object per piece: the proposal's object, or the unchanged stitches.
        std::vector<DesignObject> objects() const;
        std::int64_t recoveredCount() const;
        // "2 of 3 pieces recovered: run, satin, stitches".
        std::string summary() const;

        bool operator==(const BlockRecovery&) const = default;
    };

    // One proposal for the whole object, or nothing (locked, colour mismatch, more than
    // 200,000 records, no detector fits, or the regenerated stitches differ too much).
    // Throws only the generation error of a proposal that is not verified by path comparison.
    static std::optional<Proposal> propose(const ImportedStitchObject& imported);

    // The object as pieces: the whole-object proposal when there is one, else the pieces of
    // the block, recovered where possible. Nothing when the object is refused (locked, colour
    // mismatch, more than 200,000 records, a stop or colour-change record) or nothing could be
    // recovered. Throws only what `propose` throws for the whole object.
    static std::optional<BlockRecovery> recover(const ImportedStitchObject& imported);
};

} // namespace qm

template <>
struct std::hash<qm::StitchRecovery::Proposal> {
    std::size_t operator()(const qm::StitchRecovery::Proposal& proposal) const noexcept;
};

template <>
struct std::hash<qm::StitchRecovery::BlockRecovery::Piece> {
    std::size_t operator()(const qm::StitchRecovery::BlockRecovery::Piece& piece) const noexcept;
};

template <>
struct std::hash<qm::StitchRecovery::BlockRecovery> {
    std::size_t operator()(const qm::StitchRecovery::BlockRecovery& recovery) const noexcept;
};
