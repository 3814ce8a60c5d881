#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

// A named list of brand threads, imported by the user as a JSON file:
//   {"name": "…", "colors": [{"rgb": {"r":…,"g":…,"b":…}, "name": "…", "thread": {"brand": "…", "code": "…"}}, …]}
// Every chart holds a name that is not blank and 1 to 10,000 entries, each with a thread whose
// brand and code are not blank. Name and entries are stored exactly as given.
class ThreadChart {
public:
    static constexpr std::size_t maxBytes = 2'000'000;
    static constexpr std::size_t maxColors = 10'000;

    // Validates and stores; throws ParameterError::invalidParameter for a blank name or too
    // many entries, ThreadMatcher::ValidationError for an empty list or an entry without a
    // usable thread.
    ThreadChart(std::string name, std::vector<ColorStop> colors);

    const std::string& name() const { return name_; }
    const std::vector<ColorStop>& colors() const { return colors_; }

    // Reads a chart from JSON bytes: more than maxBytes fail with
    // ParameterError::invalidParameter before any decoding; malformed JSON or a wrong shape
    // fails with JsonDecodeError; the decoded chart is then validated as by the constructor.
    static ThreadChart read(ByteView data);
    static ThreadChart read(std::string_view text);

    Json toJson() const;
    static ThreadChart fromJson(const Json& json);

    bool operator==(const ThreadChart&) const = default;

private:
    std::string name_;
    std::vector<ColorStop> colors_;
};

} // namespace qm

template <>
struct std::hash<qm::ThreadChart> {
    std::size_t operator()(const qm::ThreadChart& chart) const noexcept;
};
