/*
 * Creates a footprint from ticked source objects, or edits a saved one when an original is given.
 * In creating mode, a job generates the sources' stitches, traces their contours and stores them
 * in the draft; changing an input drops that result and a new build is needed. Whether the draft
 * can be applied depends on regions(), which is recomputed from it on each call. Commits carry a
 * revision chosen by currentRevision(), so a design that differs from the one captured at opening
 * is refused.
 */
#include "App/Sheets/Editing/FootprintPropertiesModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/FootprintOperations.h"
#include "App/Inspector/ThreadNames.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/FootprintGeneration.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/StitchFootprint.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// Shared by all builds, so invalidateBuild() can cancel whichever is running.
constexpr const char* buildKey = "contours";

FootprintObject newDraft(const DesignEditorModel* editor)
{
    // The new footprint takes the selected object's thread, or the first one when nothing is
    // selected.
    const auto selected = editor ? editor->selectedObject() : std::nullopt;
    ObjectBase base(Uuid::random(), "Knockdown", selected ? selected->base().colorIndex : 0, Provenance::authored,
                    true, false);
    return FootprintObject(std::move(base), {}, {}, 0.4, 0.02, FootprintObject::Mode::knockdown);
}

} // namespace

// The draft is copied from original_, not from the moved-from argument, so original_ has to be
// initialised first.
FootprintPropertiesModel::FootprintPropertiesModel(DesignEditorModel* editor, std::optional<FootprintObject> original,
                                                   std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), expected_(editor ? editor->design() : Design{}),
      openedRevision_(editor ? editor->revision() : 0), original_(std::move(original)),
      draft_(original_ ? *original_ : newDraft(editor)), jobs_(this, std::move(executor))
{
    if (original_)
        selection_.insert(original_->sourceIDs.begin(), original_->sourceIDs.end());
    else if (editor && editor->selectedObjectID())
        selection_.insert(*editor->selectedObjectID());
}

FootprintPropertiesModel::~FootprintPropertiesModel()
{
    // The job callbacks capture this, so jobs are cancelled before the members go away.
    jobs_.cancelAll();
}

DesignEditorModel* FootprintPropertiesModel::editor() const
{
    return editor_;
}

std::vector<Polyline> FootprintPropertiesModel::buildContours(const std::vector<DesignObject>& sources,
                                                              double threadWidthMM, double simplificationMM)
{
    // Checked before any stitches are generated, so an oversized request fails at once.
    if (sources.size() > maxSources)
        throw GenerationError::invalidParameter(tooManySources);
    std::vector<StitchBlock> blocks;
    std::size_t records = 0;
    for (const auto& source : sources) {
        // Gives a cancelled build a place to stop before each source.
        checkCancellation();
        auto block = generateStitches(source, GenerationContext::defaultContext());
        // The total runs across all sources. Exactly maxRecords passes; one more throws before the
        // block is kept.
        records += block.stitches().size();
        if (records > maxRecords)
            throw GenerationError::invalidParameter(tooManyRecords);
        blocks.push_back(std::move(block));
    }
    return StitchFootprint::contours(blocks, threadWidthMM, simplificationMM);
}

std::vector<FootprintPropertiesModel::Candidate> FootprintPropertiesModel::candidates() const
{
    std::vector<Candidate> list;
    for (const auto& object : expected_.objects)
        if (object.base().visible)
            list.push_back({object.id(), object.base().name, selection_.count(object.id()) > 0});
    return list;
}

std::vector<std::pair<std::int64_t, std::string>> FootprintPropertiesModel::threadOptions() const
{
    std::vector<std::pair<std::int64_t, std::string>> options;
    for (std::size_t i = 0; i < expected_.colors.size(); ++i)
        options.emplace_back(std::int64_t(i), colorStopDisplayName(expected_.colors[i], std::int64_t(i)));
    return options;
}

void FootprintPropertiesModel::setTicked(const Uuid& id, bool on)
{
    // insert and erase report whether the set really changed, so ticking a ticked object neither
    // signals nor discards a finished build.
    const bool changedSet = on ? selection_.insert(id).second : selection_.erase(id) > 0;
    if (!changedSet)
        return;
    if (isCreating())
        invalidateBuild();
    emit changed();
}

// Does not invalidate a build. Thread width and simplification feed the contours, so they need
// their own setters below.
void FootprintPropertiesModel::edit(const std::function<void(FootprintObject&)>& change)
{
    change(draft_);
    emit changed();
}

void FootprintPropertiesModel::setThreadWidth(double mm)
{
    draft_.threadWidthMM = mm;
    if (isCreating())
        invalidateBuild();
    emit changed();
}

void FootprintPropertiesModel::setSimplification(double mm)
{
    draft_.simplificationMM = mm;
    if (isCreating())
        invalidateBuild();
    emit changed();
}

