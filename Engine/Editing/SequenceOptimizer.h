#pragma once

// Proposes a sewing order with fewer colour changes and less travel without changing how
// the design looks: objects whose bounds come within 1 mm keep their order, and objects that
// must stay (hidden, locked, empty, carrying machine-control records, or joined to a
// neighbour by a short sewn connection) keep their place with nothing moved across them. A
// few greedy topological orders are tried; the best is kept only when it beats the design
// order. Deterministic.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"

namespace qm {

struct SequenceOptimizer {
    SequenceOptimizer() = delete;

    static constexpr std::size_t maxObjects = 1'000;
    static constexpr std::int64_t maxRecords = 1'000'000;

    struct Metrics {
        std::int64_t colorChanges = 0;
        double travelMM = 0;
        bool operator==(const Metrics&) const = default;
    };

    // Every case carries the sentence the user sees.
    class Failure : public Error {
    public:
        enum class Case { tooManyObjects, tooManyRecords, duplicateObjectIDs, invalidPalette, staleProposal };
        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    struct Proposal {
        Design original;
        std::vector<Uuid> order;
        Metrics before;
        Metrics after;
        std::int64_t overlapConstraints = 0;
        std::int64_t barrierCount = 0;

        bool operator==(const Proposal&) const = default;
        // True when `order` differs from the design's own order.
        bool hasChanges() const;
        // The design with its objects in the proposed order. Fails with staleProposal unless
        // the design equals `original`.
        Design applying(const Design& design) const;
    };

    // Analyses the design. Fails with Failure, cancellation or a generation error.
    static Proposal suggest(const Design& design);
};

} // namespace qm
