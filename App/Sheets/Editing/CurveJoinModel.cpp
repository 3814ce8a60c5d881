/*
 * Works out whether and how the curve selected at opening can be joined to a neighbour in the
 * sewing order. Candidates, gap and the trial join are computed from a snapshot taken in the
 * constructor, so they stay consistent while the live design moves on. The live editor is
 * consulted for staleness, read-only state and the final step. The setters store a choice and emit
 * changed(), after which the queries give new answers. join() compares the live design with the
 * snapshot before it performs anything.
 */
#include "App/Sheets/Editing/CurveJoinModel.h"

#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/CurveEditing.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// Gives nothing for a missing id, an object that is not a run, or a run without curve segments.
// The start is where the first segment begins, the end is where the last one finishes.
std::optional<FPoint> joinEndpointOf(const Design& design, const std::optional<Uuid>& id, bool start)
{
    const auto object = id ? design.object(*id) : std::nullopt;
    const auto* run = object ? object->as<RunObject>() : nullptr;
    if (!run || !run->curve || run->curve->segments().empty())
        return std::nullopt;
    const auto& segments = run->curve->segments();
    return start ? segments.front().start() : segments.back().end();
}

} // namespace

// Without an editor the model holds an empty design, revision 0 and no first curve, so the queries
// find nothing to join.
CurveJoinModel::CurveJoinModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor), snapshot_(editor ? editor->design() : Design{}),
      openedRevision_(editor ? editor->revision() : 0), firstID_(editor ? editor->selectedObjectID() : std::nullopt)
{
}

DesignEditorModel* CurveJoinModel::editor() const
{
    return editor_;
}

const char* CurveJoinModel::label(Connection connection)
{
    switch (connection) {
    case Connection::coincident: return "Coincident only";
    case Connection::move: return "Move other endpoint";
    case Connection::bridge: return "Sew straight bridge";
    }
    // Reached just for a value outside the enum, since each named case returns above.
    return "";
}

const char* CurveJoinModel::explanation(Connection connection)
{
    switch (connection) {
    case Connection::coincident: return "Endpoints must coincide exactly; no source geometry moves.";
    case Connection::move:
        return "Moves the other curve's endpoint and adjacent handle onto the selected endpoint. This reshapes the "
               "other curve.";
    case Connection::bridge:
        return "Adds a straight running-stitch connection between the endpoints. The bridge is sewn, not a jump.";
    }
    return "";
}

// Compares with label() itself, so rewording a label cannot break the lookup. The match is exact,
// and other text gives nothing.
std::optional<CurveJoinModel::Connection> CurveJoinModel::connectionNamed(const std::string& text)
{
    for (const auto c : {Connection::coincident, Connection::move, Connection::bridge})
        if (text == label(c))
            return c;
    return std::nullopt;
}

// A bridge gets a fresh random id on each call, so the policy tried in canJoin() and the one used
// in join() carry different ids.
BezierJoinPolicy CurveJoinModel::policyOf(Connection connection)
{
    switch (connection) {
    case Connection::move: return BezierJoinPolicy::moveOtherEndpoint();
    case Connection::bridge: return BezierJoinPolicy::bridge(Uuid::random());
    case Connection::coincident: break;
    }
    return BezierJoinPolicy::requireCoincident();
}

// The id is stored without checking it against candidates(); canJoin() later decides whether the
// pair works.
void CurveJoinModel::setSecondID(std::optional<Uuid> id)
{
    secondID_ = std::move(id);
    emit changed();
}

void CurveJoinModel::setFirstStart(bool start)
{
    firstStart_ = start;
    emit changed();
}

void CurveJoinModel::setSecondStart(bool start)
{
    secondStart_ = start;
    emit changed();
}

void CurveJoinModel::setConnection(Connection connection)
{
    connection_ = connection;
    emit changed();
}

// The name comes from the snapshot, so a later rename in the editor does not show here.
std::string CurveJoinModel::selectedLine() const
{
    const auto object = firstID_ ? snapshot_.object(*firstID_) : std::nullopt;
    return object ? "Selected: " + object->base().name : "No curve selected";
}