std::optional<std::vector<PolygonGeometry::Region>> FootprintPropertiesModel::regions() const
{
    // A draft whose regions cannot be computed is an ordinary state here: the empty result drives
    // the hint, the warning and canApply().
    try {
        return footprintRegions(draft_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> FootprintPropertiesModel::buildHint() const
{
    if (!isCreating() || busy_ || regions())
        return std::nullopt;
    return selection_.empty() ? "Choose at least one source object, then build the footprint. Create becomes "
                                "available once it is built."
                              : "Build the footprint to preview it. Create becomes available once it is built.";
}

std::optional<std::string> FootprintPropertiesModel::regionsCaption() const
{
    const auto list = regions();
    if (!list)
        return std::nullopt;
    return formatInteger(std::int64_t(list->size())) +
           " island(s); holes remain open. Positive offsets expand the outside and shrink holes.";
}

bool FootprintPropertiesModel::showsOffsetWarning() const
{
    // Without contours there is nothing to warn about; this is for contours that exist but yield
    // no regions.
    return !draft_.contours.empty() && !regions();
}

bool FootprintPropertiesModel::canApply() const
{
    // regions() comes last because it does real work, which the cheaper tests can spare.
    return editor_ && !busy_ && !editor_->isReadOnly() && (!original_ || !original_->base.locked) && regions();
}

bool FootprintPropertiesModel::canConvert() const
{
    return editor_ && original_ && !editor_->isReadOnly() && !original_->base.locked;
}

void FootprintPropertiesModel::buildFootprint()
{
    if (!isCreating())
        return;
    std::vector<DesignObject> sources;
    // Sources follow design order, not ticking order. A hidden object may be in the selection,
    // seeded by the constructor, and is left out here.
    for (const auto& object : expected_.objects)
        if (selection_.count(object.id()) && object.base().visible)
            sources.push_back(object);
    busy_ = true;
    error_.reset();
    // Copied so the job works on fixed values while the draft stays editable.
    const double width = draft_.threadWidthMM, simplification = draft_.simplificationMM;
    // Collected before sources is moved into the job below, which leaves it unusable here.
    std::vector<Uuid> ids;
    for (const auto& source : sources)
        ids.push_back(source.id());
    jobs_.start(
        buildKey, [sources = std::move(sources), width, simplification] {
            return buildContours(sources, width, simplification);
        },
        [this, ids = std::move(ids)](std::vector<Polyline> contours) {
            draft_.contours = std::move(contours);
            // Records the objects this build used, which need not equal the selection when hidden
            // ones were skipped.
            draft_.sourceIDs = ids;
            busy_ = false;
            emit changed();
        },
        [this](const std::exception& failure) {
            error_ = editor::describe(failure);
            busy_ = false;
            // A failed rebuild must not leave the previous outline in the draft.
            draft_.contours.clear();
            emit changed();
        });
    // Announces the busy state; the callbacks signal again when the build ends.
    emit changed();
}

// Resets the busy state itself and sends no signal, so callers emit changed() afterwards.
void FootprintPropertiesModel::invalidateBuild()
{
    jobs_.cancel(buildKey);
    busy_ = false;
    draft_.contours.clear();
    error_.reset();
}

// Needs a live editor, which both callers check first. Opened at revision 7 with the editor now at
// 9, it returns 9 if the design still equals expected_, otherwise 7.
std::uint64_t FootprintPropertiesModel::currentRevision() const
{
    // The editor's revision while its design is still the one the sheet reasoned about, else
    // the one the sheet opened at, which the commit then finds stale.
    return editor_->revision() == openedRevision_ || editor_->design() == expected_ ? editor_->revision()
                                                                                     : openedRevision_;
}

bool FootprintPropertiesModel::applyDraft()
{
    if (!editor_ || !canApply())
        return false;
    const auto revision = currentRevision();
    const bool done = original_ ? footprintOperations::apply(*editor_, revision, draft_, *original_)
                                : footprintOperations::create(*editor_, revision, draft_);
    error_ = done ? std::nullopt : editor_->lastError();
    emit changed();
    return done;
}

bool FootprintPropertiesModel::convertSavedFootprint()
{
    if (!editor_ || !canConvert())
        return false;
    // Expands the saved original, so unapplied draft edits are not part of the conversion.
    const bool done = footprintOperations::expand(*editor_, currentRevision(), *original_);
    error_ = done ? std::nullopt : editor_->lastError();
    emit changed();
    return done;
}

void FootprintPropertiesModel::close()
{
    jobs_.cancelAll();
    busy_ = false;
    // An existing footprint is shown under the object properties sheet and a new one under its
    // own, so the flag to clear depends on the mode.
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(original_ ? EditorSheet::objectProperties : EditorSheet::footprint,
                                                   false);
}

} // namespace qm

#include "moc_FootprintPropertiesModel.cpp"
