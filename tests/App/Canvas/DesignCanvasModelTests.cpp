/*
 * Tests the canvas model without any widget: which tool is active, which layers are shown, how
 * clicks, drags and keys edit the design, and how a new scene affects camera, playback and
 * density. Tools, workspace switches and the editor's selection all feed the same model, and
 * several tests change one of them and check that the others follow. Most tests use a fixture
 * holding editor, settings and model; those needing another editor or no settings build the model
 * directly.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "App/Canvas/CanvasOverlayGeometry.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;


bool has(const DesignCanvasModel& model, CanvasLayer layer)
{
    return model.hasLayer(layer);
}

// The current tool is worked out from several switches, among them the nodes switch of the
// workspace and the sketch tool. Changing one of these directly must therefore clear the others,
// or two tools would be active together.
TEST(DesignCanvasModel, CurrentToolIsDerivedAndExclusive)
{
    CanvasFixture f(test::design({test::run(1)}));
    auto& m = *f.model;
    EXPECT_EQ(m.currentTool(), CanvasTool::select);
    for (CanvasTool tool : allCanvasTools) {
        m.setCurrentTool(tool);
        EXPECT_EQ(m.currentTool(), tool) << rawValue(tool);
    }
    // Measure while nodes is on turns nodes off.
    m.setCurrentTool(CanvasTool::nodes);
    m.setMeasureEnabled(true);
    EXPECT_FALSE(m.workspace().showNodes());
    EXPECT_EQ(m.currentTool(), CanvasTool::measure);
    // Nodes switched on from the workspace while the knife is active resets the sketch tool.
    m.setCurrentTool(CanvasTool::knife);
    m.workspace().setShowNodes(true);
    EXPECT_EQ(m.sketchTool(), SketchTool::none);
    EXPECT_EQ(m.currentTool(), CanvasTool::nodes);
}

TEST(DesignCanvasModel, LayerPresence)
{
    CanvasFixture empty(test::design({}));
    EXPECT_TRUE(has(*empty.model, CanvasLayer::emptyPrompt));
    // Choosing a drawing tool on an empty design replaces the prompt with the sketch layer, so the
    // prompt isn't in the way of the first stroke.
    empty.model->setCurrentTool(CanvasTool::run);
    EXPECT_FALSE(has(*empty.model, CanvasLayer::emptyPrompt));
    EXPECT_TRUE(has(*empty.model, CanvasLayer::sketchOverlay));

    CanvasFixture f(test::design({test::run(1), test::run(2, 0, 10)}));
    auto& m = *f.model;
    EXPECT_FALSE(has(m, CanvasLayer::emptyPrompt));
    f.editor->selectObjects({});
    EXPECT_FALSE(has(m, CanvasLayer::selectionHighlight));
    f.editor->selectObject(test::id(1), false);
    EXPECT_TRUE(has(m, CanvasLayer::selectionHighlight));
    EXPECT_TRUE(has(m, CanvasLayer::selectionTransform));
    m.workspace().setShowRulers(true);
    EXPECT_TRUE(has(m, CanvasLayer::rulers));
    // Even half a degree of tilt removes rulers and transform handles, while the selection
    // highlight and needle marker remain.
    f.canvas().setTilt(0.5);
    EXPECT_FALSE(has(m, CanvasLayer::rulers));
    EXPECT_FALSE(has(m, CanvasLayer::selectionTransform));
    EXPECT_TRUE(has(m, CanvasLayer::selectionHighlight));
    EXPECT_TRUE(has(m, CanvasLayer::needleMarker));

    // Passing false gives a model that can't edit. The comparison covers the whole list, so it
    // also fixes the order of the layers.
    CanvasFixture viewOnly(test::design({test::run(1)}), false);
    const auto layers = viewOnly.model->layers();
    EXPECT_EQ(layers, (std::vector<CanvasLayer>{CanvasLayer::stitches, CanvasLayer::measurement,
                                                CanvasLayer::needleMarker, CanvasLayer::stitchTooltip}));
    EXPECT_EQ(viewOnly.model->accessibilityHint(), QString());
}

// The tool can still be chosen on a read-only design, but the layers that would edit with it are
// missing. Measuring changes nothing in the design, so its key keeps working.
TEST(DesignCanvasModel, ReadOnlyDocumentsOfferNoEditingLayers)
{
    auto editor = test::readOnlyEditor(test::design({test::run(1)}));
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath("s.ini"));
    DesignCanvasModel m(editor.get(), &settings, inlineExecutor(), std::make_shared<ManualClock>());
    m.setCurrentTool(CanvasTool::nodes);
    EXPECT_FALSE(m.hasLayer(CanvasLayer::geometryNodes));
    m.setCurrentTool(CanvasTool::curve);
    EXPECT_FALSE(m.hasLayer(CanvasLayer::sketchOverlay));
    EXPECT_FALSE(m.hasObjectDrag());
    EXPECT_FALSE(m.arrowKey(Qt::Key_Left, {}));
    EXPECT_FALSE(m.letterKey("k", {})) << "the knife is not offered on a read-only design";
    EXPECT_TRUE(m.letterKey("l", {}));
    EXPECT_EQ(m.currentTool(), CanvasTool::measure);
}

TEST(DesignCanvasModel, RenderOptions)
{
    CanvasFixture f(test::design({test::run(1)}));
    auto& m = *f.model;
    // The argument says whether the surroundings are dark. It matters for the plain ground further
    // down, which is dark or light grey once the fabric is removed.
    auto options = m.renderOptions(false);
    EXPECT_EQ(options.background.kind, RenderBackground::Kind::fabric);
    EXPECT_EQ(options.background.rgba, (Float4{0.93f, 0.90f, 0.84f, 1.0f}));
    m.workspace().setFabric(std::nullopt);
    EXPECT_EQ(m.renderOptions(true).background.rgba, (Float4{0.2f, 0.2f, 0.21f, 1.0f}));
    EXPECT_EQ(m.renderOptions(false).background.rgba, (Float4{0.8f, 0.8f, 0.8f, 1.0f}));
    // The tilt handed to the renderer is limited to 0 to 75 degrees: 80 becomes 75 and -5 becomes
    // 0.
    f.canvas().setTilt(80);
    EXPECT_FLOAT_EQ(m.renderOptions(false).tilt.degrees, 75);
    f.canvas().setTilt(-5);
    EXPECT_FLOAT_EQ(m.renderOptions(false).tilt.degrees, 0);
    const auto count = m.playback().count();
    // Position 3 must lie before the end, because a position at the end means something else
    // below.
    ASSERT_GT(count, 3);
    m.playback().seek(3);
    EXPECT_EQ(m.renderOptions(false).visibleSegments, 3);
    m.playback().seek(count);
    // At the end of playback no limit is passed on at all, so the renderer draws the complete
    // scene.
    EXPECT_FALSE(m.renderOptions(false).visibleSegments);
}

// The last argument of click is the click count. Shift adds or removes one object, and a
// Shift-click on empty ground keeps the selection, where a plain one clears it.
TEST(DesignCanvasModel, ClicksSelectAndOpenTextEntryOnlyForLettering)
{
    CanvasFixture f(test::design({test::run(1), test::run(2, 0, 10), test::run(3, 0, 20)}));
    auto& m = *f.model;
    m.click(test::id(1), {}, 1);
    m.click(test::id(2), Qt::ShiftModifier, 1);
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1), test::id(2)}));
    m.click(test::id(2), Qt::ShiftModifier, 1);
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1)}));
    m.click(std::nullopt, Qt::ShiftModifier, 1);
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1)}));
    // Text entry is opened by hand first, so the double-click on a run has something to close.
    m.workspace().setEditingTextID(test::id(1));
    m.click(test::id(3), {}, 2);
    EXPECT_FALSE(m.workspace().editingTextID()) << "double-click on a run closes the entry";
    m.click(std::nullopt, {}, 1);
    EXPECT_TRUE(f.editor->selectedObjectIDs().empty());
}

// Every change gives the press point and the current point, and the offset is measured from the
// press. Dragging an unselected object with Shift adds it to the selection, and Shift also holds
// the movement to one axis.
TEST(DesignCanvasModel, ObjectDragMovesFromThePressWithShiftConstraint)
{
    CanvasFixture f(test::design({test::run(1), test::run(2, 0, 10), test::run(3, 0, 20)}));
    auto& m = *f.model;
    f.editor->selectObjects({test::id(2), test::id(3)});
    auto drag = m.objectDrag();
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->canBegin(test::id(1)));
    const Float2 press = f.pixel(0, 0);
    drag->changed(test::id(1), press, f.pixel(3, -4), Qt::ShiftModifier);
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1), test::id(2), test::id(3)}));
    // The second change replaces the first. The object ends at x = 4, not 7, and y stays 0; with
    // equal distances of 4 the horizontal axis is kept.
    drag->changed(test::id(1), press, f.pixel(4, -4), Qt::ShiftModifier);
    drag->ended();
    // The two changes and the end form one edit named "Move".
    EXPECT_EQ(f.editor->undoLabel(), "Move");
    const auto moved = f.editor->design().object(test::id(1));
    const auto bounds = geometryBounds(*moved);
    EXPECT_NEAR(bounds->minX, 4, 1e-3);
    EXPECT_NEAR(bounds->minY, 0, 1e-3);

    // Without Shift an unselected object is selected alone.
    f.editor->selectObjects({test::id(2), test::id(3)});
    // The same drag object is used again after ended(), so it must not keep the earlier press or
    // selection.
    drag->changed(test::id(1), press, f.pixel(1, 1), {});
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1)}));
    drag->ended();

    m.setCurrentTool(CanvasTool::measure);
    EXPECT_FALSE(m.objectDrag());
}

TEST(DesignCanvasModel, LetterAndArrowKeys)
{
    CanvasFixture f(test::design({test::run(1)}));
    auto& m = *f.model;
    // A letter key reports whether it was used. With Shift held, for an unassigned letter, or
    // while text is being typed, it returns false and the tool stays as it is.
    EXPECT_TRUE(m.letterKey("k", {}));
    EXPECT_EQ(m.currentTool(), CanvasTool::knife);
    EXPECT_FALSE(m.letterKey("K", Qt::ShiftModifier));
    EXPECT_FALSE(m.letterKey("x", {}));
    m.workspace().setEditingTextID(test::id(1));
    EXPECT_FALSE(m.letterKey("v", {}));
    m.workspace().setEditingTextID(std::nullopt);

    f.editor->selectObjects({});
    EXPECT_FALSE(m.arrowKey(Qt::Key_Up, {})) << "no selection";
    f.editor->selectObject(test::id(1), false);
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        double dx, dy;
    };
    // A plain arrow moves by 0.5, Alt by 0.1 and Shift by 5, with Shift winning when both are
    // held. Up is negative y. With Control or Meta the key is left to others and the object stays
    // put.
    const Row rows[] = {
        {Qt::Key_Up, {}, true, 0, -0.5},
        {Qt::Key_Right, Qt::AltModifier, true, 0.1, 0},
        {Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier, true, 5, 0},
        {Qt::Key_Left, Qt::ControlModifier, false, 0, 0},
        {Qt::Key_Down, Qt::MetaModifier, false, 0, 0},
    };
    for (const auto& row : rows) {
        // Bounds are read anew for each row, because the moves of the earlier rows remain in the
        // design.
        const auto before = *geometryBounds(*f.editor->design().object(test::id(1)));
        EXPECT_EQ(m.arrowKey(row.key, row.modifiers), row.handled);
        const auto after = *geometryBounds(*f.editor->design().object(test::id(1)));
        EXPECT_NEAR(after.minX - before.minX, row.dx, 1e-6);
        EXPECT_NEAR(after.minY - before.minY, row.dy, 1e-6);
    }
}

TEST(DesignCanvasModel, SewnExtentIgnoresJumps)
{
    auto segment = [](Float2 a, Float2 b) { return ThreadSegment{a, b, {}, 0, 0}; };
    EXPECT_EQ(sewnExtent({}), (std::pair<double, double>{0, 0}));
    // Width and height are the differences of the outermost coordinates: 40 - 10 = 30 and 25 - 5 =
    // 20.
    EXPECT_EQ(sewnExtent({segment({10, 5}, {40, 25})}), (std::pair<double, double>{30, 20}));
    EXPECT_EQ(sewnExtent({segment({-20, -10}, {20, 10})}), (std::pair<double, double>{40, 20}));

    CanvasFixture f(test::design({test::run(1, 0, 0)}));
    const auto [w, h] = f.model->sewnSize();
    EXPECT_NEAR(w, 20, 1e-4);
    EXPECT_NEAR(h, 0, 1e-4);
    EXPECT_EQ(f.model->sewnSizeText(), QString("20.00 × 0.00 mm"));
    f.model->setMeasurementUnit(MeasurementUnit::inches);
    EXPECT_EQ(f.settings->value("canvas.measurementUnit").toString(), "in");
    // 20 mm divided by 25.4 is 0.787, shown as 0.79.
    EXPECT_EQ(f.model->sewnSizeText(), QString("0.79 × 0.00 in"));
    // The stored word for inches is "in". Any unknown text, such as "inches", falls back to
    // millimetres.
    f.settings->setValue("canvas.measurementUnit", "inches");
    EXPECT_EQ(f.model->measurementUnit(), MeasurementUnit::millimetres);
}

TEST(DesignCanvasModel, NewSceneResetsPlaybackAndMeasurementFollowsDesign)
{
    CanvasFixture f(test::design({test::run(1)}));
    auto& m = *f.model;
    const auto first = m.playback().count();
    // Playback stands near the start, so the check below shows that the edit moved it to the end
    // of the new scene and that it wasn't there already.
    m.playback().seek(1);
    f.editor->perform(DesignCommand(DesignCommand::Insert{test::run(2, 0, 10), 1}), "Add");
    EXPECT_GT(m.playback().count(), first);
    EXPECT_EQ(m.playback().position(), m.playback().count());
    // Set after the first edit, so the second edit is the one that tests whether a measurement
    // survives a new scene of the same design.
    m.setMeasurement(CanvasMeasurement{{0, 0}, {3, 4}});
    f.editor->perform(DesignCommand(DesignCommand::Insert{test::run(3, 0, 20), 2}), "Add");
    EXPECT_TRUE(m.measurement()) << "the same design keeps its measurement";
}

TEST(DesignCanvasModel, DensityJobFollowsTheSwitch)
{
    CanvasFixture f(test::design({test::fill(1), test::fill(2, 5, 5)}));
    auto& m = *f.model;
    EXPECT_FALSE(m.densityGrid());
    m.workspace().setShowDensity(true);
    // The density job has finished by the time the switch returns, so the grid can be checked
    // without waiting.
    EXPECT_FALSE(m.densityBusy());
    ASSERT_TRUE(m.densityGrid());
    EXPECT_TRUE(m.hasLayer(CanvasLayer::densityHeatmap));
    m.workspace().setShowDensity(false);
    // Switching off drops the grid as well as the layer, so no old heat map can appear when it is
    // switched on again.
    EXPECT_FALSE(m.densityGrid());
    EXPECT_FALSE(m.densityBusy());
    EXPECT_FALSE(m.hasLayer(CanvasLayer::densityHeatmap));
}

TEST(DesignCanvasModel, InsertDefaultCurveSwitchesToNodes)
{
    CanvasFixture f(test::design({test::run(1)}));
    auto& m = *f.model;
    // Starts in the curve tool to show that inserting leaves it. The new curve is selected, so its
    // nodes can be edited straight away.
    m.setCurrentTool(CanvasTool::curve);
    m.insertDefaultCurve();
    EXPECT_EQ(m.currentTool(), CanvasTool::nodes);
    EXPECT_EQ(f.editor->design().objects.size(), 2u);
    EXPECT_EQ(f.editor->undoLabel(), "Add Curve Run");
    EXPECT_EQ(f.editor->selectedObject()->base().name, "Curve Run");
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// The first scene asks for a fit, which is carried out once the viewport is known. Later scenes
// from edits update the bounds but leave the user's zoom alone.
TEST(DesignCanvasModel, FirstSceneFitsAndEditedScenesKeepTheCamera)
{
    auto editor = test::editor(test::design({test::run(1, 0, 0)}));
    DesignCanvasModel m(editor.get(), nullptr, inlineExecutor(), std::make_shared<ManualClock>());
    EXPECT_TRUE(m.canvas().needsFit());
    m.canvas().setViewport({800, 600});
    m.canvas().fitIfNeeded();
    EXPECT_GT(m.canvas().camera().zoomPercent, 100);
    m.canvas().setZoom(150);
    editor->perform(DesignCommand(DesignCommand::Insert{test::run(2, 0, 10), 1}), "Add");
    EXPECT_FALSE(m.canvas().needsFit());
    // The bounds still follow the edit, so a fit requested later covers the new object.
    EXPECT_EQ(m.canvas().sceneBounds(), editor->scene()->bounds());

    // A view-only canvas refits every new scene.
    DesignCanvasModel viewOnly(nullptr, nullptr, inlineExecutor(), std::make_shared<ManualClock>());
    viewOnly.setScene(editor->scene());
    viewOnly.canvas().setViewport({800, 600});
    viewOnly.canvas().fitIfNeeded();
    // With no editor, each scene set may be a different design, so even an empty one asks for a
    // fit again.
    viewOnly.setScene(std::make_shared<const StitchScene>());
    EXPECT_TRUE(viewOnly.canvas().needsFit());
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// The offer counts the colours that objects use without a thread assigned: 0 and 1 make 2, and the
// unused third colour is left out.
TEST(DesignCanvasModel, ThreadChartOffer)
{
    // One imported object using colours 0 and 1 (no thread), colour 2 unused.
    CanvasFixture f(test::design({test::imported(1, 0, 6, 0), test::imported(2, 1, 6, 1)}, 3));
    auto& m = *f.model;
    EXPECT_FALSE(m.threadChartOffer()) << "no stored chart";
    // Storing data under this key is enough for the offer to appear; before that there is no chart
    // to match against.
    f.settings->setValue("threadChart.userData", QByteArray("chart"));
    EXPECT_EQ(m.threadChartOffer(), 2);
    m.matchToChart();
    EXPECT_TRUE(EditorScreenModel::of(*f.editor).isShowing(EditorSheet::threadEstimation));
    EXPECT_EQ(m.threadChartOffer(), 2) << "the offer stays visible";
    // The spy is created after matchToChart, so it counts redraw requests from the dismissal
    // alone.
    QSignalSpy redraws(&m, &DesignCanvasModel::needsDisplay);
    m.dismissThreadChartOffer();
    EXPECT_FALSE(m.threadChartOffer());
    EXPECT_EQ(redraws.count(), 1);
    // The dismissal is the screen's state, which every model of the editor reaches.
    EXPECT_TRUE(EditorScreenModel::of(*f.editor).threadEstimationOfferDismissed());

    // A chart is stored here too, so the missing offer is due to the design having no imported
    // objects.
    CanvasFixture authored(test::design({test::run(1)}));
    authored.settings->setValue("threadChart.userData", QByteArray("chart"));
    EXPECT_FALSE(authored.model->threadChartOffer()) << "authored objects only";
}

} // namespace
} // namespace qm
