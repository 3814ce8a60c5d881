/*
 * Tests the models behind the font and asset sheets without showing a window: the character
 * catalogue and the sheet that appends to a text, the conversion of installed fonts, and the
 * searchable asset collection with its notices. Conversions follow one path: the review issues a
 * request with a revision, an executor does the work, and the result is applied if that revision
 * is still current. File saving goes through a scripted dialog service whose answer must be set
 * before the save. The resource directory is put into the environment during static
 * initialisation, before a test runs, and a value already set there is kept.
 */
#include <gtest/gtest.h>

#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>

#include "App/Kit/DialogService.h"
#include "App/Sheets/Fonts/AssetCollectionModel.h"
#include "App/Sheets/Fonts/FontCharacterCatalog.h"
#include "App/Sheets/Fonts/FontCharacterSheetModel.h"
#include "App/Sheets/Fonts/FontConversionReview.h"
#include "App/Sheets/Fonts/FontConversionSheetModel.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/EmbroideryFontFile.h"

namespace qm {
namespace {

// The collection's fonts, previews and notices from the repository.
const bool modelTestResources = (::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0), true);

// A font whose `stitched` keys have one run component and whose `empty` keys have none.
EmbroideryFont fontOf(const std::vector<std::string>& stitched, const std::vector<std::string>& empty = {})
{
    // All stitched glyphs share one tiny two-point run, enough to count as geometry. The slash in
    // the name is there for the file name test, which expects it to become a hyphen.
    EmbroideryFont font;
    font.id = "test-font";
    font.name = "Test/Font";
    font.capHeight = 10;
    RunObject run;
    run.path.points = {{0, 0}, {1, 1}};
    for (const auto& key : stitched)
        font.glyphs[key] = EmbroideryFont::Glyph(10, {EmbroideryFont::Component(run)});
    for (const auto& key : empty)
        font.glyphs[key] = EmbroideryFont::Glyph(10, {});
    return font;
}

// Reduces entries to their characters in the order given, so that a comparison checks the order
// along with the content.
std::vector<std::string> charactersOf(const std::vector<FontCharacterCatalog::Entry>& entries)
{
    std::vector<std::string> out;
    for (const auto& entry : entries)
        out.push_back(entry.character);
    return out;
}

// The same letter in two spellings: one composed code point of two bytes, and an e followed by a
// combining accent, three bytes in all. They look alike but differ as strings, which the tests of
// keys, search and appending rely on.
const std::string eAcute = "\u00E9";
const std::string eCombining = "e\u0301";

TEST(FontCharacterCatalog, ListsGlyphsWithGeometryInComposedCodePointOrder)
{
    // The blank with components and the glyph without components are not listed.
    const FontCharacterCatalog catalog(fontOf({"a", "B", eAcute, "!", " ", "0", "A"}, {"z"}));
    // The order is that of the code points: ! is U+0021, 0 is U+0030, A and B are U+0041 and
    // U+0042, a is U+0061 and é is U+00E9.
    EXPECT_EQ(charactersOf(catalog.entries()), (std::vector<std::string>{"!", "0", "A", "B", "a", eAcute}));
    EXPECT_TRUE(FontCharacterCatalog(fontOf({}, {"a"})).entries().empty());
}

TEST(FontCharacterCatalog, NamesAndCodePointsOfTheKeyAsStored)
{
    struct Case {
        std::string key, name, unicode;
    };
    const std::vector<Case> cases = {
        {"A", "LATIN CAPITAL LETTER A", "U+0041"},
        {eAcute, "LATIN SMALL LETTER E WITH ACUTE", "U+00E9"},
        {eCombining, "LATIN SMALL LETTER E + COMBINING ACUTE ACCENT", "U+0065 U+0301"},
        {"x\x01", "LATIN SMALL LETTER X + Unnamed character", "U+0078 U+0001"},
        {"\U0001F600", "GRINNING FACE", "U+1F600"},
        {"\uE000", "Unnamed character", "U+E000"},
    };
    for (const auto& c : cases) {
        const FontCharacterCatalog catalog(fontOf({c.key}));
        ASSERT_EQ(catalog.entries().size(), 1u) << c.key;
        EXPECT_EQ(catalog.entries()[0], (FontCharacterCatalog::Entry{c.key, c.name, c.unicode}));
    }
}

// A search is trimmed and split into words, all of which must occur in an entry, in either order:
// "mark question" finds the question mark, while "question exclamation" finds nothing because no
// entry has both. Names and code points are searched, with or without the U+ and in either case.
TEST(FontCharacterCatalog, FoldedSearchWithExactMatchFirst)
{
    const FontCharacterCatalog catalog(fontOf({"!", "?", "A", "B", "a", "e", eAcute, "\u00C9", "0"}));
    struct Case {
        std::string search;
        std::vector<std::string> expected;
    };
    // Single letters match inside names too, which explains the long results. For " a " the digit
    // is missing because DIGIT ZERO and U+0030 hold no a, while ! stays for EXCLAMATION. The small
    // a comes first and A does not, so the exact match respects case even though the search itself
    // ignores it.
    const std::vector<Case> cases = {
        {"", {"!", "0", "?", "A", "B", "a", "e", "\u00C9", eAcute}},
        {"  \n ", {"!", "0", "?", "A", "B", "a", "e", "\u00C9", eAcute}},
        {"acute", {"\u00C9", eAcute}},
        {"question mark", {"?"}},
        {"mark question", {"?"}},
        {"question exclamation", {}},
        {"u+00e9", {eAcute}},
        {"U+00E9", {eAcute}},
        {"00e9", {eAcute}},
        // é folds to e: every entry holding an e after folding, é itself promoted to the front.
        {eAcute, {eAcute, "!", "0", "?", "A", "B", "a", "e", "\u00C9"}},
        {eCombining, {eAcute, "!", "0", "?", "A", "B", "a", "e", "\u00C9"}},
        {" B ", {"B"}},
        {" a ", {"a", "!", "?", "A", "B", "e", "\u00C9", eAcute}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charactersOf(catalog.entries(c.search)), c.expected) << "search: " << c.search;
}

// The order of choice is: the entry equal to the search, then the current one if it is still
// listed, then the first in the list, and none when the list is empty. The search for the two-part
// é therefore picks the composed é although A was selected.
TEST(FontCharacterCatalog, PreferredSelection)
{
    const FontCharacterCatalog catalog(fontOf({"A", "B", "a", eAcute}));
    struct Case {
        std::string search;
        std::optional<std::string> current, expected;
    };
    const std::vector<Case> cases = {
        {"", "B", "B"},                              // still listed: kept
        {"", std::nullopt, "A"},                     // none: the first
        {"   ", "a", "a"},
        {"small", "A", "a"},                         // no longer listed: the first match
        {"a", "B", "a"},                             // the exact match even though B is listed
        {"latin", eAcute, eAcute},
        {"nothing here", "A", std::nullopt},
        {eCombining, "A", eAcute},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog.preferredSelection(c.search, c.current), c.expected) << "search: " << c.search;
}

// Appending is refused for three reasons: the font has no geometry for the character, the text
// would grow past 512 characters or 8,192 bytes, or the character would merge with the text's end
// into one that the font lacks.
TEST(FontCharacterSheet, AppendRule)
{
    // The fonts differ in the composed é. Both have e and the accent as glyphs of their own, but
    // the second has nothing for the merged letter, so the same append succeeds with one font and
    // is refused with the other.
    const auto withAccent = fontOf({"e", "a", eAcute, "\u0301", "\u20AC", "\u00E4", "ab"});
    const auto withoutAccent = fontOf({"e", "\u0301"}, {"x"});
    const std::string noGeometry = FontCharacterSheetModel::noGeometry;
    const std::string tooLong = FontCharacterSheetModel::tooLong;
    const std::string combines = FontCharacterSheetModel::combines;
    struct Case {
        std::string name, text, character;
        const EmbroideryFont* font;
        std::string expected; // the new text, or the refusal
    };
    const std::string text511(511, 'a'), text512(512, 'a');
    // 264 letters of 31 bytes (15 stacked accents each) and six plain ones: 8,190 bytes in 270
    // characters.
    std::string bytes8190;
    // 264 × 31 + 6 = 8,190 bytes. An accented stack counts as one character, so the text has 270
    // of 512 and just the byte limit can refuse. The euro sign's three bytes would make 8,193, one
    // too many; the two bytes of ä make exactly 8,192 and are accepted.
    for (int i = 0; i < 264; ++i) {
        bytes8190 += "a";
        for (int k = 0; k < 15; ++k)
            bytes8190 += "\u0301";
    }
    bytes8190 += "aaaaaa";
    ASSERT_EQ(bytes8190.size(), 8190u);
    // The decomposed key is looked up in composed form but appended as it was given, so the text
    // keeps the two-part spelling. "ab" is refused even though the font has a glyph under that
    // key, as it is two characters. An accent on an empty text has nothing to merge with and needs
    // just its own glyph.
    const std::vector<Case> cases = {
        {"plain", "Ann", "a", &withAccent, "Anna"},
        {"empty text", "", "a", &withAccent, "a"},
        {"decomposed key finds the composed glyph", "x", eCombining, &withAccent, "x" + eCombining},
        {"not in the font", "a", "q", &withAccent, noGeometry},
        {"no geometry", "e", "x", &withoutAccent, noGeometry},
        {"two characters", "", "ab", &withAccent, noGeometry},
        {"511 accepts one more", text511, "a", &withAccent, text511 + "a"},
        {"512 accepts none", text512, "a", &withAccent, tooLong},
        {"three bytes over 8 KB", bytes8190, "\u20AC", &withAccent, tooLong},
        {"two bytes up to 8 KB", bytes8190, "\u00E4", &withAccent, bytes8190 + "\u00E4"},
        {"combining mark merges into a glyph", "e", "\u0301", &withAccent, eCombining},
        {"combining mark merges into a missing glyph", "e", "\u0301", &withoutAccent, combines},
        {"combining mark alone", "", "\u0301", &withoutAccent, "\u0301"},
    };
    for (const auto& c : cases) {
        std::string outcome;
        // A refusal arrives as an exception. Turning it into its message lets one expected column
        // serve both outcomes.
        try {
            outcome = FontCharacterSheetModel::appending(c.character, c.text, *c.font);
        } catch (const std::exception& error) {
            outcome = userFacingMessage(error);
        }
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
}

TEST(FontCharacterSheet, AddsToTheBoundTextAndFollowsTheSearch)
{
    std::string text = "Ca";
    int writes = 0;
    // The sheet reads and writes the text through these two functions, so the test can change the
    // text behind its back and count the writes.
    FontCharacterSheetModel sheet(fontOf({"A", "a", "f", eAcute, "\u00C5"}),
                                  {[&] { return text; }, [&](std::string t) { text = std::move(t), ++writes; }},
                                  false);
    EXPECT_EQ(sheet.selected(), std::optional<std::string>("A"));
    EXPECT_EQ(sheet.countText(), "5 of 5 characters");
    sheet.setQuery("f");
    EXPECT_EQ(sheet.selected(), std::optional<std::string>("f"));
    // Each search has moved the selection to its match, so the two adds write f and then é after
    // "Ca".
    EXPECT_TRUE(sheet.addSelectedCharacter());
    sheet.setQuery(eAcute);
    EXPECT_TRUE(sheet.addSelectedCharacter());
    EXPECT_EQ(text, "Caf" + eAcute);
    EXPECT_EQ(sheet.status(), std::optional<std::string>("Added " + eAcute + " to the end of your draft."));
    // Café has five bytes but four characters, and characters are what the line counts.
    EXPECT_EQ(sheet.lengthText(), "Text length: 4 of 512 characters");
    // A change of search clears the confirmation; the same character can be added again.
    sheet.setQuery("ring");
    EXPECT_FALSE(sheet.status());
    EXPECT_EQ(sheet.selected(), std::optional<std::string>("\u00C5"));
    // Nothing matches: no selection, Add disabled without a refusal.
    sheet.setQuery("nothing");
    EXPECT_EQ(sheet.countText(), "0 of 5 characters");
    EXPECT_FALSE(sheet.selected());
    // Without a selection there is nothing to refuse, so the button is disabled and no reason is
    // shown.
    EXPECT_FALSE(sheet.canAdd());
    EXPECT_FALSE(sheet.refusal());
    EXPECT_FALSE(sheet.addSelectedCharacter());
    sheet.clearSearch();
    EXPECT_EQ(sheet.selected(), std::optional<std::string>("A"));
    // A full text refuses, shows why, and writes nothing.
    text = std::string(512, 'a');
    // No signal tells the sheet that the text changed; it must read the text again to notice that
    // it is full.
    EXPECT_FALSE(sheet.canAdd());
    EXPECT_EQ(sheet.refusal(), std::optional<std::string>(FontCharacterSheetModel::tooLong));
    EXPECT_FALSE(sheet.addSelectedCharacter());
    // Just the two successful adds may have written; the refused ones leave the text alone.
    EXPECT_EQ(writes, 2);
}

// A request needs a chosen font and at least one character that is not white space. A refusal sets
// the failure text and does not start converting.
TEST(FontConversionReview, RequestsRefusalsAndSameValues)
{
    FontConversionReview review;
    int changes = 0;
    QObject::connect(&review, &FontConversionReview::changed, [&] { ++changes; });
    EXPECT_FALSE(review.makeRequest());
    EXPECT_EQ(review.failure(), std::optional<std::string>(FontConversionReview::refusal));
    EXPECT_FALSE(review.converting());

    review.setSelected("DejaVuSans");
    auto options = review.options();
    options.characters = " \n\t ";
    review.setOptions(options);
    EXPECT_FALSE(review.makeRequest());
    EXPECT_EQ(review.failure(), std::optional<std::string>(FontConversionReview::refusal));

    options.characters = "  AB ";
    review.setOptions(options);
    const auto request = review.makeRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->options.characters, "  AB "); // sent as typed
    EXPECT_EQ(request->revision, review.revision());
    EXPECT_TRUE(review.converting());

    // The same values change nothing and notify nobody.
    changes = 0;
    // Setting equal values must not move the revision, or a running conversion would lose its
    // result for no reason.
    review.setSelected("DejaVuSans");
    review.setOptions(options);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(review.converting());
}

// Each change of font or options makes earlier requests stale. The results are applied by hand, so
// the test decides when a late one arrives.
TEST(FontConversionReview, OnlyTheCurrentRevisionApplies)
{
    TrueTypeConversion::Output stitched;
    stitched.font = fontOf({"A"}, {" "});
    // A report holds the character, its satin columns, its fill areas and its warnings. The bare
    // output below has the same character, but with no components in any glyph.
    stitched.reports = {{"A", 1, 0, {}}};
    TrueTypeConversion::Output bare;
    bare.font = fontOf({}, {" ", "A"});
    bare.reports = {{"A", 0, 0, {}}};

    FontConversionReview review;
    review.setSelected("DejaVuSans");
    const auto first = review.makeRequest();
    ASSERT_TRUE(first);
    // An option changed while it ran: the late result is stale.
    auto options = review.options();
    options.capHeightMM = 30;
    // The change itself ends the converting state. The late result must then vanish without a
    // trace: neither an output nor a failure may come from it.
    review.setOptions(options);
    EXPECT_FALSE(review.converting());
    review.apply(stitched, first->revision);
    EXPECT_FALSE(review.output());
    EXPECT_FALSE(review.failure());

    const auto second = review.makeRequest();
    review.apply(stitched, second->revision);
    ASSERT_TRUE(review.output());
    EXPECT_FALSE(review.converting());
    // Applying the same revision again after a change is stale too.
    review.setSelected("DejaVuSerif");
    EXPECT_FALSE(review.output());
    review.apply(stitched, second->revision);
    EXPECT_FALSE(review.output());

    const auto third = review.makeRequest();
    review.apply(bare, third->revision);
    EXPECT_FALSE(review.output());
    EXPECT_EQ(review.failure(), std::optional<std::string>(FontConversionReview::nothingStitched));

    const auto fourth = review.makeRequest();
    // A new request clears the failure of the last one, so an old message does not stand beside a
    // running conversion.
    EXPECT_FALSE(review.failure());
    // A result can also be a plain text, which is shown unchanged as the failure and ends the
    // converting state.
    review.apply(std::string("The font reports no cap height."), fourth->revision);
    EXPECT_EQ(review.failure(), std::optional<std::string>("The font reports no cap height."));
    EXPECT_FALSE(review.converting());
}

// Holds background work until the test runs it.
class HeldExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { held.push_back(std::move(work)); }
    void runAll()
    {
        while (!held.empty()) {
            // The job is taken off the queue before it runs, so it may queue more work, which the
            // same loop then runs.
            auto work = std::move(held.front());
            held.pop_front();
            work();
        }
        // Jobs may pass their results on through Qt's event queue; turning it here delivers them
        // before the test goes on.
        QCoreApplication::processEvents();
    }
    std::deque<std::function<void()>> held;
};

// Covers two ways to abandon a running conversion, a changed option and closing the sheet. In both
// the held job still runs to its end and its result must be ignored.
TEST(FontConversionSheet, AChangeDuringARunDropsItsResult)
{
    auto executor = std::make_shared<HeldExecutor>();
    FontConversionSheetModel sheet({}, nullptr, nullptr, executor);
    sheet.setSelected("DejaVuSans");
    auto options = sheet.review().options();
    options.characters = "AB";
    sheet.setOptions(options);
    sheet.convert();
    EXPECT_TRUE(sheet.review().converting());
    EXPECT_FALSE(sheet.canConvert());
    options.characters = "ABC";
    sheet.setOptions(options);
    EXPECT_FALSE(sheet.review().converting());
    executor->runAll();
    EXPECT_FALSE(sheet.review().output());
    EXPECT_FALSE(sheet.canUse());

    sheet.convert();
    sheet.close();
    executor->runAll();
    EXPECT_FALSE(sheet.review().output());
    EXPECT_FALSE(sheet.review().converting());

    // Closing does not use up the sheet: a third conversion goes through. It uses the options set
    // last, "ABC", hence three reports and a preview that starts with A. DejaVuSans has to be
    // installed for this.
    sheet.convert();
    executor->runAll();
    ASSERT_TRUE(sheet.review().output());
    EXPECT_EQ(sheet.previewCharacter(), "A");
    EXPECT_EQ(sheet.review().output()->reports.size(), 3u);
}

TEST(FontConversionSheet, AFontThatCannotBeConvertedEndsTheRunNamingIt)
{
    auto executor = std::make_shared<HeldExecutor>();
    FontConversionSheetModel sheet({}, nullptr, nullptr, executor);
    sheet.setSelected("NoSuchFont-Regular");
    sheet.convert();
    executor->runAll();
    EXPECT_FALSE(sheet.review().converting());
    EXPECT_EQ(sheet.failureLine(), std::optional<std::string>("The font “NoSuchFont-Regular” is not installed."));
    // The sheet stays usable: another font converts.
    EXPECT_TRUE(sheet.canConvert());
    sheet.setSelected("DejaVuSans");
    // Choosing another font clears the message, which named the previous one.
    EXPECT_FALSE(sheet.failureLine());
    auto options = sheet.review().options();
    options.characters = "x";
    sheet.setOptions(options);
    sheet.convert();
    executor->runAll();
    EXPECT_TRUE(sheet.review().output());
}

// A conversion whose characters stitch nothing (a font without outlines, say) reaches the
// user as the review's sentence, not as an empty result.
TEST(FontConversionSheet, AConversionThatStitchesNothingSaysSo)
{
    FontConversionSheetModel sheet({}, nullptr);
    sheet.setNames({"Blank-Regular"});
    sheet.setSelected("Blank-Regular");
    auto options = sheet.review().options();
    options.characters = "A";
    sheet.setOptions(options);
    // The request is made on the review directly and its result applied by hand, so no font of
    // this name has to exist and no conversion runs.
    const auto request = sheet.review().makeRequest();
    ASSERT_TRUE(request);
    TrueTypeConversion::Output bare;
    bare.font = fontOf({}, {" ", "A"});
    bare.reports = {{"A", 0, 0, {}}};
    sheet.review().apply(bare, request->revision);
    EXPECT_FALSE(sheet.review().output());
    EXPECT_EQ(sheet.failureLine(),
              "None of these characters produced embroidery. Choose other characters or another font.");
    const auto again = sheet.review().makeRequest();
    ASSERT_TRUE(again);
    // The reports still say 0 satin columns and 0 fill areas, yet this result is accepted: what
    // decides is whether a glyph has components, not the counts.
    bare.font = fontOf({"A"});
    sheet.review().apply(bare, again->revision);
    EXPECT_TRUE(sheet.review().output());
    EXPECT_FALSE(sheet.failureLine());
}

TEST(FontConversionSheet, FilterAndResultTexts)
{
    FontConversionSheetModel sheet({}, nullptr);
    // Before setNames() the empty list means that the fonts are still loading; later an empty list
    // means that the search matches none.
    EXPECT_EQ(sheet.emptyListText(), std::optional<std::string>(FontConversionSheetModel::loadingFonts));
    sheet.setNames({"DejaVuSans", "DejaVuSans-Bold", "DejaVuSerif", "Liberation Mono"});
    sheet.setQuery("sans");
    EXPECT_EQ(sheet.filteredNames(), (std::vector<std::string>{"DejaVuSans", "DejaVuSans-Bold"}));
    // The blank at the end is part of the search. It matches inside "Liberation Mono", while the
    // names without blanks drop out.
    sheet.setQuery("n ");
    EXPECT_EQ(sheet.filteredNames(), (std::vector<std::string>{"Liberation Mono"}));
    sheet.setQuery("zz");
    EXPECT_EQ(sheet.emptyListText(), std::optional<std::string>(FontConversionSheetModel::noMatchingFonts));

    TrueTypeConversion::Output output;
    output.font = fontOf({"A", "o"});
    output.font.kerning = {{"A", "o", -1}};
    // The totals add up the reports: 2 + 0 + 1 satin columns and 0 + 1 + 2 fill areas. The count
    // of 3 glyphs comes from the reports too, as the font itself holds just two.
    output.reports = {{"A", 2, 0, {}}, {"o", 0, 1, {"too wide"}}, {"i", 1, 2, {}}};
    output.missing = {"\u00DF", "\u03A9"};
    EXPECT_EQ(FontConversionSheetModel::summaryText(output), "3 glyphs · 3 satin columns · 3 fill areas");
    // The first 26 characters are the sentence with the count and the blank after it; the rest of
    // the note is not checked.
    EXPECT_EQ(FontConversionSheetModel::kerningNote(output).substr(0, 26), "1 kerning pairs imported. ");
    // A has no fill areas and is left out of the list; with no such glyph at all there is no line,
    // as the last part checks.
    EXPECT_EQ(FontConversionSheetModel::fillList(output), std::optional<std::string>("Glyphs with fill areas: o (1), i (2)"));
    EXPECT_EQ(FontConversionSheetModel::missingLine(output), std::optional<std::string>("Not in this font: \u00DF \u03A9"));
    const auto counts = FontConversionSheetModel::characterCounts(output, "o");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->first, "0 satin columns · 1 fill areas");
    EXPECT_EQ(counts->second, std::vector<std::string>{"too wide"});
    EXPECT_FALSE(FontConversionSheetModel::characterCounts(output, ""));
    output.reports = {{"A", 2, 0, {}}};
    output.missing.clear();
    EXPECT_FALSE(FontConversionSheetModel::fillList(output));
    EXPECT_FALSE(FontConversionSheetModel::missingLine(output));
    // The slash of "Test/Font" would split the file name into a folder and a file, so it becomes a
    // hyphen.
    EXPECT_EQ(FontConversionSheetModel::proposedFileName(fontOf({"A"})), "Test-Font.qmfont");
}

