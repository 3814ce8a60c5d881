/*
 * Turns the split's inputs into a plan and the plan into section designs. An input setter or an
 * editor change leads to refreshIfNeeded, which rebuilds the request and starts a planning only if
 * it differs from the last one started. The old plan and canvas preview are dropped at once, and a
 * result is stored only if a freshly gathered request still equals the one it was planned for.
 * openSections asks for the same match before it starts a second background job on a snapshot of
 * the design. After close(), nothing is planned again.
 */
#include "App/Sheets/Editing/HoopSplitModel.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// Planning and preparing run under separate keys, so openSections can cancel a running preparation
// without touching the planning.
constexpr const char* planKey = "plan";
constexpr const char* prepareKey = "prepare";

// Only exactly one is singular: 1 gives "1 object", 0 gives "0 objects".
std::string objectCount(std::size_t n)
{
    return std::to_string(n) + " object" + (n == 1 ? "" : "s");
}

} // namespace

const char* HoopSplitModel::modeTitle(Mode mode)
{
    switch (mode) {
    case Mode::automatic: return "Auto";
    case Mode::manual: return "Line";
    case Mode::shape: return "Shape";
    }
    return "";
}

const std::vector<Hoop>& HoopSplitModel::builtInHoops()
{
    static const std::vector<Hoop> hoops{
        Hoop{"100 × 100 mm", 100, 100}, Hoop{"130 × 180 mm", 130, 180}, Hoop{"200 × 300 mm", 200, 300}};
    return hoops;
}

// The split line starts at the horizontal middle of the visible objects, which suits the initial
// vertical axis: bounds from -20 to 60 give 20. It is set before the first refresh so that the
// first request already holds it. Without visible objects it stays 0.
HoopSplitModel::HoopSplitModel(DesignEditorModel* editor, Opener open, std::shared_ptr<Executor> executor,
                               QObject* parent)
    : QObject(parent), editor_(editor), open_(std::move(open)), jobs_(this, std::move(executor))
{
    if (const auto bounds = visibleBoundsMM())
        positionMM_ = (bounds->minX + bounds->maxX) / 2;
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            // Only these fields can alter a request. If one user action reports several of them,
            // the comparison in refreshIfNeeded keeps the later ones from planning again.
            if (field == EditorField::design || field == EditorField::selectedObjectIDs ||
                field == EditorField::selectedObjectID || field == EditorField::document)
                refreshIfNeeded();
        });
    refreshIfNeeded();
}

HoopSplitModel::~HoopSplitModel()
{
    // The jobs stop first because their callbacks use this model. A model that went through
    // close() has cleared the preview already and leaves it alone here.
    jobs_.cancelAll();
    if (!closed_)
        setPreview(std::nullopt);
}

DesignEditorModel* HoopSplitModel::editor() const
{
    return editor_;
}

// Static and fed by the request alone, so the worker reads no member that the main thread may be
// changing. Errors leave as exceptions and reach the user through the failure callback of
// refreshPreview.
HoopSplitPlan HoopSplitModel::computePlan(const Request& request)
{
    switch (request.mode) {
    case Mode::automatic:
        return HoopSplitting::autoSplit(request.source, request.hoop, request.overlap, request.fills,
                                        request.allObjects);
    case Mode::manual:
        return HoopSplitting::manualSplit(request.source, request.axis, request.position, request.hoop,
                                          request.allObjects);
    case Mode::shape:
        // Shape mode can be chosen with no usable outline selected; the throw turns that into a
        // planning failure instead of reading an empty optional.
        if (!request.boundary)
            throw HoopSplitError(HoopSplitError::Case::invalidBoundary);
        return HoopSplitting::polygonSplit(request.source, *request.boundary, request.hoop);
    }
    throw HoopSplitError(HoopSplitError::Case::invalidBoundary);
}

// A document hoop goes first and shifts the built-in ones by one: index 1 is "100 × 100 mm" with
// it and "130 × 180 mm" without. The list is never empty, which currentRequest relies on when it
// computes size() - 1.
std::vector<Hoop> HoopSplitModel::hoopChoices() const
{
    std::vector<Hoop> choices;
    if (editor_ && editor_->design().hoop)
        choices.push_back(*editor_->design().hoop);
    const auto& builtIn = builtInHoops();
    choices.insert(choices.end(), builtIn.begin(), builtIn.end());
    return choices;
}

