#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace qm {

// Integer arithmetic that never wraps or clamps: an overflow gives no result.
template <class T>
constexpr std::optional<T> checkedAdd(T a, T b)
{
    T out;
    if (__builtin_add_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

template <class T>
constexpr std::optional<T> checkedSub(T a, T b)
{
    T out;
    if (__builtin_sub_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

template <class T>
constexpr std::optional<T> checkedMul(T a, T b)
{
    T out;
    if (__builtin_mul_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

// A finite double rounded half away from zero into Int32, or nothing out of range.
inline std::optional<std::int32_t> roundedInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double r = std::round(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

} // namespace qm
