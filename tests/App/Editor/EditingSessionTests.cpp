// An editing session as a user works: open a machine file, add and change objects with the
// editor's operations, export to machine files, save and reopen with the history.

#include <gtest/gtest.h>

#include <fstream>

#include "App/Editor/SequenceOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Editor/ConversionOperations.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/PESCodec.h"
#include "Engine/Generation/SatinBlend.h"
#include "Render/Scene/StitchScene.h"
#include "App/Editor/PaletteOperations.h"
#include "App/Editor/RecoveryOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/SampleFiles.h"

namespace qm {
namespace {

using namespace test;


// The needle positions the canvas draws: the end of every thread segment, in 0.1 mm.
std::vector<Point> shownNeedlePoints(const StitchScene& scene)
{
    std::vector<Point> points;
    for (const auto& segment : scene.segments())
        points.push_back(Point{static_cast<std::int32_t>(std::lround(segment.b.x * 10)),
                               static_cast<std::int32_t>(std::lround(segment.b.y * 10))});
    return points;
}

// The needle positions of a machine file's stitch records.
std::vector<Point> fileNeedlePoints(const StitchSequence& sequence)
{
    std::vector<Point> points;
    for (const auto& block : sequence.blocks)
        for (const auto& stitch : block.stitches())
            if (stitch.kind == Stitch::Kind::stitch)
                points.push_back(stitch.point);
    return points;
}

// True when both lists hold the same points, after moving the second by one offset, each within
// `tolerance` tenths of a millimetre.
::testing::AssertionResult samePoints(const std::vector<Point>& shown, const std::vector<Point>& read, int tolerance)
{
    if (shown.size() != read.size())
        return ::testing::AssertionFailure() << shown.size() << " shown, " << read.size() << " read back";
    if (shown.empty())
        return ::testing::AssertionSuccess();
    const int dx = shown.front().x - read.front().x, dy = shown.front().y - read.front().y;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (std::abs(shown[i].x - read[i].x - dx) > tolerance || std::abs(shown[i].y - read[i].y - dy) > tolerance)
            return ::testing::AssertionFailure() << "stitch " << i << " differs";
    return ::testing::AssertionSuccess();
}

TEST(EditingSession, FromAMachineFileToExportedFilesAndASavedHistory)
{
    const auto file = ownDesign("showcase.dst");
    registerLetteringGeneration();
    QTemporaryDir dir;

    DesignEditorModel editor(DesignEditorModel::loadDocument(file), file, std::nullopt, environment());
    ASSERT_FALSE(editor.isReadOnly());
    const Design opened = editor.design();
    ASSERT_FALSE(opened.objects.empty());

    // A second thread colour for the new objects.
    ASSERT_FALSE(paletteOperations::appendPaletteColor(editor, ColorStop{RGB(200, 30, 60), "Rose"}, "Add Color"));

    // A satin and a fill, in the new colour, beside the showcase.
    editor.setSelectedObjectID(std::nullopt);
    newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::satin);
    const Uuid satinID = *editor.selectedObjectID();
    newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::fill);
    const Uuid fillID = *editor.selectedObjectID();
    newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::run);
    const Uuid runID = *editor.selectedObjectID();
    ASSERT_FALSE(editor.lastError()) << *editor.lastError();

    // The run becomes a satin column.
    ASSERT_TRUE(conversionOperations::convertPath(editor, editor.revision(), runID, VectorPathConversion::Mapping::satin,
                                                  3.0, PolygonGeometry::Join::round, PolygonGeometry::Cap::round))
        << editor.lastError().value_or("");

    // The satin blends into the second colour.
    editor.setSelectedObjectID(satinID);
    const auto satin = *editor.design().object(satinID)->as<SatinObject>();
    const std::int64_t second = satin.base.colorIndex == 0 ? 1 : 0;
    ASSERT_TRUE(conversionOperations::applySatinBlend(editor, editor.revision(),
                                                      SatinBlend::make(satin, second, Uuid::random(), 1.0, 0.0), satinID))
        << editor.lastError().value_or("");

    // The fill is cut in two down its middle.
    const auto bounds = *geometryBounds(*editor.design().object(fillID));
    const double middle = (bounds.minX + bounds.maxX) / 2;
    ASSERT_TRUE(editingOperations::perform(
        editor, editor.revision(), editingOperations::knifeFillLabel,
        editingOperations::cutFill(editor.design(), fillID, FPoint{middle, bounds.minY - 5},
                                   FPoint{middle, bounds.maxY + 5}),
        editingOperations::fillGeometryStale, fillID))
        << editor.lastError().value_or("");

    // The first machine block that recovery can explain becomes editable objects.
    bool recovered = false;
    for (const auto& object : editor.design().objects) {
        const auto* imported = object.as<ImportedStitchObject>();
        if (!imported)
            continue;
        if (auto recovery = StitchRecovery::recover(*imported)) {
            ASSERT_EQ(recoveryOperations::acceptRecovery(editor, *recovery), std::nullopt);
            recovered = true;
            break;
        }
    }
    EXPECT_TRUE(recovered);

    // The new colour renamed, the fill sewn first.
    ASSERT_FALSE(paletteOperations::applyPaletteEdit(editor, "Edit Color", [](const Design& d) {
        Design changed = d;
        changed.colors.back().name = "Deep Rose";
        return changed;
    }));
    sequenceOperations::moveObject(editor, editor.revision(), fillID, -100);
    EXPECT_EQ(editor.design().objects.front().id(), fillID);
    ASSERT_FALSE(editor.lastError()) << *editor.lastError();

    // Exported files read back to the stitches the canvas shows.
    const auto shown = shownNeedlePoints(*editor.scene());
    ASSERT_FALSE(shown.empty());
    const StitchSequence sewn = generateDetailedSequence(editor.design(), GenerationContext::defaultContext()).sequence;
    for (const auto& codec : std::vector<std::shared_ptr<const FormatCodec>>{std::make_shared<DSTCodec>(),
                                                                               std::make_shared<PESCodec>()}) {
        const Bytes written = codec->write(sewn).data;
        const StitchSequence read = codec->read(written);
        EXPECT_TRUE(samePoints(shown, fileNeedlePoints(read), 1)) << codec->format().id;
    }

    // Saved and reopened, the history walks back to the opened machine file.
    const std::filesystem::path saved = dir.filePath("session.qmdesign").toStdString();
    editor.save(saved);
    DesignEditorModel reopened(DesignEditorModel::loadDocument(saved), saved, std::nullopt, environment());
    EXPECT_EQ(reopened.design(), editor.design());
    std::vector<std::string> labels;
    while (reopened.undoStack().canUndo()) {
        labels.push_back(*reopened.undoLabel());
        reopened.undo();
        ASSERT_FALSE(reopened.lastError()) << *reopened.lastError();
    }
    EXPECT_EQ(reopened.design(), opened);
    EXPECT_EQ(labels.front(), "Reorder");
    EXPECT_EQ(labels.back(), "Add Color");
    EXPECT_EQ(labels.size(), 10u);
}

} // namespace
} // namespace qm