std::string HoopSplitModel::hoopLabel(std::size_t index) const
{
    const auto choices = hoopChoices();
    if (index >= choices.size())
        return {};
    if (index == 0 && editor_ && editor_->design().hoop)
        return "Document hoop (" + choices[0].name + ")";
    return choices[index].name;
}

std::optional<Polyline> HoopSplitModel::selectedBoundary() const
{
    if (!editor_ || editor_->selectedObjectIDs().size() != 1)
        return std::nullopt;
    const auto object = editor_->design().object(*editor_->selectedObjectIDs().begin());
    if (!object)
        return std::nullopt;
    if (const auto* run = object->as<RunObject>()) {
        Polyline outline = run->path;
        // The curve takes precedence over the stored path. If flattening throws, for example, the
        // path serves as the outline.
        if (run->curve) {
            try {
                outline = run->curve->flattened(boundaryToleranceMM, boundaryMaxDepth, boundaryMaxPoints);
            } catch (const std::exception&) {
                outline = run->path;
            }
        }
        // An open run encloses no area, so it counts as no boundary.
        return outline.closed ? std::optional<Polyline>(std::move(outline)) : std::nullopt;
    }
    if (const auto* fill = object->as<FillObject>())
        return fill->outline;
    return std::nullopt;
}

// Leaves `source` empty; the revision stands in for the design when requests are compared. Each
// input that affects planning must be set here and compared in Request::operator==, or changing it
// would not replan.
HoopSplitModel::Request HoopSplitModel::currentRequest() const
{
    Request request;
    if (editor_)
        request.revision = editor_->revision();
    request.mode = mode_;
    const auto choices = hoopChoices();
    // The list shrinks when the document loses its hoop. With index 3 and three choices left, this
    // takes index 2, while hoopIndex_ itself stays 3.
    request.hoop = choices[std::min(hoopIndex_, choices.size() - 1)];
    request.overlap = overlapMM_;
    request.axis = axis_;
    request.position = positionMM_;
    request.fills = splitFills_;
    request.allObjects = splitAllObjects_;
    request.boundary = selectedBoundary();
    return request;
}

std::optional<FBounds> HoopSplitModel::visibleBoundsMM() const
{
    if (!editor_)
        return std::nullopt;
    std::set<Uuid> ids;
    for (const auto& object : editor_->design().objects)
        if (object.base().visible)
            ids.insert(object.id());
    if (ids.empty())
        return std::nullopt;
    return selectionBounds(editor_->design(), ids);
}

void HoopSplitModel::setMode(Mode mode)
{
    setInput(mode_, mode);
}

void HoopSplitModel::setHoopIndex(std::size_t index)
{
    setInput(hoopIndex_, index);
}

void HoopSplitModel::setOverlapMM(double mm)
{
    setInput(overlapMM_, mm);
}

void HoopSplitModel::setAxis(SplitAxis axis)
{
    setInput(axis_, axis);
}

void HoopSplitModel::setPositionMM(double mm)
{
    setInput(positionMM_, mm);
}

void HoopSplitModel::setIncludeMarks(bool on)
{
    // The marks are no part of the request, so the current plan stays valid and can still be
    // opened.
    includeMarks_ = on;
    emit changed();
}

void HoopSplitModel::setSplitFills(bool on)
{
    setInput(splitFills_, on);
}

void HoopSplitModel::setSplitAllObjects(bool on)
{
    setInput(splitAllObjects_, on);
}

// Compares with the request last started, not last finished, so a planning that is running or has
// failed is not started again for the same inputs.
void HoopSplitModel::refreshIfNeeded()
{
    if (closed_)
        return;
    auto request = currentRequest();
    if (requested_ && *requested_ == request)
        return;
    refreshPreview(std::move(request));
}

void HoopSplitModel::setPreview(std::optional<HoopSplitPlan> plan)
{
    if (editor_)
        EditorScreenModel::of(*editor_).setHoopSplitPreview(std::move(plan));
}

void HoopSplitModel::refreshPreview(Request request)
{
    // Stored before the design is filled in, so requested_ keeps no design of its own.
    requested_ = request;
    if (editor_)
        request.source = editor_->design();
    // Clearing this disables opening until the new plan arrives, so sections of outdated inputs
    // cannot be opened.
    plannedRequest_.reset();
    setPreview(std::nullopt);
    plan_ = PlanFailure{planning};
    // The job and both callbacks share one immutable request, so the design in it is not copied
    // for each.
    auto shared = std::make_shared<const Request>(std::move(request));
    jobs_.start(
        planKey, [shared] { return computePlan(*shared); },
        [this, shared](HoopSplitPlan plan) {
            // Inputs may have moved on while the plan was computed; a plan for the old ones must
            // not reach the canvas.
            if (!(currentRequest() == *shared))
                return;
            plan_ = plan;
            plannedRequest_ = *shared;
            setPreview(std::move(plan));
            emit changed();
        },
        [this, shared](const std::exception& failure) {
            if (!(currentRequest() == *shared))
                return;
            plan_ = PlanFailure{editor::describe(failure)};
            emit changed();
        });
    // Sent right after the start so that the view shows the planning text while the job runs.
    emit changed();
}

