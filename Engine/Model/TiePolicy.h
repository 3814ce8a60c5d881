#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "Engine/Foundation/Json.h"

namespace qm {

// How a design locks the thread where objects start and end.
enum class TiePolicy { manual, automatic, lockStitch };

template <>
struct EnumTexts<TiePolicy> {
    static constexpr std::pair<TiePolicy, std::string_view> entries[] = {
        {TiePolicy::manual, "manual"}, {TiePolicy::automatic, "auto"}, {TiePolicy::lockStitch, "lockStitch"}};
};

inline constexpr TiePolicy kAllTiePolicies[] = {TiePolicy::manual, TiePolicy::automatic, TiePolicy::lockStitch};

// "manual", "auto", "lockStitch".
std::string_view rawValue(TiePolicy policy);
// Exactly one of the three raw texts, else nothing.
std::optional<TiePolicy> tiePolicyFromRawValue(std::string_view text);
// The label shown for a policy: "Manual", "Automatic", "Compact Lock".
std::string_view displayName(TiePolicy policy);

} // namespace qm
