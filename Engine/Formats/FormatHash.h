/*
 * Folds fields one after another into a running value through chainable calls. The result depends
 * on call order, so a type must feed its fields in one fixed order for equal objects to hash
 * alike.
 */
#pragma once

// Field-by-field hashing of the format records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::formats {

struct Hasher {
    std::size_t value = 0xcbf29ce484222325ULL;

    Hasher& mix(std::size_t v)
    {
        value ^= v + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
        return *this;
    }
    // A string literal passed to add would land here, since pointer to bool is preferred over
    // building a std::string.
    Hasher& add(bool v) { return mix(v ? 1 : 0); }
    Hasher& add(std::int64_t v) { return mix(std::hash<std::int64_t>{}(v)); }
    Hasher& add(int v) { return add(static_cast<std::int64_t>(v)); }
    // Both zeros hash alike.
    Hasher& add(double v) { return mix(std::hash<double>{}(v == 0 ? 0.0 : v)); }
    Hasher& add(const std::string& v) { return mix(std::hash<std::string>{}(v)); }
    Hasher& add(const std::vector<std::string>& v)
    {
        // The length goes in first so that neighbouring lists fed in sequence keep their boundary.
        add(static_cast<std::int64_t>(v.size()));
        for (const auto& s : v)
            add(s);
        return *this;
    }
    template <class T>
    Hasher& add(const std::optional<T>& v)
    {
        // The flag separates an empty optional, which mixes one value, from one holding 0, which
        // mixes two.
        add(v.has_value());
        if (v)
            add(*v);
        return *this;
    }
    template <class T>
    Hasher& addHashed(const T& v)
    {
        return mix(std::hash<T>{}(v));
    }
};

} // namespace qm::formats