TEST(FontConversionSheet, SavesTheFontAtomicallyAndReportsAFailedSave)
{
    const auto folder = std::filesystem::temp_directory_path() / "qm-font-save-test";
    // Clears what an earlier, interrupted run may have left behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    // The inline executor does the work within convert(), so the output is there on the next line.
    FontConversionSheetModel sheet({}, dialogs, nullptr, inlineExecutor());
    sheet.setSelected("DejaVuSans");
    auto options = sheet.review().options();
    options.characters = "Hi";
    sheet.setOptions(options);
    sheet.convert();
    ASSERT_TRUE(sheet.review().output());
    const auto file = folder / "font.qmfont";
    {
        // The save has to replace an existing file, so one with other content is put in its place
        // first.
        std::ofstream old(file);
        old << "old";
    }
    dialogs->answerSave(file);
    sheet.save();
    const auto request = std::get<SavePanelRequest>(dialogs->requests().back());
    EXPECT_EQ(request.suggestedName, "DejaVu Sans (satin, 25 mm).qmfont");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading the file back must give a font equal to the one shown, which checks the format in
    // both directions.
    EXPECT_EQ(readFont(bytes), sheet.review().output()->font);
    EXPECT_FALSE(sheet.failureLine());

    // The folder does not exist, so the write fails. The message must start with the fixed words;
    // what follows depends on the system.
    dialogs->answerSave(folder / "missing-folder" / "font.qmfont");
    sheet.save();
    ASSERT_TRUE(sheet.failureLine());
    EXPECT_EQ(sheet.failureLine()->rfind("Couldn't save: ", 0), 0u) << *sheet.failureLine();
    // Convert clears the sheet's own message.
    sheet.convert();
    EXPECT_FALSE(sheet.failureLine());
    std::filesystem::remove_all(folder);
}

