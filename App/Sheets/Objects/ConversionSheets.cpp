/*
 * Backs two sheets that act on the object selected when they opened, one converting a run's path
 * and one splitting a satin column between two threads. Each constructor records the editor's
 * revision and selection, and the confirming call hands that revision back to the edit operation,
 * so a design that has moved on is noticed. The blend model also copies the column and palette,
 * because its preview is built from those copies on a background job. Each new request clears the
 * old preview and starts another build, and applying needs a finished preview that matches the
 * current request.
 */
#include "App/Sheets/Objects/ConversionSheets.h"

#include <cmath>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/ConversionOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Inspector/ThreadNames.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/SatinBlend.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

PathConversionModel::PathConversionModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor)
{
    // Selection is read once, here; selecting something else later changes neither the target nor
    // runSelected_.
    if (editor) {
        revision_ = editor->revision();
        firstID_ = editor->selectedObjectID();
        const auto selected = editor->selectedObject();
        runSelected_ = firstID_ && selected && selected->kind() == DesignObjectKind::run;
        // canConvert() reads the editor's revision and read-only state, so listeners are told to
        // ask again when the design or that state changes.
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design || field == EditorField::isReadOnly)
                emit changed();
        });
    }
}

std::optional<std::string> PathConversionModel::unavailableReason() const
{
    if (!runSelected_)
        return std::string(notARunText);
    return std::nullopt;
}

void PathConversionModel::setMapping(VectorPathMapping mapping)
{
    if (mapping != mapping_) {
        mapping_ = mapping;
        emit changed();
    }
}

void PathConversionModel::setJoin(PolygonGeometry::Join join)
{
    if (join != join_) {
        join_ = join;
        emit changed();
    }
}

void PathConversionModel::setCap(PolygonGeometry::Cap cap)
{
    if (cap != cap_) {
        cap_ = cap;
        emit changed();
    }
}

// Stores the width unchecked, so a half-typed value such as 0.05 is kept and canConvert() turns
// the action off until it is in range.
void PathConversionModel::setWidthMM(double width)
{
    if (!(width == widthMM_)) {
        widthMM_ = width;
        emit changed();
    }
}

bool PathConversionModel::designChanged() const
{
    return editor_ && editor_->revision() != revision_;
}

// The width must lie from 0.1 to 100 mm inclusive: the initial 2.0 passes, 0.05 and 101 do not,
// nor does a NaN or an infinity.
bool PathConversionModel::canConvert() const
{
    return editor_ && firstID_ && runSelected_ && !editor_->isReadOnly() && !designChanged() && std::isfinite(widthMM_) &&
           widthMM_ >= 0.1 && widthMM_ <= 100;
}

// Repeats just the checks that guard the dereferences below; a refusal by the edit operation
// itself ends up in error(), whereas these early returns leave error() as it was.
bool PathConversionModel::convert()
{
    if (!editor_ || !firstID_ || !runSelected_)
        return false;
    // The editor leaves its own sentence on refusal; an earlier one is not this refusal's.
    editor_->setError(std::nullopt);
    if (conversionOperations::convertPath(*editor_, revision_, *firstID_, mapping_, widthMM_, join_, cap_)) {
        error_.reset();
        emit changed();
        return true;
    }
    // The stale-design sentence stands in when the operation refused without leaving a message in
    // the editor, so a refusal at this point always has a text.
    error_ = editor_->lastError().value_or(std::string(conversionOperations::convertPathStale));
    emit changed();
    return false;
}

void PathConversionModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::pathConversion, false);
}

// Takes everything by reference to values the caller owns and touches no model state, which lets
// it run on a worker thread.
SatinBlendModel::Preview SatinBlendModel::buildPreview(const SatinObject& source, const std::vector<ColorStop>& colors,
                                                       const Uuid& secondID, const Request& request)
{
    Preview preview;
    preview.objects = SatinBlend::make(source, request.color, secondID, request.start, request.end);
    // The temporary design holds just the blended objects, so image and stitch count cover the
    // blend and not the rest of the user's design. It gets the whole palette so that the objects'
    // colour indices still point at the right threads.
    const Design design(Uuid::random(), "Blend preview", colors, preview.objects, std::nullopt,
                        DesignMetadata{});
    const auto generated = generateDetailedSequence(design, GenerationContext::defaultContext());
    // Checked between the expensive stages, so a cancelled build stops before rendering and,
    // further down, before its result is handed over.
    checkCancellation();
    const StitchScene scene(generated.sequence);
    const RenderOptions options(RenderBackground::color({0.30f, 0.31f, 0.33f, 1.0f}), 0.5f, false, 0.05);
    preview.image = CPUStitchRenderer().render(scene, QSizeF(840, 400), options);
    checkCancellation();
    for (const auto& block : generated.sequence.blocks)
        preview.stitchCount += block.stitchCount();
    return preview;
}

