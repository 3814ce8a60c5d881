/*
 * Scales selected objects of a design and reports what the new size does to their stitches. A
 * resize runs in fixed steps on a working copy: checks, transform, resampling of imported blocks,
 * optional cover spacing, optional lettering underlay, advisories and record counts. Later steps
 * see the results of earlier ones, and the copy replaces the design only at the end, so an
 * exception on the way leaves the design as it was. The preview and the hoop fit go through the
 * same resize, and the measuring functions share one helper that obtains an object's generated
 * block.
 */
#include "Engine/Editing/DesignResize.h"

#include <cmath>

#include "Engine/Editing/BlockResampling.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"

namespace qm {

namespace {

// Digits grouped by thousands with commas, as English text shows record counts.
std::string grouped(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i - lead) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// Only magnitudes count, so a pure mirror such as -1 by 1 is no change of size, while 1.01 by 1
// is. The tolerance absorbs rounding in computed factors.
bool sizeChanged(double scaleX, double scaleY)
{
    return std::fabs(std::fabs(scaleX) - 1) > 1e-9 || std::fabs(std::fabs(scaleY) - 1) > 1e-9;
}

// The record counts of one selected imported block; after equals before unless the block was
// resampled.
struct ImportedEntry {
    Uuid id;
    std::string name;
    std::int64_t before = 0;
    std::int64_t after = 0;
};

// Hands the object's generated block to `use`; an object that fails to generate is skipped.
// An imported block without a sewing boundary is its own generated block, so it is read in
// place rather than copied (those blocks can be large, and a scale drag measures them on
// every pointer move).
template <class Use>
void withGeneratedBlock(const DesignObject& object, Use&& use)
{
    if (const auto* imported = object.as<ImportedStitchObject>(); imported && !imported->base.sewingClip) {
        use(imported->block);
        return;
    }
    // On this path the block is a local, and on the one above it belongs to the object, so the
    // callback must not keep a reference to it.
    std::optional<StitchBlock> block;
    try {
        // Cancellation is caught ahead of the general handler and rethrown; otherwise a cancelled
        // run would look like an object without stitches and the measurement would go on.
        block = generateStitches(object, GenerationContext::defaultContext());
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    // The callback runs outside the try block, so its own exceptions reach the caller instead of
    // being taken for a failed generation.
    use(*block);
}

// Findings about the whole selection carry no object id, so their id starts with "design". Such an
// id stays unique only while a report holds at most one of these per kind.
ResizeAdvisory designAdvisory(ResizeAdvisory::Kind kind, std::string message)
{
    return ResizeAdvisory{kind, std::nullopt, std::move(message)};
}

} // namespace

std::string_view rawText(ResizeMode mode)
{
    return mode == ResizeMode::densityPreserving ? "densityPreserving" : "stitchCountPreserving";
}

std::string_view title(ResizeMode mode)
{
    return mode == ResizeMode::densityPreserving ? "Keep stitch spacing" : "Keep stitch count";
}

std::string_view explanation(ResizeMode mode)
{
    if (mode == ResizeMode::densityPreserving)
        return "Imported stitch blocks are resampled along the scaled path so stitch lengths stay close to the "
               "original. Direction changes are kept; underlay, compensation and ties are not recalculated.";
    return "Imported stitch blocks keep every recorded penetration. Stitch lengths scale with the design, so the "
           "sewn density changes.";
}

// These names become part of ResizeAdvisory::id, so changing one changes the ids of its
// advisories. The empty text after the switch is reached only by a value outside the enumerators.
std::string_view rawText(ResizeAdvisory::Kind kind)
{
    using K = ResizeAdvisory::Kind;
    switch (kind) {
    case K::letteringUnderlay: return "letteringUnderlay";
    case K::targetSpacing: return "targetSpacing";
    case K::regenerated: return "regenerated";
    case K::importedDensityChanged: return "importedDensityChanged";
    case K::importedResampled: return "importedResampled";
    case K::nonUniformScale: return "nonUniformScale";
    case K::shortStitch: return "shortStitch";
    case K::longStitch: return "longStitch";
    case K::underlayForWidth: return "underlayForWidth";
    }
    return {};
}

// The message is left out, so an advisory keeps its id while the numbers in its text change, as
// they do during a drag.
std::string ResizeAdvisory::id() const
{
    return (objectID ? objectID->string() : std::string("design")) + ":" + std::string(rawText(kind));
}

void checkResizeArguments(const std::set<Uuid>& ids, double scaleX, double scaleY,
                          std::optional<double> targetSpacingMM)
{
    // Both ends of the range are accepted, so 0.2 and 2.0 pass. The finite test refuses NaN and
    // infinity.
    if (targetSpacingMM && !(std::isfinite(*targetSpacingMM) && *targetSpacingMM >= 0.2 && *targetSpacingMM <= 2.0))
        throw ResizeError::invalidSpacing();
    if (ids.empty())
        throw ResizeError::emptySelection();
    // The limits apply to the magnitude, so negative factors pass and mirror the selection: -1 is
    // accepted, while 0 and 0.005 are refused. The lower limit also keeps the transform from
    // collapsing an axis.
    for (double factor : {scaleX, scaleY})
        if (!std::isfinite(factor) || std::fabs(factor) < 0.01 || std::fabs(factor) > 100)
            throw ResizeError::invalidScale();
}

AffineTransformMM resizeTransform(double scaleX, double scaleY, std::optional<FPoint> pivot, const FBounds& bounds)
{
    // The offsets keep the centre where it is. Bounds from x 10 to 30 with scaleX 2 give centre 20
    // and offset 20 - 2 * 20 = -20, so 10 moves to 0, 30 to 40, and 20 stays.
    const FPoint centre = pivot.value_or(FPoint{(bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2});
    return AffineTransformMM{scaleX, 0, 0, scaleY, centre.x - scaleX * centre.x, centre.y - scaleY * centre.y};
}

ResizeReport resize(Design& design, const std::set<Uuid>& ids, double scaleX, double scaleY, ResizeMode mode,
                    std::optional<FPoint> pivot, std::int64_t recordLimit, std::optional<double> targetSpacingMM,
                    bool adaptLetteringUnderlay)
{
    using K = ResizeAdvisory::Kind;
    // 1. Checks.
    checkResizeArguments(ids, scaleX, scaleY, targetSpacingMM);
    // The bounds are measured on the untouched design, because they supply the default pivot for
    // the transform.
    auto bounds = selectionBounds(design, ids);
    if (!bounds)
        throw ResizeError::unknownExtent();

    // 2. Pivot and transform.
    const AffineTransformMM transform = resizeTransform(scaleX, scaleY, pivot, *bounds);

    // 3. The working copy.
    Design working = design;
    transformObjects(working, ids, transform);

    // 4. Imported blocks.
    std::int64_t authored = 0;
    std::vector<ImportedEntry> imported;
    // Walks the original design, because the working copy is already transformed and resampling
    // applies the transform itself. The same index is used in both, so the transform step must
    // keep the number and order of objects.
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        const DesignObject& object = design.objects[i];
        if (!ids.contains(object.id()))
            continue;
        const auto* block = object.as<ImportedStitchObject>();
        if (!block) {
            ++authored;
            continue;
        }
        ImportedEntry entry{object.id(), object.base().name, static_cast<std::int64_t>(block->block.stitches().size()), 0};
        // Without resampling the block stays as the transform step left it and the count is
        // unchanged, so this default already holds.
        entry.after = entry.before;
        if (mode == ResizeMode::densityPreserving) {
            // Starts from the original block, so the transform is applied once, and recordLimit is
            // handed on for this one block rather than for the selection as a whole.
            StitchBlock resampled = resampledBlock(block->block, transform, recordLimit);
            entry.after = static_cast<std::int64_t>(resampled.stitches().size());
            working.objects[i].as<ImportedStitchObject>()->block = std::move(resampled);
        }
        imported.push_back(std::move(entry));
    }

    // 5. Target spacing.
    std::int64_t changed = 0;
    std::int64_t unchanged = 0;
    if (targetSpacingMM) {
        const std::string spacingText = formatNumber(*targetSpacingMM);
        for (auto& object : working.objects) {
            if (!ids.contains(object.id()))
                continue;
            // Regenerating objects can take long, so a cancelled resize stops between them.
            checkCancellation();
            auto spaced = withCoverSpacing(object, *targetSpacingMM);
            // An object for which no respaced version is returned stays as it is and is only
            // counted, for the advisory below.
            if (!spaced) {
                ++unchanged;
                continue;
            }
            spaced->modifyBase([&](ObjectBase& base) {
                // The decision trail may be absent; it then starts as an empty list, so the new
                // entry is added after existing ones or becomes the first.
                auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
                trail.emplace_back("Resize cover spacing",
                                   "Cover row spacing set to " + spacingText +
                                       " mm. Satin spacing gradients retain their ratio. Underlay and stitch length "
                                       "stay as authored; photo tones and cross cells keep their settings.");
                base.decisionTrail = std::move(trail);
            });
            (void)generateStitches(*spaced, GenerationContext::defaultContext());
            // The generation just before this line is a trial whose block is dropped: if the new
            // spacing cannot be generated it throws, and the whole resize fails before the object
            // is replaced.
            object = std::move(*spaced);
            ++changed;
        }
    }

    // 6. Lettering underlay.
    std::int64_t adapted = 0;
    if (adaptLetteringUnderlay) {
        for (auto& object : working.objects) {
            auto* lettering = object.as<LetteringObject>();
            if (!lettering || !ids.contains(object.id()))
                continue;
            // The copy is taken after the spacing step, so it keeps a new cover spacing. It too
            // must generate before it replaces the object, and a failure ends the resize.
            DesignObject updated = object;
            updated.as<LetteringObject>()->parameters.adaptUnderlayToWidth = true;
            (void)generateStitches(updated, GenerationContext::defaultContext());
            object = std::move(updated);
            ++adapted;
        }
    }

    // 7 and 8. Advisories.
    const bool resized = sizeChanged(scaleX, scaleY);
    std::vector<ResizeAdvisory> advisories;
    if (targetSpacingMM)
        advisories.push_back(designAdvisory(
            K::targetSpacing,
            "Cover spacing " + formatNumber(*targetSpacingMM) + " mm applies to " + std::to_string(changed) +
                " satin, fill or lettering objects. " + std::to_string(unchanged) +
                " other objects keep their settings, including photo tones, cross-stitch, runs and imported blocks. "
                "Underlay and stitch length are unchanged; satin gradients keep their ratio."));
    if (adapted > 0)
        advisories.push_back(designAdvisory(
            K::letteringUnderlay,
            std::to_string(adapted) +
                " lettering objects adapt each satin glyph's underlay to its placed width: centre run below 2 mm, edge "
                "run and zigzag from 4 mm when unsupported. Empty underlay stays empty. This rule of thumb follows "
                "later text/size edits; restore font settings in Lettering Properties. Test sew the result."));
    // This text says that spacing is unchanged, so it is left out when a target spacing was given.
    // The wording follows the count: "1 authored object regenerates", "2 authored objects
    // regenerate".
    if (!targetSpacingMM && resized && authored >= 1)
        advisories.push_back(designAdvisory(
            K::regenerated, std::to_string(authored) + " authored object" + (authored == 1 ? "" : "s") + " regenerate" +
                                (authored == 1 ? "s" : "") +
                                " from source geometry at unchanged spacing and stitch-length settings, so the stitch "
                                "count follows the new size."));
    if (mode == ResizeMode::densityPreserving) {
        // Each block gets its own advisory, with its own id. After a pure mirror a block is listed
        // only if resampling changed its number of records.
        for (const auto& entry : imported)
            if (entry.after != entry.before || resized)
                advisories.push_back(ResizeAdvisory{
                    K::importedResampled, entry.id,
                    entry.name + ": resampled " + grouped(entry.before) + " → " + grouped(entry.after) +
                        " records to hold the original stitch spacing. Penetrations are recomputed along the scaled "
                        "path; underlay, pull compensation and ties are not recalculated."});
        // Magnitudes are compared, so -2 by 2 counts as uniform, while 2 by 3 brings the note.
        if (!imported.empty() && std::fabs(std::fabs(scaleX) - std::fabs(scaleY)) > 1e-9)
            advisories.push_back(designAdvisory(
                K::nonUniformScale, "Width and height scale differently. Stitch spacing is restored along each sewn "
                                    "path, but column widths and the original pull compensation are not recalculated."));
    } else if (!imported.empty() && resized) {
        // Blocks that keep their records share a single advisory with the summed count. It carries
        // the id of the first selected block in design order.
        std::int64_t total = 0;
        for (const auto& entry : imported)
            total += entry.before;
        const bool one = imported.size() == 1;
        // The length factor is the geometric mean of both scales: 2 by 3 gives √6, shown as 2.45.
        // It is only approximate when the scales differ, since a stitch's change then depends on
        // its direction.
        advisories.push_back(ResizeAdvisory{
            K::importedDensityChanged, imported.front().id,
            grouped(static_cast<std::int64_t>(imported.size())) + " imported stitch block" + (one ? "" : "s") + " " +
                (one ? "keeps" : "keep") + " " + grouped(total) + " records. Stitch lengths change by about ×" +
                formatFixed(std::sqrt(std::fabs(scaleX) * std::fabs(scaleY)), 2) +
                ", so the sewn density changes with the size. Choose “" + std::string(title(ResizeMode::densityPreserving)) +
                "” to resample them."});
    }
    // Measured on the working copy, so the findings describe the stitches after every earlier
    // step.
    for (auto& advisory : stitchLengthAdvisories(working, ids))
        advisories.push_back(std::move(advisory));
    // Compares the new state with the old one, so it has to run while both designs still exist.
    // The list is read for the advisories first and moved into the report afterwards.
    auto suggestions = underlaySuggestions(working, design, ids);
    for (const auto& suggestion : suggestions)
        advisories.push_back(ResizeAdvisory{K::underlayForWidth, suggestion.objectID, suggestion.message()});

    // 9. Record counts, then the copy replaces the design.
    ResizeReport report{mode,
                        scaleX,
                        scaleY,
                        recordCount(design, ids),
                        recordCount(working, ids),
                        std::move(advisories),
                        std::move(suggestions)};
    // Up to here the design has only been read. The earlier record count must also be taken before
    // this line, since the old objects are gone after it.
    design = std::move(working);
    return report;
}

ResizeReport resizePreview(const Design& design, const std::set<Uuid>& ids, double scaleX, double scaleY,
                           ResizeMode mode, std::optional<FPoint> pivot, std::int64_t recordLimit,
                           std::optional<double> targetSpacingMM, bool adaptLetteringUnderlay)
{
    // The full resize runs on this copy, including the trial generations, so a preview throws the
    // same errors as the real resize would.
    Design copy = design;
    return resize(copy, ids, scaleX, scaleY, mode, pivot, recordLimit, targetSpacingMM, adaptLetteringUnderlay);
}

ResizeReport resizeToFit(Design& design, const Hoop& hoop, ResizeMode mode, std::int64_t recordLimit)
{
    // Hidden objects are neither measured nor scaled, so they keep their size when the rest is
    // fitted.
    std::set<Uuid> visible;
    for (const auto& object : design.objects)
        if (object.base().visible)
            visible.insert(object.id());
    auto factor = uniformScaleToFit(design, visible, hoop);
    if (!factor)
        throw ResizeError::unknownExtent();
    // With no pivot the objects scale about their own centre; they are not moved to the middle of
    // the hoop. The factor still passes the resize checks, so a fit that needs more than 100 times
    // fails with invalidScale.
    return resize(design, visible, *factor, *factor, mode, std::nullopt, recordLimit, std::nullopt, false);
}

std::optional<FPoint> resizeScale(const Design& design, const std::set<Uuid>& ids, double widthMM, double heightMM)
{
    auto bounds = selectionBounds(design, ids);
    // The comparisons are negated so that NaN fails them as well. A selection without height, such
    // as a straight horizontal line, gives no factors, because the division below would have no
    // usable result.
    if (!bounds || !(bounds->width() > 1e-9) || !(bounds->height() > 1e-9))
        return std::nullopt;
    if (!std::isfinite(widthMM) || !std::isfinite(heightMM) || !(widthMM > 0) || !(heightMM > 0))
        return std::nullopt;
    // The point serves as a pair of factors: bringing 50 by 40 mm to 100 by 60 mm gives 2 and 1.5.
    return FPoint{widthMM / bounds->width(), heightMM / bounds->height()};
}

std::optional<double> uniformScaleToFit(const Design& design, const std::set<Uuid>& ids, const Hoop& hoop)
{
    auto factors = resizeScale(design, ids, hoop.widthMM, hoop.heightMM);
    if (!factors)
        return std::nullopt;
    // The smaller factor keeps both sides inside the hoop. For 50 by 40 mm in a 100 by 60 mm hoop
    // it is 1.5, giving 75 by 60; the factor 2 would make the height 80.
    return factors->y < factors->x ? factors->y : factors->x;
}

std::vector<ResizeAdvisory> stitchLengthAdvisories(const Design& design, const std::set<Uuid>& ids)
{
    std::int64_t shortCount = 0;
    std::int64_t longCount = 0;
    for (const auto& object : design.objects) {
        if (!ids.contains(object.id()) || !object.base().visible)
            continue;
        withGeneratedBlock(object, [&](const StitchBlock& block) {
            // Starts empty for each object, so the way from one object to the next is never
            // measured as a stitch.
            std::optional<Point> position;
            for (const auto& stitch : block.stitches()) {
                // Records of other kinds are passed over without touching the position, so the
                // next stitch is measured from the last stitch or jump before them.
                if (stitch.kind != Stitch::Kind::stitch && stitch.kind != Stitch::Kind::jump)
                    continue;
                if (stitch.kind == Stitch::Kind::stitch && position) {
                    // Points are in tenths of a millimetre, hence the division by 10: a step of 1
                    // by 1 is about 0.14 mm and counts as short, while 130 by 0 is 13 mm and
                    // counts as long.
                    const double dx = (stitch.point.x - position->x) / 10.0;
                    const double dy = (stitch.point.y - position->y) / 10.0;
                    const double length = std::sqrt(dx * dx + dy * dy);
                    // A stitch of zero length is left out of the short count, and lengths of
                    // exactly 0.2 or 12 mm are in neither count.
                    if (length > 0 && length < 0.2)
                        ++shortCount;
                    else if (length > 12)
                        ++longCount;
                }
                // Jumps also move the position, so a stitch after a jump is measured from where
                // the jump landed, while the jump's own length is not judged.
                position = stitch.point;
            }
        });
    }
    std::vector<ResizeAdvisory> out;
    if (shortCount > 0)
        out.push_back(designAdvisory(ResizeAdvisory::Kind::shortStitch,
                                     std::to_string(shortCount) + (shortCount == 1 ? " stitch" : " stitches") +
                                         " would be shorter than 0.2 mm after this resize. Check for needle "
                                         "buildup."));
    if (longCount > 0)
        out.push_back(designAdvisory(ResizeAdvisory::Kind::longStitch,
                                     std::to_string(longCount) + (longCount == 1 ? " stitch" : " stitches") +
                                         " would exceed 12 mm after this resize. Review stitch length for "
                                         "your machine."));
    return out;
}

std::int64_t recordCount(const Design& design, const std::set<Uuid>& ids)
{
    // Counts records of every kind and includes hidden objects, unlike the stitch length findings,
    // which cover only visible ones.
    std::int64_t total = 0;
    for (const auto& object : design.objects)
        if (ids.contains(object.id()))
            withGeneratedBlock(object, [&](const StitchBlock& block) {
                total += static_cast<std::int64_t>(block.stitches().size());
            });
    return total;
}

} // namespace qm
