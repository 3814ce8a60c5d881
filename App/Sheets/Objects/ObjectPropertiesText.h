#pragma once

// Reading the texts of the object properties sheet back: point lists, point lists grouped by
// empty lines, split percentages, sewing points and seeds. Every refusal is a
// GenerationError::invalidParameter carrying the sentence the sheet shows. The writers are
// draftText (App/Inspector/ObjectPropertiesDraft.h). Numbers are read in the C locale, never
// the user's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

namespace qm::propertiesText {

inline constexpr std::string_view coordinateRefusal = "Use one finite x, y coordinate pair per line.";
inline constexpr std::string_view tooFewPointsRefusal = "Add at least two points.";
inline constexpr std::string_view splitRefusal = "Enter comma-separated split percentages, such as 25, 50, 75.";
inline constexpr std::string_view seedRefusal = "The seed must be a nonnegative whole number.";
inline constexpr std::string_view sewingPointRefusal =
    "Enter each sewing point as x, y in millimetres, or leave it blank.";

// The whole piece as a C floating-point literal (sign, digits, point, exponent, hexadecimal,
// "inf", "nan"); nothing for anything else, white space included.
std::optional<double> number(std::string_view piece);

// One line of a point list: two finite numbers cut apart by commas and blanks in any mix.
FPoint point(std::string_view line);
// A point list: one point per line (any line break); lines without characters are skipped.
Polyline polyline(std::string_view text, bool closed);
// Point lists separated by at least one empty line, each with the closed flag.
std::vector<Polyline> polylines(std::string_view text, bool closed);
// Percentages separated by commas as fractions; nothing for a blank text.
std::optional<std::vector<double>> splitFractions(std::string_view text);
// "x, y" with a comma; nothing for a blank text.
std::optional<FPoint> optionalPoint(std::string_view text);
// An unsigned 64-bit decimal, as typed.
std::uint64_t seed(std::string_view text);

} // namespace qm::propertiesText
