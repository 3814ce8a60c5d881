/*
 * Converts a tie policy to and from its stored text through the EnumTexts table, and to a separate
 * display label through a switch.
 */
#include "Engine/Model/TiePolicy.h"

namespace qm {

std::string_view rawValue(TiePolicy policy)
{
    return enumText(policy);
}

std::optional<TiePolicy> tiePolicyFromRawValue(std::string_view text)
{
    return enumFromText<TiePolicy>(text);
}

std::string_view displayName(TiePolicy policy)
{
    switch (policy) {
    case TiePolicy::manual: return "Manual";
    case TiePolicy::automatic: return "Automatic";
    case TiePolicy::lockStitch: return "Compact Lock";
    }
    return {};
}

} // namespace qm
