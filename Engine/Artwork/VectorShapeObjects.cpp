/*
 * Turns an imported vector shape into design objects. A shape whose paths are all closed, mapped
 * to fill or automatic, has its rings flattened and united into one fill per resulting region.
 * Otherwise each path becomes a run, which is either kept or handed to a replaceable path
 * converter. The converter sits in one slot shared by all callers and guarded by a mutex. Failures
 * of the conversion are reworded so that the message names the shape.
 */
#include "Engine/Artwork/VectorShapeObjects.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

using Mapping = VectorPathMapping;

// Guards the slot below; hold it for every read or write of the converter.
std::mutex converterMutex;
VectorPathConverter& converterSlot()
{
    static VectorPathConverter converter;
    return converter;
}

// Returns a copy, so the lock is released before the conversion runs and a long conversion does
// not block a change of converter.
VectorPathConverter currentConverter()
{
    std::lock_guard lock(converterMutex);
    if (!converterSlot())
        // The editing operations' path conversion with default satin and fill settings.
        return [](const RunObject& run, Mapping mapping, double widthMM) {
            return VectorPathConversion::convert(run, mapping, widthMM, SatinParameters(), FillParameters(),
                                                 PolygonGeometry::Join::round, PolygonGeometry::Cap::round);
        };
    return converterSlot();
}

// Counts the points of all rings of a shape together, not of each ring.
constexpr std::size_t maximumFlattenedPoints = 2048;
// Tried in order until the flattened rings fit the polygon operations' point limit.
constexpr double flatteningTolerances[] = {0.01, 0.05, 0.1, 0.25, 0.5};
constexpr double narrowAutomaticWidthMM = 0.8;

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

std::string mappingWord(Mapping mapping) { return std::string(VectorPathConversion::rawText(mapping)); }

// What the conversion makes of the path, as a noun with its article: automatic mapping
// chooses by width as the path conversion does.
std::string madeKind(Mapping mapping, double widthMM)
{
    // A width of 0.79 gives a run, 0.8 and 10 both give a satin, and 10.1 gives a fill. The limits
    // have to agree with the path conversion, or the error sentence names the wrong kind.
    if (mapping == Mapping::automatic)
        mapping = widthMM < narrowAutomaticWidthMM ? Mapping::run : widthMM <= 10 ? Mapping::satin : Mapping::fill;
    switch (mapping) {
    case Mapping::satin: return "a satin";
    case Mapping::fill: return "a fill";
    case Mapping::outline: return "an outline";
    case Mapping::run: return "a run";
    case Mapping::automatic: break;
    }
    return "an automatic conversion";
}

// The first object keeps the plain name and numbering starts at 2: index 1 of "Leaf" is "Leaf 2".
std::string numberedName(const std::string& name, std::size_t index)
{
    return index == 0 ? name : name + " " + formatInteger(static_cast<std::int64_t>(index + 1));
}

DigitizingDecision importDecision(const VectorDocument::Shape& shape, Mapping mapping, double widthMM)
{
    return DigitizingDecision("Vector import", std::string(rawValue(shape.source)) + " shape " + quoted(shape.name) +
                                                   " imported with " + mappingWord(mapping) + " mapping at " +
                                                   formatNumber(widthMM) + " mm.");
}

// Every call draws a new random id, so objects made from the same shape stay distinct.
ObjectBase newBase(const VectorDocument::Shape& shape, std::size_t index, std::int64_t colorIndex)
{
    ObjectBase base(Uuid::random(), numberedName(shape.name, index), colorIndex, Provenance::vectorImport, true, false);
    return base;
}

