/*
 * Gives findings their text forms, their ids and their hash. One table serves both directions
 * between kind and text, and the id joins the object's id with the kind's text.
 */
#include "Engine/Production/Checks/QualityIssue.h"

#include <array>
#include <functional>

namespace qm {

namespace {

// Indexed directly by the enum value, so the rows must keep the order of Kind: longStitch has
// value 6 and must stay the seventh row.
constexpr std::array<std::pair<QualityIssue::Kind, std::string_view>, 11> kKindTexts{{
    {QualityIssue::Kind::spacing, "spacing"},
    {QualityIssue::Kind::narrowSatin, "narrowSatin"},
    {QualityIssue::Kind::smallText, "smallText"},
    {QualityIssue::Kind::longJump, "longJump"},
    {QualityIssue::Kind::longTravel, "longTravel"},
    {QualityIssue::Kind::shortStitch, "shortStitch"},
    {QualityIssue::Kind::longStitch, "longStitch"},
    {QualityIssue::Kind::generation, "generation"},
    {QualityIssue::Kind::underlayOverlap, "underlayOverlap"},
    {QualityIssue::Kind::untiedTrim, "untiedTrim"},
    {QualityIssue::Kind::analysisIncomplete, "analysisIncomplete"},
}};

} // namespace

std::string_view QualityIssue::rawValue(Kind kind)
{
    return kKindTexts[static_cast<std::size_t>(kind)].second;
}

// Matches the whole text with case respected; unknown text gives no kind.
std::optional<QualityIssue::Kind> QualityIssue::kindFromRawValue(std::string_view text)
{
    for (const auto& [kind, name] : kKindTexts)
        if (name == text)
            return kind;
    return std::nullopt;
}

std::string QualityIssue::id() const
{
    return objectID.string() + ":" + std::string(rawValue(kind));
}

// Must agree with the cases handled in QualityLint::fix, which may still decline a particular
// object.
bool QualityIssue::canFix() const
{
    switch (kind) {
    case Kind::spacing:
    case Kind::narrowSatin:
    case Kind::smallText:
    case Kind::longTravel:
    case Kind::longStitch:
        return true;
    default:
        return false;
    }
}

} // namespace qm

std::size_t std::hash<qm::QualityIssue>::operator()(const qm::QualityIssue& issue) const noexcept
{
    std::size_t h = std::hash<qm::Uuid>{}(issue.objectID);
    // Mixes the same three fields that equality compares, so equal issues hash alike.
    h ^= std::hash<std::string>{}(issue.message) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h ^ static_cast<std::size_t>(issue.kind);
}
