/*
 * Checks the model behind the design info panel: header texts, rating stars, label swatches, tags
 * and notes. Tests select designs in a fake library, act on the panel and compare the calls the
 * fake logged. Notes are the stateful part: a write stays in notesWrites until finishNotes answers
 * it with success or an error, so a test decides what is typed while a write is still open. At
 * most one write per design is open, and later text waits for it.
 */
#include <gtest/gtest.h>

#include "App/Gallery/DesignInfoPanelModel.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

// The panel holds a pointer to library, so library is declared first: members are destroyed in
// reverse order, and the panel goes before what it points to.
struct PanelFixture : testing::Test {
    test::FakeGalleryLibrary library;
    std::unique_ptr<DesignInfoPanelModel> panel;
    // The fixed US English locale makes grouped numbers such as "12,345" independent of the
    // machine running the tests.
    void SetUp() override
    {
        library.records = {test::design(1, "a.dst", "dst", 1000, 5, 100, 80), test::design(2, "b.pes", "pes", 2500),
                           test::design(3, "c.emb", "emb", 10, 4), test::design(4, "d.jan", "jan", 0, 0)};
        panel = std::make_unique<DesignInfoPanelModel>(&library, QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Goes through setSelection instead of assigning current; the notes tests rely on the panel
    // loading the draft of the newly selected design after this call.
    void select(std::set<DesignID> ids) { library.setSelection(GallerySelection{ids, {}, {}}); }
};

TEST_F(PanelFixture, Headers)
{
    EXPECT_FALSE(panel->hasSelection());
    select({1});
    // Changed after the selection was made, so the expected 12,345 shows that header() reads the
    // record when called and keeps no copy from selection time.
    library.records[0].stitchCount = 12345;
    auto one = panel->header();
    EXPECT_EQ(one.title, QStringLiteral("a.dst"));
    EXPECT_EQ(one.detail, QStringLiteral("DST · 12,345 stitches · 5 colors · 100×80mm"));
    EXPECT_EQ(one.path, QStringLiteral("/designs/a.dst"));
    library.records[0].stitchCount = 1;
    library.records[0].colorCount = 1;
    select({1});
    EXPECT_TRUE(panel->header().detail.startsWith(QStringLiteral("DST · 1 stitch · 1 color · ")));
    // This record has 10 stitches and still reads "preview only", so a stitch count above zero
    // does not bring back the stitch and size texts for this format.
    select({3});
    EXPECT_EQ(panel->header().detail, QStringLiteral("EMB, 4 colors, preview only"));
    select({4});
    EXPECT_EQ(panel->header().detail, QStringLiteral("JAN, preview only"));
    // Puts back the count changed above so that the total is 1000 + 2500 + 10 = 3,510. The 10
    // stitches of the preview-only design are part of the sum.
    library.records[0].stitchCount = 1000;
    select({1, 2, 3});
    EXPECT_EQ(panel->header().title, QStringLiteral("3 designs selected"));
    EXPECT_EQ(panel->header().detail, QStringLiteral("3,510 stitches in total"));
}

TEST_F(PanelFixture, RatingStarsTable)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> ratings; // of designs 1 and 2; one entry selects design 1 only
        int pressed;
        std::string call;
        QString value;
        bool mixed;
    };
    // A press clears only when all selected designs share the pressed rating: 3 on {3} sends 0.
    // With {2, 4}, pressing 2 sets both to 2 although one already has it. Two unrated designs
    // agree on 0, so they are not mixed.
    const std::vector<Case> cases = {
        {"pressing the rating clears it", {3}, 3, "rating 0 1", "3 of 5", false},
        {"pressing another star sets it", {3}, 5, "rating 5 1", "3 of 5", false},
        {"mixed is always set", {2, 4}, 2, "rating 2 1,2", "mixed", true},
        {"both zero", {0, 0}, 1, "rating 1 1,2", "0 of 5", false},
    };
    for (const auto& c : cases) {
        library.calls.clear();
        for (std::size_t i = 0; i < c.ratings.size(); ++i)
            library.records[i].rating = c.ratings[i];
        select(c.ratings.size() == 1 ? std::set<DesignID>{1} : std::set<DesignID>{1, 2});
        EXPECT_EQ(panel->ratingAccessibilityValue(), c.value) << c.name;
        EXPECT_EQ(panel->ratingIsMixed(), c.mixed) << c.name;
        // A mixed selection fills no star, even though both of its designs have at least one.
        EXPECT_EQ(panel->starIsFilled(1), !c.mixed && c.ratings[0] >= 1) << c.name;
        panel->pressStar(c.pressed);
        EXPECT_EQ(library.calls, (std::vector<std::string>{c.call})) << c.name;
    }
}

