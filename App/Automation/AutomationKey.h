#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <Qt>

namespace qm {

// The key names a script may press ("command-shift-z", "shift-tab", "escape", "a"), parsed
// into the key the script means: its key code and modifier flags as the script's key table
// numbers them, and the Qt key and modifiers that stand for it here (the command key is Ctrl,
// option Alt, control Meta).
struct AutomationKey {
    static constexpr std::uint32_t shiftFlag = 0x20000;
    static constexpr std::uint32_t controlFlag = 0x40000;
    static constexpr std::uint32_t optionFlag = 0x80000;
    static constexpr std::uint32_t commandFlag = 0x100000;
    static constexpr std::uint32_t arrowFlags = 0xA00000;

    std::uint16_t code = 0;
    // The characters the key types (UTF-8).
    std::string characters;
    std::uint32_t flags = 0;

    bool operator==(const AutomationKey&) const = default;

    // Nothing for a name that is not a known key with known modifiers.
    static std::optional<AutomationKey> parse(std::string_view name);

    Qt::Key qtKey() const;
    Qt::KeyboardModifiers qtModifiers() const;
    // The text the Qt key event carries (empty for arrows).
    std::string qtText() const;
};

} // namespace qm
