/*
 * Checks that satin lettering below a fabric's minimum height gets a recommendation that opens
 * with that minimum and the fabric's name, while lettering exactly at the minimum is left alone.
 */
#include <gtest/gtest.h>

#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Production/Checks/LetteringStrategyForFabric.h"

namespace qm {
namespace {

LetteringObject satinLettering(double heightMM)
{
    const auto& font = BuiltInFonts::satinSans();
    LetteringObject object(ObjectBase(Uuid::random(), "Lettering", 0, Provenance::authored, true, false), "Al",
                           font.id, LetteringParameters(heightMM, 0, Baseline::straight(), SatinParameters()));
    object.embeddedFont = font;
    return object;
}

TEST(LetteringStrategyForFabric, UsesThePresetsMinimumAndName)
{
    struct Case {
        std::optional<std::string> fabricID;
        double heightMM;
        std::int64_t changed;
        std::string explanationStart;
    };
    // The limit itself passes: on toweling 7.5 mm changes both letters of "Al", 8.0 mm changes
    // none. An absent fabric is judged as Quilting cotton.
    const Case cases[] = {
        {"toweling", 7.5, 2, "Below 8.0 mm for Toweling / pile, "},
        {"leather", 6.5, 2, "Below 7.0 mm for Leather, "},
        {std::nullopt, 4.5, 2, "Below 5.0 mm for Quilting cotton, "},
        {"no such fabric", 5.0, 0, ""},
        {"toweling", 8.0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fabricID.value_or("absent") + " " + std::to_string(c.heightMM));
        const auto r = recommendLetteringStrategy(satinLettering(c.heightMM), c.fabricID);
        EXPECT_EQ(r.changedCharacters, c.changed);
        // Only the start is compared. An empty start matches whatever text comes back, so those
        // rows rest on the changed count.
        EXPECT_EQ(r.explanation.substr(0, c.explanationStart.size()), c.explanationStart);
    }
}

} // namespace
} // namespace qm