TEST_F(PanelFixture, ColorLabelSwatches)
{
    library.records[0].colorLabel = "blue";
    library.records[1].colorLabel = "blue";
    select({1, 2});
    EXPECT_TRUE(panel->swatchIsSelected(ColorLabel::blue));
    // Pressing the swatch that all selected designs share takes the label off, logged as "label
    // none". The separate no-label button goes through another call, logged as "clearLabel".
    panel->pressSwatch(ColorLabel::blue);
    EXPECT_EQ(library.calls.back(), "label none 1,2");
    panel->pressSwatch(ColorLabel::red);
    EXPECT_EQ(library.calls.back(), "label red 1,2");
    panel->pressNoLabel();
    EXPECT_EQ(library.calls.back(), "clearLabel 1,2");

    // One labelled and one unlabelled design count as mixed, so having no label is a value of its
    // own.
    library.records[0].colorLabel = "green";
    library.records[1].colorLabel.reset();
    EXPECT_TRUE(panel->labelsAreMixed());
    EXPECT_EQ(panel->commonColorLabel(), std::nullopt);
    // Mixing is judged on the stored strings, which are equal here, but "mauve" names no known
    // label. The panel then reports neither a mix nor a common label.
    library.records[0].colorLabel = "mauve";
    library.records[1].colorLabel = "mauve";
    EXPECT_FALSE(panel->labelsAreMixed());
    EXPECT_EQ(panel->commonColorLabel(), std::nullopt);
}

TEST_F(PanelFixture, TagsSuggestionsAndSubmit)
{
    // Ten tags, most used first. Without "flowers", which the designs already share, nine are
    // left, and the list stops at eight, so "g" falls off.
    library.counts = {{"Cats", 9}, {"flowers", 8}, {"Scarf", 7}, {"a", 6}, {"b", 5}, {"c", 4},
                      {"d", 3},    {"e", 2},       {"f", 1},     {"g", 1}};
    library.commonTags = {"flowers"};
    select({1, 2});
    EXPECT_EQ(panel->tagsCaption(), QStringLiteral("Tags on all 2"));
    EXPECT_EQ(panel->tagSuggestions(), (std::vector<std::string>{"Cats", "Scarf", "a", "b", "c", "d", "e", "f"}));
    // The match ignores case and looks anywhere in the tag: "ca" finds "Cats" at the start and
    // "Scarf" in the middle.
    panel->setNewTag("ca");
    EXPECT_EQ(panel->tagSuggestions(), (std::vector<std::string>{"Cats", "Scarf"}));
    // Only white space is refused, and the field keeps its text; an accepted tag is trimmed and
    // empties the field. "cats" goes out as typed, not changed to the existing "Cats".
    panel->setNewTag("  \t ");
    EXPECT_FALSE(panel->submitNewTag());
    EXPECT_EQ(panel->newTag(), QStringLiteral("  \t "));
    panel->setNewTag("  cats  ");
    EXPECT_TRUE(panel->submitNewTag());
    EXPECT_EQ(panel->newTag(), QString());
    panel->chooseSuggestion("Scarf");
    panel->removeTag("flowers");
    EXPECT_EQ(library.calls, (std::vector<std::string>{"addTag cats", "addTag Scarf", "removeTag flowers 1,2"}));
    select({1});
    EXPECT_EQ(panel->tagsCaption(), QStringLiteral("Tags"));
}

