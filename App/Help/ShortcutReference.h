#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The keyboard shortcut reference: four sections of rows, each an action and the keys that do
// it. The keys are written in the command tables' macOS notation ("⌥⌘T") and shown as this
// program's Linux keys through the one shortcut table (linuxShortcut), so the reference and
// the menus cannot disagree.
struct ShortcutBinding {
    std::string macKeys;   // one key of the row, as the command table writes it ("⌥⌘←")
    std::string commandID; // the menu command it triggers
    bool operator==(const ShortcutBinding&) const = default;
};

struct ShortcutReferenceRow {
    std::string action;  // "Transform Objects"
    std::string macKeys; // "⌥⌘T"
    // The menu commands the row's keys trigger; empty for keys the canvas handles itself.
    std::vector<ShortcutBinding> bindings;
    // The keys as shown: "Ctrl+Alt+Shift+T".
    std::string keys() const;
    bool operator==(const ShortcutReferenceRow&) const = default;
};

struct ShortcutReferenceSection {
    std::string title;
    std::vector<ShortcutReferenceRow> rows;
    bool operator==(const ShortcutReferenceSection&) const = default;
};

// "Files and windows", "Library", "Editing", "View and playback": 10, 5, 11 and 9 rows.
const std::vector<ShortcutReferenceSection>& shortcutReferenceSections();

// A keys text in macOS notation as shown on Linux: alternatives separated by " / " and ranges
// by " … " are translated one by one; a text that is not a key ("Arrows · 0.5 mm",
// "V A M R F C K T L") keeps its words, its modifier glyphs spelt out ("⌥Arrow" → "Alt+Arrow").
std::string linuxKeysText(std::string_view macKeys);

} // namespace qm
