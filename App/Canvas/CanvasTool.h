#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The nine pointer tools of the design canvas, in strip order.
enum class CanvasTool { select, nodes, marquee, run, fill, curve, knife, text, measure };

inline constexpr std::array<CanvasTool, 9> allCanvasTools{CanvasTool::select, CanvasTool::nodes, CanvasTool::marquee,
                                                          CanvasTool::run,    CanvasTool::fill,  CanvasTool::curve,
                                                          CanvasTool::knife,  CanvasTool::text,  CanvasTool::measure};

// "select", "nodes", ...
std::string_view rawValue(CanvasTool tool);
// Exactly the nine raw values; anything else gives nothing.
std::optional<CanvasTool> canvasToolFromRawValue(std::string_view text);
// "Select", "Nodes", ...
std::string_view title(CanvasTool tool);
// The lower-case shortcut letter.
char shortcutKey(CanvasTool tool);
std::string_view helpText(CanvasTool tool);
// The tool whose shortcut equals the key text lower-cased; one character only.
std::optional<CanvasTool> canvasToolForKey(std::string_view characters);
// All nine while editing; otherwise select and measure.
std::vector<CanvasTool> availableCanvasTools(bool editing);
// False for a tool whose work is done in a sheet this build does not have (Text: lettering).
bool canvasToolAvailable(CanvasTool tool);
// "Select (V, with the canvas focused) — Click an object …".
std::string toolButtonTooltip(CanvasTool tool);
// "Marquee tool".
std::string toolAccessibilityLabel(CanvasTool tool);
// The theme icon of the tools drawn with a symbol; empty for the four drawn as line art.
std::string_view toolSymbol(CanvasTool tool);

// The drawing mode of the sketch tools (none is the select tool).
enum class SketchTool { none, marquee, run, fill, curve, knife, text };

inline constexpr std::array<SketchTool, 7> allSketchTools{SketchTool::none,  SketchTool::marquee, SketchTool::run,
                                                          SketchTool::fill,  SketchTool::curve,   SketchTool::knife,
                                                          SketchTool::text};

// "Draw: Off", "Select", "Draw Run", "Draw Fill", "Draw Curve Run", "Knife Fill", "Add Text".
std::string_view rawValue(SketchTool tool);
// Exactly the seven raw values (case-sensitive, whole string); anything else gives nothing.
std::optional<SketchTool> sketchToolFromRawValue(std::string_view text);

} // namespace qm

// Hashed by the raw value, as the tools are told apart by it.
template <>
struct std::hash<qm::SketchTool> {
    std::size_t operator()(qm::SketchTool tool) const noexcept { return std::hash<std::string_view>()(qm::rawValue(tool)); }
};
