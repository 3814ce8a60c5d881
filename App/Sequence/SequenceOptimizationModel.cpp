/*
 * Runs the optimizer on a copy of the design as a background job and presents its result as a
 * state, texts and two order lists. The constructor starts the first analysis; each outcome fills
 * either the proposal or the failure and emits changed(). Whether a proposal is still current is
 * not stored but found by comparing the design it was made from with the live one. The lists are
 * built from the proposal's own copy, so they stay consistent while the editor moves on.
 */
#include "App/Editor/SequenceOperations.h"
#include "App/Sequence/SequenceOptimizationModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Kit/Formatting.h"
#include "App/Sessions/EditorScreenModel.h"

namespace qm {

namespace {
// Every analysis uses this one key, which is what makes a new start replace the running one.
constexpr const char* jobKey = "suggest";
}

SequenceOptimizationModel::SequenceOptimizationModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor,
                                                     Suggest suggest, QObject* parent)
    : QObject(parent), editor_(editor), suggest_(suggest ? std::move(suggest) : Suggest(&SequenceOptimizer::suggest)),
      jobs_(this, std::move(executor))
{
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            // A design change can turn a ready proposal into an outdated one without any field
            // here changing, so views must be told to read the state again.
            if (field == EditorField::design || field == EditorField::lastError)
                emit changed();
        });
    analyze();
}

// jobs_ is the last member and so is destroyed first, before the fields its callbacks write to.
SequenceOptimizationModel::~SequenceOptimizationModel() = default;

void SequenceOptimizationModel::analyze()
{
    // The old outcome is cleared and announced before the job starts, so the sheet shows progress
    // instead of a stale proposal.
    proposal_.reset();
    failure_.reset();
    selectedID_.reset();
    emit changed();
    if (!editor_)
        return;
    // The new analysis cancels the running one; only the latest revision's outcome arrives.
    jobs_.start(
        jobKey, [suggest = suggest_, design = editor_->design()] { return suggest(design); },
        [this](SequenceOptimizer::Proposal proposal) {
            proposal_ = std::move(proposal);
            emit changed();
        },
        [this](const std::exception& error) {
            failure_ = QString::fromStdString(editor::describe(error));
            emit changed();
        });
}

void SequenceOptimizationModel::analyzeAgain()
{
    // The first analysis runs at revision 0; only repeats count up.
    ++revision_;
    analyze();
}

void SequenceOptimizationModel::close()
{
    jobs_.cancelAll();
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::sequenceOptimization, false);
}

void SequenceOptimizationModel::selectRow(const Uuid& id)
{
    if (selectedID_ == id)
        return;
    selectedID_ = id;
    emit changed();
}

bool SequenceOptimizationModel::isOutOfDate() const
{
    // Compares the designs themselves, not revision numbers, so a proposal is current again once
    // the design equals the analysed one.
    return proposal_ && editor_ && !(proposal_->original == editor_->design());
}

bool SequenceOptimizationModel::canApply() const
{
    return proposal_ && proposal_->hasChanges() && !isOutOfDate();
}

SequenceOptimizationModel::State SequenceOptimizationModel::state() const
{
    // The proposal is looked at before the failure. After a refused apply both are set, and the
    // state remains that of the proposal while failure() carries the message.
    if (!proposal_)
        return failure_ ? State::failed : State::analysing;
    if (isOutOfDate())
        return State::outOfDate;
    return proposal_->hasChanges() ? State::ready : State::nothingToImprove;
}

bool SequenceOptimizationModel::apply()
{
    if (!proposal_ || !editor_)
        return false;
    if (sequenceOperations::applySequenceProposal(*editor_, editor_->revision(), *proposal_))
        return true;
    // Uses the editor's own error when it has one, else a fixed text. The proposal is kept.
    failure_ = QString::fromStdString(editor_->lastError().value_or("No changes to apply."));
    emit changed();
    return false;
}

QString SequenceOptimizationModel::headline() const
{
    if (!proposal_)
        return {};
    return QString::fromUtf8(proposal_->hasChanges() ? readyHeadline : noChangeHeadline);
}

QString SequenceOptimizationModel::countText(std::int64_t count) { return QString::number(count); }

QString SequenceOptimizationModel::travelText(double mm) { return QString::asprintf("%.1f", mm) + " mm"; }

QString SequenceOptimizationModel::constraintLine() const
{
    if (!proposal_)
        return {};
    return formatCount(proposal_->overlapConstraints, "possible-overlap constraint", "possible-overlap constraints") +
           QStringLiteral(" · ") + formatCount(proposal_->barrierCount, "fixed object", "fixed objects");
}

// Indexes the analysed objects by id once, then walks the given order. An id found at index 4 with
// colour index 1, listed first, gets position 1 and the caption "Thread 2 · originally 5".
std::vector<SequenceOptimizationModel::Row> SequenceOptimizationModel::rows(const std::vector<Uuid>& ids,
                                                                            const QString& listTitle) const
{
    std::vector<Row> out;
    if (!proposal_)
        return out;
    const auto& original = proposal_->original;
    std::map<Uuid, std::size_t> analysed;
    for (std::size_t i = 0; i < original.objects.size(); ++i)
        analysed.emplace(original.objects[i].id(), i);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const auto found = analysed.find(ids[k]);
        // An unknown id is skipped but still uses up its position, since positions come from k and
        // not from the rows already added.
        if (found == analysed.end())
            continue;
        const auto& base = original.objects[found->second].base();
        Row row;
        row.id = ids[k];
        row.position = static_cast<std::int64_t>(k) + 1;
        row.name = QString::fromStdString(base.name);
        const auto originally = static_cast<std::int64_t>(found->second) + 1;
        row.caption = QStringLiteral("Thread %1 · originally %2").arg(base.colorIndex + 1).arg(originally);
        if (base.colorIndex >= 0 && base.colorIndex < static_cast<std::int64_t>(original.colors.size()))
            row.dot = original.colors[static_cast<std::size_t>(base.colorIndex)].rgb;
        row.locked = base.locked;
        row.hidden = !base.visible;
        // The name is joined outside the arg() calls, so a percent placeholder inside it is not
        // replaced.
        row.accessibilityLabel = listTitle + QStringLiteral(", position %1, ").arg(row.position) + row.name +
                                 QStringLiteral(", thread %1, originally %2").arg(base.colorIndex + 1).arg(originally);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<SequenceOptimizationModel::Row> SequenceOptimizationModel::currentOrder() const
{
    // The ids are in analysed order, so here a row's position equals its original one.
    std::vector<Uuid> ids;
    if (proposal_)
        for (const auto& object : proposal_->original.objects)
            ids.push_back(object.id());
    return rows(ids, QStringLiteral("Current order"));
}

std::vector<SequenceOptimizationModel::Row> SequenceOptimizationModel::suggestedOrder() const
{
    return proposal_ ? rows(proposal_->order, QStringLiteral("Suggested order")) : std::vector<Row>{};
}

} // namespace qm

#include "moc_SequenceOptimizationModel.cpp"
