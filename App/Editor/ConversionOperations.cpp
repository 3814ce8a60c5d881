/*
 * Turns a stored run or satin into new objects and commits the result as one undo step.
 * parallelRun, convertedPath and satinBlend only read the Design, catch what geometry and stitch
 * generation throw, and hand back an EditOutcome with a command or a refusal. The editor forms
 * rebuild the scene first, compute the outcome from the editor's current design, and pass it
 * through commitOutcome with the revision their caller started from. Selection is touched only
 * after a commit has succeeded.
 */
#include "App/Editor/ConversionOperations.h"

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Generation/SatinBlend.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::conversionOperations {

namespace {

// Takes the outcome by value and moves it on, so a caller that needs the new objects must collect
// them separately, as addParallelRun does through `copies`.
bool commitOutcome(DesignEditorModel& editor, std::uint64_t revision, std::string_view label, EditOutcome outcome,
                   std::string_view staleRefusal)
{
    return objectOperations::commitReporting(editor, revision, std::string(label), std::move(outcome), staleRefusal);
}

} // namespace

EditOutcome parallelRun(const Design& design, const Uuid& runID, ParallelOffset::Side side, double distanceMM,
                        std::vector<DesignObject>* created)
{
    const auto index = design.indexOf(runID);
    // The pointer is null both for an unknown id and for an object of another kind, so the one
    // test below covers both.
    const RunObject* run = index ? design.objects[*index].as<RunObject>() : nullptr;
    if (!run)
        return EditOutcome::refused("");
    if (run->path.closed)
        return EditOutcome::refused("A closed run has an inside and an outside rather than two sides. "
                                    "Use Fill Geometry's offset on a fill instead.");
    // Every piece is built and generated before any command exists. If the second of three pieces
    // throws, the whole request is refused and no partial set is offered.
    std::vector<DesignObject> copies;
    try {
        // A run that has a curve is offset from the curve itself, otherwise from its points. The
        // polyline is marked open because closed runs were refused above.
        std::vector<Polyline> pieces =
            run->curve ? ParallelOffset::offset(*run->curve, distanceMM, side, PolygonGeometry::Join::round,
                                                ParallelOffset::defaultMiterLimit, 0.01)
                       : ParallelOffset::offset(Polyline{run->path.points, false}, distanceMM, side,
                                                PolygonGeometry::Join::round, ParallelOffset::defaultMiterLimit);
        // A piece with fewer than two points has no length to sew. Dropping these first keeps both
        // the empty test and the numbering in the names to usable pieces.
        std::erase_if(pieces, [](const Polyline& piece) { return piece.points.size() < 2; });
        if (pieces.empty())
            return EditOutcome::refused(
                "At " + QLocale().toString(distanceMM, 'f', QLocale::FloatingPointShortest).toStdString() +
                " mm the whole path lies within its own offset. Try a smaller distance.");
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A run named Vine gives "Vine parallel" for a single piece, and "Vine parallel 1" and
            // "Vine parallel 2" for two.
            const std::string name =
                run->base.name + (pieces.size() == 1 ? " parallel" : " parallel " + std::to_string(i + 1));
            const ObjectBase base(Uuid::random(), name, run->base.colorIndex, run->base.provenance, true, false);
            copies.emplace_back(RunObject(base, pieces[i], run->parameters));
            editor::generateObject(copies.back());
        }
    } catch (const std::exception& error) {
        return EditOutcome::refused("Could not offset this run: " + editor::describeTrimmed(error) + ".");
    }
    DesignCommand::Batch batch;
    // Each insert shifts what follows, so the target index grows with i: a run at index 3 with two
    // copies puts them at 4 and 5, keeping their order behind the source.
    for (std::size_t i = 0; i < copies.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{copies[i], static_cast<std::int64_t>(*index + i + 1)});
    // Moved out only after the batch has taken its own copies. On a refusal the caller's vector is
    // left as it was.
    if (created)
        *created = std::move(copies);
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

EditOutcome convertedPath(const Design& design, const Uuid& runID, VectorPathConversion::Mapping mapping,
                          double widthMM, PolygonGeometry::Join join, PolygonGeometry::Cap cap)
{
    const auto index = design.indexOf(runID);
    const RunObject* run = index ? design.objects[*index].as<RunObject>() : nullptr;
    if (!run)
        return EditOutcome::refused(convertPathStale);
    const FabricPreset& preset = FabricPreset::named(design.metadata.fabricPresetID);
    // Fixed starting values for each conversion; the fabric preset then adjusts the results that
    // are not runs.
    const SatinParameters satin(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                                CornerStyle::miter, 10.0);
    std::vector<DesignObject> results;
    try {
        results = VectorPathConversion::convert(*run, mapping, widthMM, satin, FillParameters(), join, cap);
        // The preset is applied before generation, so the object tested for stitching is the same
        // one that goes into the command.
        for (auto& result : results) {
            if (result.kind() != DesignObject::Kind::run)
                result = preset.applying(result);
            editor::generateObject(result);
        }
    } catch (const std::exception& error) {
        return EditOutcome::refused("Could not convert path: " + editor::describeTrimmed(error) +
                                    ". Reduce width or simplify sharp/intersecting source geometry.");
    }
    // An unchanged result is a success with an empty batch, not a refusal.
    if (results.size() == 1 && results.front() == design.objects[*index])
        return EditOutcome::perform(DesignCommand::Batch{});
    return EditOutcome::perform(DesignCommand(editor::replacedInPlace(runID, *index, results)));
}

EditOutcome satinBlend(const Design& design, const std::optional<Uuid>& selectedID,
                       const std::vector<DesignObject>& preview, const Uuid& sourceID)
{
    const auto index = design.indexOf(sourceID);
    const auto* source = index ? design.objects[*index].as<SatinObject>() : nullptr;
    // An empty selection compares unequal to sourceID, so having nothing selected is refused here
    // as well.
    if (selectedID != sourceID || !source || !source->base.visible || source->base.locked)
        return EditOutcome::refused(satinBlendStale);
    // Checks the shape of the preview before the code below dereferences the second satin's base
    // and the first one's blend profile.
    if (preview.size() != 2 || !preview[0].as<SatinObject>() || !preview[1].as<SatinObject>() ||
        !preview[0].as<SatinObject>()->parameters.blendProfile)
        return EditOutcome::refused(satinBlendStale);
    const auto& second = preview[1].base();
    // With three colours only indices 0 to 2 pass. The second object's id must still be unused,
    // because it is about to be inserted under that id.
    if (second.colorIndex < 0 || second.colorIndex >= static_cast<std::int64_t>(design.colors.size()) ||
        design.indexOf(second.id))
        return EditOutcome::refused(satinBlendStale);
    const auto& profile = *preview[0].as<SatinObject>()->parameters.blendProfile;
    std::vector<DesignObject> derived;
    try {
        // Derives the blend afresh from the stored source, reusing the preview's colour, id and
        // weights so that the two results can be compared directly.
        derived = SatinBlend::make(*source, second.colorIndex, second.id, profile.startWeight, profile.endWeight);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    if (derived != preview)
        return EditOutcome::refused(satinBlendChanged);
    // Replacing does not move anything, so the second pass lands straight after its source: a
    // source at index 2 puts it at 3.
    return EditOutcome::perform(
        DesignCommand::Batch{{DesignCommand::ReplaceObject{sourceID, preview[0]},
                              DesignCommand::Insert{preview[1], static_cast<std::int64_t>(*index) + 1}}});
}

bool addParallelRun(DesignEditorModel& editor, std::uint64_t revision, const Uuid& runID, ParallelOffset::Side side,
                    double distanceMM)
{
    editor.rebuildScene();
    if (editor.isReadOnly())
        return false;
    std::vector<DesignObject> copies;
    EditOutcome outcome = parallelRun(editor.design(), runID, side, distanceMM, &copies);
    if (!commitOutcome(editor, revision, parallelRunLabel, std::move(outcome), "") || copies.empty())
        return false;
    // Several pieces may have been inserted, but only the first becomes the selection.
    editor.selectObjects({copies.front().id()});
    return true;
}

bool convertPath(DesignEditorModel& editor, std::uint64_t revision, const Uuid& runID,
                 VectorPathConversion::Mapping mapping, double widthMM, PolygonGeometry::Join join,
                 PolygonGeometry::Cap cap)
{
    editor.rebuildScene();
    // Tested before converting, so a stale request costs no geometry work; the same revision still
    // goes along with the commit.
    if (editor.isReadOnly() || editor.revision() != revision) {
        editor.setError(std::string(convertPathStale));
        return false;
    }
    EditOutcome outcome = convertedPath(editor.design(), runID, mapping, widthMM, join, cap);
    if (!commitOutcome(editor, revision, convertPathLabel, std::move(outcome), convertPathStale))
        return false;
    // Outside a marquee selection this also reduces the selected set to this one object.
    editor.setSelectedObjectID(runID);
    editor.setSelectedStitchIndex(std::nullopt);
    return true;
}

bool applySatinBlend(DesignEditorModel& editor, std::uint64_t revision, const std::vector<DesignObject>& preview,
                     const Uuid& sourceID)
{
    editor.rebuildScene();
    if (editor.isReadOnly() || editor.revision() != revision) {
        editor.setError(std::string(satinBlendStale));
        return false;
    }
    // Passes the editor's live selection, which must still be the source; that is why no selection
    // call is needed after a successful commit.
    EditOutcome outcome = satinBlend(editor.design(), editor.selectedObjectID(), preview, sourceID);
    return commitOutcome(editor, revision, satinBlendLabel, std::move(outcome), satinBlendStale);
}

} // namespace qm::conversionOperations
