/*
 * Builds a validated chart of thread colours and converts it to and from JSON. Both read overloads
 * end in fromJson, which hands the decoded fields to the constructor, so a chart from text meets
 * the same checks as one built in code. toJson writes the two keys that fromJson requires.
 */
#include "Engine/Formats/Color/ThreadChart.h"

#include "Engine/Formats/Color/BlankText.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Foundation/ParameterError.h"

namespace qm {

ThreadChart::ThreadChart(std::string name, std::vector<ColorStop> colors)
{
    if (formats::isBlank(name) || colors.size() > maxColors)
        throw ParameterError::invalidParameter("Give the chart a name and no more than 10,000 thread entries.");
    // The matcher applies the entry rules: an empty list and the first entry without a usable
    // thread fail here exactly as they would fail a match.
    (void)ThreadMatcher::nearest(RGB{0, 0, 0}, colors);
    // The moves come after the checks because the matcher still reads the list above; a throw
    // there leaves no chart behind.
    name_ = std::move(name);
    colors_ = std::move(colors);
}

ThreadChart ThreadChart::read(ByteView data)
{
    return read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

ThreadChart ThreadChart::read(std::string_view text)
{
    if (text.size() > maxBytes)
        throw ParameterError::invalidParameter("Thread charts are limited to 2 MB.");
    return fromJson(parseJson(text));
}

Json ThreadChart::toJson() const
{
    return JsonWriter().set("name", name_).set("colors", colors_).take();
}

ThreadChart ThreadChart::fromJson(const Json& json)
{
    JsonReader reader(json);
    auto name = reader.required<std::string>("name");
    auto colors = reader.required<std::vector<ColorStop>>("colors");
    return ThreadChart(std::move(name), std::move(colors));
}

} // namespace qm

std::size_t std::hash<qm::ThreadChart>::operator()(const qm::ThreadChart& chart) const noexcept
{
    std::size_t seed = std::hash<std::string>()(chart.name());
    // The running seed is mixed into each step, so the same entries in another order generally
    // give another hash.
    for (const auto& color : chart.colors())
        seed ^= std::hash<qm::ColorStop>()(color) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