// Letters match regardless of case and of how an accent is spelled, composed or in two parts, but
// e does not match é. Blanks count as typed: "rose " needs a blank after the word, in contrast to
// the character search, which trims.
TEST(AssetCollection, SearchIsCaseInsensitiveAndDiacriticSensitive)
{
    struct Case {
        std::string text, search;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Caf\u00E9 Rose", "", true},
        {"Caf\u00E9 Rose", "caf\u00E9", true},
        {"Caf\u00E9 Rose", "CAF\u00C9", true},
        {"Caf\u00E9 Rose", "cafe", false},
        {"Cafe\u0301 Rose", "caf\u00E9", true},
        {"Caf\u00E9 Rose", "\u00E9 r", true},
        {"Caf\u00E9 Rose", "e r", false},
        {"Caf\u00E9 Rose", "rose ", false},
        {"Caf\u00E9 Rose ", "rose ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetCollectionModel::contains(c.text, c.search), c.expected) << c.text << " / " << c.search;
}

TEST(AssetCollection, ListsFilterAndCount)
{
    AssetCollectionModel sheet(nullptr, nullptr);
    const auto& entries = BundledAssetCatalog::entries();
    EXPECT_EQ(sheet.cards().size(), entries.size());
    EXPECT_EQ(sheet.countText(), std::to_string(entries.size()) + " results");
    // One blank matches every entry (name and category are joined by a blank).
    sheet.setSearch(" ");
    EXPECT_EQ(sheet.cards().size(), entries.size());
    // Across the join: the name's last word, a blank, the category's first word.
    const auto& first = entries.front();
    // For a name without a blank, rfind() gives npos and adding 1 wraps to 0, so the whole name is
    // taken; a category without a blank is likewise taken whole.
    const auto lastWord = first.name.substr(first.name.rfind(' ') + 1);
    const auto firstWord = first.category.substr(0, first.category.find(' '));
    sheet.setSearch(lastWord + " " + firstWord);
    ASSERT_FALSE(sheet.cards().empty());
    EXPECT_EQ(sheet.cards().front().id, first.id);
    // This is the text of a category, in capitals, so the match shows that categories are searched
    // and case is ignored.
    sheet.setSearch("PERSONALIZATION");
    EXPECT_EQ(sheet.cards().size(), 12u);
    sheet.setSearch("no such asset");
    EXPECT_EQ(sheet.countText(), "0 results");
    // Fonts are searched by name only, with the same text kept across the switch.
    sheet.setSearch("");
    sheet.setShowsFonts(true);
    ASSERT_EQ(sheet.cards().size(), BundledAssetCatalog::fonts().size());
    const auto card = sheet.cards().front();
    EXPECT_EQ(card.category, "");
    // Checks just the beginning of the summary, which counts the font's glyphs.
    EXPECT_EQ(card.summary.rfind(std::to_string(BundledAssetCatalog::fonts().front().glyphs.size()) + " characters · ", 0), 0u);
    // The word that found twelve entries by their category finds no font, as fonts have none to
    // search.
    sheet.setSearch("Personalization");
    EXPECT_TRUE(sheet.cards().empty());
}

TEST(AssetCollection, NoticesLoadAndSaveAsUtf8)
{
    const auto folder = std::filesystem::temp_directory_path() / "qm-notices-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    AssetCollectionModel sheet(nullptr, dialogs);
    ASSERT_TRUE(sheet.loadNotices());
    ASSERT_TRUE(sheet.notices());
    // A line of eight box-drawing strokes with blank lines around it must separate the notices.
    EXPECT_NE(sheet.notices()->find("\n\n\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n\n"), std::string::npos);
    const auto file = folder / "notices.txt";
    {
        std::ofstream old(file);
        // A long file stands in the way first: if writing did not shorten it, the leftover x's
        // would spoil the comparison below.
        old << std::string(200000, 'x');
    }
    dialogs->answerSave(file);
    sheet.saveNotices();
    EXPECT_EQ(std::get<SavePanelRequest>(dialogs->requests().back()).suggestedName, "Quillmarsh-Asset-Licenses.txt");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read in binary, so the bytes are compared as written, without a change of line ends; the
    // next check rules out a byte order mark.
    EXPECT_EQ(bytes, *sheet.notices());
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // A cancelled panel does nothing; a failed write lands in the failure line.
    dialogs->answerSave(std::nullopt);
    sheet.saveNotices();
    EXPECT_FALSE(sheet.failure());
    dialogs->answerSave(folder / "no-folder" / "notices.txt");
    sheet.saveNotices();
    EXPECT_TRUE(sheet.failure());
    sheet.closeNotices();
    // Closing drops the loaded text, so it must be loaded again before it can be shown.
    EXPECT_FALSE(sheet.notices());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace qm