std::vector<HoopSplitModel::SectionRow> HoopSplitModel::sectionRows() const
{
    std::vector<SectionRow> rows;
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    if (!plan)
        return rows;
    for (const auto& section : plan->sections) {
        const auto size = formatFixed(section.rectMM.maxX - section.rectMM.minX, 0) + " × " +
                          formatFixed(section.rectMM.maxY - section.rectMM.minY, 0) + " mm";
        // Section ids are shown one higher, so id 0 reads "Section 1".
        rows.push_back({"Section " + std::to_string(section.id + 1), size, objectCount(section.objectIDs.size())});
    }
    return rows;
}

// Each row adds 22 to a base of 8, up to 160: three sections give 74, seven would give 162 and are
// cut to 160. Without a plan the height is 8.
int HoopSplitModel::listHeight() const
{
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    const int count = plan ? static_cast<int>(plan->sections.size()) : 0;
    return std::min(22 * count + 8, 160);
}

std::optional<std::string> HoopSplitModel::oversizedWarning() const
{
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    if (!plan || plan->oversizedObjectIDs.empty())
        return std::nullopt;
    return objectCount(plan->oversizedObjectIDs.size()) + " larger than the hoop cannot be confined to one section.";
}

bool HoopSplitModel::showsSingleSectionNote() const
{
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    // A plan with no sections at all also counts here; a failed or pending plan does not.
    return plan && plan->sections.size() <= 1;
}

std::string HoopSplitModel::shapeNote() const
{
    return selectedBoundary() ? shapeNoteWithBoundary : shapeNoteWithoutBoundary;
}

std::string HoopSplitModel::positionTitle() const
{
    return axis_ == SplitAxis::vertical ? "X position" : "Y position";
}

// openSections repeats these tests except for preparing_; calling it during a preparation cancels
// that one and starts over.
bool HoopSplitModel::openDisabled() const
{
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    return !plan || preparing_ || !plannedRequest_ || !(*plannedRequest_ == currentRequest()) ||
           plan->sections.size() < 2;
}

void HoopSplitModel::openSections()
{
    const auto* plan = std::get_if<HoopSplitPlan>(&plan_);
    if (!editor_ || !plan || plan->sections.size() <= 1 || !plannedRequest_ || !(*plannedRequest_ == currentRequest()))
        return;
    auto source = std::make_shared<const Design>(editor_->design());
    const bool marks = includeMarks_;
    preparing_ = true;
    error_.reset();
    jobs_.cancel(prepareKey);
    // The job gets its own copy of the plan, because changing an input during the preparation
    // replaces plan_.
    jobs_.start(
        prepareKey, [source, plan = *plan, marks] { return HoopSplitting::preparedDesigns(*source, plan, marks); },
        [this, source](std::vector<Design> designs) {
            preparing_ = false;
            // The prepared sections belong to the snapshot, so they are discarded if the editor is
            // gone or its design no longer equals it.
            if (!editor_ || !(editor_->design() == *source))
                error_ = sourceChanged;
            else if (designs.size() < 2)
                error_ = fewerThanTwo;
            else {
                // If the opener throws, the message is kept and finished() is not sent, so the
                // sheet does not report success.
                try {
                    if (open_)
                        open_(std::move(designs));
                } catch (const std::exception& failure) {
                    error_ = editor::describe(failure);
                    emit changed();
                    return;
                }
                emit changed();
                emit finished();
                return;
            }
            emit changed();
        },
        [this](const std::exception& failure) {
            preparing_ = false;
            error_ = editor::describe(failure);
            emit changed();
        });
    emit changed();
}

void HoopSplitModel::close()
{
    jobs_.cancelAll();
    preparing_ = false;
    // Set before the editor is touched, so a change signalled from the calls below cannot start a
    // new planning.
    closed_ = true;
    setPreview(std::nullopt);
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::hoopSplit, false);
}

} // namespace qm

#include "moc_HoopSplitModel.cpp"
