#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qm {

// The options of one write. A default-constructed value equals WriteOptions::defaults().
struct WriteOptions {
    bool truncateToStitchLimit = false; // preflight: cut at the stitch limit instead of failing
    bool trimsBecomeJumps = false;      // preflight: a format without trims turns them into jumps
    bool dstExtendedHeader = false;     // DST: write the thread colours as "TC:" header lines
    std::int64_t pesVersion = 6;        // PES: which version to write
    bool jefTrimsAsZeroJumps = false;   // JEF writer
    std::optional<std::string> jefDate; // JEF: the header's date text

    bool operator==(const WriteOptions&) const = default;

    // The shared default options.
    static const WriteOptions& defaults();
};

} // namespace qm

template <>
struct std::hash<qm::WriteOptions> {
    std::size_t operator()(const qm::WriteOptions& options) const noexcept;
};
