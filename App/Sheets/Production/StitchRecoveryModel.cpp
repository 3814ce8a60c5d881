/*
 * Proposes editable objects for an imported stitch block and lets the user accept or undo the
 * proposal. The constructor copies the imported blocks, picks one and analyses it; each later
 * change of selection runs analyzeSelection() again. A fresh block goes through makePreview() in
 * the background, while an accepted one takes its stored recovery and is only redrawn. Results
 * come back through showPreview(), which ignores those for a block no longer selected. accept()
 * and restore() change the design through recoveryOperations and keep the two accepted maps in
 * step.
 */
#include "App/Sheets/Production/StitchRecoveryModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/RecoveryOperations.h"
#include "App/Kit/LatestJobs.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/ObjectKind.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

// The analysis and the redraw of an accepted recovery share this key, so isAnalyzing() reports
// both and one cancel stops either.
constexpr char recoveryPreviewJob[] = "preview";

QString recoveredKindName(const DesignObject& object)
{
    const auto raw = rawValue(object.kind());
    // The length is passed along, so the conversion does not rely on a terminating null.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString fixed(double value, int decimals)
{
    return QString::fromStdString(formatFixed(value, decimals));
}

} // namespace

StitchRecoveryModel::StitchRecoveryModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor,
                                         QObject* parent)
    : QObject(parent), editor_(editor), jobs_(std::make_unique<LatestJobs>(this, std::move(executor)))
{
    // The sources and the selection must be in place first, since analyzeSelection() looks the
    // selected block up among them.
    loadSources();
    analyzeSelection();
}

StitchRecoveryModel::~StitchRecoveryModel()
{
    // The result callbacks capture this, so the jobs are stopped while the model is still whole.
    jobs_->cancelAll();
}

void StitchRecoveryModel::close()
{
    jobs_->cancelAll();
    // The editor may already be destroyed, in which case the QPointer is null and there is no flag
    // to lower.
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::recovery, false);
}

bool StitchRecoveryModel::isAnalyzing() const
{
    return jobs_->isBusy(recoveryPreviewJob);
}

StitchRecoveryModel::Preview StitchRecoveryModel::renderPreview(const StitchRecovery::BlockRecovery& recovery,
                                                                const std::vector<ColorStop>& palette)
{
    const StitchBlock& source = recovery.original.block;
    // The recovered block takes the source's colour index, so both previews use the same palette
    // entry.
    StitchBlock recovered(source.colorIndex);
    std::int64_t recoveredStitches = 0;
    for (const auto& object : recovery.objects()) {
        // Checked for each object, so a cancelled job stops without generating the rest.
        checkCancellation();
        const StitchBlock generated = generateStitches(object, GenerationContext::defaultContext());
        recoveredStitches += generated.stitchCount();
        // The stitches of all objects are joined into one block. End stitches are left out,
        // because the end of one object would otherwise sit in the middle of the sequence.
        for (const auto& stitch : generated.stitches())
            if (stitch.kind != Stitch::Kind::end)
                recovered.append(stitch);
    }
    checkCancellation();
    const StitchScene originalScene(StitchSequence{palette, {source}});
    const StitchScene recoveredScene(StitchSequence{palette, {recovered}});
    // This scene is not drawn; it serves to fit one viewport around both blocks. If the original
    // spans 0 to 40 mm and the recovered stitches -0.3 to 40.2 mm, both images are laid out for
    // -0.3 to 40.2 mm, so shapes can be compared directly.
    const StitchScene combined(StitchSequence{palette, {source, recovered}});
    const Viewport viewport = Viewport::fitting(combined, previewWidth, previewHeight, 0.06);
    const CPUStitchRenderer renderer;
    const QSizeF size(previewWidth, previewHeight);
    Preview preview{recovery, {}, {}, recoveredStitches};
    checkCancellation();
    preview.original = renderer.render(originalScene, size, RenderOptions::defaults(), viewport);
    checkCancellation();
    preview.recovered = renderer.render(recoveredScene, size, RenderOptions::defaults(), viewport);
    checkCancellation();
    return preview;
}

std::optional<StitchRecoveryModel::Preview> StitchRecoveryModel::makePreview(const ImportedStitchObject& block,
                                                                             const std::vector<ColorStop>& palette)
{
    auto recovery = StitchRecovery::recover(block);
    // Recovery gives nothing when it was stopped; that is no finding about the block.
    checkCancellation();
    // An empty result means that nothing was recognised, which the caller reports with its own
    // message; errors and cancellation arrive as exceptions.
    if (!recovery)
        return std::nullopt;
    return renderPreview(*recovery, palette);
}

