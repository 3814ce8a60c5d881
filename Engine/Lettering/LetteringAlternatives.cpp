/*
 * Builds new lettering for a design and altered copies of existing lettering. Each function that
 * makes lettering works on a local object and runs the layout over it first, so an error thrown
 * there stops the object before it reaches the caller or the design. New lettering takes its
 * position from the bounds of what is already visible, while the copies leave the object they were
 * given as it was. Input that fails a check here is reported as a GenerationError with a message
 * for the user.
 */
#include "Engine/Lettering/LetteringAlternatives.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringSizeAssessment.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

std::optional<FBounds> visibleContentBounds(const Design& design)
{
    std::optional<FBounds> out;
    for (const auto& object : design.objects) {
        if (!object.base().visible)
            continue;
        // Lettering has to be measured through its layout, because objectGeometryBounds finds no
        // geometry in it and new text would otherwise land on top of old text.
        if (const auto* lettering = object.as<LetteringObject>())
            unite(out, LetteringLayout::bounds(*lettering));
        else
            unite(out, objectGeometryBounds(object));
    }
    return out;
}

Uuid addingLettering(Design& design, const std::string& text, const EmbroideryFont& font, double heightMM,
                     std::optional<std::int64_t> colorIndex)
{
    if (text.empty())
        throw GenerationError::invalidParameter("Enter text to add.");
    // The palette is changed as a copy and stored only after generation has succeeded, so a throw
    // on the way leaves the design's colours alone.
    auto palette = design.colors;
    if (palette.empty())
        palette.push_back(ColorStop{RGB{30, 58, 138}, std::string("Navy"), std::nullopt});
    const std::int64_t index = colorIndex.value_or(0);
    // The check runs against the copy, so a design without colours accepts index 0 and nothing
    // else.
    if (index < 0 || index >= std::int64_t(palette.size()))
        throw GenerationError::invalidParameter("Color index is out of range for this design's palette.");

    FPoint origin{0, 0};
    // With content ending at y = 40 and a height of 12 the origin is y = 52, which leaves one text
    // height below the content.
    if (auto bounds = visibleContentBounds(design))
        origin = {0, bounds->maxY + heightMM};

    LetteringObject lettering(ObjectBase(Uuid::random(), "Lettering", index, Provenance::authored, true, false), text,
                              font.id, LetteringParameters(heightMM, 0, Baseline::straight(), SatinParameters()));
    lettering.embeddedFont = font;
    lettering.parameters.origin = origin;
    LetteringLayout::generate(lettering, GenerationContext::defaultContext());

    // The id is read before the move, since the object must not be relied on afterwards.
    const Uuid id = lettering.base.id;
    design.colors = std::move(palette);
    design.objects.emplace_back(std::move(lettering));
    return id;
}

std::optional<LetteringOverrides> LetteringAlternatives::runOutlineChoices(std::string_view text)
{
    checkCancellation();
    // The byte limit is tested first, so graphemes are counted only in text of at most 8192 bytes.
    if (text.empty() || text.size() > 8192 || graphemeCount(text) > 512)
        throw GenerationError::invalidParameter("Use 1–512 characters for the run-outline preview.");
    LetteringOverrides overrides;
    overrides.sourceText = std::string(text);
    const auto characters = letteringCharacters(text);
    // Indices count blanks too, although blanks get no item: "A B" gives items for 0 and 2.
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (!isBlankCharacter(characters[i]))
            overrides.items.push_back({std::int64_t(i), LetteringOverrides::Style::runOutline, 1.0});
    if (overrides.items.empty())
        throw GenerationError::invalidParameter(
            "Enter at least one nonblank character before previewing run outlines.");
    return overrides;
}

LetteringObject LetteringAlternatives::runOutlines(const LetteringObject& lettering)
{
    LetteringObject copy = lettering;
    copy.parameters.letterOverrides = runOutlineChoices(lettering.text);
    // The returned objects are dropped; the call is there for the errors it may throw.
    LetteringLayout::objects(copy, false);
    return copy;
}

LetteringObject LetteringAlternatives::startingSize(const LetteringObject& lettering, double minimumHeightMM)
{
    checkCancellation();
    const double height = lettering.parameters.heightMM;
    if (!std::isfinite(minimumHeightMM) || !(minimumHeightMM > 0) || !std::isfinite(height) || !(height > 0))
        throw GenerationError::invalidParameter(
            "Use a finite positive text height before requesting a starting size.");
    const LetteringSizeAssessment assessment(lettering, minimumHeightMM);
    if (!assessment.recommendedHeightMM)
        throw GenerationError::invalidParameter(
            "Reset or reduce Arrange compression before requesting a starting size.");
    // Taking the larger value means the text is never shrunk: at height 20 with 12 recommended it
    // stays at 20.
    double target = std::max(height, *assessment.recommendedHeightMM);
    // Rounding can leave the product a hair under the minimum, so the target then moves up to the
    // next representable double.
    if (assessment.minimumScale * target < minimumHeightMM)
        target = std::nextafter(target, INFINITY);
    if (target > 500.0)
        throw GenerationError::invalidParameter(
            "The starting size exceeds the 500 mm cap-height limit. Reduce Arrange compression.");

    LetteringObject copy = lettering;
    copy.parameters.heightMM = target;
    auto scaleRadius = [&](double radius) {
        // The radius grows in the same ratio as the height, which keeps the curve in proportion to
        // the letters: from height 10 to 15, a radius of 40 becomes 60.
        const double scaled = radius * (target / height);
        if (!std::isfinite(scaled) || scaled > 10000.0)
            throw GenerationError::invalidParameter(
                "The starting size would exceed the 10,000 mm baseline radius limit. Reduce Arrange compression or "
                "choose a straight baseline.");
        return scaled;
    };
    // A straight baseline matches neither branch and is kept as copied.
    if (const auto* arc = lettering.parameters.baseline.asArc())
        copy.parameters.baseline = Baseline::arc(scaleRadius(arc->radiusMM));
    if (const auto* circle = lettering.parameters.baseline.asCircle())
        copy.parameters.baseline = Baseline::circle(scaleRadius(circle->radiusMM), circle->clockwise);
    LetteringLayout::generate(copy, GenerationContext::defaultContext());
    checkCancellation();
    return copy;
}

} // namespace qm
