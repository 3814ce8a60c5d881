// New objects of the editor: the starter objects of the Digitize menu, drawn curves and sketches.

#include "App/Editor/NewObjectOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::newObjectOperations {

namespace {

// Takes half the side, centred on the origin: square(10) spans -10 to 10, a side of 20. The closed
// flag joins the last corner to the first, so the first is not repeated.
Polyline square(double half)
{
    return Polyline{{{-half, -half}, {half, -half}, {half, half}, {-half, half}}, true};
}

Polyline segment(FPoint from, FPoint to)
{
    return Polyline{{from, to}, false};
}

// The last two flags make the object visible and unlocked. The fresh id lets the same starter be
// added repeatedly without an id conflict.
ObjectBase starterBase(const std::optional<DesignObject>& selected, std::string name)
{
    const std::int64_t color = selected ? selected->base().colorIndex : 0;
    return ObjectBase(Uuid::random(), std::move(name), color, Provenance::authored, true, false);
}

// The run of new objects; the fabric preset's run length replaces the stitch length where one applies.
RunParameters starterRun()
{
    return RunParameters(2.5, 1, false, false, 1.0);
}

} // namespace

DesignObject fabricTuned(const Design& design, const DesignObject& object)
{
    return FabricPreset::named(design.metadata.fabricPresetID).applying(object);
}

// The caller has to tune the object beforehand, as nothing here applies the fabric preset. Both
// commands share one batch, so undo takes back the added colour together with the object.
DesignCommand appending(const Design& design, const DesignObject& prepared)
{
    DesignCommand::Batch batch;
    if (design.colors.empty())
        batch.commands.emplace_back(DesignCommand::SetPalette{{ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"}}});
    batch.commands.emplace_back(DesignCommand::Insert{prepared, static_cast<std::int64_t>(design.objects.size())});
    return DesignCommand(std::move(batch));
}

void addObject(DesignEditorModel& editor, std::uint64_t revision, const DesignObject& object)
{
    // This tuned copy is used for the label, the insert and the selection, so callers pass the
    // object untuned.
    const DesignObject prepared = fabricTuned(editor.design(), object);
    objectOperations::commitReporting(editor, revision, "Add " + prepared.base().name,
                                      EditOutcome::perform(appending(editor.design(), prepared)), staleRefusal);
    // A refused edit leaves the design as it was.
    if (!editor.design().indexOf(prepared.id()))
        return;
    editor.setSelectedObjectID(prepared.id());
    editor.setSelectedStitchIndex(std::nullopt);
}

void addCurveRun(DesignEditorModel& editor, std::uint64_t revision, const std::vector<FPoint>& points)
{
    // The count is checked before the points are indexed from 0 to 3 below.
    if (editor.isReadOnly() || points.size() != 4)
        return;
    // Optional so that it can be filled inside the try and still be used after it.
    std::optional<DesignObject> run;
    try {
        BezierPath curve(Uuid::random(),
                         {CubicBezierSegment(Uuid::random(), points[0], points[1], points[2], points[3])}, false);
        run = RunObject(starterBase(editor.selectedObject(), "Curve Run"), std::move(curve), starterRun());
        // A trial generation whose result is dropped: if it throws, the reason is reported and no
        // undo step is made.
        editor::generateObject(*run);
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return;
    }
    // The fabric preset's run length becomes the stitch length.
    addObject(editor, revision, *run);
}

void addSketch(DesignEditorModel& editor, std::uint64_t revision, const std::vector<FPoint>& samples, bool closed,
               double toleranceMM)
{
    if (editor.isReadOnly())
        return;
    std::optional<DesignObject> object;
    try {
        // Smoothing can throw as well, so it shares the try with the generation and either failure
        // ends in the same message path.
        const Polyline path = AuthoredSketch::path(samples, closed, toleranceMM);
        if (closed)
            object = FillObject(starterBase(editor.selectedObject(), "Drawn Fill"), path, {}, FillParameters());
        else
            object = RunObject(starterBase(editor.selectedObject(), "Drawn Run"), path, starterRun());
        // Tries the tuned copy because that is the form addObject commits. The untuned object is
        // still the one passed on, since addObject applies the preset itself.
        editor::generateObject(fabricTuned(editor.design(), *object));
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return;
    }
    addObject(editor, revision, *object);
}

// Shapes are centred on the origin and measured in millimetres. Apart from the random id, the
// result depends only on the starter and the selected object's colour.
DesignObject starterObject(Starter starter, const std::optional<DesignObject>& selected)
{
    switch (starter) {
    case Starter::run:
        return RunObject(starterBase(selected, "Run"), segment({-10, 0}, {10, 0}), starterRun());
    // The rails stand at x = -2 and x = 2 and both run from y = -10 to 10, giving a column 4 wide
    // and 20 long.
    case Starter::satin: {
        SatinParameters parameters(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                                   CornerStyle::miter, 10.0);
        return SatinObject(starterBase(selected, "Satin"),
                           SatinRails(segment({-2, -10}, {-2, 10}), segment({2, -10}, {2, 10})), parameters);
    }
    case Starter::fill:
        return FillObject(starterBase(selected, "Fill"), square(10), {}, FillParameters());
    // A side of 20 divided by the 2.5 cell size gives 8 whole cells across and 8 down. The
    // underlay lists no kinds, so none is requested.
    case Starter::crossStitchFill: {
        FillParameters parameters;
        parameters.crossStitchCellSizeMM = 2.5;
        parameters.angle = 0;
        parameters.pullCompensation = 0;
        parameters.underlay = Underlay({}, 2.0, 0.3);
        return FillObject(starterBase(selected, "Cross-Stitch Fill"), square(10), {}, parameters);
    }
    case Starter::applique:
        return AppliqueObject(starterBase(selected, "Appliqué"), square(15), {}, AppliqueParameters());
    case Starter::motifPath:
        return MotifObject(starterBase(selected, "Motif Path"), segment({-20, 0}, {20, 0}), "diamond",
                           MotifParameters());
    // Begins like the motif path but on a closed square; setting `area` afterwards is what makes
    // it an area motif.
    case Starter::motifArea: {
        MotifObject motif(starterBase(selected, "Motif Area"), square(15), "diamond", MotifParameters());
        motif.area = MotifArea({}, 0);
        return motif;
    }
    }
    // Reached only for a value outside the enumeration, which gets the same run as Starter::run.
    return RunObject(starterBase(selected, "Run"), segment({-10, 0}, {10, 0}), starterRun());
}

void addStarter(DesignEditorModel& editor, std::uint64_t revision, Starter starter)
{
    // The selection is read before the commit changes it. As addObject then selects the new
    // object, adding several starters in a row carries the same colour forward.
    addObject(editor, revision, starterObject(starter, editor.selectedObject()));
}

} // namespace qm::newObjectOperations
