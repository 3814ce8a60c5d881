#pragma once

// The small grammars of SVG attribute values: numbers, lengths, transforms, colours and
// point lists. Used by the SVG reader; every parser is locale-free.

#include <optional>
#include <string_view>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Stitches/RGB.h"

namespace qm::svg {

// A 2-D affine matrix [a c e; b d f] mapping (x, y) to (a x + c y + e, b x + d y + f).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    FPoint apply(const FPoint& p) const { return FPoint{a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This matrix applied after `inner`.
    Matrix operator*(const Matrix& inner) const;
    static Matrix translate(double x, double y) { return Matrix{1, 0, 0, 1, x, y}; }
    static Matrix scale(double x, double y) { return Matrix{x, 0, 0, y, 0, 0}; }

    bool operator==(const Matrix&) const = default;
};

// Reads SVG's white space and comma separators.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSpace();
    void skipSeparator(); // spaces, at most one comma, spaces
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void advance() { ++pos_; }
    std::size_t position() const { return pos_; }
    // A number of the SVG grammar (sign, digits, fraction, exponent); nothing and no
    // progress when none starts here or it is not finite.
    std::optional<double> number();
    // A flag of an arc command: '0' or '1'.
    std::optional<bool> flag();
    std::string_view rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isSpace(char c);
std::string_view trim(std::string_view text);

enum class LengthUnit { none, px, mm, cm, in, pt, pc, q, em, ex, percent };

struct Length {
    double value = 0;
    LengthUnit unit = LengthUnit::none;
};

// A whole attribute value: a number with an optional unit and surrounding spaces.
std::optional<Length> parseLength(std::string_view text);
// Millimetres per unit for the absolute units (mm, cm, in, pt, pc, Q); nothing otherwise.
std::optional<double> absoluteUnitMM(LengthUnit unit);
// CSS pixels per unit for everything but percent (em = 16, ex = 8).
double pixelsPerUnit(LengthUnit unit);

// A transform list; nothing when the text does not follow the grammar.
std::optional<Matrix> parseTransform(std::string_view text);

struct ColorValue {
    RGB rgb;
    // 0 (invisible) to 1 (opaque).
    double alpha = 1;
};
// A CSS colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), hsl(), hsla() (comma or
// space syntax, alpha after "/"), "transparent" and the named colours.
std::optional<ColorValue> parseColorValue(std::string_view text);
// The colour without its alpha.
std::optional<RGB> parseColor(std::string_view text);

// A list of numbers ("points" of polyline and polygon, "viewBox"); stops at the first
// thing that is not a number and reports whether the whole text was read.
std::vector<double> parseNumberList(std::string_view text, bool* complete = nullptr);

} // namespace qm::svg
