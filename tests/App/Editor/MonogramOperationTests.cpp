/*
 * Tests adding a prepared monogram to a design. The preparation works out the complete resulting
 * design in advance, and the operation turns the difference into one batch of commands that the
 * editor performs as a single undo step. Because the result was computed from a particular design,
 * the operation refuses if the editor has moved on since. The last test leaves the editor out and
 * checks the stitches of prepared results directly.
 */
#include <gtest/gtest.h>


#include "App/Editor/MonogramOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Lettering/MonogramPreparation.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Editor/SewingCheck.h"

namespace qm {
namespace {

using namespace test;

// Supplies four initials whichever style is chosen, so callers only pick a catalogue entry. The
// source must be the design the monogram will be added to, since the result includes that design's
// objects.
MonogramPreparation prepared(const Design& source, std::size_t style = 0)
{
    return MonogramPreparation(source, Monogram::catalogue()[style], {"A", "B", "C", "D"}, BuiltInFonts::satinSans(),
                               Monogram::Use::towel, 60);
}

TEST(Monograms, AddedAsInsertsAndUndoneAsOne)
{
    const Design start = design({run(1), satin(2, 40), fill(3, 60)});
    const auto monogram = prepared(start, 1);
    auto editor = test::editor(start);
    const auto opened = editor->revision();
    ASSERT_EQ(monogramOperations::addMonogram(*editor, opened, monogram), std::nullopt);
    // Equality with the prepared result covers the existing objects too: they must keep their
    // order and content, with the monogram after them.
    EXPECT_EQ(editor->design().objects, monogram.result.objects);
    // The design had three objects already, so this shows that something was really added.
    EXPECT_GT(editor->design().objects.size(), 3u);
    EXPECT_EQ(editor->design().colors, monogram.result.colors);
    EXPECT_EQ(editor->selectedObjectID(), monogram.result.objects.back().id());
    EXPECT_EQ(editor->undoLabel(), "Add Monogram");
    editor->undo();
    EXPECT_EQ(editor->design(), start);
}

TEST(Monograms, PaletteStepOnlyWhenThePaletteChanges)
{
    // An empty palette gains the monogram's two colours in the same step; undo empties it again.
    const Design bare = design({}, 0);
    const auto withColours = prepared(bare);
    // This overload only builds the command and leaves the design alone, which allows a look at
    // the batch before an editor performs it.
    const auto outcome = monogramOperations::addMonogram(bare, withColours);
    ASSERT_TRUE(outcome.command);
    const auto& steps = std::get<DesignCommand::Batch>(outcome.command->value).commands;
    ASSERT_FALSE(steps.empty());
    // The palette has to come first, so that the colours exist when the objects using them are
    // inserted.
    EXPECT_TRUE(std::holds_alternative<DesignCommand::SetPalette>(steps.front().value));
    auto editor = test::editor(bare);
    ASSERT_EQ(monogramOperations::addMonogram(*editor, editor->revision(), withColours), std::nullopt);
    EXPECT_EQ(editor->design().colors.size(), 2u);
    editor->undo();
    EXPECT_TRUE(editor->design().colors.empty());

    // A palette the preparation kept: inserts only, at the indexes after the design's objects.
    const Design two = design({run(1)});
    const auto kept = monogramOperations::addMonogram(two, prepared(two));
    ASSERT_TRUE(kept.command);
    const auto& inserts = std::get<DesignCommand::Batch>(kept.command->value).commands;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        // Gives null for any other command, so a palette step in this batch would fail the test.
        const auto* insert = std::get_if<DesignCommand::Insert>(&inserts[i].value);
        ASSERT_NE(insert, nullptr);
        // The design holds one object, so the inserts go to 1, 2, 3 and so on. Each index counts
        // the objects inserted before it.
        EXPECT_EQ(insert->at, static_cast<std::int64_t>(1 + i));
    }
}

TEST(Monograms, RefusedWhenStaleOrReadOnly)
{
    const Design start = design({run(1)});
    const auto monogram = prepared(start);
    auto editor = test::editor(start);
    // Taken before the starter object is added, which makes it outdated by the time the monogram
    // is applied.
    const auto opened = editor->revision();
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    const auto edited = editor->design();
    EXPECT_EQ(monogramOperations::addMonogram(*editor, opened, monogram),
              std::string(monogramOperations::designChangedRefusal));
    // The refusal is returned to the caller and also kept as the editor's last error.
    EXPECT_EQ(editor->lastError(), std::string(monogramOperations::designChangedRefusal));
    EXPECT_EQ(editor->design(), edited);

    auto readOnly = readOnlyEditor(start);
    // The revision is current here, so being read-only is the only reason left to refuse.
    EXPECT_EQ(monogramOperations::addMonogram(*readOnly, readOnly->revision(), monogram),
              std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_EQ(readOnly->design(), start);
}

TEST(Monograms, EveryStyleOfThreeInitialsSews)
{
    const Design start = design({}, 0);
    for (const auto& style : Monogram::catalogue()) {
        // The other arrangements are left out, since this test covers the traditional one with its
        // three initials.
        if (style.arrangement != Monogram::Arrangement::traditional)
            continue;
        // The fourth initial is absent, not blank.
        const MonogramPreparation monogram(start, style, {"J", "M", "S", std::nullopt}, BuiltInFonts::satinSans(),
                                           Monogram::Use::towel, 80);
        const auto faults = sewingFaults(monogram.result);
        // A result with hardly any stitches would pass the two checks below without proving
        // anything, so a minimum comes first.
        EXPECT_GT(faults.stitches, 100u) << style.id();
        EXPECT_EQ(faults.shortStitches, 0u) << style.id() << ":" << faults.where;
        EXPECT_EQ(faults.untrimmedJumps, 0u) << style.id() << ":" << faults.where;
    }
}

} // namespace
} // namespace qm