// Runs once, from the constructor. The blocks are copies, so a block stays in the list after
// accept() has replaced it in the design, and can be selected again and restored.
void StitchRecoveryModel::loadSources()
{
    sources_.clear();
    if (!editor_)
        return;
    for (const auto& object : editor_->design().objects)
        if (const auto* imported = object.as<ImportedStitchObject>())
            sources_.push_back(*imported);
    // The editor's selected object is taken when it is one of the imported blocks, otherwise the
    // first block. With no blocks the selection stays empty.
    selectedID_.reset();
    const auto selected = editor_->selectedObjectID();
    for (const auto& source : sources_)
        if (selected && source.base.id == *selected)
            selectedID_ = source.base.id;
    if (!selectedID_ && !sources_.empty())
        selectedID_ = sources_.front().base.id;
}

void StitchRecoveryModel::setSelectedID(const std::optional<Uuid>& id)
{
    if (id == selectedID_)
        return;
    selectedID_ = id;
    analyzeSelection();
}

void StitchRecoveryModel::setAcknowledged(bool on)
{
    if (on == acknowledged_)
        return;
    acknowledged_ = on;
    emit changed();
}

void StitchRecoveryModel::showPreview(const Uuid& block, Preview preview)
{
    // The selection may have moved on while the job ran. For renderAccepted() this is the only
    // such check.
    if (selectedID_ != block)
        return;
    recovery_ = std::move(preview.recovery);
    originalImage_ = std::move(preview.original);
    recoveredImage_ = std::move(preview.recovered);
    recoveredStitches_ = preview.recoveredStitches;
    imagesBlockID_ = block;
}

// Brings the panels in line with the selection. What can be shown at once is set and announced
// here; images follow when the job ends.
void StitchRecoveryModel::analyzeSelection()
{
    // The images of another block never stay on screen.
    jobs_->cancel(recoveryPreviewJob);
    originalImage_ = QImage();
    recoveredImage_ = QImage();
    imagesBlockID_.reset();
    // An accepted block is not analysed again. Its recovery is set before the drawing starts, so
    // the texts and restore() work while the images are still missing.
    if (selectedID_ && accepted_.count(*selectedID_)) {
        recovery_ = accepted_.at(*selectedID_);
        // Both maps are filled in accept() and erased in restore() together, so the count is there
        // whenever the recovery is.
        recoveredStitches_ = acceptedStitches_.at(*selectedID_);
        renderAccepted(*recovery_);
        emit changed();
        return;
    }
    recovery_.reset();
    // The acknowledgement belongs to the preview that was reviewed, so another proposal needs a
    // new one.
    acknowledged_ = false;
    actionError_.reset();
    message_ = QString::fromUtf8(analyzing);
    // setSelectedID() takes any id, so one that is not among the sources ends here with no block,
    // just as an empty selection does.
    const ImportedStitchObject* block = nullptr;
    for (const auto& source : sources_)
        if (selectedID_ && source.base.id == *selectedID_)
            block = &source;
    if (!block || !editor_) {
        message_ = QString::fromUtf8(noBlock);
        emit changed();
        return;
    }
    const Uuid id = block->base.id;
    emit changed();
    // The job owns copies of the block and the palette, so edits to the design in the meantime do
    // not reach the background work.
    jobs_->start(
        recoveryPreviewJob, [block = *block, palette = editor_->design().colors] { return makePreview(block, palette); },
        [this, id](std::optional<Preview> preview) {
            if (selectedID_ != id)
                return;
            if (!preview)
                message_ = QString::fromUtf8(nothingRecognized);
            else
                showPreview(id, std::move(*preview));
            emit changed();
        },
        [this, id](const std::exception& error) {
            // A failure of an earlier block must not overwrite the message of the one now
            // selected.
            if (selectedID_ != id)
                return;
            message_ = QStringLiteral("Recovery preview failed: ") + QString::fromStdString(editor::describe(error)) +
                       QStringLiteral(". The original block is unchanged.");
            emit changed();
        });
}

void StitchRecoveryModel::renderAccepted(const StitchRecovery::BlockRecovery& recovery)
{
    if (!editor_)
        return;
    const Uuid id = recovery.original.base.id;
    // The recovery is captured by value, because recovery_, which the argument refers to, can be
    // reset or replaced while the job runs.
    jobs_->start(
        recoveryPreviewJob, [recovery, palette = editor_->design().colors] { return renderPreview(recovery, palette); },
        [this, id](Preview preview) {
            showPreview(id, std::move(preview));
            emit changed();
        },
        [](const std::exception&) {
            // The panels say the preview is unavailable.
        });
}

QString StitchRecoveryModel::sourceTitle(std::size_t index) const
{
    if (index >= sources_.size())
        return {};
    const auto& source = sources_[index];
    return QString::fromStdString(source.base.name) +
           (accepted_.count(source.base.id) ? QStringLiteral(" · accepted") : QString());
}

