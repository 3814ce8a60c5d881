/*
 * Keeps the input of the resize sheet, turns percentages or millimetres into one factor per axis,
 * and applies them to the chosen objects. A setter stores its value, brings the linked axis along
 * where there is one, and restarts the trial review if the outcome can differ. The review's signal
 * is passed on as changed, and canResize() waits for its report. Two measures run through the
 * arithmetic: the outline, which scales, and the sewn extent, which is the outline plus a margin
 * that does not. resize() builds its own request from the current fields and hands the editor
 * operation the revision the last review was started on.
 */
#include "App/Sheets/Artwork/ResizeSheetModel.h"

#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/ResizeOperations.h"
#include "App/Kit/Formatting.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

// The limits apply to the size of the factor, not its sign: -0.5 passes, while 0, 0.005, 150 and
// NaN do not.
bool usableFactor(double factor)
{
    return std::isfinite(factor) && std::fabs(factor) >= 0.01 && std::fabs(factor) <= 100;
}

// The size the request sews the ids at: the resized copy generated as the scene is; none when
// it cannot be made.
std::optional<FBounds> sewnAfter(const Design& design, const resizeOperations::ResizeRequest& request)
{
    try {
        const auto resized = resizeOperations::resized(design, request).first;
        const StitchScene scene(generateDetailedSequence(resized, GenerationContext::defaultContext()));
        return resizeOperations::sewnBounds(resized, &scene, request.ids);
    } catch (const std::exception&) {
        // An empty result ends the correction loop in resize(), which goes on with the factors it
        // has by then.
        return std::nullopt;
    }
}

} // namespace

ResizeSheetModel::ResizeSheetModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), review_(new ResizeReviewModel(std::move(executor), this))
{
    if (editor_) {
        ids_ = resizeOperations::defaultIDs(editor_->design(), editor_->selectedObjectIDs());
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design) {
                // The fields are left alone here, but the factors are worked out again, since the
                // same millimetres can mean another factor once the objects differ.
                scheduleReview();
                emit changed();
            } else if (field == EditorField::scene) {
                // The sewn size is measured on the scene: a scene that arrives after the sheet
                // opened gives the size the fields start from.
                if (!fieldsEdited_)
                    resetFields();
                scheduleReview();
                emit changed();
            } else if (field == EditorField::isReadOnly) {
                // Read-only state enters only canResize(), so views are told but no new review is
                // needed.
                emit changed();
            }
        });
    }
    connect(review_, &ResizeReviewModel::changed, this, &ResizeSheetModel::changed);
    // The fields are filled before the first review because scale() reads them.
    resetFields();
    scheduleReview();
}

ResizeSheetModel::~ResizeSheetModel()
{
    // review_ is a child object and is deleted only after this body, so its job is stopped here
    // while both objects still exist.
    review_->cancel();
}

// ---- Settings -------------------------------------------------------------------------------

