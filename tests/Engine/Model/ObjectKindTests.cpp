/*
 * Pins the stored texts of the object kind and provenance enums, along with two rules built on
 * provenance: which values permit cutter export, and what a shape derived from several sources
 * becomes. The text tests walk a list of expected strings in step with the enum's own list, so
 * changing the order on either side fails them.
 */
#include <gtest/gtest.h>

#include "Engine/Model/ObjectKind.h"

using namespace qm;

TEST(ObjectKind, KindTexts)
{
    const char* texts[] = {"run", "satin", "fill", "motif", "footprint", "applique", "lettering", "importedStitches"};
    // Checked with ASSERT because the loop indexes the list up to 7.
    ASSERT_EQ(allDesignObjectKinds.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rawValue(allDesignObjectKinds[i]), texts[i]);
        EXPECT_EQ(designObjectKindFromRawValue(texts[i]), allDesignObjectKinds[i]);
        EXPECT_EQ(toJson(allDesignObjectKinds[i]), Json(texts[i]));
        EXPECT_EQ(fromJson<DesignObjectKind>(Json(texts[i])), allDesignObjectKinds[i]);
    }
    // Matching is exact: a different case, an accented letter or a shortened name gives no value.
    for (const char* bad : {"curveRun", "Run", "appliqué", "imported", ""})
        EXPECT_FALSE(designObjectKindFromRawValue(bad).has_value()) << bad;
    EXPECT_THROW(fromJson<DesignObjectKind>(Json("curveRun")), JsonDecodeError);
    // An ordinal is refused even though 0 would be a valid position in the list.
    EXPECT_THROW(fromJson<DesignObjectKind>(Json(0)), JsonDecodeError);
}

TEST(ObjectKind, ProvenanceTextsAndCutterExport)
{
    const char* texts[] = {"authored", "vectorImport", "autoDigitized", "imported", "recoveredFromStitches"};
    const bool permits[] = {true, true, true, false, false};
    ASSERT_EQ(allProvenances.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rawValue(allProvenances[i]), texts[i]);
        EXPECT_EQ(provenanceFromRawValue(texts[i]), allProvenances[i]);
        EXPECT_EQ(fromJson<Provenance>(toJson(allProvenances[i])), allProvenances[i]);
        EXPECT_EQ(permitsCutterExport(allProvenances[i]), permits[i]) << texts[i];
    }
    EXPECT_FALSE(provenanceFromRawValue("Authored").has_value());
    EXPECT_THROW(fromJson<Provenance>(Json("recovered")), JsonDecodeError);
}

TEST(ObjectKind, DerivedProvenance)
{
    using P = Provenance;
    struct Case {
        std::vector<P> sources;
        P expected;
    };
    // In these rows one source that does not permit cutter export is enough to give
    // recoveredFromStitches. Otherwise the result is authored, even when no source was authored,
    // as with vectorImport plus autoDigitized.
    const Case cases[] = {
        {{}, P::authored},
        {{P::vectorImport, P::autoDigitized}, P::authored},
        {{P::authored}, P::authored},
        {{P::authored, P::imported}, P::recoveredFromStitches},
        {{P::recoveredFromStitches}, P::recoveredFromStitches},
        {{P::imported, P::vectorImport}, P::recoveredFromStitches},
    };
    for (const auto& c : cases)
        EXPECT_EQ(derivedProvenance(c.sources), c.expected) << c.sources.size();
}
