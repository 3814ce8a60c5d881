#include "App/Inspector/InspectorEditing.h"

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"

namespace qm::inspectorEditing {

bool applyObjectChange(DesignEditorModel& editor, const DesignObject& object, const std::string& label,
                       const std::optional<DesignObject>& expected)
{
    return editor.applyObjectChange(object, label, expected);
}

void setGeometryLocked(DesignEditorModel& editor, const Uuid& id, bool locked)
{
    editor.rebuildScene();
    if (editor.isReadOnly())
        return;
    const auto object = editor.design().object(id);
    if (!object || object->kind() == DesignObject::Kind::importedStitches || object->base().locked == locked)
        return;
    DesignObject copy = *object;
    copy.modifyBase([&](ObjectBase& base) { base.locked = locked; });
    editor.perform(DesignCommand::ReplaceObject{id, copy}, locked ? "Lock Geometry" : "Unlock Geometry");
}

bool convertFillToApplique(DesignEditorModel& editor, const DesignObject& object)
{
    return editor.convertFillToApplique(object);
}

bool addParallelRun(DesignEditorModel& editor, const Uuid& id, ParallelOffset::Side side, double distanceMM)
{
    editor.rebuildScene();
    if (editor.isReadOnly())
        return false;
    const auto index = editor.design().indexOf(id);
    if (!index)
        return false;
    const auto* run = editor.design().objects[*index].as<RunObject>();
    if (!run)
        return false;
    if (run->path.closed) {
        editor.setError(std::string("A closed run has an inside and an outside rather than two sides. Use Fill "
                                    "Geometry's offset on a fill instead."));
        return false;
    }
    std::vector<DesignCommand> inserts;
    std::vector<Uuid> added;
    try {
        std::vector<Polyline> pieces;
        if (run->curve)
            pieces = ParallelOffset::offset(*run->curve, distanceMM, side, PolygonGeometry::Join::round,
                                            ParallelOffset::defaultMiterLimit, 0.01);
        else
            pieces = ParallelOffset::offset(Polyline{run->path.points, false}, distanceMM, side,
                                            PolygonGeometry::Join::round, ParallelOffset::defaultMiterLimit);
        std::erase_if(pieces, [](const Polyline& piece) { return piece.points.size() < 2; });
        if (pieces.empty()) {
            const QString distance = QLocale().toString(distanceMM, 'g', QLocale::FloatingPointShortest);
            editor.setError("At " + distance.toStdString() +
                            " mm the whole path lies within its own offset. Try a smaller distance.");
            return false;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ObjectBase base(Uuid::random(),
                            run->base.name + (pieces.size() == 1 ? " parallel" : " parallel " + std::to_string(i + 1)),
                            run->base.colorIndex, run->base.provenance, true, false);
            DesignObject copy(RunObject(std::move(base), pieces[i], run->parameters));
            editor::generateObject(copy);
            added.push_back(copy.id());
            inserts.emplace_back(DesignCommand::Insert{std::move(copy), static_cast<std::int64_t>(*index + i + 1)});
        }
    } catch (const std::exception& error) {
        editor.setError("Could not offset this run: " + editor::describeTrimmed(error) + ".");
        return false;
    }
    editor.perform(DesignCommand::Batch{std::move(inserts)}, "Parallel Run");
    if (editor.lastError())
        return false;
    editor.selectObjects({added.front()});
    return true;
}

} // namespace qm::inspectorEditing
