// Undo and redo as a property: random sequences of every kind of edit on varied designs, then
// the whole history walked back and forth, also after the document was saved and reopened.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <QFile>

#include "App/Editor/DesignSettingsOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Editor/SequenceOperations.h"
#include "App/Editor/ConversionOperations.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/FootprintOperations.h"
#include "App/Editor/ProductionOperations.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Generation/SatinBlend.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "App/Editor/LetteringOperations.h"
#include "App/Editor/RecoveryOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

using Random = std::mt19937;

// Gives an index from 0 to count - 1. The count must be at least 1, because 0 - 1 wraps to the
// largest size_t and the result would index far outside the list; anyOf tests for an empty list
// before calling. The generator gives the same numbers for a seed everywhere, but the standard
// leaves the distribution's mapping to the library, so a seed may give another sequence with
// another standard library.
std::size_t pick(Random& random, std::size_t count)
{
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

// The ids of the design's objects of one kind (all kinds when none is given).
std::vector<Uuid> idsOf(const Design& design, std::optional<DesignObject::Kind> kind = std::nullopt)
{
    // Ids are copied out rather than pointers to the objects, so an edit can still use them after
    // it has changed the design.
    std::vector<Uuid> ids;
    for (const auto& object : design.objects)
        if (!kind || object.kind() == *kind)
            ids.push_back(object.id());
    return ids;
}

// Returns nothing for an empty list, without drawing a number. This is how an edit finds out that
// the design has no object it could apply to.
std::optional<Uuid> anyOf(Random& random, const std::vector<Uuid>& ids)
{
    if (ids.empty())
        return std::nullopt;
    return ids[pick(random, ids.size())];
}

// One edit a user could make, chosen and parameterised by the random source. Edits that do not
// apply to the current design (no fill to cut) simply do nothing.
using Edit = std::function<void(DesignEditorModel&, Random&)>;

// Each edit reads the current revision at the moment it runs, so none is refused as stale. The
// name is for failure messages; the undo labels checked at the end of the test come from the
// operations themselves.
const std::vector<std::pair<std::string, Edit>>& edits()
{
    // The position in this list is what the random number selects. Adding, removing or moving an
    // entry therefore changes the sequence behind every seed, and the test's final check that all
    // labels occurred may then need more rounds or steps.
    static const std::vector<std::pair<std::string, Edit>> list = {
        {"add", [](DesignEditorModel& e, Random& r) {
             switch (pick(r, 4)) {
             case 0: newObjectOperations::addStarter(e, e.revision(), newObjectOperations::Starter::run); break;
             case 1: newObjectOperations::addStarter(e, e.revision(), newObjectOperations::Starter::satin); break;
             case 2: newObjectOperations::addStarter(e, e.revision(), newObjectOperations::Starter::fill); break;
             default: newObjectOperations::addStarter(e, e.revision(), newObjectOperations::Starter::motifPath); break;
             }
         }},
        {"reorder", [](DesignEditorModel& e, Random& r) {
             // The offset runs from -3 to 3: a draw of 0 gives -3, a draw of 6 gives 3. The cast
             // comes before the subtraction because an unsigned 0 - 3 would wrap. A draw of 3 asks
             // for no move at all.
             if (auto id = anyOf(r, idsOf(e.design())))
                 sequenceOperations::moveObject(e, e.revision(), *id, static_cast<std::int64_t>(pick(r, 7)) - 3);
         }},
        {"nudge", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design()))) {
                 e.setSelectedObjectID(*id);
                 // The first argument is one of -1, -0.5, 0, 0.5 and 1, while the second stays
                 // 0.5, so the nudge is never zero. It acts on the selection, which is why the
                 // object is selected first.
                 e.nudgeSelection(0.5 * static_cast<double>(pick(r, 5)) - 1.0, 0.5);
             }
         }},
        {"rotate", [](DesignEditorModel& e, Random& r) {
             const auto ids = idsOf(e.design());
             if (ids.empty())
                 return;
             // Two independent draws may hit the same id; the set then holds one, so both single
             // and paired rotations occur. The angle below is 15, 30, 45 or 60.
             std::set<Uuid> chosen{ids[pick(r, ids.size())], ids[pick(r, ids.size())]};
             e.transformObjects(chosen, transformAround({10, 10}, {0, 0}, 15.0 * static_cast<double>(pick(r, 4) + 1), 1, 1, 0, 0),
                                "Rotate");
         }},
        {"delete", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design())))
                 e.perform(DesignCommand::Remove{*id}, "Delete");
         }},
        {"palette", [](DesignEditorModel& e, Random& r) {
             // A copy, because the command takes the whole new palette. Colours are only appended
             // or renamed and never removed, so the colour indices that objects already hold keep
             // their meaning.
             auto colors = e.design().colors;
             // With no colours yet there is nothing to rename, so the append branch is forced.
             // This also keeps the pick below from being called with 0.
             if (pick(r, 2) == 0 || colors.empty())
                 colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(pick(r, 256)), 90, 20), "Added"});
             else
                 colors[pick(r, colors.size())].name = "Renamed " + std::to_string(pick(r, 100));
             e.perform(DesignCommand::SetPalette{colors}, "Change Palette");
         }},
        {"rename", [](DesignEditorModel& e, Random& r) {
             // Only four names exist, so a walk can ask for the name the design already has. The
             // check in randomEdits accepts that either way, as long as history and revision
             // agree.
             e.perform(DesignCommand::Rename{"Design " + std::to_string(pick(r, 4))}, "Rename");
         }},
        {"regroup", [](DesignEditorModel& e, Random&) {
             sequenceOperations::regroupByColor(e, e.revision(), "Group by Color");
         }},
        {"merge", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::importedStitches))) {
                 e.setSelectedObjectID(*id);
                 sequenceOperations::mergeSelectedWithNext(e, e.revision());
             }
         }},
        {"knife", [](DesignEditorModel& e, Random& r) {
             const auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::fill));
             if (!id)
                 return;
             const auto bounds = geometryBounds(*e.design().object(*id));
             if (!bounds)
                 return;
             // The cut runs through the middle of the fill, from one unit before its box to one
             // unit past it, so it crosses the full height. For a box from 0 to 10 both ways it
             // goes from (5, -1) to (5.5, 11); the half unit makes it slightly slanted.
             const double x = (bounds->minX + bounds->maxX) / 2;
             editingOperations::perform(e, e.revision(), editingOperations::knifeFillLabel,
                                        editingOperations::cutFill(e.design(), *id, FPoint{x, bounds->minY - 1},
                                                                   FPoint{x + 0.5, bounds->maxY + 1}),
                                        editingOperations::fillGeometryStale, *id);
         }},
        {"blend", [](DesignEditorModel& e, Random& r) {
             const auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::satin));
             // The blend needs a second colour to go to. The palette size is tested here so that
             // the index chosen below, 0 or 1, exists.
             if (!id || e.design().colors.size() < 2)
                 return;
             // A copied satin, so its values do not depend on the object inside the design that
             // the operation is about to change.
             const auto satin = *e.design().object(*id)->as<SatinObject>();
             if (satin.parameters.blendProfile)
                 return;
             // Picks a colour other than the satin's own: from 0 it goes to 1, from anything else
             // to 0.
             const std::int64_t second = satin.base.colorIndex == 0 ? 1 : 0;
             e.setSelectedObjectID(*id);
             // A satin that cannot be blended counts as an edit that does not apply. The exception
             // stops here so the walk goes on, and randomEdits still checks that history and
             // revision agree afterwards.
             try {
                 conversionOperations::applySatinBlend(e, e.revision(), SatinBlend::make(satin, second, Uuid::random(), 0.8, 0.2),
                                                       *id);
             } catch (const std::exception&) {
             }
         }},
        {"recover", [](DesignEditorModel& e, Random& r) {
             const auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::importedStitches));
             if (!id)
                 return;
             // Recovery can come back with nothing, in which case there is nothing to accept and
             // the edit leaves the design alone.
             if (auto recovery = StitchRecovery::recover(*e.design().object(*id)->as<ImportedStitchObject>()))
                 recoveryOperations::acceptRecovery(e, *recovery);
         }},
        {"preview", [](DesignEditorModel& e, Random& r) {
             const auto id = anyOf(r, idsOf(e.design()));
             if (!id)
                 return;
             e.setSelectedObjectID(*id);
             // The preview is made from a copy shifted by 2 and -1. The commit follows only if the
             // preview was taken up, so this edit covers the two-step route into the history that
             // the direct operations do not use.
             const auto object = *e.design().object(*id);
             if (e.previewObjectChange(transformed(object, AffineTransformMM{1, 0, 0, 1, 2.0, -1.0})))
                 e.commitObjectPreview("Move");
         }},
        {"satin split", [](DesignEditorModel& e, Random& r) {
             const auto runID = anyOf(r, idsOf(e.design(), DesignObject::Kind::run));
             const auto satinID = anyOf(r, idsOf(e.design(), DesignObject::Kind::satin));
             // Both kinds are needed at once. The two draws are made before the test, and either
             // may be empty, for instance in a design of machine stitches only.
             if (runID && satinID) {
                 e.selectObjects({*runID, *satinID});
                 sequenceOperations::useRunAsSatinSplit(e, e.revision());
             }
         }},
        {"convert", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::run)))
                 conversionOperations::convertPath(
                     e, e.revision(), *id,
                     pick(r, 2) ? VectorPathConversion::Mapping::satin : VectorPathConversion::Mapping::fill, 3.0,
                     PolygonGeometry::Join::round, PolygonGeometry::Cap::round);
         }},
        {"parallel", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::run)))
                 conversionOperations::addParallelRun(e, e.revision(), *id,
                                                      pick(r, 2) ? ParallelOffset::Side::left : ParallelOffset::Side::right,
                                                      1.5);
         }},
        {"sketch", [](DesignEditorModel& e, Random& r) {
             // Moves the four-point outline sideways by -20 to 19, so repeated sketches seldom
             // coincide. The flag is drawn at random to reach both forms of a sketch.
             const double x = static_cast<double>(pick(r, 40)) - 20;
             newObjectOperations::addSketch(e, e.revision(), {{x, 0}, {x + 6, 1}, {x + 8, 7}, {x + 1, 9}},
                                            pick(r, 2) == 0, 0.15);
         }},
        {"curve", [](DesignEditorModel& e, Random& r) {
             const double y = static_cast<double>(pick(r, 30));
             newObjectOperations::addCurveRun(e, e.revision(), {{-20, y}, {-20, y - 20}, {20, y - 20}, {20, y}});
         }},
        {"fabric", [](DesignEditorModel& e, Random& r) {
             const auto& presets = FabricPreset::all();
             designSettingsOperations::applyFabricPreset(e, e.revision(), presets[pick(r, presets.size())]);
         }},
        {"machine profile", [](DesignEditorModel& e, Random& r) {
             designSettingsOperations::setMachineProfile(
                 e, e.revision(), pick(r, 2) ? std::optional<std::string>("generic-multi") : std::nullopt);
         }},
        {"order settings", [](DesignEditorModel& e, Random& r) {
             // Starts from default settings and varies only the quantity, from 1 to 50.
             ProductionSettings settings;
             settings.quantity = static_cast<std::int64_t>(pick(r, 50)) + 1;
             productionOperations::saveProductionSettings(e, settings, e.revision());
         }},
        {"lettering", [](DesignEditorModel& e, Random& r) {
             LetteringObject draft = satinLettering(0, pick(r, 2) ? "Hi" : "AB");
             // A new id for each draft keeps repeated lettering edits in one walk from asking for
             // the same id twice. Such ids do not come from the seeded generator, so a repeated
             // seed gives the same choices but not the same ids.
             draft.base.id = Uuid::random();
             letteringOperations::applyLettering(e, e.revision(), draft, std::nullopt);
         }},
        {"lettering to objects", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::lettering)))
                 letteringOperations::convertLettering(e, e.revision(), *e.design().object(*id)->as<LetteringObject>());
         }},
        {"footprint", [](DesignEditorModel& e, Random& r) {
             const auto id = anyOf(r, idsOf(e.design()));
             if (!id || e.design().colors.empty())
                 return;
             const auto bounds = geometryBounds(*e.design().object(*id));
             if (!bounds)
                 return;
             // The outline is a rectangle two units outside the object's box: a box from 0 to 10
             // gives corners at -2 and 12. The object's id goes along with the outline, and the
             // mode is drawn at random.
             const FBounds b = *bounds;
             FootprintObject draft(ObjectBase(Uuid::random(), "Footprint", 0, Provenance::authored, true, false),
                                   {Polyline{{{b.minX - 2, b.minY - 2}, {b.maxX + 2, b.minY - 2}, {b.maxX + 2, b.maxY + 2},
                                              {b.minX - 2, b.maxY + 2}},
                                             true}},
                                   {*id}, 0.4, 0.2,
                                   pick(r, 2) ? FootprintObject::Mode::border : FootprintObject::Mode::knockdown);
             footprintOperations::create(e, e.revision(), draft);
         }},
        {"expand footprint", [](DesignEditorModel& e, Random& r) {
             if (auto id = anyOf(r, idsOf(e.design(), DesignObject::Kind::footprint)))
                 footprintOperations::expand(e, e.revision(), *e.design().object(*id)->as<FootprintObject>());
         }},
        {"artwork", [](DesignEditorModel& e, Random& r) {
             const auto& layers = e.design().artwork;
             // Imports when there is no layer to work on, and otherwise in one draw of three, so
             // later artwork edits find something to lock, move or delete.
             if (layers.empty() || pick(r, 3) == 0) {
                 // Static, so the picture is written once and shared by all walks, and the
                 // directory stays until the program ends. A local directory would be removed as
                 // soon as this edit returned.
                 static const QTemporaryDir dir;
                 const std::filesystem::path file = dir.filePath("art.png").toStdString();
                 if (!std::filesystem::exists(file)) {
                     const Bytes png = pngBytes(Qt::darkGreen, 6, 3);
                     // Declared in the inner block so that it is closed, and its bytes written
                     // out, before the import below opens the file.
                     QFile out(QString::fromStdString(file.string()));
                     out.open(QIODevice::WriteOnly);
                     out.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
                 }
                 artworkOperations::importArtwork(e, file);
                 return;
             }
             // A copy, since `layers` refers into the design and the operations below change that
             // design.
             ArtworkLayer layer = layers[pick(r, layers.size())];
             switch (pick(r, 3)) {
             case 0: artworkOperations::setArtworkLocked(e, layer.id, !layer.locked); break;
             case 1: artworkOperations::deleteArtwork(e, layer.id); break;
             default:
                 // The shift adds to the present position, so editing the same layer again still
                 // asks for a change, although the opacity is by then 0.7 already.
                 layer.tx += 3;
                 layer.opacity = 0.7;
                 artworkOperations::editArtwork(e, layer);
                 break;
             }
         }},
        {"undo", [](DesignEditorModel& e, Random&) {
             // Undo is one of the edits so that walks also branch: an edit made after it starts a
             // new line of history. A walk may end on an undo, leaving steps ahead of the current
             // design that can still be redone.
             if (e.undoStack().canUndo())
                 e.undo();
         }},
    };
    return list;
}

