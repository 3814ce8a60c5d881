/*
 * Covers the report a codec fills while writing, which lists what the target format could not
 * keep. Adding a loss merges it into an existing entry of the same kind, and that list drives the
 * lossless flag, the sentences shown to the user and the JSON form. The tests fix the exact
 * wording, the order of entries and the strict spelling of kind names. Changing a message or the
 * enum order therefore means changing the expectations here too.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/CompatibilityReport.h"

using namespace qm;
using Kind = CompatibilityReport::LossKind;

namespace {
// Of these names, the second, "Tajima DST", is the one the summaries print.
MachineFormat dst()
{
    return MachineFormat("dst", "Tajima DST", "Tajima", {"dst"}, MachineFormat::Kind::stitch);
}
} // namespace

TEST(CompatibilityReport, NewReportIsLossless)
{
    CompatibilityReport r(dst());
    EXPECT_TRUE(r.isLossless());
    EXPECT_EQ(r.stitchesWritten, 0);
    // A kind that was not added gives no value, which differs from an entry with a count of zero.
    for (Kind k : CompatibilityReport::allLossKinds())
        EXPECT_EQ(r.loss(k), std::nullopt);
    EXPECT_EQ(r.summary(), "Exports to Tajima DST without changes.");
}

TEST(CompatibilityReport, AddMergesCountsAndKeepsPlaceAndDetail)
{
    CompatibilityReport r(dst());
    r.add(Kind::trimsDropped, 2);
    r.add(Kind::stopsDropped, 1);
    r.add(Kind::trimsDropped, 3);
    // The second trim entry joined the first, 2 + 3 = 5, and kept its place ahead of the stops.
    ASSERT_EQ(r.losses.size(), 2u);
    EXPECT_EQ(r.losses[0].kind, Kind::trimsDropped);
    EXPECT_EQ(r.losses[0].count, 5);
    // Adding zero leaves the count at 5 but still fills in the missing detail. The next call has
    // no detail, so it raises the count to 6 and must not erase the text.
    r.add(Kind::trimsDropped, 0, std::string("first"));
    EXPECT_EQ(r.loss(Kind::trimsDropped)->detail, "first");
    r.add(Kind::trimsDropped, 1);
    EXPECT_EQ(r.loss(Kind::trimsDropped)->detail, "first");
    EXPECT_EQ(r.loss(Kind::trimsDropped)->count, 6);
}

TEST(CompatibilityReport, ZeroCountMakesReportLossy)
{
    CompatibilityReport r(dst());
    // The presence of an entry decides, not its count, so callers should add a loss only when
    // there is something to tell.
    r.add(Kind::stitchesTruncated, 0);
    EXPECT_FALSE(r.isLossless());
    EXPECT_EQ(r.losses[0].message(), "0 stitches beyond the format's limit were removed");
}

TEST(CompatibilityReport, LossSentences)
{
    struct Case {
        Kind kind;
        std::int64_t count;
        std::optional<std::string> detail;
        std::string message;
    };
    // The count picks singular or plural nouns, and -1 takes the plural. The colour table and
    // maximum size sentences do not print it. A detail, when present, follows in parentheses; the
    // "3+ consecutive jumps" text is fixed and appears without one.
    const Case cases[] = {
        {Kind::colorsExceedLimit, 1, "3 colors, format allows 2", "1 color over the format's limit (3 colors, format allows 2)"},
        {Kind::colorTableNotStored, 1, std::nullopt,
         "Thread colors are not saved in this format; the machine will show its own defaults"},
        {Kind::trimsDropped, 2, std::nullopt, "2 trim commands dropped (format has no trim)"},
        {Kind::trimsBecameJumps, 1, std::nullopt, "1 trim converted to jumps"},
        {Kind::stopsDropped, 3, std::nullopt, "3 stop commands dropped"},
        {Kind::longStitchesSplit, 1, std::nullopt, "1 stitch longer than the format allows were split"},
        {Kind::longStitchesSplit, 2, std::nullopt, "2 stitches longer than the format allows were split"},
        {Kind::designExceedsMaxSize, 1, "130.0 × 95.5 mm, max 126 × 110",
         "Design is larger than the format's maximum size (130.0 × 95.5 mm, max 126 × 110)"},
        {Kind::precisionRounded, 4, "4 colors snapped to the nearest Janome palette entry",
         "4 coordinates rounded to the format's precision (4 colors snapped to the nearest Janome palette entry)"},
        {Kind::jumpsImplyTrim, 1, std::nullopt, "1 long jump will make the machine trim (3+ consecutive jumps)"},
        {Kind::colorsMerged, 2, std::nullopt,
         "2 consecutive colors map to the same machine palette entry and will sew as one color with a stop"},
        {Kind::defaultColorsAssigned, 3, std::nullopt,
         "Source had no thread colors; 3 distinct placeholder colors assigned so color changes are preserved"},
        {Kind::stitchesTruncated, -1, std::nullopt, "-1 stitches beyond the format's limit were removed"},
    };
    // The outer parentheses keep the commas in the braces from being read as separate macro
    // arguments.
    for (const auto& c : cases)
        EXPECT_EQ((CompatibilityReport::Loss{c.kind, c.count, c.detail}.message()), c.message);
}

TEST(CompatibilityReport, SummaryListsEveryLossOnItsOwnLine)
{
    CompatibilityReport r(dst());
    r.add(Kind::colorTableNotStored, 1);
    r.add(Kind::jumpsImplyTrim, 2);
    // Lines are separated by newlines, with none after the last, and each loss starts with a
    // bullet.
    EXPECT_EQ(r.summary(), "Exporting to Tajima DST will change the design:\n"
                           "\u2022 Thread colors are not saved in this format; the machine will show its own defaults\n"
                           "\u2022 2 long jumps will make the machine trim (3+ consecutive jumps)");
}

TEST(CompatibilityReport, JsonRoundTripAndStrictKinds)
{
    CompatibilityReport r(dst());
    r.add(Kind::trimsDropped, 2);
    r.add(Kind::designExceedsMaxSize, 1, std::string("x"));
    // A new report holds 0 here, so a different value is needed to show that the field survives
    // the round trip.
    r.stitchesWritten = 42;
    Json json = r.toJson();
    // A loss without detail leaves the key out instead of writing null.
    EXPECT_FALSE(json["losses"][0].contains("detail"));
    EXPECT_EQ(json["losses"][0]["kind"], "trimsDropped");
    EXPECT_EQ(CompatibilityReport::fromJson(json), r);

    json["losses"][0]["kind"] = "TrimsDropped";
    EXPECT_THROW(CompatibilityReport::fromJson(json), JsonDecodeError);
    // This starts from a fresh copy because the kind in the other one was just spoiled, and that
    // alone would make decoding throw.
    Json missing = r.toJson();
    missing.erase("stitchesWritten");
    EXPECT_THROW(CompatibilityReport::fromJson(missing), JsonDecodeError);
}

TEST(CompatibilityReport, LossKindsInDeclarationOrder)
{
    const auto& kinds = CompatibilityReport::allLossKinds();
    EXPECT_EQ(CompatibilityReport::rawValue(kinds.front()), "colorsExceedLimit");
    EXPECT_EQ(CompatibilityReport::rawValue(kinds.back()), "defaultColorsAssigned");
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Each kind's numeric value must equal its position, so the list has to follow the enum
        // with no gap or swap.
        EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
        EXPECT_EQ(CompatibilityReport::lossKindFromRawValue(CompatibilityReport::rawValue(kinds[i])), kinds[i]);
    }
    // Unknown spellings give no value rather than an exception, and case matters: only
    // "colorsMerged" would match.
    EXPECT_EQ(CompatibilityReport::lossKindFromRawValue("colorsmerged"), std::nullopt);
}
