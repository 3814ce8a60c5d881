/*
 * Covers the footprint model in both its modes: creating a footprint from selected source objects,
 * and editing or converting a saved one that is passed to the constructor. Building is
 * asynchronous, so a manual executor holds the work until runAll, which lets a test look at the
 * model before, during and after a build. Applying and converting go through the shared editor as
 * undoable steps. Tests that reuse an editor undo each change before opening the next model,
 * because a model refuses to apply once the design differs from the one it was opened on.
 */
#include <gtest/gtest.h>

#include "App/Sheets/Editing/FootprintPropertiesModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;
using Model = FootprintPropertiesModel;

// Provides three visible objects and a hidden run with id 4. Passing nullopt leaves nothing
// selected, which is how create mode is tested without sources.
std::unique_ptr<DesignEditorModel> sourcesEditor(std::optional<std::uint64_t> selected = 2)
{
    auto hidden = run(4, 0, 40);
    hidden.modifyBase([](ObjectBase& b) { b.visible = false; });
    auto editor = test::editor(design({run(1), satin(2, 10, 1), fill(3, 0, 20), hidden}));
    editor->setSelectedObjectID(selected ? std::optional<Uuid>(id(*selected)) : std::nullopt);
    return editor;
}

TEST(FootprintProperties, CreateModeStartsFromTheSelection)
{
    auto executor = std::make_shared<ManualExecutor>();
    {
        auto editor = sourcesEditor(std::nullopt);
        Model model(editor.get(), std::nullopt, executor);
        EXPECT_TRUE(model.isCreating());
        // Four objects are in the design, and the hidden run is left out.
        EXPECT_EQ(model.candidates().size(), 3u) << "hidden objects are not offered";
        EXPECT_FALSE(model.canBuild());
        EXPECT_FALSE(model.canApply());
        EXPECT_EQ(model.buildHint(), "Choose at least one source object, then build the footprint. Create becomes "
                                     "available once it is built.");
        EXPECT_EQ(model.draft().base.name, "Knockdown");
        EXPECT_EQ(model.draft().base.provenance, Provenance::recoveredFromStitches);
        EXPECT_EQ(model.draft().threadWidthMM, 0.4);
    }
    auto editor = sourcesEditor(2);
    Model model(editor.get(), std::nullopt, executor);
    EXPECT_EQ(model.selection(), std::set<Uuid>{id(2)});
    // The draft takes its colour index from the selected satin, the object created with index 1.
    EXPECT_EQ(model.draft().base.colorIndex, 1);
    EXPECT_TRUE(model.canBuild());
    EXPECT_EQ(model.buildHint(), "Build the footprint to preview it. Create becomes available once it is built.");
}

TEST(FootprintProperties, BuildCreateAndUndo)
{
    auto executor = std::make_shared<ManualExecutor>();
    // Two runs as sources: a simple sewn outline.
    auto editor = sourcesEditor(1);
    const Design before = editor->design();
    Model model(editor.get(), std::nullopt, executor);
    // This only queues the build: the model is busy and cannot be applied until the executor runs.
    model.buildFootprint();
    EXPECT_TRUE(model.isBusy());
    EXPECT_FALSE(model.canApply());
    executor->runAll();
    ASSERT_FALSE(model.isBusy());
    ASSERT_FALSE(model.draft().contours.empty()) << model.error().value_or("");
    // Only run 1 is selected, so it is the only source recorded.
    EXPECT_EQ(model.draft().sourceIDs, (std::vector<Uuid>{id(1)}));
    ASSERT_TRUE(model.regions());
    EXPECT_TRUE(model.regionsCaption()->ends_with(" island(s); holes remain open. Positive offsets expand the "
                                                  "outside and shrink holes."));
    // An offset that swallows everything warns and disables Create; a smaller one restores it.
    model.edit([](FootprintObject& f) { f.offsetMM = -50; });
    EXPECT_TRUE(model.showsOffsetWarning());
    EXPECT_FALSE(model.canApply());
    model.edit([](FootprintObject& f) { f.offsetMM = 1; });
    ASSERT_TRUE(model.canApply());
    ASSERT_TRUE(model.applyDraft()) << model.error().value_or("");
    EXPECT_EQ(editor->undoLabel(), "Add Knockdown");
    // The new footprint goes in at index 0, pushing run 1 to index 1, so it is sewn ahead of its
    // source.
    EXPECT_EQ(editor->design().objects[0].id(), model.draft().base.id) << "before the first source";
    EXPECT_EQ(editor->selectedObjectID(), model.draft().base.id);
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

TEST(FootprintProperties, ChangedInputsDropARunningBuild)
{
    auto executor = std::make_shared<ManualExecutor>();
    auto editor = sourcesEditor(2);
    Model model(editor.get(), std::nullopt, executor);
    model.buildFootprint();
    // The change arrives while the build is still queued. The model stops being busy at once, and
    // running the executor afterwards must not bring in contours made for the old width.
    model.setThreadWidth(0.5);
    EXPECT_FALSE(model.isBusy());
    executor->runAll();
    EXPECT_TRUE(model.draft().contours.empty()) << "the superseded result is dropped";
    EXPECT_FALSE(model.error());
    // The build of a closed sheet delivers nothing either.
    auto closing = std::make_unique<Model>(editor.get(), std::nullopt, executor);
    closing->buildFootprint();
    closing.reset();
    executor->runAll();
}

TEST(FootprintProperties, BuildLimits)
{
    std::vector<DesignObject> many;
    for (std::uint64_t n = 1; n <= 129; ++n)
        many.push_back(run(n, double(n), 0));
    struct Case {
        std::string name;
        std::vector<DesignObject> sources;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"129 sources", many, Model::tooManySources},
        {"no sources", {}, "The selection contains no sewn stitches."},
    };
    for (const auto& c : cases) {
        try {
            // Called without a model or executor, so a refusal arrives here directly as an
            // exception. ADD_FAILURE is reached only if nothing was thrown.
            Model::buildContours(c.sources, 0.4, 0.02);
            ADD_FAILURE() << c.name;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.name;
        }
    }
    // The same widths succeed with two of the same runs, so the refusals above come from the
    // sources and not from the numbers.
    EXPECT_NO_THROW(Model::buildContours({many[0], many[1]}, 0.4, 0.02));
}

