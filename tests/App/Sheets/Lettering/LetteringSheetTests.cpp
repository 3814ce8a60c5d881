/*
 * Checks the lettering sheet's logic without widgets, from draft edits through the review to
 * applying, converting and importing fonts. Most tests build an editor and a model together,
 * change the draft through the model and then wait for its review, which finishes later in the
 * event loop. That wait matters: applying a draft and previewing a proposal both need a review of
 * the lettering as it now stands. The remaining tests feed tables of values to functions that need
 * no editor, such as texts, status choice and the scaling of source outlines.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>
#include <QTest>

#include "App/Sheets/Lettering/LetteringDraftReview.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"
#include "App/Sheets/Lettering/LetteringProposals.h"
#include "App/Sheets/Kit/LetteringSourceGeometry.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
// Named, not anonymous: the helpers share a unity batch with other sheet tests.
namespace letteringSheetTests {

using namespace test;
using Model = LetteringPropertiesModel;
using Style = LetteringOverrides::Style;

// Waits until the review of the current lettering has finished (output or failure).
bool reviewed(const Model& model)
{
    // Keeps the event loop running while it polls, and gives up with false after 60 seconds.
    // Callers wrap it in ASSERT_TRUE because the lines after it often dereference the review's
    // output.
    return QTest::qWaitFor([&] { return model.reviewedIsCurrent(); }, 60000);
}

// A sheet model on an editor of the objects, reviewing after 1 ms.
struct Sheet {
    // Declared before the model, so destroyed after it: the model works on a raw pointer to this
    // editor.
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<Model> model;

    // Without a lettering the model starts a new draft; with one it edits that saved object, which
    // the design passed in should contain under the same ID.
    explicit Sheet(Design value, std::optional<LetteringObject> lettering = std::nullopt,
                   std::optional<std::uint64_t> selected = std::nullopt, bool readOnly = false)
    {
        editor = readOnly ? readOnlyEditor(std::move(value)) : test::editor(std::move(value));
        // Selected before the model exists, because a new draft takes its colour from the
        // selection at that moment.
        if (selected)
            editor->setSelectedObjectID(id(*selected));
        model = std::make_unique<Model>(editor.get(), std::move(lettering), nullptr, 1);
    }
};

TEST(LetteringSheet, NewDraftDefaults)
{
    Sheet sheet(design({run(1)}));
    const auto& draft = sheet.model->draft();
    EXPECT_EQ(draft.text, "QUILLMARSH");
    EXPECT_EQ(draft.base.name, "Lettering");
    EXPECT_EQ(draft.base.colorIndex, 0);
    EXPECT_EQ(draft.base.provenance, Provenance::authored);
    EXPECT_TRUE(draft.base.visible);
    EXPECT_FALSE(draft.base.locked);
    // The draft carries the font itself beside its ID, and the two have to agree.
    EXPECT_EQ(draft.fontID, BuiltInFonts::satinSans().id);
    EXPECT_EQ(draft.embeddedFont, BuiltInFonts::satinSans());
    EXPECT_FALSE(draft.transform);
    EXPECT_EQ(draft.parameters.heightMM, 10.0);
    EXPECT_EQ(draft.parameters.letterSpacing, 0.0);
    EXPECT_EQ(draft.parameters.baseline, Baseline::straight());
    EXPECT_EQ(draft.parameters.satin.density, 0.4);
    EXPECT_EQ(draft.parameters.satin.pullCompensation, 0.2);
    EXPECT_EQ(draft.parameters.satin.underlay,
              Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3));
    // Unset options are absent, not zero or empty, so these checks would also catch a default
    // written out as a value.
    EXPECT_FALSE(draft.parameters.letterOverrides);
    EXPECT_FALSE(draft.parameters.lineSpacing);
    EXPECT_FALSE(draft.parameters.origin);
    EXPECT_EQ(sheet.model->baselineKind(), 0);
    // Radius and direction have values even though the baseline is straight: the controls hold
    // them apart from the draft's baseline.
    EXPECT_EQ(sheet.model->radius(), 50.0);
    EXPECT_TRUE(sheet.model->clockwise());
    EXPECT_EQ(sheet.model->confirmTitle(), "Create Lettering");
    // Apply waits for the first review.
    EXPECT_FALSE(sheet.model->canApply());
    EXPECT_EQ(sheet.model->previewState(), Model::PreviewState::preparing);
    ASSERT_TRUE(reviewed(*sheet.model));
    EXPECT_TRUE(sheet.model->canApply());
    EXPECT_FALSE(sheet.model->showSourceOutlines());
    EXPECT_FALSE(sheet.model->showTravel());

    // The colour of the selected object.
    Sheet selected(design({run(1), run(2, 0, 0, 3)}, 4), std::nullopt, 2);
    EXPECT_EQ(selected.model->draft().base.colorIndex, 3);
}

TEST(LetteringSheet, BaselineControlsFromTheSavedLettering)
{
    // Radius 40 and counterclockwise both differ from the defaults of 50 and clockwise, so a
    // control that fell back to its default would show.
    LetteringObject circle = satinLettering(2, "AB");
    circle.parameters.baseline = Baseline::circle(40, false);
    Sheet sheet(design({run(1), circle}), circle);
    EXPECT_EQ(sheet.model->baselineKind(), 2);
    EXPECT_EQ(sheet.model->radius(), 40);
    EXPECT_FALSE(sheet.model->clockwise());
    EXPECT_EQ(sheet.model->confirmTitle(), "Apply");
    // The controls keep radius and direction across kinds.
    sheet.model->setBaselineKind(0);
    // currentLettering is where the baseline controls take effect. A straight baseline has no
    // radius or direction, so the circle that returns below can only come from what the controls
    // kept.
    EXPECT_EQ(sheet.model->currentLettering().parameters.baseline, Baseline::straight());
    sheet.model->setBaselineKind(2);
    EXPECT_EQ(sheet.model->currentLettering().parameters.baseline, Baseline::circle(40, false));

    Sheet straight(design({run(1), satinLettering(2)}), satinLettering(2));
    // A straight baseline says nothing about radius or direction, so the controls open on their
    // defaults.
    EXPECT_EQ(straight.model->baselineKind(), 0);
    EXPECT_EQ(straight.model->radius(), 50);
    EXPECT_TRUE(straight.model->clockwise());
}

TEST(LetteringSheet, StatusPrecedence)
{
    const std::string changed = Model::designChangedStatus;
    struct Case {
        bool designChanged, readOnly, locked;
        std::optional<Model::Status> status;
    };
    // The first flag that applies wins, in the order changed, read-only, locked. The row with all
    // three set still reports the change, and the one with the last two set reports read-only.
    const std::vector<Case> cases = {
        {false, false, false, std::nullopt},
        {true, true, true, Model::Status{changed, true}},
        {true, false, false, Model::Status{changed, true}},
        {false, true, true, Model::Status{Model::readOnlyStatus, false}},
        {false, false, true, Model::Status{Model::lockedStatus, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::statusFor(c.designChanged, c.readOnly, c.locked), c.status)
            << c.designChanged << c.readOnly << c.locked;

    // An edit elsewhere after the sheet opened.
    Sheet sheet(design({run(1)}));
    ASSERT_TRUE(reviewed(*sheet.model));
    EXPECT_TRUE(sheet.model->canApply());
    // An edit made directly on the editor, behind the model's back, moves the design away from the
    // state the sheet opened on.
    newObjectOperations::addStarter(*sheet.editor, sheet.editor->revision(), newObjectOperations::Starter::run);
    EXPECT_EQ(sheet.model->status(), (Model::Status{changed, true}));
    EXPECT_FALSE(sheet.model->canApply());
    // Apply refuses by itself, without relying on a caller that asked canApply first, and leaves
    // the reason in error().
    EXPECT_FALSE(sheet.model->apply());
    EXPECT_EQ(sheet.model->error(), "The design changed. Reopen Lettering.");
    // Undone, the design is the one the sheet opened on again.
    sheet.editor->undo();
    EXPECT_FALSE(sheet.model->status());
    EXPECT_TRUE(sheet.model->canApply());

    Sheet readOnly(design({run(1)}), std::nullopt, std::nullopt, true);
    EXPECT_EQ(readOnly.model->status(), (Model::Status{Model::readOnlyStatus, false}));
    LetteringObject locked = satinLettering(2);
    locked.base.locked = true;
    Sheet lockedSheet(design({run(1), locked}), locked);
    EXPECT_EQ(lockedSheet.model->status(), (Model::Status{Model::lockedStatus, false}));
    // The lock covers conversion too, since that would replace the locked object.
    EXPECT_FALSE(lockedSheet.model->canConvert());
}

TEST(LetteringDraftReviewModel, OnlyTheCurrentRequestIsFinished)
{
    // Used on its own here: the test plays the part of the worker and hands in results by calling
    // finish, in whatever order it likes.
    LetteringDraftReview review;
    // The returned request has to be handed back with its result. Its ID is what tells a late
    // result from the awaited one.
    const auto first = review.start(satinLettering(1, "A"));
    EXPECT_TRUE(review.reviewing());
    EXPECT_FALSE(review.reviewedLettering());
    const auto second = review.start(satinLettering(1, "B"));
    EXPECT_NE(first.id, second.id);
    // A result for the superseded request changes nothing, output or error alike.
    review.finish(first, LetteringDraftReview::Output{});
    review.finish(first, std::string("Old failure."));
    EXPECT_TRUE(review.reviewing());
    EXPECT_FALSE(review.output());
    EXPECT_FALSE(review.failure());
    // A failure ends the request as an output does, so the reviewed lettering is known in both
    // cases.
    review.finish(second, std::string("Broken."));
    EXPECT_FALSE(review.reviewing());
    EXPECT_EQ(review.failure(), "Broken.");
    EXPECT_FALSE(review.output());
    EXPECT_EQ(review.reviewedLettering(), satinLettering(1, "B"));
    // After a reset nothing is accepted.
    const auto third = review.start(satinLettering(1, "C"));
    review.reset();
    // The reset left no request to match, so this result arrives too late, although it belongs to
    // the last one started.
    review.finish(third, LetteringDraftReview::Output{});
    EXPECT_FALSE(review.request());
    EXPECT_FALSE(review.output());
    EXPECT_FALSE(review.reviewing());
}

TEST(LetteringSheet, ReviewFollowsOnlyTheLatestDraft)
{
    Sheet sheet(design({run(1)}));
    ASSERT_TRUE(reviewed(*sheet.model));
    EXPECT_TRUE(sheet.model->reviewIsCurrent());
    // Quick typing: each keystroke supersedes the review of the one before.
    for (const char* text : {"A", "An", "Ann", "Anna"})
        sheet.model->setText(text);
    // The review goes stale with the edit itself, before the event loop has run, so there is no
    // moment in which the old review would allow applying the new text.
    EXPECT_FALSE(sheet.model->reviewIsCurrent());
    EXPECT_FALSE(sheet.model->canApply());
    ASSERT_TRUE(reviewed(*sheet.model));
    EXPECT_EQ(sheet.model->review().reviewedLettering()->text, "Anna");
    EXPECT_TRUE(sheet.model->reviewIsCurrent());
    // A change of the baseline kind alone is a new lettering to review.
    sheet.model->setBaselineKind(1);
    EXPECT_FALSE(sheet.model->reviewIsCurrent());
    ASSERT_TRUE(reviewed(*sheet.model));
    // Kind 1 is an arc, and its radius is the 50 the controls started with.
    EXPECT_EQ(sheet.model->review().reviewedLettering()->parameters.baseline, Baseline::arc(50));
    // Closing drops whatever is running.
    sheet.model->setText("Anna-Lena");
    sheet.model->close();
    // Far longer than the 1 ms review delay, so a review that survived the closing would have time
    // to show up.
    QTest::qWait(50);
    EXPECT_FALSE(sheet.model->review().request());
    EXPECT_FALSE(sheet.model->canApply());
}

TEST(LetteringSheet, ReviewFailuresAndPreviewState)
{
    // Each edit brings a fresh model into a state the review has to refuse, with exactly the given
    // message.
    struct Case {
        std::string name;
        std::function<void(Model&)> edit;
        std::string failure;
    };
    const std::string limits = "Use 1–512 characters, finite height/spacing and line spacing from 0.5 to 5.";
    // Length and number limits share one message, so the empty text and the height of 0.09 mm
    // expect the same. Three spaces pass the length limit and fail later, for having no outline.
    const std::vector<Case> cases = {
        {"empty", [](Model& m) { m.setText(""); }, limits},
        {"spaces", [](Model& m) { m.setText("   "); }, LetteringDraftReview::noOutlineRefusal},
        {"too small", [](Model& m) {
             auto d = m.draft();
             d.parameters.heightMM = 0.09;
             m.setDraft(d);
         }, limits},
        {"satin width", [](Model& m) {
             // 150 lies above the permitted 0 to 100 percent.
             auto d = m.draft();
             d.parameters.satinWidthCompensationPercent = 150;
             m.setDraft(d);
         }, "Use satin width compensation from 0 to 100 percent, or restore Font Settings."},
        {"two lines on an arc", [](Model& m) {
             // The line end counts as one break, which gives two lines; kind 1 then asks for an
             // arc, which takes one.
             m.setText("AB\r\nCD");
             m.setBaselineKind(1);
         }, "Arc and circle baselines support one line."},
    };
    for (const auto& c : cases) {
        Sheet sheet(design({run(1)}));
        c.edit(*sheet.model);
        // A refusal counts as a finished review, so the wait succeeds here as well.
        ASSERT_TRUE(reviewed(*sheet.model)) << c.name;
        EXPECT_EQ(sheet.model->review().failure(), c.failure) << c.name;
        EXPECT_EQ(sheet.model->previewState(), Model::PreviewState::failure) << c.name;
        EXPECT_FALSE(sheet.model->canApply()) << c.name;
        // A failure of an earlier state is not shown.
        sheet.model->setText("OK");
        // Only the text changes, so the height of 0.09 mm, for one, is still wrong. Even so the
        // state is preparing until a review of the new lettering has reported it.
        EXPECT_EQ(sheet.model->previewState(), Model::PreviewState::preparing) << c.name;
    }
}

TEST(LetteringSheet, WindowsLineEndsAreOneLineBreak)
{
    // Counted, laid out and reviewed as LF: never a missing glyph, positions as the engine's.
    Sheet sheet(design({run(1)}));
    sheet.model->setText("AB\r\nCD");
    ASSERT_TRUE(reviewed(*sheet.model));
    ASSERT_TRUE(sheet.model->review().output()) << sheet.model->review().failure().value_or("");
    // A is 0, B is 1, the line end is 2 and C is 3. Blanks use up a position but are not listed,
    // which makes C the third of four entries.
    const auto occurrences = Model::occurrences("AB\r\nCD");
    ASSERT_EQ(occurrences.size(), 4u);
    EXPECT_EQ(occurrences[2], (Model::Occurrence{3, "C"}));
    // Position 3 has to mean C to the engine too. Were CR and LF counted apart, 3 would be the
    // line feed and the choice would miss its letter.
    sheet.model->setCharacterIndex(3);
    sheet.model->setChoice(Style::runOutline, 1.0);
    ASSERT_TRUE(reviewed(*sheet.model));
    EXPECT_TRUE(sheet.model->review().output()) << sheet.model->review().failure().value_or("");
    const auto alternative = LetteringAlternativePreview::runOutlinesFor(sheet.model->currentLettering());
    ASSERT_TRUE(alternative.replacement);
    EXPECT_EQ(alternative.replacement->items.size(), 4u);
    // The proposal has to count as the occurrences do, or its items would be applied to the wrong
    // letters.
    EXPECT_EQ(alternative.replacement->items[2].characterIndex, 3);
}

TEST(LetteringSheet, CharacterOccurrences)
{
    using O = Model::Occurrence;
    // Positions count characters as a reader sees them, not bytes or code points, and blanks take
    // a position without being listed. In "AB A" the space is 2 and the second A is 3; in the row
    // ending in x, all that stands before the space is position 0, the space is 1 and x is 2.
    const std::vector<std::pair<std::string, std::vector<O>>> cases = {
        {"AB A", {{0, "A"}, {1, "B"}, {3, "A"}}},
        {"e\xCC\x81", {{0, "e\xCC\x81"}}},                                  // e + combining acute
        {"A\r\nB", {{0, "A"}, {2, "B"}}},                                   // CR LF is one position
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "A", {{0, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, {1, "A"}}}, // emoji + tone
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 x", {{0, "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"}, {2, "x"}}},
        {" \t\n", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Model::occurrences(text), expected) << text;
}

TEST(LetteringSheet, PerLetterChoices)
{
    Sheet sheet(design({run(1)}));
    auto& m = *sheet.model;
    m.setText("AB A");
    EXPECT_EQ(m.characterIndex(), 0);
    EXPECT_FALSE(m.hasChoice());
    // Without a choice the width reads 1.0.
    EXPECT_EQ(m.chosenWidth(), 1.0);
    // On the space nothing can be chosen.
    m.setCharacterIndex(2);
    EXPECT_FALSE(m.characterIndexIsOccurrence());
    m.setCharacterIndex(3);
    // Three choices for one letter make one item, each replacing the last: run outline at 1.0, run
    // outline at 2.5, then satin, which keeps the 2.5.
    m.setChoice(Style::runOutline, m.chosenWidth());
    m.setChoice(m.chosenStyle(), 2.5);
    m.setChoice(Style::satin, m.chosenWidth());
    // Chosen after the letter at 3, yet expected before it: items are ordered by position, not by
    // time of choice.
    m.setCharacterIndex(0);
    EXPECT_FALSE(m.hasChoice());
    m.setChoice(Style::fill, 1.0);
    ASSERT_TRUE(m.draft().parameters.letterOverrides);
    // Refers into the draft, so it must not be read after the calls below that remove the choices.
    const auto& overrides = *m.draft().parameters.letterOverrides;
    // The choices record the text their positions were counted in, because the same numbers mean
    // other letters in another text.
    EXPECT_EQ(overrides.sourceText, "AB A");
    ASSERT_EQ(overrides.items.size(), 2u);
    EXPECT_EQ(overrides.items[0], (LetteringOverrides::Item{0, Style::fill, 1.0}));
    EXPECT_EQ(overrides.items[1], (LetteringOverrides::Item{3, Style::satin, 2.5}));
    // Back to the font's stitches for both: absent, not an empty list.
    m.setChoice(std::nullopt, 1.0);
    // The call before removed the choice at position 0; the one at 3 has to go as well before the
    // list disappears.
    m.setCharacterIndex(3);
    m.setChoice(std::nullopt, 1.0);
    EXPECT_FALSE(m.draft().parameters.letterOverrides);
    // A text change clears the choices and picks the first nonblank character; a height change keeps them.
    m.setChoice(Style::runOutline, 1.0);
    auto taller = m.draft();
    taller.parameters.heightMM = 12;
    m.setDraft(taller);
    EXPECT_TRUE(m.draft().parameters.letterOverrides);
    // The space is 0, the line end is 1 and X is 2, which is the position picked.
    m.setText(" \r\nXY");
    EXPECT_FALSE(m.draft().parameters.letterOverrides);
    EXPECT_EQ(m.characterIndex(), 2);
    // A new font clears them too.
    m.setChoice(Style::runOutline, 1.0);
    m.useFont(BuiltInFonts::runSans());
    EXPECT_FALSE(m.draft().parameters.letterOverrides);
    EXPECT_EQ(m.draft().fontID, BuiltInFonts::runSans().id);
    // The text is the same, so the picked position stays although the choices are gone.
    EXPECT_EQ(m.characterIndex(), 2);
}

TEST(LetteringSheet, SmallTextWarningAndSuggestions)
{
    // No name given, so this is the preset used by default. The expected sizes are derived from
    // its minimum height, not written as numbers.
    const auto& preset = FabricPreset::named(std::nullopt);
    Sheet sheet(design({run(1)}));
    auto& m = *sheet.model;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_FALSE(m.smallTextWarning(english));
    auto small = m.draft();
    small.text = "Ab";
    // Half the minimum is sure to raise the warning, whatever the preset's limit is. The draft has
    // no transform that compresses it, so the conservative size named in the warning equals this
    // height.
    small.parameters.heightMM = preset.minimumTextHeightMM / 2;
    small.parameters.letterSpacing = 0.1;
    m.setDraft(small);
    EXPECT_EQ(m.smallTextWarning(english),
              preset.name + " starts at " + QLocale(english).toString(preset.minimumTextHeightMM, 'g', QLocale::FloatingPointShortest).toStdString() +
                  " mm text height. Arrange compression gives a conservative size of " +
                  english.toString(preset.minimumTextHeightMM / 2, 'g', QLocale::FloatingPointShortest).toStdString() +
                  " mm. This bound can warn conservatively under shear; this font still needs a sew-out check.");
    ASSERT_TRUE(reviewed(m));
    // A copy, because the edits below supersede this review while the proposal in it is still
    // compared.
    const auto output = *m.review().output();
    ASSERT_TRUE(output.startingSizePreview);
    ASSERT_TRUE(output.runOutlinePreview);
    // The card's picture has to show the very lettering that pressing the card would put into the
    // draft.
    EXPECT_EQ(output.startingSize, output.startingSizePreview->object);
    EXPECT_GE(output.startingSize->parameters.heightMM, preset.minimumTextHeightMM);
    EXPECT_EQ(output.startingSizePreview->image.size(), QSize(560, 180));
    EXPECT_EQ(output.stitchImage.size(), QSize(1120, 360));
    EXPECT_EQ(output.travelImage.size(), QSize(1120, 360));

    // Keep style, increase size; a later spacing edit keeps the restore, and restoring keeps it.
    m.previewStartingSize();
    // Previewing writes the proposed size into the draft, and the sheet keeps a record to go back
    // by.
    EXPECT_EQ(m.draft().parameters.heightMM, output.startingSize->parameters.heightMM);
    EXPECT_TRUE(m.sizeRestoreShown());
    EXPECT_FALSE(m.smallTextWarning(english));
    auto spaced = m.draft();
    spaced.parameters.letterSpacing = 0.3;
    m.setDraft(spaced);
    EXPECT_TRUE(m.sizeRestoreShown());
    // Puts back what the proposal changed and nothing more: the height returns to half the
    // minimum, while the spacing of 0.3 set since then stays.
    m.restoreSize();
    EXPECT_FALSE(m.sizePreview());
    EXPECT_EQ(m.draft().parameters.heightMM, preset.minimumTextHeightMM / 2);
    EXPECT_EQ(m.draft().parameters.letterSpacing, 0.3);

    // Run outlines at the same size; a card pressed for an outdated review does nothing.
    const auto before = m.draft();
    m.previewRunOutlines();
    EXPECT_EQ(m.draft(), before);
    // The restored size needs a review of its own before the card works again.
    ASSERT_TRUE(reviewed(m));
    m.previewRunOutlines();
    ASSERT_TRUE(m.draft().parameters.letterOverrides);
    EXPECT_TRUE(m.letterRestoreShown());
    auto taller = m.draft();
    // The proposal concerns the letters' stitches, so another height does not count as leaving it.
    taller.parameters.heightMM = 4;
    m.setDraft(taller);
    EXPECT_TRUE(m.letterRestoreShown());
    m.restoreLetterChoices();
    // There were no choices before the proposal, so restoring makes them absent again, and the
    // height of 4 mm set in between remains.
    EXPECT_FALSE(m.draft().parameters.letterOverrides);
    EXPECT_FALSE(m.alternativePreview());
    EXPECT_EQ(m.draft().parameters.heightMM, 4);
}

TEST(LetteringSheet, ProposalRecordsApply)
{
    LetteringObject lettering = satinLettering(1, "AB");
    // Pairs the choices the lettering had, here none, with those that would replace them.
    auto alternative = LetteringAlternativePreview::runOutlinesFor(lettering);
    EXPECT_FALSE(alternative.previous);
    LetteringObject shown = lettering;
    shown.parameters.letterOverrides = alternative.replacement;
    EXPECT_TRUE(alternative.isApplied(shown));
    shown.parameters.heightMM = 20;
    EXPECT_TRUE(alternative.isApplied(shown));
    // The choices are still the proposed ones, but they were made for "AB", so with another text
    // the proposal no longer counts as applied.
    shown.text = "AC";
    EXPECT_FALSE(alternative.isApplied(shown));
    // With blanks alone there is no letter to outline, and the function throws where one might
    // expect an empty proposal.
    EXPECT_THROW(LetteringAlternativePreview::runOutlinesFor(satinLettering(1, "   ")), std::exception);

    LetteringObject proposed = lettering;
    proposed.parameters.heightMM = 12;
    proposed.parameters.baseline = Baseline::circle(60, true);
    // Holds the lettering before and after. It counts as applied while height, baseline and
    // transform match the proposal; letter spacing may differ, as the 0.4 below shows.
    const LetteringSizePreview size{lettering, proposed};
    LetteringObject now = proposed;
    now.parameters.letterSpacing = 0.4;
    EXPECT_TRUE(size.isApplied(now));
    now.parameters.baseline = Baseline::circle(60, false);
    EXPECT_FALSE(size.isApplied(now));
    now.parameters.baseline = proposed.parameters.baseline;
    // The baseline was put right first, so the transform is the sole reason for the refusal. Even
    // a plain shift by 2 is enough.
    now.transform = AffineTransformMM{1, 0, 0, 1, 2, 0};
    EXPECT_FALSE(size.isApplied(now));
    now.transform.reset();
    // NaN equals nothing and fails every ordered comparison, so a comparison written the wrong way
    // round could take it for a match.
    now.parameters.heightMM = std::nan("");
    EXPECT_FALSE(size.isApplied(now));
}

TEST(LetteringSheet, TextsInTheLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Sizes on a card keep one decimal, so 45.25 becomes 45.3 and 12 becomes 12.0, whereas the
    // button below drops a decimal that is zero.
    EXPECT_EQ(Model::cardStats(1234, 45.25, 12, english), "1,234 stitches · 45.3 × 12.0 mm sewn");
    EXPECT_EQ(Model::sizeButtonTitle(12.5, english), "Preview 12.5 mm");
    EXPECT_EQ(Model::sizeButtonTitle(10, english), "Preview 10 mm");
    EXPECT_EQ(Model::previewStats(1234, 56, english), "1,234 stitches · 56 travel moves");
    // Takes no locale, so the count has no group separator.
    EXPECT_EQ(Model::previewAccessibleName(1234, 56), "Generated lettering preview, 1234 stitches and 56 travel moves");
    // The index starts at 0 and the title at 1, so index 2 is Thread 3. A name, where there is
    // one, replaces the number.
    EXPECT_EQ(Model::threadTitle(ColorStop{RGB(1, 2, 3)}, 2), "Thread 3");
    EXPECT_EQ(Model::threadTitle(ColorStop{RGB(1, 2, 3), "Gold"}, 0), "Gold");
    const QualityIssue issue{QualityIssue::Kind::spacing, id(1), "Tight."};
    const std::vector<std::pair<std::size_t, QString>> summaries = {
        {0, "No warnings found by these checks."},
        {1, "1 warning across 12 components."},
        {3, "3 warnings across 12 components."},
    };
    // Repeats one issue as often as the row says; the 12 is the number of components checked and
    // stays the same.
    for (const auto& [count, text] : summaries)
        EXPECT_EQ(Model::checksSummary(LetteringReview{12, std::vector<QualityIssue>(count, issue)}), text);
}

TEST(LetteringSheet, StitchImageGround)
{
    const QColor slate = QColor::fromRgbF(0.18f, 0.20f, 0.23f), grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    // The switch lies between 0xBF (191 of 255, about 0.749) and 0xC0 (192, about 0.753): light
    // colours get the dark slate, darker ones the light grey, so that stitches stand out.
    const std::vector<std::pair<int, QColor>> cases = {{0xFF, slate}, {0xC0, slate}, {0xBF, grey}, {0x00, grey}};
    for (const auto& [level, ground] : cases)
        EXPECT_EQ(LetteringDraftReview::backgroundFor(level / 255.0, level / 255.0, level / 255.0), ground) << level;
}

TEST(LetteringSheet, SourceGeometryAndItsFit)
{
    FillObject holed(base(3, "Fill"), line({{0, 0}, {20, 0}, {20, 20}}, true),
                     {line({{1, 1}, {2, 1}, {2, 2}}, true), line({{5, 5}, {6, 5}, {6, 6}}, true)}, FillParameters());
    // Five paths: the outline and two holes of the fill, two from the satin object and none from
    // the lettering. Index 2 is the second hole, so holes follow their outline in order.
    const auto paths = sourceGeometryPaths({DesignObject(holed), satin(2), DesignObject(satinLettering(4))});
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths[0], holed.outline);
    EXPECT_EQ(paths[2], holed.holes[1]);
    EXPECT_TRUE(sourceGeometryPaths({}).empty());
    EXPECT_TRUE(sourceGeometryPaths({DesignObject(satinLettering(4))}).empty());

    struct Case {
        std::vector<Polyline> paths;
        double width, height;
        std::optional<double> scale;
    };
    // The scale is the smaller of width and height, each less a margin of 8 on both sides, over
    // the extent of the paths. For the first row that is (180 - 16) / 10 = 16.4 against 284 / 1,
    // as the 0.2 mm width counts as 1. The second gives 44 / 1 against 84 / 1. Without a point
    // there is no fit.
    const std::vector<Case> cases = {
        {{line({{3, 4}, {3.2, 14}})}, 300, 180, 16.4},   // a thin tall stroke: the height decides
        {{line({{0, 0}, {0.5, 0.25}})}, 100, 60, 44},    // under 1 mm counts as 1 mm
        {{line({{2, 2}, {2, 2}})}, 300, 180, 164},       // one point: everything at the margin
        {{Polyline{}}, 300, 180, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto fit = SourceFit::of(c.paths, c.width, c.height);
        ASSERT_EQ(fit.has_value(), c.scale.has_value());
        if (!fit)
            continue;
        EXPECT_NEAR(fit->scale, *c.scale, 1e-9);
        // Holds because each row lists its top left point first; that corner lands on the margin.
        EXPECT_EQ(fit->map(c.paths[0].points[0]), (FPoint{8, 8}));
    }
    const auto thin = *SourceFit::of(cases[0].paths, 300, 180);
    // The real width is scaled, not the 1 mm used for the fit: 0.2 × 16.4 = 3.28. The lower end
    // reaches 8 + 10 × 16.4 = 172, which is 8 short of the height of 180.
    EXPECT_NEAR(thin.map({3.2, 14}).x, 8 + 3.28, 1e-9);
    EXPECT_NEAR(thin.map({3.2, 14}).y, 172, 1e-9);
}

TEST(LetteringSheet, ImportedFontsAreReadBoundedAndRefusedWhole)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = folder.filePath(name);
        // Binary, so that no line end is translated and the byte counts below hold. The stream is
        // a temporary and closes at the end of the statement, before the path is used.
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    };
    const std::string font = encodeFont(BuiltInFonts::runSans());
    std::string oversized = font;
    // A valid font padded to one byte past the limit, so its size is what gets it refused.
    oversized.resize(kFontFileByteLimit + 1, ' ');
    struct Case {
        std::string name;
        QString path;
        std::optional<std::string> error; // none: imported
    };
    // An asterisk stands for any error: a damaged font must be refused, but its message is left
    // open.
    const std::vector<Case> cases = {
        {"valid", write("run.qmfont", font), std::nullopt},
        {"one byte too many", write("big.qmfont", oversized), "Font files are limited to 2 MB."},
        {"damaged", write("broken.qmfont", font.substr(0, font.size() / 2)), "*"},
        {"a folder", folder.path(), Model::fontReadFailure},
        {"missing", folder.filePath("none.qmfont"), Model::fontReadFailure},
    };
    for (const auto& c : cases) {
        Sheet sheet(design({run(1)}));
        auto& m = *sheet.model;
        m.setText("Ab");
        // Gives the draft a choice that a successful import has to clear and a refused one has to
        // keep.
        m.setChoice(Style::runOutline, 1.0);
        const auto before = m.draft();
        const bool imported = m.importFont(c.path);
        EXPECT_EQ(imported, !c.error) << c.name;
        if (!c.error) {
            EXPECT_EQ(m.draft().fontID, BuiltInFonts::runSans().id) << c.name;
            EXPECT_EQ(m.draft().embeddedFont, BuiltInFonts::runSans()) << c.name;
            EXPECT_FALSE(m.draft().parameters.letterOverrides) << c.name;
            EXPECT_EQ(m.draft().text, "Ab") << c.name;
            EXPECT_FALSE(m.error()) << c.name;
            continue;
        }
        // Compares the whole draft, so a refused file may not leave even part of its font behind.
        EXPECT_EQ(m.draft(), before) << c.name;
        ASSERT_TRUE(m.error()) << c.name;
        if (*c.error != "*") {
            EXPECT_EQ(m.error(), c.error) << c.name;
        }
    }
}

TEST(LetteringSheet, ApplyAddsOneStepAndEditsInPlace)
{
    Design empty = design({run(1)});
    // Without a colour the new lettering has no thread to refer to, so applying has to add one.
    // Both additions belong to one step, and a single undo brings back the empty list.
    empty.colors.clear();
    Sheet sheet(empty);
    sheet.model->setText("Hi");
    ASSERT_TRUE(reviewed(*sheet.model));
    ASSERT_TRUE(sheet.model->canApply());
    ASSERT_TRUE(sheet.model->apply());
    EXPECT_EQ(sheet.editor->design().colors.size(), 1u);
    EXPECT_EQ(sheet.editor->design().objects.size(), 2u);
    EXPECT_EQ(sheet.editor->undoLabel(), "Add Lettering");
    // The object in the design keeps the ID the draft already had, and it is selected afterwards.
    EXPECT_EQ(sheet.editor->selectedObjectID(), sheet.model->draft().base.id);
    sheet.editor->undo();
    EXPECT_EQ(sheet.editor->design(), empty);

    // A saved lettering applied unchanged closes without a step.
    const Design start = design({run(1), satinLettering(2)});
    Sheet saved(start, satinLettering(2));
    ASSERT_TRUE(reviewed(*saved.model));
    ASSERT_TRUE(saved.model->apply());
    // Apply reports success although there was nothing to change, and the history stays empty.
    EXPECT_FALSE(saved.editor->undoStack().canUndo());
    // Conversion takes the saved lettering, not the draft.
    Sheet converting(start, satinLettering(2));
    converting.model->setText("Changed");
    ASSERT_TRUE(converting.model->canConvert());
    // Called without waiting for a review, since the edited draft plays no part in it.
    ASSERT_TRUE(converting.model->convertSaved());
    // The lettering does not survive beside its result: its ID is gone from the design.
    EXPECT_FALSE(converting.editor->design().indexOf(id(2)));
    EXPECT_EQ(converting.editor->undoLabel(), "Convert Lettering to Objects");
}

} // namespace letteringSheetTests
} // namespace qm
