/*
 * Runs thread matching, order settings, fabric presets and machine profiles against an editor
 * model, then checks the design, the undo label and the last error they leave. Refusals arrive by
 * different routes: applying thread suggestions returns its message and leaves the model's error
 * empty, while the other operations are checked through the model's error. Apart from the palette
 * operations, these calls also take the revision the caller last saw. Thread and fabric edits are
 * undone once and compared with a copy of the design taken beforehand.
 */
#include <gtest/gtest.h>

#include "App/Editor/DesignSettingsOperations.h"
#include "App/Editor/ProductionOperations.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Export/MachineProfile.h"
#include "App/Editor/PaletteOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// The second stop's code 200 and colour (205, 30, 30) are repeated in the assertions of the
// suggestions test, so change them together.
ThreadChart chart()
{
    return ThreadChart("Brand", {
                                    ColorStop{RGB{28, 60, 140}, "Brand Navy", ThreadRef{"Brand", "100"}},
                                    ColorStop{RGB{205, 30, 30}, "Brand Red", ThreadRef{"Brand", "200"}},
                                });
}

TEST(ThreadSuggestions, WriteThreadsOrReportAChangedPalette)
{
    // The runs use colour indexes 0 and 1, which is why two suggestions are expected.
    const Design start = design({run(1, 0, 0, 0), run(2, 0, 5, 1)});
    const auto suggestions = ThreadEstimation::suggestions(start, chart(), false);
    ASSERT_EQ(suggestions.size(), 2u);
    struct Case {
        std::string name;
        bool readOnly;
        bool paletteChanged;
        bool useChartColor;
        bool applied;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"threads only", false, false, false, true, std::nullopt},
        {"chart colours", false, false, true, true, std::nullopt},
        {"palette changed", false, true, false, false,
         "The palette changed after these matches were proposed. Review the matches again."},
        {"read-only", true, false, false, false, std::string(DesignEditorModel::readOnlyMessage)},
    };
    for (const auto& c : cases) {
        auto editor = c.readOnly ? readOnlyEditor(start) : test::editor(start);
        // This edit comes after the suggestions were computed. It touches colour 0 alone, yet the
        // whole set is refused, including the match for colour 1.
        if (c.paletteChanged)
            paletteOperations::applyPaletteEdit(*editor, "Edit Color", [](const Design& d) {
                Design changed = d;
                changed.colors[0].rgb = RGB{9, 9, 9};
                return changed;
            });
        // Taken after the palette edit, so a refusal is compared with the edited palette and not
        // with the starting one.
        const Design before = editor->design();
        const auto refusal =
            paletteOperations::applyThreadSuggestions(*editor, suggestions, c.useChartColor, "Match Threads");
        // An empty result means the suggestions were applied; otherwise it holds the refusal
        // message.
        EXPECT_EQ(!refusal, c.applied) << c.name;
        EXPECT_EQ(refusal, c.error) << c.name;
        EXPECT_FALSE(editor->lastError()) << c.name;
        if (!c.applied) {
            EXPECT_EQ(editor->design(), before) << c.name;
            continue;
        }
        EXPECT_EQ(editor->design().colors[1].thread, (ThreadRef{"Brand", "200"})) << c.name;
        // The thread reference is written in both applied cases, but the colour takes the chart's
        // RGB only when chart colours were asked for.
        EXPECT_EQ(editor->design().colors[1].rgb == RGB(205, 30, 30), c.useChartColor) << c.name;
        EXPECT_EQ(editor->undoLabel(), "Match Threads") << c.name;
        EXPECT_EQ(editor->design().objects, before.objects) << c.name;
        EXPECT_FALSE(editor->colorNeedsThread(0)) << c.name;
        // A single undo must bring back both threads and any replaced colours, which shows that
        // they were written as one step.
        editor->undo();
        EXPECT_EQ(editor->design(), before) << c.name;
    }
}

TEST(OrderSettings, SavedAsOneStepWhenValidAndCurrent)
{
    ProductionSettings valid;
    valid.quantity = 24;
    valid.marginPercent = 30;
    ProductionSettings noItems = valid;
    noItems.quantity = 0;
    // Three letters are not enough: a lower-case code is refused with the same message as an item
    // count of 0.
    ProductionSettings badCurrency = valid;
    badCurrency.currency = "usd";
    const std::string invalid = "Use a three-letter currency code, 1–10,000 items, nonnegative costs and times, and a "
                                "margin from 0 to 95 percent.";
    struct Case {
        std::string name;
        ProductionSettings settings;
        bool readOnly;
        bool stale;
        bool saved;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"valid", valid, false, false, true, std::nullopt},
        {"no items", noItems, false, false, false, invalid},
        {"currency", badCurrency, false, false, false, invalid},
        {"stale", valid, false, true, false, std::nullopt},
        {"read-only", valid, true, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const Design start = design({run(1)});
        auto editor = c.readOnly ? readOnlyEditor(start) : test::editor(start);
        // A sheet opened at an earlier revision is stale.
        const std::uint64_t opened = editor->revision() - (c.stale ? 1 : 0);
        // Invalid settings fail with a message, but a stale revision or a read-only editor returns
        // false without one, unlike the fabric and machine operations below, which report a
        // read-only editor.
        EXPECT_EQ(productionOperations::saveProductionSettings(*editor, c.settings, opened), c.saved) << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
        // The starting design has no order settings, so their mere presence tells whether the save
        // went through.
        EXPECT_EQ(editor->design().metadata.productionSettings.has_value(), c.saved) << c.name;
        EXPECT_EQ(editor->undoLabel(), c.saved ? std::optional<std::string>("Save Order Settings") : std::nullopt)
            << c.name;
    }
}