bool StitchRecoveryModel::isWholeBlock() const
{
    // The size is tested before front(), which needs at least one piece. headline(), reason() and
    // fitLine() read the first proposal without further tests and rely on this result.
    return recovery_ && recovery_->pieces.size() == 1 && recovery_->pieces.front().proposal();
}

QString StitchRecoveryModel::headline() const
{
    if (!recovery_)
        return {};
    if (isWholeBlock())
        return QStringLiteral("Recovered as ") + recoveredKindName(recovery_->pieces.front().proposal()->object);
    // The pieces not recovered are counted as kept: 3 pieces with 2 recovered give "1 kept as
    // stitches".
    const auto pieces = static_cast<std::int64_t>(recovery_->pieces.size());
    const auto recovered = recovery_->recoveredCount();
    return QStringLiteral("Split into ") + QString::number(pieces) + QStringLiteral(" pieces: ") +
           QString::number(recovered) + QStringLiteral(" recovered, ") + QString::number(pieces - recovered) +
           QStringLiteral(" kept as stitches");
}

QString StitchRecoveryModel::reason() const
{
    return isWholeBlock() ? QString::fromStdString(recovery_->pieces.front().proposal()->reason) : QString();
}

QString StitchRecoveryModel::fitLine() const
{
    if (!isWholeBlock())
        return {};
    // The score is a fraction shown as a whole percentage, so 0.87 gives "87%".
    return QStringLiteral("Geometric fit: ") + fixed(recovery_->pieces.front().proposal()->fitScore * 100, 0) +
           QStringLiteral("%. This measures pattern consistency, not confidence that the original digitizing intent "
                          "was recovered.");
}

std::vector<StitchRecoveryModel::PieceRow> StitchRecoveryModel::pieceRows() const
{
    std::vector<PieceRow> rows;
    if (!recovery_)
        return rows;
    int number = 0;
    for (const auto& piece : recovery_->pieces) {
        // Counted for every piece before its type is known, so a row's number is the piece's place
        // in the block, starting at 1.
        ++number;
        if (const auto* proposal = piece.proposal()) {
            QString kind = recoveredKindName(proposal->object);
            // The kind starts the row's text and gets a capital here, while headline() uses it in
            // mid-sentence as it is. An empty string has no first character to change.
            if (!kind.isEmpty())
                kind[0] = kind[0].toUpper();
            QString text = QString::number(number) + QStringLiteral(". ") + kind + QStringLiteral(" · ") +
                           QString::number(proposal->originalStitches) + QStringLiteral(" stitches");
            // The deviation is added only when the proposal carries one; 0.3 reads "within 0.30
            // mm".
            if (proposal->verifiedDeviationMM)
                text += " · within " + fixed(*proposal->verifiedDeviationMM, 2) + " mm";
            rows.push_back({text, true, QString::fromStdString(proposal->reason)});
        } else if (const auto* kept = piece.stitches()) {
            rows.push_back({QString::number(number) + QStringLiteral(". Kept as stitches · ") +
                                QString::number(kept->block.stitchCount()) + QStringLiteral(" stitches"),
                            false,
                            {}});
        }
    }
    return rows;
}

QString StitchRecoveryModel::originalTitle() const
{
    return recovery_ ? QStringLiteral("Original · ") + QString::number(recovery_->original.block.stitchCount()) +
                           QStringLiteral(" stitches")
                     : QString();
}

QString StitchRecoveryModel::recoveredTitle() const
{
    if (!recovery_)
        return {};
    return QStringLiteral("After recovery · ") + QString::number(recoveredStitches_) + QStringLiteral(" stitches");
}

bool StitchRecoveryModel::accept()
{
    if (!recovery_ || !editor_ || isAccepted() || !acknowledged_)
        return false;
    // An empty result means success. The recovery is recorded as accepted only then, so after a
    // refusal the block still counts as not accepted and the error stays for display.
    actionError_ = recoveryOperations::acceptRecovery(*editor_, *recovery_);
    if (!actionError_) {
        accepted_[recovery_->original.base.id] = *recovery_;
        acceptedStitches_[recovery_->original.base.id] = recoveredStitches_;
    }
    emit changed();
    return !actionError_;
}

bool StitchRecoveryModel::restore()
{
    if (!recovery_ || !editor_ || !isAccepted())
        return false;
    actionError_ = recoveryOperations::restoreRecovery(*editor_, *recovery_);
    if (!actionError_) {
        // Forgetting the block makes isAccepted() false again. The proposal stays on screen, and
        // since the acknowledgement is withdrawn, accepting it once more needs a new one.
        accepted_.erase(recovery_->original.base.id);
        acceptedStitches_.erase(recovery_->original.base.id);
        acknowledged_ = false;
    }
    emit changed();
    return !actionError_;
}

} // namespace qm

#include "moc_StitchRecoveryModel.cpp"
