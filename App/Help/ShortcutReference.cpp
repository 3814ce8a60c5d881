/*
 * Holds the shortcut table in macOS notation and turns its key texts into Linux ones when they are
 * shown. A text is split into alternatives, each alternative into the ends of a range, and each
 * end is translated on its own before the pieces are joined again with the same separators. The
 * shared shortcut table is asked first; spelling out modifier glyphs is the fallback for phrases
 * it does not translate. The sections are built once, on first use, while a row's keys are
 * translated at each call.
 */
#include "App/Help/ShortcutReference.h"

#include "App/Kit/Shortcuts.h"

namespace qm {
namespace {

// Returns at least one part, and keeps empty ones, so join() with the same separator restores the
// text. The separator must not be empty: find() would return 0 each time and the loop would not
// end.
std::vector<std::string> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const auto at = text.find(separator);
        // With no separator left, `at` is npos and substr takes the whole rest as the last part.
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + parts[i];
    return out;
}

// One key ("⌥⌘T"), or a phrase that starts with modifier glyphs ("⌥Arrow · 0.1 mm").
std::string linuxKey(std::string_view key)
{
    // An empty result means the table has no translation, and the text is handled as a phrase
    // below.
    if (auto shortcut = linuxShortcut(key); !shortcut.empty())
        return shortcut;
    std::string modifiers;
    // Passes repeat until one strips nothing, so leading glyphs may come in any order: "⇧⌥X" loses
    // "⇧" in the first pass and "⌥" in the second, giving "Shift+Alt+X". Glyphs after the first
    // other character are left alone.
    for (bool more = true; more;) {
        more = false;
        for (auto [glyph, word] : {std::pair<std::string_view, std::string_view>{"⌃", "Meta+"}, {"⌥", "Alt+"},
                                   {"⇧", "Shift+"}, {"⌘", "Ctrl+"}}) {
            // Sizes are in bytes, and each glyph takes three in UTF-8. substr shortens itself when
            // the key has fewer bytes left, so a short or empty key just fails to match.
            if (key.substr(0, glyph.size()) == glyph) {
                key.remove_prefix(glyph.size());
                modifiers += word;
                more = true;
            }
        }
    }
    return modifiers + std::string(key);
}

} // namespace

std::string linuxKeysText(std::string_view macKeys)
{
    std::vector<std::string> alternatives;
    // Alternatives are split before ranges: "⌃1 … ⌃5 / ⌃0" gives "⌃1 … ⌃5" and "⌃0", and the first
    // then gives "⌃1" and "⌃5". The spaces belong to the separators, so a slash that is itself a
    // key is not split.
    for (const auto& alternative : split(macKeys, " / ")) {
        std::vector<std::string> range;
        for (const auto& end : split(alternative, " … "))
            range.push_back(linuxKey(end));
        alternatives.push_back(join(range, " … "));
    }
    return join(alternatives, " / ");
}

std::string ShortcutReferenceRow::keys() const
{
    return linuxKeysText(macKeys);
}

const std::vector<ShortcutReferenceSection>& shortcutReferenceSections()
{
    // The shown text and the bindings are written separately, so a changed key must be changed in
    // both. A range shows only its ends but binds each key: the rating row names three keys and
    // has six bindings.
    static const std::vector<ShortcutReferenceSection> sections = {
        {"Files and windows",
         {
             {"New design", "⌘N", {{"⌘N", "library.new"}}},
             {"Open", "⌘O", {{"⌘O", "library.open"}}},
             {"Close tab or design window", "⌘W", {{"⌘W", "window.close"}}},
             {"Close window", "⇧⌘W", {{"⇧⌘W", "window.closeWindow"}}},
             {"Save editable design", "⌘S", {{"⌘S", "editor.save"}}},
             {"Save As", "⇧⌘S", {{"⇧⌘S", "editor.saveAs"}}},
             {"Export machine file", "⇧⌘E", {{"⇧⌘E", "editor.export"}}},
             {"Print stitch-out sheet", "⌘P", {{"⌘P", "editor.stitchOut"}}},
             {"Show library", "⌥⌘L", {{"⌥⌘L", "window.showLibrary"}}},
             {"Previous / next design tab", "⌥⌘← / ⌥⌘→",
              {{"⌥⌘←", "window.previousTab"}, {"⌥⌘→", "window.nextTab"}}},
         }},
        {"Library",
         {
             {"Add folder to library", "⇧⌘O", {{"⇧⌘O", "library.addFolder"}}},
             {"Rescan library", "⇧⌘R", {{"⇧⌘R", "library.rescan"}}},
             {"Find duplicates", "⇧⌘D", {{"⇧⌘D", "library.findDuplicates"}}},
             {"Select all designs", "⇧⌘A", {{"⇧⌘A", "design.selectAll"}}},
             {"Rate selected designs", "⌃1 … ⌃5 / ⌃0",
              {{"⌃1", "design.rating.1"},
               {"⌃2", "design.rating.2"},
               {"⌃3", "design.rating.3"},
               {"⌃4", "design.rating.4"},
               {"⌃5", "design.rating.5"},
               {"⌃0", "design.rating.none"}}},
         }},
        {"Editing",
         {
             {"Undo / Redo", "⌘Z / ⇧⌘Z", {{"⌘Z", "editor.undo"}, {"⇧⌘Z", "editor.redo"}}},
             {"Object Properties", "⌥⌘I", {{"⌥⌘I", "editor.objectProperties"}}},
             {"Transform Objects", "⌥⌘T", {{"⌥⌘T", "editor.transform"}}},
             {"Resize", "⌥⌘R", {{"⌥⌘R", "editor.resize"}}},
             {"Split for multi-hoop", "⌥⌘H", {{"⌥⌘H", "editor.hoopSplit"}}},
             {"Suggest sewing order", "⌥⌘O", {{"⌥⌘O", "editor.suggestSewingOrder"}}},
             {"Move block up / down", "⌥⌘↑ / ⌥⌘↓", {{"⌥⌘↑", "editor.moveBlockUp"}, {"⌥⌘↓", "editor.moveBlockDown"}}},
             {"Canvas tools (canvas focused)", "V A M R F C K T L", {}},
             {"Move selection (canvas)", "Arrows · 0.5 mm", {}},
             {"Fine movement", "⌥Arrow · 0.1 mm", {}},
             {"Coarse movement", "⇧Arrow · 5 mm", {}},
         }},
        {"View and playback",
         {
             {"Zoom in / out", "⌘+ / ⌘−", {{"⌘+", "canvas.zoomIn"}, {"⌘−", "canvas.zoomOut"}}},
             {"Actual size", "⌘0", {{"⌘0", "canvas.actualSize"}}},
             {"Zoom to fit", "⌘9", {{"⌘9", "canvas.zoomToFit"}}},
             {"3D tilt", "⇧⌘T", {{"⇧⌘T", "canvas.tilt"}}},
             {"Show or hide sequence panel", "⌥⌘0", {{"⌥⌘0", "canvas.sequencePanel"}}},
             {"Play / Pause", "Space", {{"Space", "playback.playPause"}}},
             {"First / Last stitch", "⌘↑ / ⌘↓", {{"⌘↑", "playback.goToStart"}, {"⌘↓", "playback.goToEnd"}}},
             {"Previous / Next stitch", "⌘← / ⌘→", {{"⌘←", "playback.stepBack"}, {"⌘→", "playback.stepForward"}}},
             {"Slower / Faster", "⌘[ / ⌘]", {{"⌘[", "playback.slower"}, {"⌘]", "playback.faster"}}},
         }},
    };
    return sections;
}

} // namespace qm
