/*
 * Supplies one shared default value, built on first use, and a hash over the fields that equality
 * compares.
 */
#include "Engine/Formats/WriteOptions.h"

#include "Engine/Formats/FormatHash.h"

namespace qm {

const WriteOptions& WriteOptions::defaults()
{
    static const WriteOptions options;
    return options;
}

} // namespace qm

std::size_t std::hash<qm::WriteOptions>::operator()(const qm::WriteOptions& o) const noexcept
{
    // Leave a new field out here and options differing only in it will collide.
    qm::formats::Hasher h;
    h.add(o.truncateToStitchLimit).add(o.trimsBecomeJumps).add(o.dstExtendedHeader).add(o.pesVersion);
    h.add(o.jefTrimsAsZeroJumps).add(o.jefDate);
    return h.value;
}