// The sentence for a failure of the path conversion or of the geometry it uses; errors
// that already carry a sentence pass through.
[[noreturn]] void rethrowWorded(const VectorDocument::Shape& shape, Mapping mapping, double widthMM)
{
    // Call this only from inside a catch block: the bare throw below picks up the exception being
    // handled, and without one the program would terminate.
    const std::string who = "Shape " + quoted(shape.name);
    // A sentence of another part (a generator's, the polygon operations') is kept, led by
    // the shape's name so that the review can say which shape it is.
    auto named = [&](const std::string& sentence) {
        // A sentence that already quotes the shape's name is kept as it is, so the name does not
        // appear twice.
        if (sentence.find(quoted(shape.name)) != std::string::npos)
            return GenerationError::invalidParameter(sentence);
        return GenerationError::invalidParameter(who + " cannot be converted: " + sentence);
    };
    try {
        throw;
    } catch (const CancellationError&) {
        // Cancellation has to leave unchanged, so its handler stands before the broader ones.
        throw;
    } catch (const GenerationError& error) {
        if (error.errorCase() != GenerationError::Case::invalidParameter)
            throw;
        throw named(error.message());
    } catch (const Error& error) {
        // A curve failure has a plain sentence of its own; here the shape can be named.
        if (error.errorDescription() && !dynamic_cast<const BezierPathError*>(&error))
            throw named(*error.errorDescription());
        // Only the part before a bracket is compared, so a text like invalidWidth(0.05) would
        // match as invalidWidth. Without a bracket, find returns npos and the whole text is kept.
        const std::string caseName = error.caseText().substr(0, error.caseText().find('('));
        std::string sentence;
        if (caseName == "unavailableSource")
            sentence = who + " is hidden or locked; show and unlock it to convert it.";
        else if (caseName == "invalidWidth")
            sentence = who + " needs a width between 0.1 and 100 mm.";
        else if (caseName == "sharpCorner")
            sentence = who + " turns too sharply for " + madeKind(mapping, widthMM) +
                       " of this width; reduce the width or map it to Fill.";
        else if (caseName == "selfIntersection")
            sentence = who + " crosses itself; simplify it or map it to Run.";
        else if (caseName == "emptyResult")
            sentence = who + " gives no stitchable area at this width; increase the width or map it to Run.";
        else
            sentence = who + " has geometry that cannot be converted; simplify it or map it to Run.";
        throw GenerationError::invalidParameter(sentence);
    }
}

// Flattens all paths at one common tolerance, starting with the finest. As soon as one path fails
// or the sum passes the limit, all rings are thrown away and the next coarser tolerance starts
// over.
std::vector<Polyline> flattenedRings(const VectorDocument::Shape& shape)
{
    for (double tolerance : flatteningTolerances) {
        std::vector<Polyline> rings;
        std::size_t total = 0;
        bool fits = true;
        for (const auto& path : shape.paths) {
            Polyline ring;
            try {
                // The one point above the limit leaves room for a repeated closing point, which is
                // dropped below before counting.
                ring = path.flattened(tolerance, 20, static_cast<std::int64_t>(maximumFlattenedPoints) + 1);
            } catch (const BezierPathError&) {
                // Any curve error leads to the next tolerance; after the last one the shape is
                // reported as too detailed.
                fits = false;
                break;
            }
            ring.closed = true;
            if (ring.points.size() > 1 && ring.points.front() == ring.points.back())
                ring.points.pop_back();
            total += ring.points.size();
            if (total > maximumFlattenedPoints) {
                fits = false;
                break;
            }
            rings.push_back(std::move(ring));
        }
        if (fits)
            return rings;
    }
    throw GenerationError::invalidParameter("Shape " + quoted(shape.name) +
                                            " is too detailed for a fill; simplify it or map it to Run.");
}

