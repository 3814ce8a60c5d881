// New objects of the editor: the starter objects of the Digitize menu and the satin split.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

namespace {

// The argument is half the side: square(10) runs from -10 to 10 on both axes, a side of 20 centred
// on the origin. The closing edge comes from the `true` flag, so the first corner is not repeated.
Polyline square(double half)
{
    return Polyline{{{-half, -half}, {half, -half}, {half, half}, {-half, half}}, true};
}

Polyline segment(FPoint from, FPoint to)
{
    return Polyline{{from, to}, false};
}

} // namespace

// Shared last step of the methods below that create objects. It fits the object to the fabric,
// appends it and selects it, so callers pass an object to which the preset has not yet been
// applied.
void DesignEditorModel::addObject(const DesignObject& object)
{
    const DesignObject prepared = FabricPreset::named(design().metadata.fabricPresetID).applying(object);
    DesignCommand::Batch batch;
    // starterBase falls back to colour index 0, which needs a palette entry to point at. Setting
    // the palette in the same batch, ahead of the insert, means one undo takes back both.
    if (design().colors.empty())
        batch.commands.emplace_back(DesignCommand::SetPalette{{ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"}}});
    // The insert index equals the current object count, which appends: with three objects the new
    // one goes to index 3.
    batch.commands.emplace_back(DesignCommand::Insert{prepared, static_cast<std::int64_t>(design().objects.size())});
    perform(DesignCommand(std::move(batch)), "Add " + prepared.base().name);
    // A refused edit leaves the design as it was.
    if (!design().indexOf(prepared.id()))
        return;
    // Selection waits until the id is found in the design, so a refused insert leaves the previous
    // selection alone.
    setSelectedObjectID(prepared.id());
    setSelectedStitchIndex(std::nullopt);
}

namespace {

ObjectBase starterBase(const std::optional<DesignObject>& selected, std::string name)
{
    // A new object continues in the colour of the selected one. With nothing selected it takes
    // index 0.
    const std::int64_t color = selected ? selected->base().colorIndex : 0;
    return ObjectBase(Uuid::random(), std::move(name), color, Provenance::authored, true, false);
}

// The run of new objects; the fabric preset's run length replaces the stitch length where one applies.
RunParameters starterRun()
{
    return RunParameters(2.5, 1, false, false, 1.0);
}

} // namespace

void DesignEditorModel::addCurveRun(const std::vector<FPoint>& points)
{
    // One cubic segment takes exactly four points, used in the order given. Another count is
    // ignored without an error message.
    if (isReadOnly_ || points.size() != 4)
        return;
    std::optional<DesignObject> run;
    try {
        BezierPath curve(Uuid::random(),
                         {CubicBezierSegment(Uuid::random(), points[0], points[1], points[2], points[3])}, false);
        run = RunObject(starterBase(selectedObject(), "Curve Run"), std::move(curve), starterRun());
        // Trial generation of the run before the preset is applied. A throw ends in setError and
        // the design stays untouched.
        editor::generateObject(*run);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    // The fabric preset's run length becomes the stitch length.
    addObject(*run);
}

// A closed sketch becomes a fill and an open one a run. Both go through AuthoredSketch::path
// first, and a throw from there is reported like a failed generation.
void DesignEditorModel::addSketch(const std::vector<FPoint>& samples, bool closed, double toleranceMM)
{
    if (isReadOnly_)
        return;
    std::optional<DesignObject> object;
    try {
        const Polyline path = AuthoredSketch::path(samples, closed, toleranceMM);
        if (closed)
            object = FillObject(starterBase(selectedObject(), "Drawn Fill"), path, {}, FillParameters());
        else
            object = RunObject(starterBase(selectedObject(), "Drawn Run"), path, starterRun());
        // The check runs on a temporary copy with the preset applied, since that is what will be
        // stored. The plain object is what goes on to addObject, which applies the preset itself,
        // so it is not applied to an already adjusted object.
        editor::generateObject(FabricPreset::named(design().metadata.fabricPresetID).applying(*object));
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    addObject(*object);
}

void DesignEditorModel::addRun()
{
    addObject(RunObject(starterBase(selectedObject(), "Run"), segment({-10, 0}, {10, 0}),
                        starterRun()));
}

void DesignEditorModel::addSatin()
{
    SatinParameters parameters(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                               CornerStyle::miter, 10.0);
    // Both rails run the same way, from y = -10 to y = 10, at x = -2 and x = 2, giving a column 4
    // wide and 20 long.
    addObject(SatinObject(starterBase(selectedObject(), "Satin"),
                          SatinRails(segment({-2, -10}, {-2, 10}), segment({2, -10}, {2, 10})), parameters));
}

void DesignEditorModel::addFill()
{
    addObject(FillObject(starterBase(selectedObject(), "Fill"), square(10), {}, FillParameters()));
}

void DesignEditorModel::addCrossStitchFill()
{
    FillParameters parameters;
    parameters.crossStitchCellSizeMM = 2.5;
    parameters.angle = 0;
    parameters.pullCompensation = 0;
    // The empty list means no underlay kinds, in contrast to addSatin, which asks for a centre run
    // and a zigzag.
    parameters.underlay = Underlay({}, 2.0, 0.3);
    addObject(FillObject(starterBase(selectedObject(), "Cross-Stitch Fill"), square(10), {}, parameters));
}

void DesignEditorModel::addApplique()
{
    addObject(AppliqueObject(starterBase(selectedObject(), "Appliqué"), square(15), {}, AppliqueParameters()));
}

void DesignEditorModel::addMotifPath()
{
    addObject(MotifObject(starterBase(selectedObject(), "Motif Path"), segment({-20, 0}, {20, 0}), "diamond",
                          MotifParameters()));
}

void DesignEditorModel::addMotifArea()
{
    MotifObject motif(starterBase(selectedObject(), "Motif Area"), square(15), "diamond", MotifParameters());
    // The constructor call is the same form as in addMotifPath. Setting `area` is what makes this
    // an area motif, and it has to happen before addObject, which takes its own prepared copy.
    motif.area = MotifArea({}, 0);
    addObject(motif);
}

} // namespace qm
