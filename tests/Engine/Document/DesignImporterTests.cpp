/*
 * Feeds small stitch sequences, built in memory, to DesignImporter::design and checks the design
 * it makes. A block with records becomes one imported object, in block order, named after its
 * block number and its colour. The palette is completed and named along the way, and the object
 * names are taken from that finished palette, so the palette tests look at object names too. The
 * short helpers build records and blocks, or reach into the finished design.
 */
#include "Engine/Document/DesignImporter.h"

#include <gtest/gtest.h>

#include "Engine/Formats/Color/ColorNaming.h"

namespace qm {
namespace {

// Takes a point for kinds such as trim and stop as well, which lets a test pass a position the
// importer has to replace.
Stitch at(Stitch::Kind kind, int x, int y) { return Stitch(kind, Point(x, y)); }
Stitch st(int x, int y) { return Stitch::stitchTo(Point(x, y)); }

StitchBlock block(std::int64_t color, std::vector<Stitch> records) { return StitchBlock(color, std::move(records)); }

// The reference points into the design, so the design must outlive it. An index past the end
// throws from at().
const ImportedStitchObject& imported(const Design& design, std::size_t i)
{
    const auto* object = design.objects.at(i).as<ImportedStitchObject>();
    EXPECT_NE(object, nullptr);
    return *object;
}

std::vector<std::string> objectNames(const Design& design)
{
    std::vector<std::string> names;
    for (const auto& object : design.objects)
        names.push_back(object.base().name);
    return names;
}

TEST(DesignImporter, DefaultColorsTable)
{
    const auto& colors = DesignImporter::defaultColors();
    ASSERT_EQ(colors.size(), 12u);
    // Spelled out in full because position matters: a colour number without a palette entry of its
    // own is looked up here by index, so reordering the table would recolour imports.
    const RGB expected[12] = {{217, 38, 38},  {38, 77, 204},  {38, 153, 64},   {242, 191, 26},
                              {153, 51, 179}, {242, 128, 26}, {26, 166, 179},  {115, 77, 38},
                              {230, 102, 153}, {89, 89, 89},  {140, 191, 51},  {26, 26, 26}};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(colors[i].rgb, expected[i]) << i;
        EXPECT_EQ(colors[i].name, "Color " + std::to_string(i + 1));
        EXPECT_FALSE(colors[i].thread);
    }
    // Two calls give the same address, so the table is one shared object and references to its
    // entries stay usable.
    EXPECT_EQ(&DesignImporter::defaultColors(), &colors);
}

TEST(DesignImporter, NoBlocksGivesNamedPaletteAndNoObjects)
{
    StitchSequence sequence;
    // The one entry has no name and no block uses it. It must still be kept, and given a name.
    sequence.colors = {ColorStop{RGB(255, 0, 0), std::nullopt, std::nullopt}};
    Design design = DesignImporter::design(sequence, "empty.dst");
    EXPECT_EQ(design.name, "empty.dst");
    EXPECT_TRUE(design.objects.empty());
    ASSERT_EQ(design.colors.size(), 1u);
    EXPECT_EQ(design.colors[0], ColorNaming::named(sequence.colors[0]));
    EXPECT_TRUE(design.colors[0].name && !design.colors[0].name->empty());
    EXPECT_FALSE(design.hoop);
    EXPECT_TRUE(design.artwork.empty());

    // Defaults are added only as far as the blocks need them; with no blocks the palette stays
    // empty.
    EXPECT_TRUE(DesignImporter::design(StitchSequence{}, "x").colors.empty());
}

TEST(DesignImporter, EmptyPaletteGetsDefaultsAndBlocksKeepTheirNumbers)
{
    StitchSequence sequence;
    // The highest colour number is 2, so three default entries are needed. The second block has no
    // records and gives no object, but it keeps its number: the names run Block 1, Block 3, Block
    // 4. Colour numbers count from 0 and the names from 1, so colour 2 reads "Color 3".
    sequence.blocks = {block(0, {st(0, 0), st(10, 0)}), block(1, {}), block(2, {st(5, 5)}),
                       block(1, {st(1, 1)})};
    Design design = DesignImporter::design(sequence, "three.pes");
    ASSERT_EQ(design.colors.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(design.colors[i], DesignImporter::defaultColors()[i]);
    EXPECT_EQ(objectNames(design), (std::vector<std::string>{"Block 1 \u00B7 Color 1", "Block 3 \u00B7 Color 3",
                                                             "Block 4 \u00B7 Color 2"}));
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        const ObjectBase& base = design.objects[i].base();
        EXPECT_EQ(base.provenance, Provenance::imported);
        EXPECT_TRUE(base.visible);
        EXPECT_FALSE(base.locked);
        // One combined check: a single value set by the importer would make the whole expression
        // true and fail it.
        EXPECT_FALSE(base.jumpBefore || base.trimBefore || base.toneSpacing || base.decisionTrail || base.sewingClip);
    }
    EXPECT_EQ(design.objects[1].base().colorIndex, 2);
}

TEST(DesignImporter, PaletteCompletionWrapsTheDefaults)
{
    StitchSequence sequence;
    // Colour 13 needs 14 entries, but the table has 12, so it starts again: entry 12 takes default
    // 0 (12 mod 12) and entry 13 takes default 1 (13 mod 12). The object is therefore called
    // "Color 2", not "Color 14".
    sequence.blocks = {block(13, {st(0, 0)})};
    Design design = DesignImporter::design(sequence, "n");
    ASSERT_EQ(design.colors.size(), 14u);
    EXPECT_EQ(design.colors[12], DesignImporter::defaultColors()[0]);
    EXPECT_EQ(design.colors[13], DesignImporter::defaultColors()[1]);
    EXPECT_EQ(design.objects[0].base().name, "Block 1 \u00B7 Color 2");

    // A decoded palette is extended from its own length: entry 2 gets default 3.
    sequence.colors = {ColorStop{RGB(1, 2, 3), "Navy Thing", std::nullopt},
                       ColorStop{RGB(1, 2, 3), "Other", std::nullopt}};
    // Colour 2 is one past the two decoded entries, so exactly one default is added. The decoded
    // entries share one RGB value and still count as two: equal colours are not merged.
    sequence.blocks = {block(2, {st(0, 0)})};
    design = DesignImporter::design(sequence, "n");
    ASSERT_EQ(design.colors.size(), 3u);
    EXPECT_EQ(design.colors[2], DesignImporter::defaultColors()[2]);
}

TEST(DesignImporter, PaletteNaming)
{
    const ThreadRef thread{"Madeira", "1147"};
    // In hex, 161, 178 and 195 are A1, B2 and C3, so the first names merely repeat the colour. A
    // name that is empty, missing or just a hex code of six or eight digits, with or without "#",
    // is replaced. "#12345" has five digits and stays. A thread reference protects the entry, even
    // when its name is empty.
    struct {
        ColorStop entry;
        bool renamed;
    } cases[] = {
        {{RGB(161, 178, 195), "#A1B2C3", std::nullopt}, true},
        {{RGB(161, 178, 195), "a1b2c3", std::nullopt}, true},
        {{RGB(161, 178, 195), "A1B2C3FF", std::nullopt}, true},
        {{RGB(161, 178, 195), "", std::nullopt}, true},
        {{RGB(161, 178, 195), std::nullopt, std::nullopt}, true},
        {{RGB(161, 178, 195), "Thread 12", std::nullopt}, false},
        {{RGB(161, 178, 195), "#12345", std::nullopt}, false},
        {{RGB(161, 178, 195), "", thread}, false},
        {{RGB(161, 178, 195), "#A1B2C3", thread}, false},
        {{RGB(161, 178, 195), std::nullopt, thread}, false},
    };
    for (const auto& c : cases) {
        StitchSequence sequence;
        sequence.colors = {c.entry};
        sequence.blocks = {block(0, {st(0, 0)})};
        Design design = DesignImporter::design(sequence, "n");
        const ColorStop& named = design.colors.at(0);
        const std::string label = c.entry.name.value_or("<none>");
        if (c.renamed) {
            EXPECT_EQ(named.name, ColorNaming::descriptiveName(c.entry.rgb)) << label;
        } else {
            // Compares the whole entry, so the thread and a missing name must come through
            // untouched as well.
            EXPECT_EQ(named, c.entry) << label;
        }
        // The object takes the palette name; an entry without one is described.
        const std::string colorName = named.name ? *named.name : ColorNaming::descriptiveName(named.rgb);
        // An empty name protected by a thread is used as it is, which gives "Block 1 · " with
        // nothing after the dot. Only a missing name falls back to the description.
        EXPECT_EQ(design.objects.at(0).base().name, "Block 1 \u00B7 " + colorName) << label;
    }
}

TEST(DesignImporter, RecordsKeptInOrderWithoutColorChangesAndEnds)
{
    StitchSequence sequence;
    // The trim and the stop are given at (0, 0), away from the needle, so the checks below can
    // tell a corrected position from a copied one.
    sequence.blocks = {block(0, {st(0, 0), at(Stitch::Kind::jump, 50, 0), at(Stitch::Kind::trim, 0, 0),
                                 st(60, 0), at(Stitch::Kind::stop, 0, 0), at(Stitch::Kind::colorChange, 0, 0)}),
                       block(-2, {st(70, 0), at(Stitch::Kind::end, 0, 0)}),
                       block(1, {at(Stitch::Kind::colorChange, 0, 0), at(Stitch::Kind::end, 0, 0)})};
    Design design = DesignImporter::design(sequence, "n");
    // The third block gives an object although none of its records is kept. A block is skipped for
    // arriving without records, not for ending up without them.
    ASSERT_EQ(design.objects.size(), 3u);

    const StitchBlock& first = imported(design, 0).block;
    std::vector<Stitch::Kind> kinds;
    for (const auto& record : first.stitches())
        kinds.push_back(record.kind);
    EXPECT_EQ(kinds, (std::vector<Stitch::Kind>{Stitch::Kind::stitch, Stitch::Kind::jump, Stitch::Kind::trim,
                                                Stitch::Kind::stitch, Stitch::Kind::stop}));
    // Trims and stops sit at the needle position before them.
    EXPECT_EQ(first.stitches()[2].point, Point(50, 0));
    EXPECT_EQ(first.stitches()[4].point, Point(60, 0));
    EXPECT_EQ(first.stitchCount(), 2);
    EXPECT_EQ(first.jumpCount(), 1);
    EXPECT_EQ(first.trimCount(), 1);
    // Comparing whole blocks also covers the colour and the points of the records not checked one
    // by one above.
    EXPECT_EQ(first, StitchBlock(0, {st(0, 0), at(Stitch::Kind::jump, 50, 0), at(Stitch::Kind::trim, 50, 0),
                                    st(60, 0), at(Stitch::Kind::stop, 60, 0)}));

    // A negative colour becomes colour 0.
    EXPECT_EQ(design.objects[1].base().colorIndex, 0);
    // The colour number is held in the object's base and again in its block; both must be
    // corrected, or they would disagree.
    EXPECT_EQ(imported(design, 1).block.colorIndex, 0);
    EXPECT_EQ(imported(design, 1).block.stitches().size(), 1u);
    EXPECT_EQ(design.objects[1].base().name, "Block 2 \u00B7 Color 1");

    // A block of only colour changes and ends still gives an (empty) object.
    EXPECT_TRUE(imported(design, 2).block.isEmpty());
    EXPECT_EQ(design.objects[2].base().name, "Block 3 \u00B7 Color 2");
}

TEST(DesignImporter, RepeatedImportsDifferOnlyInIdsAndDate)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(10, 20, 30), std::nullopt, std::nullopt}};
    sequence.blocks = {block(0, {st(0, 0), st(10, 10)}), block(0, {st(20, 0)})};
    Design a = DesignImporter::design(sequence, "same.dst");
    Design b = DesignImporter::design(sequence, "same.dst");
    // The designs can't be compared whole, because each import creates new ids for the design and
    // its objects.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.colors, b.colors);
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        EXPECT_NE(a.objects[i].id(), b.objects[i].id());
        // Works on a copy and gives it the other object's id, so the comparison covers everything
        // except the id.
        ImportedStitchObject copy = imported(b, i);
        copy.base.id = imported(a, i).base.id;
        EXPECT_EQ(copy, imported(a, i));
    }
    // Consecutive blocks of one colour stay separate objects.
    EXPECT_EQ(a.objects.size(), 2u);
    EXPECT_FALSE(a.metadata.author);
    EXPECT_FALSE(a.metadata.fabricPresetID);
}

} // namespace
} // namespace qm