// secondID_ is drawn once per sheet, so every rebuilt preview gives the second object the same id.
SatinBlendModel::SatinBlendModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), secondID_(Uuid::random()), jobs_(this, std::move(executor))
{
    if (editor) {
        revision_ = editor->revision();
        colors_ = editor->design().colors;
        const auto selected = editor->selectedObject();
        if (selected)
            if (const auto* satin = selected->as<SatinObject>())
                source_ = *satin;
        const std::int64_t own = selected ? selected->base().colorIndex : -1;
        // Preselects the first palette entry that is not the column's own: with three threads and
        // a column on 0 it picks 1, with a column on 1 it picks 0. It stays -1 if there is no
        // other thread, which startPreview() treats as nothing to build.
        request_.color = -1;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(colors_.size()); ++i)
            if (i != own) {
                request_.color = i;
                break;
            }
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design || field == EditorField::isReadOnly)
                emit changed();
        });
    }
    startPreview();
}

SatinBlendModel::~SatinBlendModel()
{
    // The job callbacks capture this model, so outstanding work is cancelled before its members go
    // away.
    jobs_.cancelAll();
}

bool SatinBlendModel::isAvailable() const
{
    return !unavailableReason();
}

std::optional<std::string> SatinBlendModel::unavailableReason() const
{
    if (!source_)
        return std::string(noSatinText);
    if (colors_.size() < 2)
        return std::string(fewThreadsText);
    return std::nullopt;
}

// An unchanged request returns early, which keeps a finished preview from being thrown away and
// built again.
void SatinBlendModel::setRequest(const Request& request)
{
    if (request == request_)
        return;
    request_ = request;
    startPreview();
}

// Clears the previous result and announces it before starting, so no view goes on showing a
// picture of older choices. The job captures copies, since the members may change while it runs.
void SatinBlendModel::startPreview()
{
    const Request request = request_;
    preview_.reset();
    reviewed_.reset();
    failure_.reset();
    emit changed();
    // The colour must be a valid palette index; otherwise the build for the previous request is
    // cancelled too, so it cannot deliver late.
    if (!source_ || request.color < 0 || request.color >= static_cast<std::int64_t>(colors_.size())) {
        jobs_.cancel("preview");
        return;
    }
    jobs_.start(
        "preview",
        [source = *source_, colors = colors_, secondID = secondID_, request] {
            return buildPreview(source, colors, secondID, request);
        },
        [this, request](Preview preview) {
            // A result is kept only if its request is still the current one; the failure callback
            // applies the same test, so an old error cannot hide a newer preview.
            if (!(request == request_))
                return;
            preview_ = std::move(preview);
            reviewed_ = request;
            emit changed();
        },
        [this, request](const std::exception& error) {
            if (!(request == request_))
                return;
            failure_ = editor::describe(error);
            emit changed();
        });
}

// Keeps the palette index beside each label because the list skips the column's own thread: with
// three threads and a column on 1, the entries are 0 and 2, so list position and index differ.
std::vector<std::pair<std::int64_t, std::string>> SatinBlendModel::secondThreads() const
{
    std::vector<std::pair<std::int64_t, std::string>> threads;
    const std::int64_t own = source_ ? source_->base.colorIndex : -1;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(colors_.size()); ++i)
        if (i != own)
            threads.emplace_back(i, colorStopDisplayName(colors_[static_cast<std::size_t>(i)], i));
    return threads;
}

std::string SatinBlendModel::firstThreadText() const
{
    if (!source_)
        return {};
    const auto index = source_->base.colorIndex;
    // A column whose colour index lies outside the copied palette is shown by its object name
    // instead.
    if (index >= 0 && index < static_cast<std::int64_t>(colors_.size()))
        return "First thread: " + colorStopDisplayName(colors_[static_cast<std::size_t>(index)], index);
    return "First thread: " + source_->base.name;
}

std::string SatinBlendModel::spacingText() const
{
    return "The second thread supplies the remaining coverage. Base row spacing: " +
           formatFixed(source_ ? source_->parameters.density : 0, 2) + " mm.";
}

// The returned pointer aims into preview_, so it is good only until the next startPreview() resets
// it.
const SatinBlendModel::Preview* SatinBlendModel::currentPreview() const
{
    return preview_ && reviewed_ == request_ ? &*preview_ : nullptr;
}

bool SatinBlendModel::designChanged() const
{
    return editor_ && editor_->revision() != revision_;
}

bool SatinBlendModel::canApply() const
{
    return editor_ && isAvailable() && currentPreview() && !designChanged() && !editor_->isReadOnly();
}

// Applies the very objects that were previewed rather than building them again, and passes the
// opening revision so the operation can refuse a changed design.
bool SatinBlendModel::apply()
{
    const auto* preview = currentPreview();
    if (!editor_ || !source_ || !preview)
        return false;
    editor_->setError(std::nullopt);
    if (conversionOperations::applySatinBlend(*editor_, revision_, preview->objects, source_->base.id))
        return true;
    failure_ = editor_->lastError().value_or(std::string(conversionOperations::satinBlendStale));
    emit changed();
    return false;
}

// Cancels the build first, since nobody will look at its result once the sheet is hidden.
void SatinBlendModel::close()
{
    jobs_.cancelAll();
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::satinBlend, false);
}

} // namespace qm

#include "moc_ConversionSheets.cpp"
