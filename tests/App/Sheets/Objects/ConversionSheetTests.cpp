/*
 * Tests two models that turn the selected object into another form: one blends a satin from two
 * threads, the other converts a run path. Each is built on an editor whose selection is already
 * set, takes choices through setters, and changes the design on apply or convert. Both refuse once
 * the design differs from the one they opened on, and work again after an undo. Blend previews go
 * through an executor that a test either holds back or runs inline.
 */
#include <gtest/gtest.h>

#include "App/Sheets/Objects/ConversionSheets.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// The satin is selected here because the blend model works on the selection it finds when built.
// The run gives a test something else to delete, so the design can change while the satin stays as
// it was.
std::unique_ptr<DesignEditorModel> satinEditor()
{
    auto editor = test::editor(design({satin(1), run(2, 0, 30)}, 3));
    editor->setSelectedObjectID(id(1));
    return editor;
}

TEST(SatinBlendModel, PreviewOfTheCurrentChoicesOnly)
{
    auto editor = satinEditor();
    auto executor = std::make_shared<ManualExecutor>();
    SatinBlendModel model(editor.get(), executor);
    ASSERT_TRUE(model.isAvailable());
    EXPECT_EQ(model.request().color, 1);
    EXPECT_EQ(model.secondThreads().size(), 2u);
    EXPECT_EQ(model.spacingText(), "The second thread supplies the remaining coverage. Base row spacing: 0.40 mm.");
    EXPECT_TRUE(model.isGenerating());
    EXPECT_FALSE(model.canApply());
    // A newer choice supersedes the running preview: only its result is shown.
    model.setRequest({1, 0.8, 0.2});
    // The executor has held the work back until now, so the model was still generating above.
    // Running the queue after the second request lets the check on 0.8 and 0.2 tell the newer
    // result from the first.
    executor->runAll();
    const auto* preview = model.currentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->image.size(), QSize(840, 400));
    EXPECT_GT(preview->stitchCount, 0);
    ASSERT_EQ(preview->objects.size(), 2u);
    EXPECT_EQ(preview->objects[0].as<SatinObject>()->parameters.blendProfile, (SatinBlendProfile{0.8, 0.2}));
    EXPECT_TRUE(model.canApply());

    ASSERT_TRUE(model.apply());
    // Two objects become three, as the satin gives way to the two passes of the preview. One undo
    // brings back two, so the replacement is a single step.
    EXPECT_EQ(editor->design().objects.size(), 3u);
    EXPECT_EQ(editor->undoLabel(), "Blend Satin");
    editor->undo();
    EXPECT_EQ(editor->design().objects.size(), 2u);
}

TEST(SatinBlendModel, RefusalsOfThePreviewAndTheDesign)
{
    auto editor = satinEditor();
    SatinBlendModel model(editor.get(), inlineExecutor());
    ASSERT_TRUE(model.currentPreview());
    // A pass with no coverage: the engine's sentence, no picture.
    model.setRequest({1, 1, 1});
    EXPECT_FALSE(model.currentPreview());
    EXPECT_TRUE(model.failure());
    EXPECT_FALSE(model.isGenerating());
    model.setRequest({2, 0.5, 0.5});
    ASSERT_TRUE(model.currentPreview());
    // Deleting the run leaves the satin untouched and still blocks apply: the comparison covers
    // more than the selected object.
    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    EXPECT_TRUE(model.designChanged());
    EXPECT_FALSE(model.canApply());
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.failure(), "The design or selection changed. Reopen Blend Satin.");
    // Undone, the design is the one the sheet opened on again.
    editor->undo();
    EXPECT_FALSE(model.designChanged());
    ASSERT_TRUE(model.canApply());
    EXPECT_TRUE(model.apply()) << model.failure().value_or("");
    EXPECT_EQ(editor->undoLabel(), "Blend Satin");

    auto plain = test::editor(design({run(1)}, 1));
    plain->setSelectedObjectID(id(1));
    SatinBlendModel unavailable(plain.get(), inlineExecutor());
    EXPECT_FALSE(unavailable.isAvailable());
    EXPECT_EQ(unavailable.request().color, -1);
    EXPECT_FALSE(unavailable.apply());
}

TEST(PathConversionModel, WidthRangeSnapshotAndConvert)
{
    auto editor = test::editor(design({run(1), run(2, 0, 30)}));
    editor->setSelectedObjectID(id(1));
    PathConversionModel model(editor.get());
    // Both ends of the range 0.1 to 100 are allowed. NaN compares false with any number, so a
    // check written as two rejections, below 0.1 or above 100, would let it through.
    const std::pair<double, bool> widths[] = {{0.1, true}, {100, true}, {0.099, false}, {100.01, false},
                                               {NAN, false}, {INFINITY, false}};
    for (const auto& [width, enabled] : widths) {
        model.setWidthMM(width);
        EXPECT_EQ(model.canConvert(), enabled) << width;
    }
    model.setWidthMM(2);
    EXPECT_FALSE(model.showsOutlineControls());
    model.setMapping(VectorPathMapping::outline);
    EXPECT_TRUE(model.showsOutlineControls());

    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    EXPECT_TRUE(model.designChanged());
    EXPECT_FALSE(model.canConvert());
    EXPECT_FALSE(model.convert());
    EXPECT_EQ(model.error(), "The design changed or is read-only. Reopen Convert Path.");
    // Undone, the design is the one the sheet opened on again.
    editor->undo();
    EXPECT_FALSE(model.designChanged());
    EXPECT_TRUE(model.canConvert());
    model.setMapping(VectorPathMapping::satin);
    ASSERT_TRUE(model.convert()) << model.error().value_or("");
    EXPECT_EQ(editor->design().object(id(1))->kind(), DesignObject::Kind::satin);
    EXPECT_EQ(editor->undoLabel(), "Convert Path");
}

TEST(PathConversionModel, KeepRunAddsNoStepAndFailuresAreTheirOwn)
{
    auto editor = test::editor(design({run(1)}));
    editor->setSelectedObjectID(id(1));
    PathConversionModel keep(editor.get());
    keep.setMapping(VectorPathMapping::run);
    EXPECT_TRUE(keep.convert());
    // Keeping the run counts as success but changes nothing, so undo must not gain an empty step.
    EXPECT_EQ(editor->undoStack().steps.size(), 0u);

    auto closed = run(1);
    closed.modifyPayload([](DesignObject::Payload& p) {
        std::get<RunObject>(p).path = line({{0, 0}, {20, 0}, {20, 20}}, true);
    });
    auto second = test::editor(design({closed}));
    second->setSelectedObjectID(id(1));
    // An error already in the editor must not pass for the reason of this refusal. The rfind call
    // with position 0 tests that the model's message starts with its own prefix.
    second->setError(std::string("Earlier."));
    PathConversionModel model(second.get());
    model.setMapping(VectorPathMapping::satin);
    EXPECT_FALSE(model.convert());
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->rfind("Could not convert path: ", 0), 0u);
    EXPECT_EQ(second->design().object(id(1)), closed);
}

} // namespace
} // namespace qm
