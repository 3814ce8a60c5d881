/*
 * Checks the import of vector shapes into a design: grouping, colour matching, naming, selection,
 * a single undo step, and the inputs that are refused. Both tests build their documents through
 * one helper, which writes an SVG, parses it and then sets layers and format by hand, so no files
 * are needed. The choices passed to the import hold one mapping and one width for each shape, and
 * the caller supplies the revision it read.
 */
#include <gtest/gtest.h>

#include "App/Editor/VectorImportOperations.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Closed square shapes of the given colours and layers, 10 mm apart.
VectorDocument squares(const std::vector<std::pair<RGB, std::optional<std::string>>>& shapes,
                       VectorDocument::Format format = VectorDocument::Format::svg, double side = 8)
{
    // Width and viewBox agree at 200 by 20, so one unit in the SVG is one millimetre and `side`
    // can be compared directly with a minimum size in millimetres.
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="20mm" viewBox="0 0 200 20">)";
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // Room for the hash sign, six hex digits and the terminating zero: 200, 30, 30 becomes
        // #c81e1e.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", shapes[i].first.r, shapes[i].first.g, shapes[i].first.b);
        svg += "<rect x=\"" + std::to_string(i * 10) + "\" y=\"2\" width=\"" + std::to_string(side) + "\" height=\"" +
               std::to_string(side) + "\" fill=\"" + colour + "\"/>";
    }
    svg += "</svg>";
    VectorDocument document = VectorDocument::read(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    // Relies on the reader giving one shape for each rectangle in the order written. Layer and
    // format are set after parsing, which lets a test pose as a DXF import without a DXF file.
    for (std::size_t i = 0; i < shapes.size(); ++i)
        document.shapes[i].layer = shapes[i].second;
    document.format = format;
    return document;
}

std::vector<VectorPathMapping> fills(std::size_t n)
{
    return std::vector<VectorPathMapping>(n, VectorPathMapping::fill);
}

TEST(VectorImport, ShapesBecomeObjectsInOneStep)
{
    const RGB red(200, 30, 30), blue(30, 58, 138);
    // Layers [A, B, A] and colours [red, blue, blue] sew in the order 0, 2, 1 when grouped.
    const auto document = squares({{red, "A"}, {blue, "B"}, {blue, "A"}}, VectorDocument::Format::dxf);
    auto start = design({run(1)}, 1); // "Color 0" has the blue's RGB
    auto editor = test::editor(start);
    ASSERT_TRUE(vectorImportOperations::applyVectorImport(*editor, document, {fills(3), {1, 1, 1}, std::nullopt, true, 0}, editor->revision()))
        << editor->lastError().value_or("");
    // Refers into the editor's design, so all reads through it come before the undo at the end.
    const auto& objects = editor->design().objects;
    // One run plus three shapes. This is fatal because the lines below index up to 3.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(editor->undoLabel(), "Import DXF");
    EXPECT_EQ(editor->design().colors.size(), 2u); // red added once, blue matched
    // Objects 1, 2 and 3 are shapes 0, 2 and 1. Red was not in the palette and is appended as
    // index 1; the two blue ones reuse index 0.
    EXPECT_EQ(objects[1].base().colorIndex, 1);
    EXPECT_EQ(objects[2].base().colorIndex, 0);
    EXPECT_EQ(objects[3].base().colorIndex, 0);
    EXPECT_TRUE(objects[1].base().name.starts_with("A · "));
    EXPECT_TRUE(objects[3].base().name.starts_with("B · "));
    const auto& preset = FabricPreset::named(start.metadata.fabricPresetID);
    ASSERT_TRUE(objects[1].base().decisionTrail);
    EXPECT_EQ(objects[1].base().decisionTrail->back(),
              DigitizingDecision("Fabric defaults", "The " + preset.name + " preset supplied initial stitch settings. " +
                                                        preset.explanation));
    EXPECT_EQ(editor->selectedObjectID(), objects[1].id());
    // A single undo has to take back the three objects and the added red together, which shows
    // that the import was one step.
    editor->undo();
    EXPECT_EQ(editor->design(), start);
}

TEST(VectorImport, Refusals)
{
    const auto document = squares({{RGB(200, 30, 30), std::nullopt}, {RGB(20, 160, 60), std::nullopt}});
    const std::string stale = "The design changed or is read-only. Reopen the import.";
    struct Case {
        std::string name;
        std::vector<VectorPathMapping> mappings;
        std::vector<double> widths;
        std::optional<std::vector<bool>> included;
        double minimum;
        bool changedDesign;
        std::string error;
    };
    // The stale sentence also answers choices that do not fit, such as one mapping for two shapes
    // or a minimum of 1001. The last two cases pass those checks but leave nothing to import: both
    // shapes are excluded, or both are 8 mm wide against a minimum of 9.
    const std::vector<Case> cases = {
        {"design changed", fills(2), {1, 1}, std::nullopt, 0, true, stale},
        {"one mapping short", fills(1), {1, 1}, std::nullopt, 0, false, stale},
        {"minimum above 1000", fills(2), {1, 1}, std::nullopt, 1001, false, stale},
        {"all left out", fills(2), {1, 1}, std::vector<bool>{false, false}, 0, false,
         "SVG import: No importable geometry"},
        {"all too small", fills(2), {1, 1}, std::nullopt, 9, false, "SVG import: No importable geometry"},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design({run(1)}));
        // Read before the rename, so the first case passes an outdated revision while the others
        // pass the current one and must fail for their own reason.
        const auto opened = editor->revision();
        if (c.changedDesign)
            editor->perform(DesignCommand::Rename{"Changed"}, "Rename");
        const Design before = editor->design();
        EXPECT_FALSE(vectorImportOperations::applyVectorImport(*editor, document, {c.mappings, c.widths, c.included, false, c.minimum},
                                                               opened))
            << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
        EXPECT_EQ(editor->design(), before) << c.name;
    }
    // A shape whose extent equals the minimum is kept.
    auto editor = test::editor(design({run(1)}));
    EXPECT_TRUE(vectorImportOperations::applyVectorImport(*editor, document, {fills(2), {1, 1}, std::nullopt, false, 8},
                                                          editor->revision()));
}

} // namespace
} // namespace qm