TEST(FabricPresets, TuneUnlockedObjectsAndRecordTheFabric)
{
    const auto& presets = FabricPreset::all();
    ASSERT_GE(presets.size(), 2u);
    const FabricPreset& target = presets.back();
    // The locked object sits between two unlocked ones, so the preset has to pass over it and
    // still reach the fill after it.
    auto locked = satin(2, 40);
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    auto editor = test::editor(design({run(1), locked, fill(3, 60)}));
    const Design before = editor->design();
    designSettingsOperations::applyFabricPreset(*editor, editor->revision(), target);
    EXPECT_FALSE(editor->lastError());
    EXPECT_EQ(editor->design().metadata.fabricPresetID, target.id);
    // The expected object comes from the preset itself, applied to the object as it was before, so
    // the test does not depend on the preset's own values.
    EXPECT_EQ(editor->design().objects[0], target.applying(before.objects[0]));
    EXPECT_EQ(editor->design().objects[1], before.objects[1]);
    EXPECT_EQ(editor->design().objects[2], target.applying(before.objects[2]));
    EXPECT_EQ(editor->undoLabel(), "Fabric Preset");
    // The tuned objects and the recorded fabric must go back together in one undo.
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    auto readOnly = readOnlyEditor(before);
    designSettingsOperations::applyFabricPreset(*readOnly, readOnly->revision(), target);
    EXPECT_EQ(readOnly->lastError(), std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_EQ(readOnly->design(), before);
}

TEST(MachineProfiles, SourceFormatSuggestionAndProfileEdits)
{
    const auto dst = CodecRegistry::standard().codecForExtension("dst");
    ASSERT_TRUE(dst);
    const std::string dstID = dst->format().id;
    // The unique_ptr member makes a case movable but not copyable, so the list is filled with
    // push_back; an initializer list would have to copy its elements.
    struct Case {
        std::string name;
        std::unique_ptr<DesignEditorModel> editor;
        std::optional<std::string> format;
    };
    Design hooped = design({run(1)});
    hooped.hoop = Hoop("Medium", 130, 180);
    std::vector<Case> cases;
    // The upper-case extension must still find the codec that was looked up as "dst".
    cases.push_back({"machine file name", test::editor(hooped, "shirt.DST"), dstID});
    cases.push_back({"untitled", test::editor(hooped, "Untitled"), std::nullopt});
    cases.push_back({"unknown extension", test::editor(hooped, "notes.txt"), std::nullopt});
    // The .qmdesign path decides here: no source format is reported even though the name passed
    // beside it ends in .DST.
    cases.push_back({"native file",
                     std::make_unique<DesignEditorModel>(QMDesignDocument(hooped), "/tmp/shirt.qmdesign", "shirt.DST",
                                                         environment()),
                     std::nullopt});
    for (const auto& c : cases) {
        EXPECT_EQ(c.editor->sourceFormatID(), c.format) << c.name;
        // The pair repeats the 130 by 180 hoop set above. Without a source format no profile may
        // be suggested, even though the design has a hoop.
        const auto expected = c.format ? MachineProfile::suggested(*c.format, std::pair{130.0, 180.0}) : std::nullopt;
        EXPECT_EQ(c.editor->suggestedMachineProfile(), expected) << c.name;
    }

    auto editor = test::editor(design({run(1)}));
    designSettingsOperations::setMachineProfile(*editor, editor->revision(), std::string("generic-multi"));
    EXPECT_EQ(editor->design().metadata.machineProfileID, "generic-multi");
    EXPECT_EQ(editor->undoLabel(), "Machine Profile");
    // Setting the profile that is already set adds no undo step, so the depth stays at 1.
    designSettingsOperations::setMachineProfile(*editor, editor->revision(), std::string("generic-multi"));
    EXPECT_EQ(editor->undoStack().depth(), 1);
    // An empty value clears the profile.
    designSettingsOperations::setMachineProfile(*editor, editor->revision(), std::nullopt);
    EXPECT_FALSE(editor->design().metadata.machineProfileID);
    auto readOnly = readOnlyEditor(design({run(1)}));
    designSettingsOperations::setMachineProfile(*readOnly, readOnly->revision(), std::string("generic-multi"));
    EXPECT_EQ(readOnly->lastError(), std::string(DesignEditorModel::readOnlyMessage));
}

} // namespace
} // namespace qm
