#pragma once

// Small single-precision vector types of the render library: points in millimetres or
// pixels, RGBA colours in 0...1 and column-major 4×4 matrices.

#include <array>
#include <cmath>

namespace qm {

struct Float2 {
    float x = 0;
    float y = 0;

    constexpr Float2() = default;
    constexpr Float2(float x, float y) : x(x), y(y) {}
    bool operator==(const Float2&) const = default;
    Float2 operator+(Float2 o) const { return {x + o.x, y + o.y}; }
    Float2 operator-(Float2 o) const { return {x - o.x, y - o.y}; }
    Float2 operator*(float s) const { return {x * s, y * s}; }
    Float2 operator/(float s) const { return {x / s, y / s}; }
    float dot(Float2 o) const { return x * o.x + y * o.y; }
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Float3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Float3&) const = default;
    Float3 normalized() const
    {
        float len = std::sqrt(x * x + y * y + z * z);
        return len > 0 ? Float3{x / len, y / len, z / len} : *this;
    }
};

// An RGBA colour, components 0...1.
struct Float4 {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    bool operator==(const Float4&) const = default;
};

// Column-major: m[column][row].
struct Matrix4 {
    std::array<std::array<float, 4>, 4> m{};
    static Matrix4 identity()
    {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1;
        return r;
    }
    bool operator==(const Matrix4&) const = default;
    // Matrix times column vector (x, y, z, w).
    std::array<float, 4> apply(const std::array<float, 4>& v) const
    {
        std::array<float, 4> out{};
        for (int row = 0; row < 4; ++row)
            out[row] = m[0][row] * v[0] + m[1][row] * v[1] + m[2][row] * v[2] + m[3][row] * v[3];
        return out;
    }
};

} // namespace qm
