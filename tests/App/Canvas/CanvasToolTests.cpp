/*
 * Pins down the tables behind the canvas tools: raw values, titles, shortcut keys, tooltips and
 * which tools are offered. Most tests walk a table of expected rows and check the mapping in both
 * directions, so a tool added to the list without a row here fails the size check.
 */
#include <gtest/gtest.h>

#include "App/Canvas/CanvasTool.h"

namespace qm {
namespace {

TEST(CanvasTool, TableOfTools)
{
    struct Row {
        CanvasTool tool;
        const char* raw;
        const char* title;
        char key;
    };
    const Row rows[] = {
        {CanvasTool::select, "select", "Select", 'v'}, {CanvasTool::nodes, "nodes", "Nodes", 'a'},
        {CanvasTool::marquee, "marquee", "Marquee", 'm'}, {CanvasTool::run, "run", "Run", 'r'},
        {CanvasTool::fill, "fill", "Fill", 'f'},         {CanvasTool::curve, "curve", "Curve", 'c'},
        {CanvasTool::knife, "knife", "Knife", 'k'},      {CanvasTool::text, "text", "Text", 't'},
        {CanvasTool::measure, "measure", "Measure", 'l'},
    };
    // Has to stop the test on a mismatch, since the loop uses one index for both tables. The order
    // of the rows matters for the same reason.
    ASSERT_EQ(std::size(rows), allCanvasTools.size());
    for (std::size_t i = 0; i < allCanvasTools.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(allCanvasTools[i], row.tool);
        EXPECT_EQ(rawValue(row.tool), row.raw);
        EXPECT_EQ(title(row.tool), row.title);
        EXPECT_EQ(shortcutKey(row.tool), row.key);
        EXPECT_EQ(canvasToolFromRawValue(row.raw), row.tool);
        EXPECT_EQ(toolAccessibilityLabel(row.tool), std::string(row.title) + " tool");
    }
    // Raw values are case sensitive; the title is not accepted in place of the raw value.
    EXPECT_FALSE(canvasToolFromRawValue("Select"));
}

TEST(SketchTool, RawValuesMakeAndHashTheTools)
{
    const std::pair<SketchTool, const char*> rows[] = {
        {SketchTool::none, "Draw: Off"},       {SketchTool::marquee, "Select"},  {SketchTool::run, "Draw Run"},
        {SketchTool::fill, "Draw Fill"},       {SketchTool::curve, "Draw Curve Run"},
        {SketchTool::knife, "Knife Fill"},     {SketchTool::text, "Add Text"},
    };
    ASSERT_EQ(std::size(rows), allSketchTools.size());
    for (std::size_t i = 0; i < allSketchTools.size(); ++i) {
        const auto& [tool, raw] = rows[i];
        EXPECT_EQ(allSketchTools[i], tool) << raw;
        EXPECT_EQ(rawValue(tool), raw);
        EXPECT_EQ(sketchToolFromRawValue(raw), tool) << raw;
        // The hash must equal that of the raw text, not of the enum's number.
        EXPECT_EQ(std::hash<SketchTool>()(tool), std::hash<std::string_view>()(raw)) << raw;
    }
    // Near misses in case, trailing space and inner spacing are refused, as is a CanvasTool's raw
    // value.
    for (const char* other : {"draw run", "Draw Run ", "", "run", "Draw:Off"})
        EXPECT_FALSE(sketchToolFromRawValue(other)) << other;
}

TEST(CanvasTool, KeysFindTools)
{
    // Letters match in either case, but the key must be exactly one character: a doubled letter
    // finds nothing.
    const std::pair<const char*, std::optional<CanvasTool>> rows[] = {
        {"V", CanvasTool::select}, {"v", CanvasTool::select}, {"L", CanvasTool::measure}, {"k", CanvasTool::knife},
        {"x", std::nullopt},       {"", std::nullopt},        {"vv", std::nullopt},
    };
    for (const auto& [key, tool] : rows)
        EXPECT_EQ(canvasToolForKey(key), tool) << key;
}

TEST(CanvasTool, OfferedToolsAndTooltips)
{
    // Select and measure remain when the argument is false; with true the whole table of nine is
    // offered.
    EXPECT_EQ(availableCanvasTools(false), (std::vector<CanvasTool>{CanvasTool::select, CanvasTool::measure}));
    EXPECT_EQ(availableCanvasTools(true).size(), 9u);
    EXPECT_EQ(toolButtonTooltip(CanvasTool::measure),
              "Measure (L, with the canvas focused) — Drag between two points to measure without changing the design.");
    EXPECT_EQ(toolSymbol(CanvasTool::select), "cursorarrow");
    EXPECT_EQ(toolSymbol(CanvasTool::measure), "ruler");
    EXPECT_EQ(toolSymbol(CanvasTool::nodes), "");
}

} // namespace
} // namespace qm