std::vector<DesignObject> fillObjects(const VectorDocument::Shape& shape, Mapping mapping, double widthMM,
                                      std::int64_t colorIndex)
{
    std::vector<Polyline> rings;
    for (auto& ring : flattenedRings(shape)) {
        // Rings with fewer than three distinct points enclose nothing.
        std::size_t distinct = 0;
        // A point equal to the one before it is not counted, so A, A, B gives 2 and the ring is
        // dropped.
        for (std::size_t i = 0; i < ring.points.size(); ++i)
            if (i == 0 || !(ring.points[i] == ring.points[i - 1]))
                ++distinct;
        if (distinct >= 3)
            rings.push_back(std::move(ring));
    }
    std::vector<PolygonGeometry::Region> regions;
    if (!rings.empty()) {
        try {
            // All rings go into one union under the shape's own winding rule, so overlapping rings
            // do not become overlapping fills and inner rings can come out as holes.
            regions = PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                               PolygonGeometry::Join::miter, shape.winding);
        } catch (const PolygonGeometry::Failure& failure) {
            // Invalid input with at most 256 rings is treated as a shape without area and gets the
            // sentence below; every other failure counts as too complex.
            if (failure.errorCase() != PolygonGeometry::Failure::Case::invalidInput || rings.size() > 256)
                throw GenerationError::invalidParameter("Shape " + quoted(shape.name) +
                                                        " is too complex for a fill; simplify it or map it to Run.");
            regions.clear();
        }
    }
    if (regions.empty())
        throw GenerationError::invalidParameter("Shape " + quoted(shape.name) +
                                                " has no filled area; map it to Run or leave it out.");
    std::vector<DesignObject> objects;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        FillObject fill(newBase(shape, i, colorIndex), regions[i].outline, regions[i].holes, FillParameters());
        fill.base.decisionTrail = std::vector<DigitizingDecision>{importDecision(shape, mapping, widthMM)};
        objects.emplace_back(std::move(fill));
    }
    // Runs on the finished list, once all objects are there in their final order.
    markTrimsBeforeVisibleTravel(objects);
    return objects;
}

} // namespace

void setVectorPathConverter(VectorPathConverter converter)
{
    std::lock_guard lock(converterMutex);
    // An empty converter brings back the default conversion, because currentConverter falls back
    // to it when the slot is empty.
    converterSlot() = std::move(converter);
}

std::vector<DesignObject> VectorDocument::Shape::objects(VectorPathMapping mapping, double widthMM,
                                                         std::int64_t colorIndex) const
{
    // NaN fails both comparisons, so without isfinite it would pass as a valid width.
    if (!std::isfinite(widthMM) || widthMM < 0.1 || widthMM > 100)
        throw GenerationError::invalidParameter("Shape " + quoted(name) + " needs a width between 0.1 and 100 mm.");
    // all_of is true for an empty list, hence the separate test. A shape without paths is not
    // closed, skips the loop below and gives no objects.
    const bool closedShape =
        !paths.empty() && std::all_of(paths.begin(), paths.end(), [](const BezierPath& p) { return p.closed(); });
    // One open path is enough to send the whole shape through the loop below, where its closed
    // paths are converted one at a time.
    if (closedShape && (mapping == Mapping::fill || mapping == Mapping::automatic))
        return fillObjects(*this, mapping, widthMM, colorIndex);

    std::vector<DesignObject> objects;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        RunObject run(newBase(*this, i, colorIndex), paths[i], RunParameters());
        run.base.decisionTrail = std::vector<DigitizingDecision>{importDecision(*this, mapping, widthMM)};
        // Under automatic mapping only an open path narrower than 0.8 mm stays a run; a closed
        // path of the same width still goes to the converter.
        const bool keepRun =
            mapping == Mapping::run || (mapping == Mapping::automatic && !paths[i].closed() && widthMM < narrowAutomaticWidthMM);
        if (keepRun) {
            objects.emplace_back(std::move(run));
            continue;
        }
        VectorPathConverter converter = currentConverter();
        if (!converter)
            throw GenerationError::invalidParameter("Shape " + quoted(name) + " cannot be converted to " +
                                                    mappingWord(mapping) + " here; map it to Run or Fill.");
        try {
            // One path may give several objects; they are added in the converter's order, which
            // keeps the order of the paths. If a later path fails, the objects collected so far
            // are discarded with the local list.
            for (auto& object : converter(run, mapping, widthMM))
                objects.push_back(std::move(object));
        } catch (...) {
            rethrowWorded(*this, mapping, widthMM);
        }
    }
    markTrimsBeforeVisibleTravel(objects);
    return objects;
}

} // namespace qm