// Designs of different make-up: authored objects of every kind, machine stitches only, a mix,
// and nothing at all.
std::vector<std::pair<std::string, Design>> startingDesigns()
{
    // The make-up decides which edits find a target: knife needs a fill, blend a satin and two
    // colours, merge and recover imported stitches. The empty design starts with neither objects
    // nor colours and so takes the early returns until something has been added.
    return {
        {"authored", design({run(1), satin(2, 30, 1), fill(3, 50, 0, 20, 0), satin(4, -30, 0), fill(5, 0, 30, 10, 1),
                             run(6, 25, 0, 1)},
                            2)},
        {"machine stitches", design({imported(1, 0, 40, 0), imported(2, 0, 25, 2), imported(3, 1, 15, 4)}, 2)},
        {"mixed", design({imported(1, 0, 30, 0), satin(2, 40, 1), fill(3, 60, 0, 15, 0), imported(4, 1, 20, 3)}, 2)},
        {"empty", design({}, 0)},
    };
}

struct Walk {
    std::vector<Design> designs; // the design after each step of the history, the original first
    std::vector<std::string> applied;
};

// Runs `count` random edits, checking after each that the revision advanced by two exactly when
// the history changed, and returns the designs along the final history.
Walk randomEdits(DesignEditorModel& editor, Random& random, int count)
{
    Walk walk;
    for (int i = 0; i < count; ++i) {
        const auto& [name, edit] = edits()[pick(random, edits().size())];
        // Copied, because the editor's own stack changes under the edit. Comparing whole stacks
        // also notices an edit that takes the place of an undone step, which a count of steps
        // could miss.
        const UndoStack before = editor.undoStack();
        const auto revision = editor.recoveryRevision();
        edit(editor, random);
        walk.applied.push_back(name);
        const bool historyChanged = !(editor.undoStack() == before);
        // An edit that was refused or found no target must leave the revision alone, while an undo
        // counts as a change like any other. The expectation is not fatal, so the walk continues
        // and the name shows which edit broke the rule.
        EXPECT_EQ(editor.recoveryRevision() - revision, historyChanged ? 2u : 0u) << name;
    }
    return walk;
}

