/*
 * Measures the sewn bounds of a stitch sequence, converts them from tenths of a millimetre and
 * compares each axis with the hoop. check fills size, overshoot and verdict together; message only
 * words those stored results, so changing a field afterwards does not renew the verdict.
 */
#include "Engine/Formats/HoopCheck.h"

#include <cmath>

#include "Engine/Formats/FormatHash.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// A hoop side truncated toward zero to whole millimetres.
std::string wholeMillimetres(double value)
{
    // NaN and infinity must leave before the integer cast below, which is undefined for them.
    if (!std::isfinite(value))
        return formatNumber(value);
    double truncated = std::trunc(value);
    // The bound keeps the cast well inside the 64-bit range. Going through an integer also drops
    // the sign of a negative zero, as when -0.5 is truncated.
    if (std::fabs(truncated) < 9.0e15)
        return formatInteger(static_cast<std::int64_t>(truncated));
    return formats::fixedDecimal(truncated, 0);
}

} // namespace

HoopCheck HoopCheck::check(const StitchSequence& sequence, const Hoop& hoop)
{
    HoopCheck result;
    result.hoop = hoop;
    Bounds b = sequence.sewnBounds();
    // Inverted bounds leave the size at its default. Widening to 64 bits first keeps the
    // subtraction from overflowing when the edges lie far apart; edges at 0 and 1234 give 123.4
    // mm.
    if (b.maxX >= b.minX && b.maxY >= b.minY)
        result.designSizeMM = FSize{static_cast<double>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0,
                                    static_cast<double>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0};
    double overWidth = result.designSizeMM.width - hoop.widthMM;
    double overHeight = result.designSizeMM.height - hoop.heightMM;
    // Each axis is clamped on its own, so spare room in one cannot hide an excess in the other:
    // 123.4 × 80 in a 100 × 100 hoop overshoots by 23.4 × 0.
    result.overshootMM = FSize{overWidth >= 0 ? overWidth : 0, overHeight >= 0 ? overHeight : 0};
    result.fits = result.overshootMM.width == 0 && result.overshootMM.height == 0;
    return result;
}

std::string HoopCheck::message() const
{
    const std::string size = formats::fixedDecimal(designSizeMM.width, 1) + " \u00D7 " +
                             formats::fixedDecimal(designSizeMM.height, 1) + " mm";
    const std::string hoopSize = wholeMillimetres(hoop.widthMM) + " \u00D7 " + wholeMillimetres(hoop.heightMM) + " mm";
    if (fits)
        return "Fits " + hoop.name + " (" + size + " in " + hoopSize + ")";
    return "Design (" + size + ") exceeds " + hoop.name + " (" + hoopSize + ") by " +
           formats::fixedDecimal(overshootMM.width, 1) + " \u00D7 " + formats::fixedDecimal(overshootMM.height, 1) + " mm";
}

} // namespace qm

std::size_t std::hash<qm::HoopCheck>::operator()(const qm::HoopCheck& c) const noexcept
{
    qm::formats::Hasher h;
    h.add(c.hoop.name).add(c.hoop.widthMM).add(c.hoop.heightMM);
    h.addHashed(c.designSizeMM).add(c.fits).addHashed(c.overshootMM);
    return h.value;
}
