/*
 * Parses key names from scripts and translates the result for Qt. parse splits the name at its
 * hyphens, takes the last piece as the key and the pieces before it as modifiers, and stores code,
 * characters and flags. The Qt key is not stored: qtKey finds it again from code and characters,
 * so both must stay as parse sets them. The shift-tab character is the one special case that runs
 * through all of this.
 */
#include "App/Automation/AutomationKey.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace qm {

namespace {

struct NamedKey {
    std::string_view name;
    std::uint16_t code;
    std::string_view characters;
    Qt::Key qt;
};

// The arrow characters are the private-use function-key characters U+F700...U+F703.
constexpr std::array<NamedKey, 9> namedKeys{{
    {"period", 47, ".", Qt::Key_Period},
    {"tab", 48, "\t", Qt::Key_Tab},
    {"return", 36, "\r", Qt::Key_Return},
    {"escape", 53, "\x1b", Qt::Key_Escape},
    {"space", 49, " ", Qt::Key_Space},
    {"left", 123, "\xef\x9c\x82", Qt::Key_Left},
    {"right", 124, "\xef\x9c\x83", Qt::Key_Right},
    {"down", 125, "\xef\x9c\x81", Qt::Key_Down},
    {"up", 126, "\xef\x9c\x80", Qt::Key_Up},
}};

// Lower case only, because parse folds the name before it searches here and raises a shifted
// letter afterwards. The 26 letters, ten digits and the period fill all 37 places; the size must
// change with the entries.
constexpr std::array<std::pair<char, std::uint16_t>, 37> characterKeys{{
    {'a', 0},  {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},  {'z', 6},  {'x', 7},  {'c', 8},  {'v', 9},
    {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14}, {'r', 15}, {'y', 16}, {'t', 17}, {'o', 31}, {'u', 32}, {'i', 34},
    {'p', 35}, {'l', 37}, {'j', 38}, {'k', 40}, {'n', 45}, {'m', 46}, {'0', 29}, {'1', 18}, {'2', 19}, {'3', 20},
    {'4', 21}, {'5', 23}, {'6', 22}, {'7', 26}, {'8', 28}, {'9', 25}, {'.', 47},
}};

// Returns a pointer into the static table, valid for the whole run, or null for an unknown name.
const NamedKey* named(std::string_view key)
{
    for (const auto& entry : namedKeys)
        if (entry.name == key)
            return &entry;
    return nullptr;
}

constexpr std::string_view backTab = "\x19";

} // namespace

std::optional<AutomationKey> AutomationKey::parse(std::string_view name)
{
    // "command-shift-z" becomes the pieces "command", "shift" and "z", and then code 6, the
    // characters "Z" and the flags 0x120000.
    std::string lower(name);
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : lower) {
        if (c == '-') {
            // Empty pieces are dropped, so "shift--tab" reads as "shift-tab", and a name made only
            // of hyphens gives nothing.
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            // A moved-from string has no specified content, so it is cleared before it is filled
            // again.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    if (pieces.empty())
        return std::nullopt;

    AutomationKey key;
    // Stops before the last piece, which is the key. A lone "shift" is therefore looked up as a
    // key and refused.
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        if (pieces[k] == "shift")
            key.flags |= shiftFlag;
        else if (pieces[k] == "control")
            key.flags |= controlFlag;
        else if (pieces[k] == "option")
            key.flags |= optionFlag;
        else if (pieces[k] == "command")
            key.flags |= commandFlag;
        else
            return std::nullopt;
    }
    const auto& last = pieces.back();
    if (const auto* entry = named(last)) {
        key.code = entry->code;
        key.characters = entry->characters;
    } else if (last.size() == 1) {
        bool found = false;
        for (const auto& [character, code] : characterKeys)
            if (character == last[0]) {
                key.code = code;
                key.characters = last;
                found = true;
            }
        if (!found)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The arrows carry extra flag bits of their own, added even without a modifier; qtText relies
    // on them to recognise an arrow.
    if (last == "left" || last == "right" || last == "up" || last == "down")
        key.flags |= arrowFlags;
    if (key.flags & shiftFlag) {
        if (last == "tab")
            key.characters = backTab;
        else if (last.size() == 1)
            key.characters = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(last[0]))));
    }
    return key;
}

Qt::Key AutomationKey::qtKey() const
{
    // Code and characters must both agree. Shift-tab keeps the tab's code but has the back-tab
    // character, so it is let through separately and becomes Qt::Key_Backtab, the key Qt itself
    // reports for it.
    for (const auto& entry : namedKeys)
        if (entry.code == code && (entry.characters == characters || (code == 48 && characters == backTab)))
            return code == 48 && characters == backTab ? Qt::Key_Backtab : entry.qt;
    if (characters.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(characters[0])));
        if (c == '.')
            return Qt::Key_Period;
        return static_cast<Qt::Key>(c); // Qt::Key_A... and Qt::Key_0... are the ASCII codes
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers AutomationKey::qtModifiers() const
{
    Qt::KeyboardModifiers out;
    if (flags & shiftFlag)
        out |= Qt::ShiftModifier;
    // Control and command are crossed here because Qt on macOS uses ControlModifier for the
    // Command key and MetaModifier for the Control key.
    if (flags & controlFlag)
        out |= Qt::MetaModifier;
    if (flags & optionFlag)
        out |= Qt::AltModifier;
    if (flags & commandFlag)
        out |= Qt::ControlModifier;
    return out;
}

std::string AutomationKey::qtText() const
{
    // An arrow's private-use character is not text, and a text field could insert it if the event
    // carried it.
    if (flags & arrowFlags)
        return {};
    if (characters == backTab)
        return "\t";
    return characters;
}

} // namespace qm
