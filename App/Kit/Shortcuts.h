#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Keyboard shortcuts on Linux. The command tables write macOS-style shortcuts ("⌥⌘T", "⇧⌘Z", "⌃1",
// "Option-Command-0"); ⌘ becomes Ctrl, ⌥ Alt, ⇧ Shift and ⌃ Meta. Where that lands on a key
// the Linux desktops keep for themselves, the one table below names the replacement; the
// README lists it, and the help's shortcut reference shows what linuxShortcut() gives.
struct ShortcutChange {
    std::string plain;    // the direct translation, in Qt's portable text ("Ctrl+Alt+T")
    std::string chosen;   // what the application uses instead ("Ctrl+Alt+Shift+T")
    std::string reason;   // what the desktop does with the plain one
    bool operator==(const ShortcutChange&) const = default;
};

const std::vector<ShortcutChange>& linuxShortcutChanges();

// The Qt portable key text (QKeySequence::PortableText) for a macOS shortcut written with the
// modifier glyphs or names, after the table of changes. Empty for an empty or unreadable text.
//   linuxShortcut("⇧⌘Z") == "Ctrl+Shift+Z", linuxShortcut("⌥⌘←") == "Ctrl+PgUp"
std::string linuxShortcut(std::string_view macShortcut);

// The translation without the table of changes.
std::string plainLinuxShortcut(std::string_view macShortcut);

} // namespace qm
