/*
 * Implements the queries and the unit change on an imported drawing, together with the texts that
 * describe import failures. The extent queries share one accumulator that grows a box over the
 * points of each segment, with a flag telling an empty drawing from one of zero size. Changing the
 * drawing unit returns a rescaled copy and leaves the original alone. Reading is handed to
 * readSVG.
 */
#include "Engine/Vector/VectorDocument.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::string_view rawValue(VectorDocument::Format format)
{
    switch (format) {
    case VectorDocument::Format::svg: return "SVG";
    case VectorDocument::Format::dxf: return "DXF";
    case VectorDocument::Format::pdf: return "PDF";
    }
    return {};
}

// Compares against rawValue(), so the match is exact and case-sensitive: "SVG" is found, "svg" is
// not. A new format must be added to this list as well as to the switches.
std::optional<VectorDocument::Format> vectorFormatFromRaw(std::string_view text)
{
    for (auto format : {VectorDocument::Format::svg, VectorDocument::Format::dxf, VectorDocument::Format::pdf})
        if (rawValue(format) == text)
            return format;
    return std::nullopt;
}

VectorDocument::Failure VectorDocument::Failure::invalid(std::string message, Format format)
{
    return Failure(Case::invalid, format, std::move(message));
}

VectorDocument::Failure VectorDocument::Failure::unreadable(Format format, std::string message)
{
    return Failure(Case::unreadable, format, std::move(message));
}

std::optional<std::string> VectorDocument::Failure::errorDescription() const
{
    return std::string(rawValue(format_)) + " import: " + message_;
}

namespace {

// Puts a backslash before quotes and backslashes so that the end of the message stays unambiguous
// inside the payload of caseText().
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string formatCaseName(VectorDocument::Format format)
{
    switch (format) {
    case VectorDocument::Format::svg: return "svg";
    case VectorDocument::Format::dxf: return "dxf";
    case VectorDocument::Format::pdf: return "pdf";
    }
    return {};
}

// The first point replaces the box instead of widening it, so the starting contents of bounds have
// no influence. The caller must start with any set to false and may use bounds only once it is
// true.
void include(FBounds& bounds, bool& any, const FPoint& p)
{
    if (!any) {
        bounds = FBounds{p.x, p.y, p.x, p.y};
        any = true;
        return;
    }
    bounds.minX = std::min(bounds.minX, p.x);
    bounds.minY = std::min(bounds.minY, p.y);
    bounds.maxX = std::max(bounds.maxX, p.x);
    bounds.maxY = std::max(bounds.maxY, p.y);
}

// Control points are included, so the box is sure to hold the curve but can be larger. A segment
// from (0, 0) to (4, 0) with controls (0, 4) and (4, 4) counts as 4 high, though the curve only
// reaches 3.
void includeShape(FBounds& bounds, bool& any, const VectorDocument::Shape& shape)
{
    for (const auto& path : shape.paths)
        for (const auto& segment : path.segments()) {
            include(bounds, any, segment.start());
            include(bounds, any, segment.control1());
            include(bounds, any, segment.control2());
            include(bounds, any, segment.end());
        }
}

FPoint scaled(const FPoint& p, double factor) { return FPoint{p.x * factor, p.y * factor}; }

} // namespace

// For an invalid case the format comes second and is left out for SVG; for an unreadable case it
// comes first and is always written.
std::string VectorDocument::Failure::caseText() const
{
    if (case_ == Case::invalid)
        return caseWithPayload("invalid", format_ == Format::svg ? quotedText(message_)
                                                                 : quotedText(message_) + ", " + formatCaseName(format_));
    return caseWithPayload("unreadable", formatCaseName(format_) + ", " + quotedText(message_));
}

double VectorDocument::Shape::maximumExtentMM() const
{
    FBounds bounds;
    bool any = false;
    includeShape(bounds, any, *this);
    if (!any)
        return 0;
    return std::max(bounds.width(), bounds.height());
}

// A shape without a stroke width is filled. With one, a single open path is enough to choose
// automatic, and run remains when no path is open.
VectorPathMapping VectorDocument::Shape::defaultMapping() const
{
    using Mapping = VectorPathMapping;
    if (!strokeWidthMM)
        return Mapping::fill;
    for (const auto& path : paths)
        if (!path.closed())
            return Mapping::automatic;
    return Mapping::run;
}

std::optional<FBounds> VectorDocument::extentMM() const
{
    FBounds bounds;
    bool any = false;
    for (const auto& shape : shapes)
        includeShape(bounds, any, shape);
    if (!any)
        return std::nullopt;
    return bounds;
}

// Names come in order of first appearance, without duplicates; shapes that have no layer are
// skipped.
std::vector<std::string> VectorDocument::layers() const
{
    std::vector<std::string> names;
    for (const auto& shape : shapes)
        if (shape.layer && std::find(names.begin(), names.end(), *shape.layer) == names.end())
            names.push_back(*shape.layer);
    return names;
}

// Rescales by the ratio of new to current unit: going from 1 to 25.4 moves x = 2 to 50.8. The copy
// records the new unit, so a later call scales from there. Without a known unit, or with one that
// is not finite and positive, the copy is unchanged.
VectorDocument VectorDocument::withDrawingUnit(double unitMM) const
{
    if (!drawingUnitMM || !std::isfinite(unitMM) || !(unitMM > 0))
        return *this;
    double factor = unitMM / *drawingUnitMM;
    VectorDocument copy = *this;
    copy.drawingUnitMM = unitMM;
    for (auto& shape : copy.shapes) {
        std::vector<BezierPath> paths;
        paths.reserve(shape.paths.size());
        for (const auto& path : shape.paths) {
            std::vector<CubicBezierSegment> segments;
            segments.reserve(path.segments().size());
            // Every point is scaled alone by the same factor, so joined segments stay
            // bit-equal at their joints.
            for (const auto& s : path.segments())
                segments.emplace_back(s.id(), scaled(s.start(), factor), scaled(s.control1(), factor),
                                      scaled(s.control2(), factor), scaled(s.end(), factor));
            paths.emplace_back(path.id(), std::move(segments), path.closed());
        }
        shape.paths = std::move(paths);
        // A nominal width does not come from the drawing's scale, so it keeps its value.
        if (shape.strokeWidthMM && !shape.widthIsNominal)
            shape.strokeWidthMM = *shape.strokeWidthMM * factor;
    }
    return copy;
}

VectorDocument VectorDocument::read(std::span<const std::uint8_t> data) { return readSVG(data); }

} // namespace qm
