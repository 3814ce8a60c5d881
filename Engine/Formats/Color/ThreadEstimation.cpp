/*
 * Matches the palette colours a design sews to the nearest threads of a chart, and writes given
 * matches into a copy of the design. suggestions stores each palette entry as it stood beside its
 * match; applying compares that stored entry with the design it receives and throws if they
 * differ. Suggestions can therefore be held between the two calls, and a change to their entries
 * in that time is detected.
 */
#include "Engine/Formats/Color/ThreadEstimation.h"

#include <optional>

#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/PaletteEditing.h"

namespace qm {

namespace {

// An imported object counts through its own index or its block's, as the two are stored
// separately. The scan stops at the first hit, so an unused colour costs a full pass.
bool isSewn(std::int64_t index, const Design& design)
{
    for (const auto& object : design.objects) {
        if (object.base().colorIndex == index)
            return true;
        if (const auto* imported = object.as<ImportedStitchObject>(); imported && imported->block.colorIndex == index)
            return true;
    }
    return false;
}

} // namespace

ThreadEstimation::Grade ThreadEstimation::grade(double deltaE)
{
    // The limits are exclusive and tested in ascending order: 2.9 fails the first test and is
    // close, while exactly 3.0 is noticeable.
    if (deltaE < 1.0)
        return Grade::exact;
    if (deltaE < 3.0)
        return Grade::close;
    if (deltaE < 6.0)
        return Grade::noticeable;
    return Grade::distant;
}

std::string_view ThreadEstimation::rawValue(Grade grade)
{
    return enumText(grade);
}

std::optional<ThreadEstimation::Grade> ThreadEstimation::gradeFromRawValue(std::string_view rawValue)
{
    return enumFromText<Grade>(rawValue);
}

std::string_view ThreadEstimation::label(Grade grade)
{
    switch (grade) {
    case Grade::exact:
        return "Exact";
    case Grade::close:
        return "Close";
    case Grade::noticeable:
        return "Noticeable difference";
    case Grade::distant:
        break;
    }
    return "Poor match";
}

std::optional<std::string> ThreadEstimation::Error::errorDescription() const
{
    return "The palette changed after these matches were proposed. Review the matches again.";
}

std::string ThreadEstimation::Error::caseText() const
{
    return "stale";
}

std::vector<ThreadEstimation::Suggestion> ThreadEstimation::suggestions(const Design& design, const ThreadChart& chart,
                                                                        bool includeRecordedThreads)
{
    std::vector<Suggestion> out;
    // The chart is prepared once, at the first colour that needs it.
    std::optional<ThreadMatcher::Prepared> prepared;
    for (std::size_t i = 0; i < design.colors.size(); ++i) {
        const ColorStop& entry = design.colors[i];
        const auto index = static_cast<std::int64_t>(i);
        if (entry.thread && !includeRecordedThreads)
            continue;
        // Tested after the cheaper thread check, because it walks the objects.
        if (!isSewn(index, design))
            continue;
        if (!prepared)
            prepared.emplace(chart.colors());
        out.push_back(Suggestion{index, entry, prepared->nearest(entry.rgb)});
    }
    return out;
}

Design ThreadEstimation::applying(const std::vector<Suggestion>& suggestions, const Design& design, bool useChartColor)
{
    Design result = design;
    for (const auto& suggestion : suggestions) {
        const std::int64_t index = suggestion.colorIndex;
        if (index < 0 || static_cast<std::uint64_t>(index) >= design.colors.size())
            throw Error();
        // Read from the design passed in, not from result, so a replacement made earlier in this
        // loop cannot make a later suggestion look stale.
        const ColorStop& current = design.colors[static_cast<std::size_t>(index)];
        if (current != suggestion.original)
            throw Error();
        const ColorStop& chartEntry = suggestion.match.colorStop;
        // The thread comes from the chart in either mode, while the name falls back to the current
        // one if the chart entry has none.
        ColorStop replacement{useChartColor ? chartEntry.rgb : current.rgb,
                              chartEntry.name ? chartEntry.name : current.name, chartEntry.thread};
        // Each edit builds on the previous result, so replacements accumulate.
        result = PaletteEditing::replacing(index, replacement, result);
    }
    return result;
}

} // namespace qm

std::size_t std::hash<qm::ThreadEstimation::Suggestion>::operator()(
    const qm::ThreadEstimation::Suggestion& suggestion) const noexcept
{
    std::size_t seed = std::hash<std::int64_t>()(suggestion.colorIndex);
    seed ^= std::hash<qm::ColorStop>()(suggestion.original) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<qm::ThreadMatcher::Match>()(suggestion.match) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
