// Runs turned into other objects: parallel copies beside a run, and a run path converted into a
// run, satin, fill or outline.

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Geometry/ParallelOffset.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

bool DesignEditorModel::addParallelRun(const Uuid& runID, ParallelOffset::Side side, double distanceMM)
{
    // A live preview is ended first, so the copies are made from the committed run and not beside
    // a half-finished edit.
    rebuildScene();
    const auto index = design().indexOf(runID);
    // `run` points into the design's object list, so it is used before perform and not after it.
    // An unknown id and an object of another kind both give null.
    const RunObject* run = index ? design().objects[*index].as<RunObject>() : nullptr;
    if (isReadOnly_ || !run)
        return false;
    if (run->path.closed) {
        setError(std::string("A closed run has an inside and an outside rather than two sides. "
                             "Use Fill Geometry's offset on a fill instead."));
        return false;
    }
    std::vector<DesignObject> copies;
    try {
        // The curve is offset when the run has one, otherwise its points are. Either way an offset
        // can fall apart into several pieces, which is why a list comes back.
        std::vector<Polyline> pieces =
            run->curve ? ParallelOffset::offset(*run->curve, distanceMM, side, PolygonGeometry::Join::round,
                                                ParallelOffset::defaultMiterLimit, 0.01)
                       : ParallelOffset::offset(Polyline{run->path.points, false}, distanceMM, side,
                                                PolygonGeometry::Join::round, ParallelOffset::defaultMiterLimit);
        // A piece needs two points to form a run. Dropping the shorter ones before the empty test
        // and the naming keeps the message and the numbering in step with what is really added.
        std::erase_if(pieces, [](const Polyline& piece) { return piece.points.size() < 2; });
        if (pieces.empty()) {
            setError("At " + QLocale().toString(distanceMM, 'f', QLocale::FloatingPointShortest).toStdString() +
                     " mm the whole path lies within its own offset. Try a smaller distance.");
            return false;
        }
        // A single piece of "Border" is named "Border parallel". Two pieces become "Border
        // parallel 1" and "Border parallel 2".
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string name =
                run->base.name + (pieces.size() == 1 ? " parallel" : " parallel " + std::to_string(i + 1));
            const ObjectBase base(Uuid::random(), name, run->base.colorIndex, run->base.provenance, true, false);
            copies.emplace_back(RunObject(base, pieces[i], run->parameters));
            // Generation happens while the copies are still local, so if one piece fails none of
            // them is added.
            editor::generateObject(copies.back());
        }
    } catch (const std::exception& error) {
        setError("Could not offset this run: " + editor::describeTrimmed(error) + ".");
        return false;
    }
    DesignCommand::Batch batch;
    // The pieces follow the source run in sewing order. With the run at index 4, three pieces go
    // to 5, 6 and 7, each index counting the pieces inserted before it.
    for (std::size_t i = 0; i < copies.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{copies[i], static_cast<std::int64_t>(*index + i + 1)});
    perform(DesignCommand(std::move(batch)), "Parallel Run");
    if (lastError_)
        return false;
    // Only the first piece is selected, even when there are several.
    selectObjects({copies.front().id()});
    return true;
}

// `expected` is the design the caller worked from. The comparison covers the whole design and not
// just the run, so an edit elsewhere also refuses the conversion.
bool DesignEditorModel::convertPath(const Uuid& runID, VectorPathConversion::Mapping mapping, double widthMM,
                                    PolygonGeometry::Join join, PolygonGeometry::Cap cap, const Design& expected)
{
    rebuildScene();
    const auto index = design().indexOf(runID);
    const RunObject* run = index ? design().objects[*index].as<RunObject>() : nullptr;
    if (isReadOnly_ || !(design() == expected) || !run) {
        setError(std::string("The design changed or is read-only. Reopen Convert Path."));
        return false;
    }
    const FabricPreset& preset = FabricPreset::named(design().metadata.fabricPresetID);
    const SatinParameters satin(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                                CornerStyle::miter, 10.0);
    std::vector<DesignObject> results;
    try {
        results = VectorPathConversion::convert(*run, mapping, widthMM, satin, FillParameters(), join, cap);
        for (auto& result : results) {
            // Runs keep the parameters the conversion gave them. Results of other kinds start from
            // the general values above and are fitted to the fabric before the trial generation.
            if (result.kind() != DesignObject::Kind::run)
                result = preset.applying(result);
            editor::generateObject(result);
        }
    } catch (const std::exception& error) {
        setError("Could not convert path: " + editor::describeTrimmed(error) +
                 ". Reduce width or simplify sharp/intersecting source geometry.");
        return false;
    }
    // Converting a run into itself, for example to a run with the same geometry, would add an
    // empty history step. It clears the error and reports success instead.
    if (results.size() == 1 && results.front() == design().objects[*index]) {
        setError(std::nullopt);
        return true;
    }
    perform(DesignCommand(editor::replacedInPlace(runID, *index, results)), "Convert Path");
    if (lastError_)
        return false;
    // Selecting by runID relies on an object with the source run's id still being there after the
    // replacement.
    setSelectedObjectID(runID);
    setSelectedStitchIndex(std::nullopt);
    return true;
}

} // namespace qm
