/*
 * Holds the fixed properties of the canvas tools in one table and answers every CanvasTool lookup
 * from it. Going from a tool to its name, key, help or symbol is a direct index by enum value;
 * going back from a name or key is a scan over allCanvasTools that compares table entries.
 * SketchTool has its own list of names, handled the same way. The table never changes after it is
 * built, so the lookups need no set-up.
 */
#include "App/Canvas/CanvasTool.h"

#include <cctype>

#include "App/Sessions/EditorCommands.h"
#include "App/Sessions/EditorSheet.h"

namespace qm {

namespace {

struct ToolRow {
    std::string_view raw;
    std::string_view title;
    char key;
    std::string_view help;
    std::string_view symbol;
};

// The enum value is the row index, so the rows must stand in the order of the CanvasTool
// enumerators; a tool inserted in the enum needs its row at the same place. An empty symbol marks
// a tool that stitchToolShape draws instead.
const ToolRow& row(CanvasTool tool)
{
    static const std::array<ToolRow, 9> rows{{
        {"select", "Select", 'v',
         "Click an object to select it; Shift-click adds to the selection. Drag an object to move it; drag the "
         "handles to resize or rotate; drag empty fabric to pan.",
         "cursorarrow"},
        {"nodes", "Nodes", 'a', "Show and drag the selected object's source handles.", ""},
        {"marquee", "Marquee", 'm', "Drag a rectangle to select several objects.", "rectangle.dashed"},
        {"run", "Run", 'r', "Draw a run stitch path freehand.", ""},
        {"fill", "Fill", 'f', "Draw a closed fill outline freehand.", ""},
        {"curve", "Curve", 'c', "Draw an editable cubic curve run.", ""},
        {"knife", "Knife", 'k', "Cut a fill along a path.", "scissors"},
        {"text", "Text", 't',
         "Click where the text should start. Type in the inspector; drag the handles to size and curve it.",
         "textformat"},
        {"measure", "Measure", 'l', "Drag between two points to measure without changing the design.", "ruler"},
    }};
    return rows[static_cast<std::size_t>(tool)];
}

} // namespace

std::string_view rawValue(CanvasTool tool)
{
    return row(tool).raw;
}

std::optional<CanvasTool> canvasToolFromRawValue(std::string_view text)
{
    for (CanvasTool tool : allCanvasTools)
        if (row(tool).raw == text)
            return tool;
    return std::nullopt;
}

std::string_view rawValue(SketchTool tool)
{
    // Indexed by the SketchTool value, so the order must match that enum. "Select" is the name of
    // marquee at index 1, while none at index 0 is "Draw: Off".
    static constexpr std::array<std::string_view, 7> raws{"Draw: Off",      "Select",     "Draw Run", "Draw Fill",
                                                          "Draw Curve Run", "Knife Fill", "Add Text"};
    return raws[static_cast<std::size_t>(tool)];
}

std::optional<SketchTool> sketchToolFromRawValue(std::string_view text)
{
    for (SketchTool tool : allSketchTools)
        if (rawValue(tool) == text)
            return tool;
    return std::nullopt;
}

std::string_view title(CanvasTool tool)
{
    return row(tool).title;
}

char shortcutKey(CanvasTool tool)
{
    return row(tool).key;
}

std::string_view helpText(CanvasTool tool)
{
    return row(tool).help;
}

std::string_view toolSymbol(CanvasTool tool)
{
    return row(tool).symbol;
}

std::optional<CanvasTool> canvasToolForKey(std::string_view characters)
{
    // The size counts bytes, so besides empty text and longer strings this also refuses a single
    // non-ASCII character in UTF-8.
    if (characters.size() != 1)
        return std::nullopt;
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char. Lower-casing lets 'V' find the key 'v' in the table.
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(characters[0])));
    for (CanvasTool tool : allCanvasTools)
        if (row(tool).key == key)
            return tool;
    return std::nullopt;
}

// The result depends on the editing state alone. It lists text even where canvasToolAvailable says
// no, so a caller that cares about both has to ask both.
std::vector<CanvasTool> availableCanvasTools(bool editing)
{
    if (editing)
        return {allCanvasTools.begin(), allCanvasTools.end()};
    return {CanvasTool::select, CanvasTool::measure};
}

bool canvasToolAvailable(CanvasTool tool)
{
    // Text is the one tool that depends on a sheet; the others pass without the sheet being asked.
    return tool != CanvasTool::text || editorSheetAvailable(EditorSheet::lettering);
}

std::string toolButtonTooltip(CanvasTool tool)
{
    const auto& r = row(tool);
    std::string text(r.title);
    text += " (";
    // The table keeps the key in lower case for matching, and it is raised only for display.
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(r.key)));
    text += ", with the canvas focused) — ";
    text += r.help;
    return text;
}

std::string toolAccessibilityLabel(CanvasTool tool)
{
    return std::string(row(tool).title) + " tool";
}

} // namespace qm