TEST(FootprintProperties, EditApplyAndConvertAndTheirRefusals)
{
    auto executor = std::make_shared<ManualExecutor>();
    // The saved outline is a closed rectangle, 70 wide (-5 to 65) and 24 high (-12 to 12), with
    // satin 2 as its source.
    FootprintObject saved(base(20, "Footprint", 0), {line({{-5, -12}, {65, -12}, {65, 12}, {-5, 12}}, true)}, {id(2)},
                          0.4, 0.2, FootprintObject::Mode::knockdown);
    auto editor = test::editor(design({run(1), DesignObject(saved), satin(2, 40)}));
    const Design before = editor->design();
    {
        // Passing a saved footprint instead of nullopt is what puts the model in edit mode.
        Model model(editor.get(), saved, executor);
        EXPECT_FALSE(model.isCreating());
        model.edit([](FootprintObject& f) { f.mode = FootprintObject::Mode::border; });
        ASSERT_TRUE(model.applyDraft()) << model.error().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Object Properties");
        EXPECT_EQ(editor->design().indexOf(id(20)), 1u) << "the sewing position is kept";
        editor->undo();
    }
    {
        Model model(editor.get(), saved, executor);
        model.edit([](FootprintObject& f) { f.offsetMM = 4; }); // not used by the conversion
        ASSERT_TRUE(model.convertSavedFootprint()) << model.error().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Expand Footprint");
        // indexOf returns an empty optional when the id is gone, so this confirms that conversion
        // removes the footprint itself.
        EXPECT_FALSE(editor->design().indexOf(id(20)));
        editor->undo();
        EXPECT_EQ(editor->design(), before);
    }
    {
        // Changed elsewhere: Apply refuses with the sheet's sentence, convert silently.
        Model model(editor.get(), saved, executor);
        // The removed run is not a source of the footprint; a change elsewhere in the design is
        // enough to make the open model out of date.
        editor->perform(DesignCommand::Remove{id(1)}, "Delete");
        EXPECT_FALSE(model.applyDraft());
        EXPECT_EQ(model.error(), "The design changed or the thread is invalid. Reopen Knockdown / Border.");
        // Clears the message left by the refused apply, so the check after the conversion shows
        // that it added none of its own.
        editor->setError(std::nullopt);
        EXPECT_FALSE(model.convertSavedFootprint());
        EXPECT_FALSE(model.error());
        editor->undo();
    }
    auto locked = saved;
    // Only the copy given to the model is locked, while the design still holds the unlocked
    // footprint. Both actions are therefore refused on the strength of the footprint passed in.
    locked.base.locked = true;
    Model lockedModel(editor.get(), locked, executor);
    EXPECT_FALSE(lockedModel.canApply());
    EXPECT_FALSE(lockedModel.canConvert());
}

} // namespace
} // namespace qm
