/*
 * Checks Underlay on three fronts: how the values for one kind are resolved, which override lists
 * are accepted, and how the type is written to and read from JSON. An Underlay holds a set of
 * kinds, shared spacing and inset values, and an ordered list of overrides that take precedence
 * per kind. Lookup and validation are separate steps, so the tests read settings even from a list
 * that validation rejects. Validation results pass through one helper that turns the thrown error
 * into text, where empty text stands for a valid list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/Underlay.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Compared with the error's message in full, so a change of wording in the validator has to be
// made here too.
const std::string kOverrideMessage =
    "Underlay overrides must have unique types, positive spacing/length and nonnegative inset";

// Catches ParameterError alone; an exception of another type leaves the helper and fails the test
// instead of passing as a validation message.
std::string validationText(const Underlay& underlay)
{
    try {
        underlay.validateOverrides();
    } catch (const ParameterError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(Underlay, Settings)
{
    Underlay underlay({UnderlayKind::tatami}, 3.0, 0.5);
    // Zigzag is not among the enabled kinds, yet it resolves: spacing 3.0 and inset 0.5 come from
    // the shared values, and the 6.0 passed in fills the stitch length.
    EXPECT_EQ(underlay.settings(UnderlayKind::zigzag, 6.0), (UnderlayOverride{UnderlayKind::zigzag, 3.0, 0.5, 6.0}));

    // An override replaces all three values, also an inset of 0.
    underlay.overrides = {{UnderlayKind::zigzag, 1.5, 0.0, 2.0}};
    EXPECT_EQ(underlay.settings(UnderlayKind::zigzag, 6.0), (UnderlayOverride{UnderlayKind::zigzag, 1.5, 0.0, 2.0}));
    // Tatami has no override, so it still falls back to the shared 3.0 and 0.5 while the zigzag
    // entry is in the list.
    EXPECT_EQ(underlay.settings(UnderlayKind::tatami, 3.0), (UnderlayOverride{UnderlayKind::tatami, 3.0, 0.5, 3.0}));

    // The first of two overrides of one kind wins; the list still fails the check.
    underlay.overrides.push_back({UnderlayKind::zigzag, 9, 9, 9});
    EXPECT_EQ(underlay.settings(UnderlayKind::zigzag, 6.0).spacingMM, 1.5);
    EXPECT_EQ(validationText(underlay), kOverrideMessage);

    // An override for a kind that is not enabled is still used and valid.
    Underlay centre({UnderlayKind::centerRun}, 2, 0.3);
    centre.overrides = {{UnderlayKind::tatami, 1, 0.2, 4}};
    EXPECT_EQ(validationText(centre), "");
    EXPECT_EQ(centre.settings(UnderlayKind::tatami, 3).stitchLengthMM, 4);
}

TEST(Underlay, ValidateOverrides)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest positive double shows that the lower bound is a strict comparison with zero,
    // not with some small minimum.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Each invalid entry breaks one rule in one field, so a failing row points at the check
    // responsible. Negative zero passes because -0.0 < 0 is false.
    const struct {
        const char* name;
        UnderlayOverride entry;
        bool valid;
    } cases[] = {
        {"ordinary", {UnderlayKind::edgeRun, 1, 0.5, 2}, true},
        {"negative zero inset", {UnderlayKind::edgeRun, 1, -0.0, 2}, true},
        {"subnormal stitch length", {UnderlayKind::edgeRun, 1, 0, tiny}, true},
        {"subnormal spacing", {UnderlayKind::edgeRun, tiny, 0, 1}, true},
        {"zero spacing", {UnderlayKind::edgeRun, 0, 0, 1}, false},
        {"NaN spacing", {UnderlayKind::edgeRun, nan, 0, 1}, false},
        {"infinite spacing", {UnderlayKind::edgeRun, inf, 0, 1}, false},
        {"negative inset", {UnderlayKind::edgeRun, 1, -0.001, 1}, false},
        {"infinite inset", {UnderlayKind::edgeRun, 1, inf, 1}, false},
        {"zero stitch length", {UnderlayKind::edgeRun, 1, 0, 0}, false},
        {"NaN stitch length", {UnderlayKind::edgeRun, 1, 0, nan}, false},
    };
    for (const auto& c : cases) {
        Underlay underlay({}, 2, 0.3);
        // The entry under test comes second, behind a valid one, so a check that looked only at
        // the first entry would be noticed. The leading entry is zigzag and the cases use edgeRun,
        // which keeps the unique-type rule out of the result.
        underlay.overrides = {{UnderlayKind::zigzag, 1, 1, 1}, c.entry};
        EXPECT_EQ(validationText(underlay), c.valid ? "" : kOverrideMessage) << c.name;
    }
    // Shared values are not checked here; an empty list passes.
    EXPECT_EQ(validationText(Underlay({UnderlayKind::tatami}, -1, nan)), "");
}

TEST(Underlay, Coding)
{
    Underlay underlay({UnderlayKind::tatami, UnderlayKind::centerRun}, 3.0, 0.5);
    Json json = toJson(underlay);
    // The kinds were given as tatami, centerRun but come out as centerRun, tatami: the output
    // order does not depend on the order of construction. An empty override list is written as an
    // empty array, not left out.
    EXPECT_EQ(json, parseJson(R"({"kinds":["centerRun","tatami"],"density":3.0,"inset":0.5,"overrides":[]})"));
    expectRoundTrip(underlay);
    underlay.overrides = {{UnderlayKind::edgeRun, 1, 0, 2}, {UnderlayKind::zigzag, 0.5, 0.1, 4}};
    expectRoundTrip(underlay);
    // Index 1 is the second entry added, so the list keeps its order in JSON.
    EXPECT_EQ(toJson(underlay)["overrides"][1],
              parseJson(R"({"kind":"zigzag","spacingMM":0.5,"insetMM":0.1,"stitchLengthMM":4})"));

    // Repeated kinds collapse; order does not matter; overrides absent or null read as empty.
    Underlay read = fromJson<Underlay>(parseJson(R"({"kinds":["zigzag","centerRun","zigzag"],"density":2,"inset":0.3})"));
    EXPECT_EQ(read, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2, 0.3));
    EXPECT_EQ(toJson(read)["kinds"], parseJson(R"(["centerRun","zigzag"])"));
    EXPECT_EQ(toJson(read)["overrides"], Json::array());
    EXPECT_TRUE(fromJson<Underlay>(parseJson(R"({"kinds":[],"density":2,"inset":0.3,"overrides":null})")).overrides.empty());

    // Equality: sets compare as sets, overrides in order.
    Underlay a({UnderlayKind::edgeRun}, 1, 1);
    Underlay b = a;
    a.overrides = {{UnderlayKind::edgeRun, 1, 1, 1}, {UnderlayKind::zigzag, 1, 1, 1}};
    b.overrides = {{UnderlayKind::zigzag, 1, 1, 1}, {UnderlayKind::edgeRun, 1, 1, 1}};
    // Both lists hold the same two entries, swapped. Order has to count, because lookup takes the
    // first match.
    EXPECT_NE(a, b);

    // The flag says whether decoding is expected to succeed. Most rows leave out "overrides",
    // which is allowed, so a rejection comes from the fault the row names. Unknown keys are
    // tolerated, whereas unknown or differently capitalised kinds are not.
    runDecodeTable<Underlay>({
        {"unknown key", R"({"kinds":[],"density":2,"inset":0.3,"overrides":[],"extra":true})", true},
        {"unknown kind", R"({"kinds":["satin"],"density":2,"inset":0.3})", false},
        {"kind not a string", R"({"kinds":[1],"density":2,"inset":0.3})", false},
        {"kind in capitals", R"({"kinds":["Tatami"],"density":2,"inset":0.3})", false},
        {"kinds not a list", R"({"kinds":"tatami","density":2,"inset":0.3})", false},
        {"without kinds", R"({"density":2,"inset":0.3})", false},
        {"without density", R"({"kinds":[],"inset":0.3})", false},
        {"without inset", R"({"kinds":[],"density":2})", false},
        {"density text", R"({"kinds":[],"density":"2","inset":0.3})", false},
        {"override without insetMM",
         R"({"kinds":[],"density":2,"inset":0.3,"overrides":[{"kind":"zigzag","spacingMM":1,"stitchLengthMM":2}]})", false},
        {"override with unknown kind",
         R"({"kinds":[],"density":2,"inset":0.3,"overrides":[{"kind":"x","spacingMM":1,"insetMM":0,"stitchLengthMM":2}]})",
         false},
    });
    // An override has no optional fields, unlike the list that holds it. The missing insetMM case
    // is covered by the nested row in the table above.
    runDecodeTable<UnderlayOverride>({
        {"all four", R"({"kind":"edgeRun","spacingMM":1,"insetMM":0,"stitchLengthMM":2})", true},
        {"without kind", R"({"spacingMM":1,"insetMM":0,"stitchLengthMM":2})", false},
        {"without spacingMM", R"({"kind":"edgeRun","insetMM":0,"stitchLengthMM":2})", false},
        {"without stitchLengthMM", R"({"kind":"edgeRun","spacingMM":1,"insetMM":0})", false},
    });
}
