/*
 * Validates custom motifs, reads them from JSON and hashes them. The constructor and decode() both
 * finish with validate(), whereas fromJson() fills the fields without it. All broken rules share
 * one message; only an oversized file has its own.
 */
#include "Engine/Model/CustomMotif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Engine/Foundation/Text.h"
#include "Engine/Foundation/ParameterError.h"

namespace qm {

namespace {

constexpr const char* invalidMotifMessage =
    "Custom motif needs a name (1–120 characters), 2–2,048 finite points, x spanning 0…1, and y within −2…2";

constexpr std::size_t maxNameCharacters = 120;
constexpr std::size_t minPoints = 2;
constexpr std::size_t maxPoints = 2048;
// Works inwards only, since x outside 0…1 is refused outright: a smallest x of 5e-9 passes, 1e-7
// does not, and neither does -1e-9.
constexpr double spanTolerance = 1e-8;

// True when the text holds something besides white space and line breaks. Bytes that are
// not valid UTF-8 count as content.
bool hasVisibleContent(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        // Advances offset past one sequence and sets c negative when it is malformed, hence the
        // sign test before the white space lookup. Empty text never gets here and counts as blank.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return true;
    }
    return false;
}

} // namespace

CustomMotif::CustomMotif(std::string name, std::vector<FPoint> points) : name(std::move(name)), points(std::move(points))
{
    validate();
}

void CustomMotif::validate() const
{
    // The order matters: the byte size is limited first because hasVisibleContent casts it to 32
    // bits, and the minimum point count makes points.front() below valid. The name limit counts
    // graphemes, so a letter with a combining accent is one character.
    bool valid = name.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) && hasVisibleContent(name) &&
                 graphemeCount(name) <= maxNameCharacters && points.size() >= minPoints && points.size() <= maxPoints;
    if (valid) {
        double minX = points.front().x;
        double maxX = points.front().x;
        for (const FPoint& p : points) {
            // NaN fails every comparison, so without the finite tests it would slip through the
            // range checks.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.x > 1 || p.y < -2 || p.y > 2) {
                valid = false;
                break;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
        valid = valid && std::fabs(minX) <= spanTolerance && std::fabs(maxX - 1) <= spanTolerance;
    }
    if (!valid)
        throw ParameterError::invalidParameter(invalidMotifMessage);
}

CustomMotif CustomMotif::decode(std::string_view data)
{
    // Checked before parsing, so oversized text is never parsed; exactly 262,144 bytes is
    // accepted.
    if (data.size() > maximumFileBytes)
        throw ParameterError::invalidParameter(CustomMotif::fileTooLargeMessage);
    CustomMotif motif = fromJson(parseJson(data));
    motif.validate();
    return motif;
}

Json CustomMotif::toJson() const
{
    return JsonWriter().set("name", name).set("points", points).take();
}

CustomMotif CustomMotif::fromJson(const Json& json)
{
    JsonReader r(json);
    CustomMotif motif;
    motif.name = r.required<std::string>("name");
    motif.points = r.required<std::vector<FPoint>>("points");
    return motif;
}

} // namespace qm

std::size_t std::hash<qm::CustomMotif>::operator()(const qm::CustomMotif& motif) const noexcept
{
    // Built from name and points, the same two fields the defaulted operator== compares.
    std::size_t h = std::hash<std::string>()(motif.name);
    h = qm::detail::hashCombine(h, motif.points.size());
    for (const auto& point : motif.points)
        h = qm::detail::hashCombine(h, std::hash<qm::FPoint>()(point));
    return h;
}
