#pragma once

// Imported vector artwork: filled and stroked shapes in millimetres read from an SVG, DXF
// or PDF file, with the counts of what the reader left out and the drawing unit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Stitches/RGB.h"
#include "Engine/Vector/VectorPathMapping.h"

namespace qm {

class DesignObject;

struct VectorDocument {
    // The kind of file a document or shape came from; raw values "SVG", "DXF", "PDF".
    enum class Format { svg, dxf, pdf };

    struct Shape {
        Uuid id;
        std::string name;
        std::vector<BezierPath> paths;
        RGB color;
        // Absent for a filled shape, present for a stroked one.
        std::optional<double> strokeWidthMM;
        PolygonGeometry::Winding winding = PolygonGeometry::Winding::nonZero;
        std::optional<std::string> layer;
        Format source = Format::svg;
        // A width that does not scale with the drawing unit (a CAD lineweight).
        bool widthIsNominal = false;

        // The larger side of the bounding box of every segment point (start, both
        // controls, end); 0 without segments.
        double maximumExtentMM() const;
        // fill without a stroke width; run when every path is closed (or there is none);
        // automatic when any path is open.
        VectorPathMapping defaultMapping() const;
        // The shape as design objects of the palette index (built in the artwork library,
        // Engine/Artwork/VectorShapeObjects.cpp). A closed shape mapped to fill or
        // automatic becomes fills of its area by its winding rule; every other case goes
        // path by path through the path conversion. Every failure is a
        // GenerationError::invalidParameter with a sentence naming the shape.
        std::vector<DesignObject> objects(VectorPathMapping mapping, double widthMM,
                                          std::int64_t colorIndex) const;

        bool operator==(const Shape&) const = default;
    };

    // The read errors, shown as the format's raw value + " import: " + message. `invalid`
    // without a format is an SVG refusal; callers refusing a DXF or PDF import pass its
    // format so the sentence names it.
    class Failure : public Error {
    public:
        enum class Case { invalid, unreadable };

        static Failure invalid(std::string message, Format format = Format::svg);
        static Failure unreadable(Format format, std::string message);

        Case errorCase() const { return case_; }
        // The format the failure names.
        Format format() const { return format_; }
        const std::string& message() const { return message_; }

        bool operator==(const Failure& other) const
        {
            return case_ == other.case_ && format_ == other.format_ && message_ == other.message_;
        }

        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Failure(Case errorCase, Format format, std::string message)
            : case_(errorCase), format_(format), message_(std::move(message))
        {
        }

        Case case_;
        Format format_;
        std::string message_;
    };

    std::vector<Shape> shapes;
    Format format = Format::svg;
    // What the reader left out: the name of a kind of source element to its count.
    std::map<std::string, std::int64_t> skipped;
    // Millimetres per file unit; absent when the format has none (PDF).
    std::optional<double> drawingUnitMM;
    // Whether the file itself states its unit.
    bool drawingUnitDeclared = false;

    // Bounds of every segment point of every shape; nothing when there are none.
    std::optional<FBounds> extentMM() const;
    // Distinct layer names in order of first appearance.
    std::vector<std::string> layers() const;
    // A copy with points scaled by unitMM / drawingUnitMM (stroke widths too unless
    // nominal) when the document has a unit and unitMM is finite and above zero; the
    // document unchanged otherwise. Throws BezierPathError(nonFiniteCoordinate) when a
    // scaled coordinate is not finite.
    VectorDocument withDrawingUnit(double unitMM) const;

    // Reads SVG bytes: at most 2,000,000 bytes of UTF-8 without document type or entity
    // declarations. Nothing the file refers to is ever fetched. Throws Failure(invalid).
    static VectorDocument readSVG(std::span<const std::uint8_t> data);
    // The same reader under its general name.
    static VectorDocument read(std::span<const std::uint8_t> data);

    bool operator==(const VectorDocument&) const = default;
};

// "SVG", "DXF", "PDF".
std::string_view rawValue(VectorDocument::Format format);
std::optional<VectorDocument::Format> vectorFormatFromRaw(std::string_view text);

} // namespace qm