void ResizeSheetModel::setIDs(std::set<Uuid> ids)
{
    if (ids == ids_)
        return;
    // Sizes typed for the earlier selection mean nothing for the new one, so the fields return to
    // 100 percent and the new sewn size.
    ids_ = std::move(ids);
    resetFields();
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setChecked(const Uuid& id, bool checked)
{
    if (!editor_)
        return;
    // Only ticking depends on the object; unticking goes through even when it is locked or no
    // longer in the design.
    const auto object = editor_->design().object(id);
    // A locked object's box is disabled; a ticking that reaches here anyway changes nothing.
    if (checked && (!object || object->base().locked))
        return;
    // The change is made on a copy because setIDs() compares with ids_ and would return early if
    // ids_ had been edited in place.
    auto ids = ids_;
    if (checked)
        ids.insert(id);
    else
        ids.erase(id);
    setIDs(std::move(ids));
}

void ResizeSheetModel::selectAllUnlocked()
{
    if (editor_)
        setIDs(visibleUnlockedIDs(editor_->design()));
}

void ResizeSheetModel::setInMillimetres(bool on)
{
    if (on == inMillimetres_)
        return;
    // Nothing is converted between the units. With 50 percent entered and an untouched width of 80
    // mm, switching to millimetres asks for 80 mm again, so the factors change and the review must
    // rerun.
    inMillimetres_ = on;
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setPercentX(double value)
{
    if (value == percentX_)
        return;
    percentX_ = value;
    // From here on a newly arrived scene no longer resets the fields, so the typed value survives
    // until the selection changes.
    fieldsEdited_ = true;
    // The other axis must be linked before the review is scheduled, or the review would run with
    // its old value.
    linkFromFirstAxis();
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setPercentY(double value)
{
    if (value == percentY_)
        return;
    percentY_ = value;
    fieldsEdited_ = true;
    linkFromSecondAxis();
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setWidthMM(double value)
{
    if (value == widthMM_)
        return;
    widthMM_ = value;
    fieldsEdited_ = true;
    linkFromFirstAxis();
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setHeightMM(double value)
{
    if (value == heightMM_)
        return;
    heightMM_ = value;
    fieldsEdited_ = true;
    linkFromSecondAxis();
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setLinked(bool on)
{
    if (on == linked_)
        return;
    linked_ = on;
    if (on) {
        // Switching the link on makes the first axis lead. If the second already agrees, the
        // factors stay the same and the running or finished review remains valid.
        const auto before = std::make_pair(percentY_, heightMM_);
        linkFromFirstAxis();
        if (before != std::make_pair(percentY_, heightMM_))
            scheduleReview();
    }
    emit changed();
}

void ResizeSheetModel::setMode(ResizeMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setApplyUnderlay(bool on)
{
    if (on == applyUnderlay_)
        return;
    // No review is restarted for this choice; resize() reads the flag when it builds its own
    // request.
    applyUnderlay_ = on;
    emit changed();
}

void ResizeSheetModel::setAdaptLetteringUnderlay(bool on)
{
    if (on == adaptLetteringUnderlay_)
        return;
    adaptLetteringUnderlay_ = on;
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setChangeSpacing(bool on)
{
    if (on == changeSpacing_)
        return;
    changeSpacing_ = on;
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::setTargetSpacing(double value)
{
    if (value == targetSpacing_)
        return;
    targetSpacing_ = value;
    scheduleReview();
    emit changed();
}

void ResizeSheetModel::resetFields()
{
    syncing_ = true;
    fieldsEdited_ = false;
    percentX_ = 100;
    percentY_ = 100;
    const auto box = extent();
    // With no extent both sizes become 0, and scale() then gives no factors either, so no review
    // starts.
    widthMM_ = box ? box->width() : 0;
    heightMM_ = box ? box->height() : 0;
    syncing_ = false;
}

void ResizeSheetModel::linkFromFirstAxis()
{
    if (!linked_ || syncing_)
        return;
    syncing_ = true;
    if (inMillimetres_) {
        // The same factor on both outlines: the height sewn at the factor the width asks for.
        const auto box = extent();
        const auto shape = outline();
        if (box && shape && shape->width() > 0) {
            // The margin is taken off before dividing and added back unscaled. With an outline of
            // 50 × 30 mm sewn at 52 × 31 mm, a width of 102 gives (102 - 2) / 50 = 2, and the
            // height becomes 30 * 2 + 31 - 30 = 61.
            const double factor = (widthMM_ - (box->width() - shape->width())) / shape->width();
            heightMM_ = shape->height() * factor + box->height() - shape->height();
        }
    } else {
        percentY_ = percentX_;
    }
    syncing_ = false;
}

void ResizeSheetModel::linkFromSecondAxis()
{
    if (!linked_ || syncing_)
        return;
    syncing_ = true;
    if (inMillimetres_) {
        const auto box = extent();
        const auto shape = outline();
        if (box && shape && shape->height() > 0) {
            // The reverse of linkFromFirstAxis(): in its example a height of 61 gives (61 - 1) /
            // 30 = 2 and leads back to a width of 102.
            const double factor = (heightMM_ - (box->height() - shape->height())) / shape->height();
            widthMM_ = shape->width() * factor + box->width() - shape->width();
        }
    } else {
        percentX_ = percentY_;
    }
    syncing_ = false;
}

void ResizeSheetModel::scheduleReview()
{
    if (closed_)
        return;
    const auto factors = scale();
    if (!editor_ || !factors || ids_.empty()) {
        // Cancelling also drops the finished report, so canResize() cannot rely on one made for
        // input that is no longer usable.
        review_->cancel();
        return;
    }
    review_->cancel();
    // Recorded together with the design copy handed over below, so the revision and the report
    // describe the same state.
    reviewedRevision_ = editor_->revision();
    resizeOperations::ResizeRequest request{ids_,           factors->first, factors->second, mode_, targetSpacingMM(),
                                            adaptLetteringUnderlay_, applyUnderlay_};
    review_->review(editor_->design(), std::move(request));
}

// ---- Derived values -----------------------------------------------------------------------

std::vector<ResizeSheetModel::Row> ResizeSheetModel::rows() const
{
    return editor_ ? objectChecklistRows(editor_->design(), ids_) : std::vector<Row>{};
}

std::string ResizeSheetModel::countText() const
{
    return std::to_string(ids_.size()) + " selected";
}

std::optional<FBounds> ResizeSheetModel::extent() const
{
    if (!editor_ || ids_.empty())
        return std::nullopt;
    // Measures what is sewn, margin included, whereas outline() measures the object shapes alone.
    return resizeOperations::sewnBounds(editor_->design(), editor_->scene().get(), ids_);
}

std::optional<FBounds> ResizeSheetModel::outline() const
{
    if (!editor_ || ids_.empty())
        return std::nullopt;
    return selectionBounds(editor_->design(), ids_);
}

std::string ResizeSheetModel::currentSizeText() const
{
    const auto box = extent();
    if (!box)
        return noExtentText;
    return "Current: " + formatFixed(box->width(), 1) + " × " + formatFixed(box->height(), 1) + " mm";
}

std::optional<std::pair<double, double>> ResizeSheetModel::scale() const
{
    const auto box = extent();
    const auto shape = outline();
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes;
    // the divisions below rely on it.
    if (!box || !shape || !(box->width() > 0) || !(box->height() > 0) || !(shape->width() > 0) ||
        !(shape->height() > 0))
        return std::nullopt;
    // The outlines scale; what the stitches add around them (pull compensation, satin edges)
    // stays as it is. A size in millimetres is the sewn size, so the factor scales the outline
    // to the size less that margin.
    const double x = inMillimetres_ ? (widthMM_ - (box->width() - shape->width())) / shape->width() : percentX_ / 100;
    const double y =
        inMillimetres_ ? (heightMM_ - (box->height() - shape->height())) / shape->height() : percentY_ / 100;
    if (!usableFactor(x) || !usableFactor(y))
        return std::nullopt;
    return std::make_pair(x, y);
}

std::optional<std::string> ResizeSheetModel::newSizeText() const
{
    const auto factors = scale();
    const auto box = extent();
    const auto shape = outline();
    if (!factors || !box || !shape)
        return std::nullopt;
    // A negative factor still yields a positive size: an outline of 50 mm sewn at 52 mm and scaled
    // by -0.5 reads 25 + 2 = 27.0 mm.
    const double width = std::fabs(shape->width() * factors->first) + box->width() - shape->width();
    const double height = std::fabs(shape->height() * factors->second) + box->height() - shape->height();
    return "New size: " + formatFixed(width, 1) + " × " + formatFixed(height, 1) + " mm";
}

std::optional<double> ResizeSheetModel::targetSpacingMM() const
{
    return changeSpacing_ ? std::optional<double>(targetSpacing_) : std::nullopt;
}

bool ResizeSheetModel::hasImportedBlocks() const
{
    if (!editor_)
        return false;
    for (const auto& object : editor_->design().objects)
        if (ids_.contains(object.id()) && object.kind() == DesignObject::Kind::importedStitches)
            return true;
    return false;
}

bool ResizeSheetModel::hasLettering() const
{
    if (!editor_)
        return false;
    for (const auto& object : editor_->design().objects)
        if (ids_.contains(object.id()) && object.kind() == DesignObject::Kind::lettering)
            return true;
    return false;
}

std::string ResizeSheetModel::modeExplanation() const
{
    // The mode's own explanation is shown only when the selection holds imported stitches;
    // otherwise the text is the one about regeneration.
    if (!hasImportedBlocks())
        return regenerationText;
    return std::string(explanation(mode_));
}

std::optional<std::string> ResizeSheetModel::underlayChoiceText() const
{
    const auto& report = review_->report();
    if (!report || report->underlaySuggestions.empty())
        return std::nullopt;
    const auto count = report->underlaySuggestions.size();
    return "Apply the suggested underlay to " +
           (count == 1 ? std::string("this column") : "these " + std::to_string(count) + " columns");
}

std::string ResizeSheetModel::recordCountText() const
{
    const auto& report = review_->report();
    if (!report)
        return {};
    return recordCountText(report->recordsBefore, report->recordsAfter, QLocale());
}

std::string ResizeSheetModel::recordCountText(std::int64_t before, std::int64_t after, const QLocale& locale)
{
    return formatInteger(before, locale).toStdString() + " → " + formatInteger(after, locale).toStdString() +
           " stitch records";
}

// ---- Actions ------------------------------------------------------------------------------

bool ResizeSheetModel::canResize() const
{
    // Starting a review clears the old report, so this stays false from a change that restarts it
    // until the new report arrives.
    return editor_ && scale() && !ids_.empty() && !review_->failure() && review_->report() &&
           !review_->isReviewing() && !editor_->isReadOnly();
}

bool ResizeSheetModel::resize()
{
    const auto factors = scale();
    // This early exit leaves error_ as it was and emits nothing.
    if (!editor_ || !factors)
        return false;
    resizeOperations::ResizeRequest request{ids_,           factors->first, factors->second, mode_, targetSpacingMM(),
                                            adaptLetteringUnderlay_, applyUnderlay_};
    // A size in millimetres is reached as it sews: fills and satins do not grow exactly with
    // their outlines, so the factors are corrected on the resized stitches until the sewn size
    // is the one asked for to a hundredth of a millimetre (a few passes at most).
    if (const auto shape = outline(); inMillimetres_ && shape && request.scaleX > 0 && request.scaleY > 0) {
        // Every pass generates the stitches of the whole resized design again on the calling
        // thread, hence the small fixed limit.
        for (int pass = 0; pass < 4; ++pass) {
            const auto measured = sewnAfter(editor_->design(), request);
            if (!measured)
                break;
            const double dx = widthMM_ - measured->width();
            const double dy = heightMM_ - measured->height();
            if (std::fabs(dx) < 0.004 && std::fabs(dy) < 0.004)
                break;
            auto corrected = request;
            // The remaining error is spread over the outline: if 102 mm is wanted, 101.5 mm is
            // measured and the outline is 50 mm wide, the factor grows by 0.5 / 50 = 0.01. Each
            // axis is corrected by itself, so linked factors may end slightly apart.
            corrected.scaleX += dx / shape->width();
            corrected.scaleY += dy / shape->height();
            // Leaving here keeps the last usable request instead of the rejected correction.
            if (!usableFactor(corrected.scaleX) || !usableFactor(corrected.scaleY))
                break;
            request = std::move(corrected);
        }
    }
    auto result = resizeOperations::resizeSelection(*editor_, reviewedRevision_, request);
    if (result.report) {
        error_.reset();
        emit changed();
        return true;
    }
    // The operation's own refusal comes first, then the editor's last error, then a fixed
    // sentence, so a failure always sets error_.
    if (!result.refusal.empty())
        error_ = result.refusal;
    else
        error_ = editor_->lastError().value_or(std::string(resizeOperations::fallbackRefusal));
    emit changed();
    return false;
}

void ResizeSheetModel::close()
{
    // Set before anything else because editor signals can still arrive after closing, and
    // scheduleReview() must then start nothing.
    closed_ = true;
    review_->cancel();
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::resize, false);
}

} // namespace qm

#include "moc_ResizeSheetModel.cpp"
