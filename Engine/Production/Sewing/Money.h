#pragma once

// Money amounts in cents, and the exact decimal arithmetic that prices a production order:
// inputs are taken at their shortest decimal text and scaled to nine decimal places, every
// intermediate result is an exact fraction of 128-bit integers, and only the final division
// to cents rounds, halves away from zero.

#include <cstdint>
#include <string>

namespace qm {

struct Money {
    std::int64_t cents = 0;

    // "85.00", "-0.05"; never through printf or the locale.
    std::string text() const;
    bool operator==(const Money&) const = default;
    auto operator<=>(const Money&) const = default;
};

using Int128 = __int128;

// A double as an integer count of 1e-9, from its shortest decimal text; digits beyond the
// ninth decimal place round half away from zero. Inputs are finite and at most 1e18.
Int128 toNanoUnits(double value);

// numerator ÷ denominator rounded to the nearest integer, halves away from zero.
// The denominator is positive.
Int128 divideRounded(Int128 numerator, Int128 denominator);

} // namespace qm