std::vector<CurveJoinModel::Candidate> CurveJoinModel::candidates() const
{
    std::vector<Candidate> list;
    const auto index = firstID_ ? snapshot_.indexOf(*firstID_) : std::nullopt;
    const auto* selected = index ? snapshot_.objects[*index].as<RunObject>() : nullptr;
    if (!selected)
        return list;
    // Just the objects directly before and after in the sequence are considered. The index is made
    // signed first: for index 0 the lower neighbour is -1 and is skipped, where an unsigned value
    // would wrap round.
    for (const std::int64_t neighbour : {std::int64_t(*index) - 1, std::int64_t(*index) + 1}) {
        if (neighbour < 0 || neighbour >= std::int64_t(snapshot_.objects.size()))
            continue;
        const auto& object = snapshot_.objects[std::size_t(neighbour)];
        const auto& base = object.base();
        const auto* run = object.as<RunObject>();
        // A neighbour must be unlocked, visible, of the same colour index, an open curve and equal
        // in all run parameters. The null checks on `run` and its curve come before the tests that
        // dereference them.
        if (base.locked || !base.visible || base.colorIndex != selected->base.colorIndex || !run || !run->curve ||
            run->curve->closed() || !(run->parameters == selected->parameters))
            continue;
        list.push_back({object.id(), base.name});
    }
    return list;
}

// Straight-line distance between the two chosen ends: (0, 0) and (3, 4) give 5. It is empty until
// a second curve is set and both ends can be found.
std::optional<double> CurveJoinModel::endpointGap() const
{
    if (!secondID_)
        return std::nullopt;
    const auto a = joinEndpointOf(snapshot_, firstID_, firstStart_);
    const auto b = joinEndpointOf(snapshot_, secondID_, secondStart_);
    if (!a || !b)
        return std::nullopt;
    return std::hypot(a->x - b->x, a->y - b->y);
}

// Ends that meet still give a line, "Endpoint gap: 0.00 mm"; it is missing just when no distance
// can be measured.
std::optional<std::string> CurveJoinModel::gapLine() const
{
    const auto gap = endpointGap();
    if (!gap)
        return std::nullopt;
    return "Endpoint gap: " + formatFixed(*gap, 2) + " mm";
}

bool CurveJoinModel::canJoin() const
{
    const auto first = firstID_ ? snapshot_.object(*firstID_) : std::nullopt;
    const auto second = secondID_ ? snapshot_.object(*secondID_) : std::nullopt;
    if (!first || !second)
        return false;
    // The engine's own join is run as a trial and its result dropped, so its rules are not
    // repeated here. An exception means the choices are refused.
    try {
        joiningCurve(*first, *second, firstStart_ ? BezierEndpoint::start : BezierEndpoint::end,
                     secondStart_ ? BezierEndpoint::start : BezierEndpoint::end, policyOf(connection_));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Equal revisions settle the question without comparing whole designs. A revision that moved while
// the content came out equal, as after an edit that was reversed, does not count as a change.
bool CurveJoinModel::designChanged() const
{
    return editor_ && editor_->revision() != openedRevision_ && !(editor_->design() == snapshot_);
}

bool CurveJoinModel::joinEnabled() const
{
    return editor_ && canJoin() && !designChanged() && !editor_->isReadOnly();
}

bool CurveJoinModel::join()
{
    if (!editor_ || !firstID_ || !secondID_)
        return false;
    using namespace editingOperations;
    // The snapshot is what the join was reasoned about: unless the design still equals it,
    // the join is refused as stale.
    if (designChanged()) {
        // The refusal is set on the editor first and then copied, so the editor and this sheet
        // show the same sentence.
        editor_->rebuildScene();
        editor_->setError(std::string(joinCurvesStale));
        error_ = editor_->lastError();
        emit changed();
        return false;
    }
    // Passes the editor's current revision, not openedRevision_, because designChanged() lets a
    // newer revision through when its content equals the snapshot.
    const bool done =
        perform(*editor_, editor_->revision(), joinCurvesLabel,
                joinCurves(snapshot_, *firstID_, *secondID_, firstStart_ ? BezierEndpoint::start : BezierEndpoint::end,
                           secondStart_ ? BezierEndpoint::start : BezierEndpoint::end, policyOf(connection_)),
                joinCurvesStale, firstID_);
    // error_ is written on failure alone; a successful join leaves its earlier value.
    if (!done)
        error_ = editor_->lastError();
    emit changed();
    return done;
}

// Hides the sheet through the editor's screen model, and does nothing once the editor is gone.
void CurveJoinModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::curveJoin, false);
}

} // namespace qm

#include "moc_CurveJoinModel.cpp"
