#include "Engine/Production/Sewing/Money.h"

#include <charconv>

namespace qm {

std::string Money::text() const
{
    bool negative = cents < 0;
    // Through unsigned so the smallest value negates safely.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string whole = std::to_string(magnitude / 100);
    std::uint64_t fraction = magnitude % 100;
    std::string result = negative ? "-" : "";
    result += whole;
    result += '.';
    result += static_cast<char>('0' + fraction / 10);
    result += static_cast<char>('0' + fraction % 10);
    return result;
}

Int128 divideRounded(Int128 numerator, Int128 denominator)
{
    Int128 quotient = numerator / denominator;
    Int128 remainder = numerator % denominator;
    Int128 twice = remainder < 0 ? -remainder * 2 : remainder * 2;
    if (twice >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

Int128 toNanoUnits(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return 0;
    // Split "-1234.5678e-3" into sign, digits and a decimal exponent.
    bool negative = false;
    Int128 digits = 0;
    int exponent = 0;
    int significant = 0;
    const char* p = buffer;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    bool afterPoint = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (significant < 30) {
            digits = digits * 10 + (*p - '0');
            if (digits != 0)
                ++significant;
            if (afterPoint)
                --exponent;
        } else if (!afterPoint) {
            ++exponent;
        }
    }
    if (p < end) {
        // The exponent is exactly the characters written after the 'e': a sign, then digits.
        const char* first = p + 1;
        if (first < end && *first == '+')
            ++first;
        int written = 0;
        auto [last, failure] = std::from_chars(first, end, written);
        if (failure != std::errc() || last != end)
            return 0;
        exponent += written;
    }
    // value = digits × 10^exponent; we want value × 10^9.
    int shift = exponent + 9;
    Int128 result = digits;
    // Inputs are at most 1e18 (at most 17 significant digits): a larger shift cannot occur.
    if (shift > 38)
        return 0;
    if (shift >= 0) {
        for (int i = 0; i < shift; ++i)
            result *= 10;
    } else {
        Int128 divisor = 1;
        for (int i = 0; i < -shift && i < 38; ++i)
            divisor *= 10;
        result = -shift >= 38 ? 0 : divideRounded(result, divisor);
    }
    return negative ? -result : result;
}

} // namespace qm
