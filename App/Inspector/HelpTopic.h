#pragma once

#include <string_view>

namespace qm {

// The help topics the inspector's rows point at, with the title and summary their help
// buttons show.
enum class HelpTopic { spacing, underlay, compensation, lettering, applique };

std::string_view helpTopicTitle(HelpTopic topic);
std::string_view helpTopicSummary(HelpTopic topic);

} // namespace qm
