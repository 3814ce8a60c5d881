#pragma once

// The top thread to buy per colour for a run of copies of a design: the stitch-out report's
// metres per colour scaled to the copies, and the plain-text thread plan of those rows. Pure
// operations on values; any thread.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <QLocale>

#include "Engine/Model/Design.h"
#include "Engine/Production/Sewing/StitchOutReport.h"

namespace qm {

struct ThreadShoppingList {
    ThreadShoppingList() = delete;

    static constexpr const char* rangeMessage =
        "Use 1–10,000 copies, a thread multiplier from 1 to 100, and a tail allowance from 0 to 100 m.";
    static constexpr const char* overflowMessage = "The thread estimate is too large. Reduce the quantity or allowances.";

    struct Settings {
        std::int64_t copies = 1;
        double multiplier = 1.5;
        double tailMeters = 0.1;
        bool operator==(const Settings&) const = default;
        // Throws GenerationError::invalidParameter(rangeMessage) out of range.
        void validate() const;
    };

    struct Row {
        std::int64_t colorIndex = 0;
        ColorStop color;
        // For the whole run, every copy included.
        double meters = 0;
        bool operator==(const Row&) const = default;

        // The named colour's name, else "Color " and the palette position.
        std::string displayName() const;
        // "Brand code", or "No brand set".
        std::string brandText() const;
    };

    // Generates the design (cancellable) and maps its report; fails with the report's errors,
    // the range or the overflow sentence.
    static std::vector<Row> rows(const Design& design, const Settings& settings);
    static std::vector<Row> rows(const StitchOutReport& report, const Settings& settings);
    // The rows of a report's thread usages, in their order: the range or the overflow
    // sentence (a product not finite or below zero; a negative zero passes), then no rows.
    static std::vector<Row> rows(const std::vector<StitchOutReport::ThreadUsage>& usages, const Settings& settings);

    // "5. Red — Brand 1234 — 12.50 m" per row and "Total: 12.50 m", without a last line feed.
    static std::string listText(const std::vector<Row>& rows);
    // The header, the list of the rows not `owned` and the closing sentence; the multiplier
    // and tail in the locale's shortest form.
    static std::string planText(const std::vector<Row>& rows, const Settings& settings,
                                const std::set<std::int64_t>& owned, const QLocale& locale = QLocale());
};

} // namespace qm