// Undoes the whole history, checking each design against the one recorded going forward, then
// redoes it all.
void walkTheHistory(DesignEditorModel& editor, const Design& original, const std::string& context)
{
    // Filled backwards: entry 0 is the design on entry, and each undo appends the next older one,
    // so the last entry is the oldest design reached.
    std::vector<Design> forward{editor.design()};
    while (editor.undoStack().canUndo()) {
        const auto revision = editor.recoveryRevision();
        editor.undo();
        // A failed ASSERT returns from this function only, which is why it returns void; the
        // caller carries on and has to check the resulting state itself.
        ASSERT_FALSE(editor.lastError()) << context << ": " << *editor.lastError();
        EXPECT_EQ(editor.recoveryRevision() - revision, 2u) << context;
        forward.push_back(editor.design());
    }
    EXPECT_EQ(editor.design(), original) << context;
    // Counts down without letting the unsigned index pass zero. After three undos there are four
    // entries: step starts at 3, and the body sees 2, 1 and 0, so the redone designs are compared
    // with entries 2, 1 and 0. With no undo there is one entry and the body never runs. Counting
    // the undos, rather than redoing while possible, also stops at the design the walk entered
    // with when further steps lie ahead of it.
    for (std::size_t step = forward.size() - 1; step-- > 0;) {
        editor.redo();
        ASSERT_FALSE(editor.lastError()) << context << ": " << *editor.lastError();
        EXPECT_EQ(editor.design(), forward[step]) << context << ", redo to step " << forward.size() - 1 - step;
    }
}

