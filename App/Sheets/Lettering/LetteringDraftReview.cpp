/*
 * Lays out, stitches and draws one lettering and keeps the result of the request asked for last.
 * Control runs from start(), which issues a request with a fresh id, through the static review(),
 * which touches no member and so can run on another thread, to finish(), which stores an output or
 * an error sentence only while that id is current. Proposals pass through strategyPreview(), which
 * shares drawnBlock() with the main drawing, so both choose their ground and refuse empty
 * stitching in the same way.
 */
#include "App/Sheets/Lettering/LetteringDraftReview.h"

#include <QColor>

#include "App/Editor/EditorSupport.h"
#include "App/Sheets/Kit/LetteringSourceGeometry.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/LetteringAlternatives.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringSizeAssessment.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Checks/LetteringStrategyForFabric.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

// The sequence stays beside the scene because callers read stitch counts, jump counts and sewn
// bounds from it after drawing.
struct Drawn {
    StitchSequence sequence;
    StitchScene scene;
    RenderOptions options;
};

// The block as the only block of a sequence of the palette, its scene, and the render options
// of the review's images (ground by the thread colour, 0.5 mm thread, 5 % padding).
Drawn drawnBlock(StitchBlock block, const std::vector<ColorStop>& colors, const char* emptyRefusal)
{
    Drawn drawn;
    drawn.sequence.colors = colors;
    drawn.sequence.blocks.push_back(std::move(block));
    drawn.scene = StitchScene(drawn.sequence);
    // A block can have stitches and still give the scene nothing to draw, so both are tested
    // before any image is made.
    if (drawn.sequence.blocks.front().stitchCount() < 1 || drawn.scene.segments().empty())
        throw GenerationError::invalidParameter(emptyRefusal);
    // Without scene colours the ground is chosen as for black thread, which gives the light grey.
    const auto& sceneColors = drawn.scene.colors();
    const QColor ground = sceneColors.empty()
                              ? LetteringDraftReview::backgroundFor(0, 0, 0)
                              : LetteringDraftReview::backgroundFor(sceneColors[0].r, sceneColors[0].g, sceneColors[0].b);
    drawn.options = RenderOptions(
        RenderBackground::color(Float4{float(ground.redF()), float(ground.greenF()), float(ground.blueF()), 1}), 0.5f,
        false, 0.05);
    return drawn;
}

// Runs an optional part of the review: a cancellation ends the whole review, any other error
// becomes the part's sentence.
template <typename Part>
std::optional<std::string> optionalPart(Part part)
{
    try {
        part();
        return std::nullopt;
    } catch (const CancellationError&) {
        // This handler must stay ahead of the general one, so that a cancellation is not turned
        // into a sentence and the review does not carry on.
        throw CancellationError();
    } catch (const std::exception& error) {
        return editor::describe(error);
    }
}

} // namespace

LetteringDraftReview::LetteringDraftReview(QObject* parent) : QObject(parent) {}

std::optional<LetteringObject> LetteringDraftReview::reviewedLettering() const
{
    if (reviewing_ || !request_)
        return std::nullopt;
    return request_->text;
}

LetteringDraftReview::Request LetteringDraftReview::start(const LetteringObject& lettering)
{
    reset();
    request_ = Request{Uuid::random(), lettering};
    reviewing_ = true;
    emit changed();
    return *request_;
}

void LetteringDraftReview::reset()
{
    // Taken before the members are cleared, so that resetting an already empty review emits
    // nothing.
    const bool was = request_ || output_ || failure_ || reviewing_;
    request_.reset();
    output_.reset();
    failure_.reset();
    reviewing_ = false;
    if (was)
        emit changed();
}

void LetteringDraftReview::finish(const Request& request, Result result)
{
    // A late result is dropped here: if request A is replaced by B before A ends, A's id no longer
    // matches. After reset() there is no request, so nothing is accepted.
    if (!request_ || request_->id != request.id)
        return;
    reviewing_ = false;
    if (auto* output = std::get_if<Output>(&result))
        output_ = std::move(*output);
    else
        failure_ = std::get<std::string>(std::move(result));
    emit changed();
}

QColor LetteringDraftReview::backgroundFor(double red, double green, double blue)
{
    // Green weighs most: pure yellow (1, 1, 0) gives 0.9278 and the dark ground, pure green gives
    // 0.7152 and the light one. Exactly 0.75 stays light.
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance > 0.75 ? QColor::fromRgbF(0.18f, 0.20f, 0.23f) : QColor::fromRgbF(0.8f, 0.8f, 0.8f);
}

