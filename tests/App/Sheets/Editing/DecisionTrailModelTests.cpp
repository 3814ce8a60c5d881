/*
 * Follows one DecisionTrailModel while the editor's selection moves from nothing over three
 * objects and back to nothing. The model is built once and contents() is asked again after each
 * move, so the texts must come from the current selection. Without a selection there are no
 * contents.
 */
#include <gtest/gtest.h>

#include "App/Sheets/Editing/DecisionTrailModel.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Model = DecisionTrailModel;

TEST(DecisionTrail, TextsFollowTheSelection)
{
    auto withTrail = satin(2, 10);
    withTrail.modifyBase([](ObjectBase& b) {
        // Two equal entries on purpose: both must be listed, so the expected count is 2.
        b.decisionTrail = std::vector<DigitizingDecision>{{"Converted", "From a run."}, {"Converted", "From a run."}};
        b.provenance = Provenance::vectorImport;
    });
    auto emptyTrail = run(3, 0, 20);
    // A trail that is present but holds no entries. It counts as 0 recorded decisions, while the
    // generation text still has to be there.
    emptyTrail.modifyBase([](ObjectBase& b) { b.decisionTrail = std::vector<DigitizingDecision>{}; });
    auto editor = test::editor(design({imported(1), withTrail, emptyTrail}));
    editor->setSelectedObjectID(std::nullopt);
    Model model(editor.get());
    EXPECT_FALSE(model.contents());
    int changes = 0;
    QObject::connect(&model, &Model::changed, [&] { ++changes; });

    struct Case {
        std::uint64_t selected;
        std::size_t recorded;
        std::string source;
    };
    const std::vector<Case> cases = {
        {1, 0, "Imported machine stitches"},
        {2, 2, "Imported vector artwork"},
        {3, 0, "Authored geometry"},
    };
    for (const auto& c : cases) {
        editor->setSelectedObjectID(id(c.selected));
        const auto contents = model.contents();
        ASSERT_TRUE(contents) << c.selected;
        EXPECT_EQ(contents->name, editor->selectedObject()->base().name);
        EXPECT_FALSE(contents->generation.empty()) << c.selected;
        EXPECT_EQ(contents->recorded.size(), c.recorded) << c.selected;
        EXPECT_EQ(contents->sourceLine, "Source: " + c.source +
                                            ". These explanations describe software choices; they do not certify a "
                                            "physical sew-out.");
    }
    // A lower bound, since one move of the selection may signal more than once.
    EXPECT_GE(changes, 3);
    EXPECT_STREQ(Model::provenanceLabel(Provenance::autoDigitized), "Digitized artwork");
    EXPECT_STREQ(Model::provenanceLabel(Provenance::recoveredFromStitches), "Recovered from machine stitches");
    editor->setSelectedObjectID(std::nullopt);
    EXPECT_FALSE(model.contents());
}

} // namespace
} // namespace qm