TEST(UndoProperty, RandomEditsUndoToTheOriginalAndRedoToTheFinalDesign)
{
    registerLetteringGeneration();
    QTemporaryDir dir;
    std::set<std::string> labels; // every kind of step that was committed
    // Runs on across all designs, so four designs with three rounds use seeds 1 to 12. Fixed seeds
    // make a failure repeatable from the seed in its message.
    int seed = 0;
    for (const auto& [name, original] : startingDesigns()) {
        for (int round = 0; round < 3; ++round) {
            Random random(static_cast<unsigned>(++seed));
            const std::string context = name + ", seed " + std::to_string(seed);
            auto editor = test::editor(original);
            const Walk walk = randomEdits(*editor, random, 24);
            const Design final = editor->design();
            // Read from the history left after the edits, so an edit that was refused or did not
            // apply adds no label.
            for (const auto& step : editor->undoStack().steps)
                labels.insert(step.label);
            // Adds the design name and seed to every failure reported below in this round,
            // including those without a message of their own.
            SCOPED_TRACE(context);
            walkTheHistory(*editor, original, context);
            // The walk must end where it began. This also matters for the save below, which is
            // meant to store the final design with its whole history.
            EXPECT_EQ(editor->design(), final);

            // The saved document's history undoes the same way after reopening.
            const std::filesystem::path file = dir.filePath(QString::number(seed) + ".qmdesign").toStdString();
            editor->save(file);
            DesignEditorModel reopened(DesignEditorModel::loadDocument(file), file, std::nullopt, environment());
            // Design and history are compared before the second walk, so a loss in saving or
            // loading shows up here and not as a puzzling mismatch during an undo.
            EXPECT_EQ(reopened.design(), final);
            EXPECT_EQ(reopened.undoStack(), editor->undoStack());
            walkTheHistory(reopened, original, context + ", reopened");
        }
    }
    // The sequences reached every kind of edit (so the property covers them all).
    for (const std::string label : {"Add Run", "Add Satin", "Add Fill", "Reorder", "Nudge", "Rotate", "Delete",
                                    "Change Palette", "Rename", "Group by Color", "Merge Blocks", "Knife Fill",
                                    "Blend Satin", "Move", "Use Run as Satin Split", "Convert Path", "Parallel Run", "Add Drawn Run", "Add Drawn Fill",
                                    "Add Curve Run", "Fabric Preset", "Save Order Settings", "Add Lettering",
                                    "Import Artwork"})
        EXPECT_TRUE(labels.contains(label)) << label;
    // A recovery may be recorded in the singular or the plural; either one shows that the edit was
    // reached.
    EXPECT_TRUE(labels.contains("Recover Stitch Object") || labels.contains("Recover Stitch Objects"));
}

} // namespace
} // namespace qm