LetteringDraftReview::StrategyPreview LetteringDraftReview::strategyPreview(const LetteringObject& lettering,
                                                                            const std::vector<ColorStop>& colors)
{
    checkCancellation();
    auto drawn = drawnBlock(LetteringLayout::generate(lettering, GenerationContext::defaultContext()), colors,
                            noProposalStitchesRefusal);
    QImage image = CPUStitchRenderer().render(drawn.scene, QSizeF(proposalWidth, proposalHeight), drawn.options);
    checkCancellation();
    const Bounds sewn = drawn.sequence.sewnBounds();
    const auto& block = drawn.sequence.blocks.front();
    // Sewn bounds are in tenths of a millimetre: minX -150 and maxX 450 give 60.0 mm. Widening to
    // 64 bits before subtracting keeps extreme coordinates from overflowing.
    return StrategyPreview{lettering, std::move(image), block.stitchCount(),
                           double(std::int64_t(sewn.maxX) - sewn.minX) / 10.0,
                           double(std::int64_t(sewn.maxY) - sewn.minY) / 10.0};
}

LetteringDraftReview::Output LetteringDraftReview::review(const LetteringObject& lettering,
                                                          const std::optional<std::string>& fabricID,
                                                          const std::vector<ColorStop>& colors)
{
    checkCancellation();
    const auto objects = LetteringLayout::objects(lettering, false);
    Output output;
    output.paths = sourceGeometryPaths(objects, true);
    output.componentCount = static_cast<std::int64_t>(objects.size());
    // One path of two points is enough to go on; an empty list is refused too. Testing before
    // generation gives unusable text its own sentence instead of the one about stitches.
    if (std::none_of(output.paths.begin(), output.paths.end(), [](const Polyline& p) { return p.points.size() >= 2; }))
        throw GenerationError::invalidParameter(noOutlineRefusal);

    auto drawn = drawnBlock(LetteringLayout::generate(lettering, GenerationContext::defaultContext()), colors,
                            noStitchesRefusal);
    checkCancellation();
    const CPUStitchRenderer renderer;
    output.stitchImage = renderer.render(drawn.scene, QSizeF(imageWidth, imageHeight), drawn.options);
    checkCancellation();
    // The same scene is drawn again with only this option changed, so the image without travel has
    // to be rendered before this line.
    drawn.options.showJumps = true;
    output.travelImage = renderer.render(drawn.scene, QSizeF(imageWidth, imageHeight), drawn.options);
    output.stitchCount = drawn.sequence.blocks.front().stitchCount();
    output.jumpCount = drawn.sequence.blocks.front().jumpCount();
    checkCancellation();

    output.checkFailure = optionalPart([&] { output.quality = LetteringReview::inspect(lettering, fabricID); });
    checkCancellation();

    const double minimum = FabricPreset::named(fabricID).minimumTextHeightMM;
    const auto recommended = recommendLetteringStrategy(lettering, fabricID);
    // With no changed characters both the preview and the explanation stay absent.
    if (recommended.changedCharacters >= 1) {
        output.recommendedPreview = strategyPreview(recommended.object, colors);
        output.recommendation = recommended.explanation;
    }

    // Strictly below: a size equal to the preset's minimum gets no proposal.
    // LetteringPropertiesModel::smallTextWarning() makes the same comparison.
    if (LetteringSizeAssessment(lettering, minimum).conservativeHeightMM < minimum) {
        // The preview is made before the lettering is stored, so an alternative that cannot be
        // drawn is not offered; the failure then holds the reason.
        output.startingSizeFailure = optionalPart([&] {
            auto larger = LetteringAlternatives::startingSize(lettering, minimum);
            output.startingSizePreview = strategyPreview(larger, colors);
            output.startingSize = std::move(larger);
        });
        if (output.startingSizeFailure) {
            output.startingSize.reset();
            output.startingSizePreview.reset();
        }
    }

    const bool allRuns =
        std::all_of(objects.begin(), objects.end(), [](const DesignObject& o) { return o.as<RunObject>() != nullptr; });
    // Lettering already made wholly of run objects has nothing to convert, so preview and failure
    // both stay absent.
    if (!allRuns)
        output.runOutlineFailure = optionalPart([&] {
            output.runOutlinePreview = strategyPreview(LetteringAlternatives::runOutlines(lettering), colors);
        });
    return output;
}

} // namespace qm

#include "moc_LetteringDraftReview.cpp"