TEST_F(PanelFixture, NotesLoadWithoutWriting)
{
    library.records[0].notes = "x";
    library.records[1].notes = "y";
    select({1});
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("x"));
    // Loading another design's notes into the draft must not count as an edit, or mere browsing
    // would write to the store.
    select({2});
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("y"));
    EXPECT_TRUE(library.notesWrites.empty());
    // Notes belong to one design, so with two selected the field is hidden and the draft is empty.
    select({1, 2});
    EXPECT_FALSE(panel->showsNotes());
    EXPECT_EQ(panel->notesDraft(), QString());
}

// Keystrokes are written one after another, never two at once, and the newest text is the
// one stored last, however late the store answers.
TEST_F(PanelFixture, NotesWritesKeepTypingOrder)
{
    select({2});
    // "h" goes out at once. "he" and "hel" arrive while it is open, and the newer replaces the
    // older, so "he" is never written. Answering "h" sends "hel".
    panel->notesEdited("h");
    panel->notesEdited("he");
    panel->notesEdited("hel");
    ASSERT_EQ(library.notesWrites.size(), 1u);
    EXPECT_TRUE(panel->isWritingNotes());
    library.finishNotes();
    ASSERT_EQ(library.notesWrites.size(), 1u);
    EXPECT_EQ(library.notesWrites[0].text, "hel");
    panel->notesEdited("hell");
    // Two answers are needed: the first ends "hel" and releases "hell", the second ends "hell".
    library.finishNotes();
    library.finishNotes();
    EXPECT_TRUE(library.notesWrites.empty());
    EXPECT_EQ(library.calls, (std::vector<std::string>{"notes b.pes h", "notes b.pes hel", "notes b.pes hell"}));
    EXPECT_EQ(library.records[1].notes, "hell");
}

TEST_F(PanelFixture, FailedNotesWriteIsShownUntilAWriteSucceeds)
{
    select({2});
    panel->notesEdited("draft");
    library.finishNotes("The library is read-only.");
    ASSERT_TRUE(panel->notesFailure());
    EXPECT_EQ(*panel->notesFailure(),
              QStringLiteral("The notes of “b.pes” could not be saved: The library is read-only."));
    // A failure must not reset the field to the stored notes, as the draft is then the only copy
    // of the text. The message goes away with the next successful write.
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("draft"));
    panel->notesEdited("draft2");
    library.finishNotes();
    EXPECT_FALSE(panel->notesFailure());
}

// A full disk: what is typed stays in the field, is written again later and stored once
// there is room; nothing typed is dropped in between.
TEST_F(PanelFixture, NotesTypedWhileWritesFailAreKeptAndStoredLater)
{
    select({2});
    panel->notesEdited("n");
    library.finishNotes("No space left on device.");
    ASSERT_TRUE(panel->notesFailure());
    EXPECT_TRUE(panel->hasNotesRetry());
    for (const char* typed : {"ne", "nee", "needs recolor"})
        panel->notesEdited(typed);
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("needs recolor"));
    // After a success waiting text is sent at once, but after a failure nothing follows by itself:
    // no write is open, and the newest text waits for the retry.
    library.finishNotes("No space left on device.");
    EXPECT_TRUE(library.notesWrites.empty());
    EXPECT_TRUE(panel->hasNotesRetry());
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("needs recolor"));

    // Looking at another design and back shows the text still waiting, not the stored one.
    select({1});
    select({2});
    EXPECT_EQ(panel->notesDraft(), QStringLiteral("needs recolor"));

    // Room again: the retry stores the whole text.
    panel->retryNotes();
    ASSERT_EQ(library.notesWrites.size(), 1u);
    library.finishNotes();
    EXPECT_EQ(library.records[1].notes, "needs recolor");
    EXPECT_FALSE(panel->notesFailure());
    EXPECT_FALSE(panel->hasNotesRetry());
    EXPECT_TRUE(library.notesWrites.empty());
}

TEST_F(PanelFixture, NotesOfAnEarlierDesignStillWriteAfterTheSelectionMoves)
{
    select({1});
    panel->notesEdited("one");
    // An edit stays tied to the design it was typed for. If the target were looked up when the
    // write ends, "one" would land on design 2.
    select({2});
    panel->notesEdited("two");
    library.finishNotes();
    library.finishNotes();
    EXPECT_EQ(library.records[0].notes, "one");
    EXPECT_EQ(library.records[1].notes, "two");
}

} // namespace
} // namespace qm
