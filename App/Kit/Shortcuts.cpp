/*
 * Turns a macOS-style shortcut text into the key text that Qt reads on Linux. The text is trimmed,
 * its leading modifiers are peeled off into a bit mask, and what is left must name exactly one
 * key; mask and key are then printed together as portable text. linuxShortcut() runs that
 * translation first and looks its result up in the table of changes, so both sides must spell a
 * key the same way.
 */
#include "App/Kit/Shortcuts.h"

#include <QKeySequence>
#include <QString>

namespace qm {
namespace {

struct Glyph {
    std::string_view text;
    Qt::Key key;
};

// Named and drawn keys as the command tables write them.
constexpr Glyph namedKeys[] = {
    {"←", Qt::Key_Left},     {"→", Qt::Key_Right},   {"↑", Qt::Key_Up},         {"↓", Qt::Key_Down},
    {"−", Qt::Key_Minus},    {"⌫", Qt::Key_Backspace}, {"⌦", Qt::Key_Delete},   {"↩", Qt::Key_Return},
    {"⎋", Qt::Key_Escape},   {"⇥", Qt::Key_Tab},     {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right},
    {"Up", Qt::Key_Up},      {"Down", Qt::Key_Down}, {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},
    {"Delete", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab}, {"Space", Qt::Key_Space}, {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},    {"Page Up", Qt::Key_PageUp}, {"Page Down", Qt::Key_PageDown},
};

// Drops `prefix` from the front of `text`, or leaves `text` alone and returns false. The joining
// sign goes only when something follows it: "Command-0" leaves "0", while "⌘+" leaves "+", which
// is then the key itself.
bool consume(std::string_view& text, std::string_view prefix)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    // A word modifier is followed by "-" ("Option-Command-0") or "+".
    if (!text.empty() && (text.front() == '-' || text.front() == '+') && text.size() > 1)
        text.remove_prefix(1);
    return true;
}

// `combination` is a key code with the modifier bits or-ed in, so Ctrl, Alt and T come out as
// "Ctrl+Alt+T".
QString portable(int combination)
{
    return QKeySequence(QKeyCombination::fromCombined(combination)).toString(QKeySequence::PortableText);
}

} // namespace

const std::vector<ShortcutChange>& linuxShortcutChanges()
{
    // Built once, on the first call, so the returned reference stays valid. The first column must
    // match what portable() prints letter for letter ("Del", not "Delete"), or the row is never
    // found.
    static const std::vector<ShortcutChange> changes = {
        {"Ctrl+Alt+Left", "Ctrl+PgUp", "switches workspaces (GNOME, KDE, Xfce); Ctrl+PgUp is the usual previous-tab key"},
        {"Ctrl+Alt+Right", "Ctrl+PgDown", "switches workspaces (GNOME, KDE, Xfce); Ctrl+PgDown is the usual next-tab key"},
        {"Ctrl+Alt+Up", "Ctrl+Shift+Up", "switches workspaces (GNOME, KDE, Xfce)"},
        {"Ctrl+Alt+Down", "Ctrl+Shift+Down", "switches workspaces (GNOME, KDE, Xfce)"},
        {"Ctrl+Alt+T", "Ctrl+Alt+Shift+T", "opens a terminal (GNOME on Ubuntu, Xfce, KDE)"},
        {"Ctrl+Alt+L", "Ctrl+Alt+Shift+L", "locks the screen (KDE, Xfce, Cinnamon)"},
        {"Ctrl+Alt+D", "Ctrl+Alt+Shift+D", "shows the desktop (Ubuntu, Xfce)"},
        {"Ctrl+Alt+Del", "Ctrl+Alt+Shift+Del", "logs out"},
        {"Meta+0", "Alt+0", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+1", "Alt+1", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+2", "Alt+2", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+3", "Alt+3", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+4", "Alt+4", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+5", "Alt+5", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+6", "Alt+6", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+7", "Alt+7", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+8", "Alt+8", "Super and a digit start the dock's applications (GNOME, KDE)"},
        {"Meta+9", "Alt+9", "Super and a digit start the dock's applications (GNOME, KDE)"},
    };
    return changes;
}

std::string plainLinuxShortcut(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int modifiers = 0;
    // Each round takes one modifier and then starts the list again, so modifiers may come in any
    // order; the loop ends when no prefix fits. "⌥⌘←" gives up ⌥, then ⌘, and leaves "←".
    for (bool more = true; more && !text.empty();) {
        more = false;
        for (auto [prefix, modifier] : std::initializer_list<std::pair<std::string_view, int>>{
                 {"⌘", Qt::CTRL}, {"⌥", Qt::ALT}, {"⇧", Qt::SHIFT}, {"⌃", Qt::META},
                 {"Command", Qt::CTRL}, {"Option", Qt::ALT}, {"Shift", Qt::SHIFT}, {"Control", Qt::META}}) {
            // A lone word ("Shift") is a key name, not a modifier.
            if (text.size() > prefix.size() && consume(text, prefix)) {
                modifiers |= modifier;
                more = true;
                break;
            }
        }
    }
    if (text.empty())
        return {};
    // 0 stands for "no named key matched" and leads to the single-character case below.
    int key = 0;
    for (const auto& glyph : namedKeys)
        if (text == glyph.text)
            key = glyph.key;
    if (key == 0) {
        // One printable ASCII key ("S", "0", "[", "+").
        if (text.size() != 1 || text[0] <= ' ' || text[0] > '~')
            return {};
        // Letter case does not matter: "s" and "S" give the same key, and Shift comes only from a
        // modifier.
        const auto name = QString(QLatin1Char(text[0]));
        const auto sequence = QKeySequence::fromString(name.toUpper(), QKeySequence::PortableText);
        if (sequence.isEmpty())
            return {};
        key = sequence[0].toCombined();
    }
    return portable(modifiers | key).toStdString();
}

std::string linuxShortcut(std::string_view macShortcut)
{
    auto plain = plainLinuxShortcut(macShortcut);
    // One lookup, whose result is not looked up again: "⌥⌘T" becomes "Ctrl+Alt+T" and then
    // "Ctrl+Alt+Shift+T". An unreadable shortcut is empty here, matches no row and is returned
    // empty.
    for (const auto& change : linuxShortcutChanges())
        if (change.plain == plain)
            return change.chosen;
    return plain;
}

} // namespace qm
