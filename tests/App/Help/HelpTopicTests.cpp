/*
 * Pins down the help topics: their fixed names, order and related topics, the wording of their
 * texts, the search over them, and the model that keeps one topic selected while the query
 * changes. The search tests mostly compare the results of related queries with each other instead
 * of with fixed lists, so many texts can be reworded without touching them. The model tests run as
 * one sequence, where each step starts from the selection the step before left behind.
 */
#include <set>

#include <gtest/gtest.h>

#include "App/Help/HelpReferenceModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Kit/Shortcuts.h"

namespace qm {
namespace {

// Turns topics into their names, keeping the order, so that comparisons check the order and a
// failure prints readable words.
std::vector<std::string> raw(const std::vector<HelpTopic>& topics)
{
    std::vector<std::string> names;
    for (auto topic : topics)
        names.emplace_back(helpTopicRawValue(topic));
    return names;
}

bool contains(const std::vector<HelpTopic>& topics, HelpTopic topic)
{
    return std::find(topics.begin(), topics.end(), topic) != topics.end();
}

TEST(HelpTopics, CasesRawValuesAndRelatedTopicsAreTheFixedTable)
{
    // Compared as a sequence, so moving a topic fails just as adding or renaming one does.
    EXPECT_EQ(raw(allHelpTopics()),
              (std::vector<std::string>{"library", "canvas", "stitches", "spacing", "underlay", "compensation",
                                        "geometry", "lettering", "artwork", "digitizing", "sequencing", "checks",
                                        "export", "applique", "footprint", "threads", "privacy", "resize", "batch",
                                        "recovery", "monograms", "hooping", "transfer", "windows"}));
    struct Row {
        HelpTopic topic;
        std::vector<std::string> related;
    };
    // Seven topics are checked word for word; the loop after this holds all topics to the general
    // rules: two or three related topics, not the topic itself, and texts that are not empty.
    const std::vector<Row> rows = {
        {HelpTopic::library, {"export", "canvas", "windows"}},
        {HelpTopic::canvas, {"geometry", "checks"}},
        {HelpTopic::stitches, {"spacing", "underlay", "compensation"}},
        {HelpTopic::lettering, {"spacing", "geometry", "checks"}},
        {HelpTopic::export_, {"checks", "threads", "library"}},
        {HelpTopic::privacy, {"library", "export"}},
        {HelpTopic::windows, {"library", "canvas", "export"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(raw(helpTopicRelated(row.topic)), row.related) << helpTopicRawValue(row.topic);
    for (auto topic : allHelpTopics()) {
        const auto& related = helpTopicRelated(topic);
        EXPECT_TRUE(related.size() == 2 || related.size() == 3);
        EXPECT_FALSE(contains(related, topic));
        EXPECT_FALSE(helpTopicBody(topic).empty());
        EXPECT_FALSE(helpTopicExample(topic).empty());
        // The name must lead back to the same topic, so two topics sharing a name would fail here.
        EXPECT_EQ(helpTopicFromRawValue(helpTopicRawValue(topic)), topic);
    }
}

TEST(HelpTopics, RawValuesAreExact)
{
    // Covers other case, a prefix, the enumerator's spelling, empty text and a leading space: the
    // lookup neither trims nor folds, unlike the search.
    for (const char* text : {"Library", "LIBRARY", "lib", "export_", "", " library"})
        EXPECT_EQ(helpTopicFromRawValue(text), std::nullopt) << text;
    // The enumerator has an underscore because export is a C++ keyword; the raw value goes without
    // it.
    EXPECT_EQ(helpTopicFromRawValue("export"), HelpTopic::export_);
}

TEST(HelpTopics, TextsSayThisProgramsWordsAndKeys)
{
    EXPECT_EQ(helpTopicSummary(HelpTopic::privacy),
              "Design processing runs on this computer. Anonymous usage statistics are on unless you turn them off; "
              "update checks are optional.");
    EXPECT_EQ(helpTopicTitle(HelpTopic::applique), "Appliqué and cutter eligibility");
    // The keys the windows topic names are those of the one shortcut table.
    const auto windows = helpTopicBody(HelpTopic::windows);
    // The keys are written in Mac notation and translated before the search, so a change in the
    // shortcut table must be matched by the help text.
    for (const char* mac : {"⌘W", "⇧⌘W", "⌥⌘←", "⌥⌘→", "⌥⌘L"})
        EXPECT_NE(windows.find(linuxShortcut(mac)), std::string::npos) << mac;
    // Body, example and summary of each topic must be free of Mac key signs and Mac terms; titles
    // are not looked at here.
    for (auto topic : allHelpTopics())
        for (auto text : {helpTopicBody(topic), helpTopicExample(topic), helpTopicSummary(topic)})
            for (const char* mac : {"⌘", "⌥", "⇧", "⌃", "Option-", "Command-", "Finder", "this Mac", "macOS"})
                EXPECT_EQ(text.find(mac), std::string::npos) << helpTopicRawValue(topic) << ": " << mac;
}

TEST(HelpSearch, FoldedAndOfSubstrings)
{
    const auto all = helpTopicsMatching("");
    EXPECT_EQ(all, allHelpTopics());
    // Blank space alone yields no terms, and with no terms every topic matches.
    EXPECT_EQ(helpTopicsMatching(" \t\n "), allHelpTopics());

    // Case and accents fold alike.
    const auto applique = helpTopicsMatching("applique");
    EXPECT_TRUE(contains(applique, HelpTopic::applique));
    EXPECT_EQ(helpTopicsMatching("APPLIQUE"), applique);
    EXPECT_EQ(helpTopicsMatching("Appliqué"), applique);
    EXPECT_EQ(helpTopicsMatching("APPLIQUÉ"), applique);

    // Every term must occur; one term alone finds at least as much.
    const auto both = helpTopicsMatching("underlay inset");
    const auto underlay = helpTopicsMatching("underlay");
    // Strictly fewer: at least one topic must mention underlay without inset, or the second term
    // would prove nothing.
    EXPECT_LT(both.size(), underlay.size());
    for (auto topic : both) {
        EXPECT_TRUE(contains(underlay, topic));
        EXPECT_TRUE(contains(helpTopicsMatching("inset"), topic));
    }
    EXPECT_EQ(helpTopicsMatching("inset underlay"), both);

    // Terms match inside words, and keywords widen the search.
    for (auto topic : helpTopicsMatching("spacing"))
        EXPECT_TRUE(contains(helpTopicsMatching("pac"), topic));
    // Found through an added keyword, so dropping it from the topic's search words breaks this.
    EXPECT_TRUE(contains(helpTopicsMatching("smb"), HelpTopic::transfer));
    EXPECT_TRUE(contains(helpTopicsMatching("wedding"), HelpTopic::monograms));

    // A missing term empties the result whatever the others.
    EXPECT_TRUE(helpTopicsMatching("zzqx").empty());
    EXPECT_TRUE(helpTopicsMatching("underlay zzqx").empty());

    // Punctuation stays part of its term.
    const auto comma = helpTopicsMatching("spacing,");
    for (auto topic : comma)
        EXPECT_TRUE(contains(helpTopicsMatching("spacing"), topic));
    // The comma has to occur in the text right after the word, so topics that only have "spacing"
    // before a blank or another sign fall out.
    EXPECT_LT(comma.size(), helpTopicsMatching("spacing").size());

    // The raw value is not part of the search text.
    EXPECT_FALSE(contains(helpTopicsMatching("footprint"), HelpTopic::library));
}

TEST(HelpReferenceModel, SelectionFollowsTheSearch)
{
    HelpReferenceModel model(HelpTopic::stitches);
    EXPECT_EQ(model.matches().size(), 24u);
    EXPECT_EQ(model.selected(), HelpTopic::stitches);

    // Still listed: the selection stays.
    model.setQuery("stitch");
    EXPECT_TRUE(contains(model.matches(), HelpTopic::stitches));
    EXPECT_EQ(model.selected(), HelpTopic::stitches);
    // Not listed: the first match.
    model.setQuery("smb");
    // When the selected topic drops out of the list, the first match takes its place.
    EXPECT_EQ(model.selected(), model.matches().front());
    const auto shown = model.selected();
    // Nothing matches: the selection stays for when the search changes again.
    model.setQuery("zzqx");
    EXPECT_FALSE(model.hasMatches());
    // With an empty list there is no first match to move to, so the old selection must be left
    // alone.
    EXPECT_EQ(model.selected(), shown);
    model.clearSearch();
    EXPECT_EQ(model.matches().size(), 24u);
    // Clearing brings back the list but not the topic chosen at the start; the selection moved by
    // the search stays.
    EXPECT_EQ(model.selected(), shown);

    // A related topic clears the search first.
    model.setQuery("smb");
    // The topic opened may not match the current query, so the query is emptied to make sure the
    // list contains it.
    model.openRelated(HelpTopic::canvas);
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(model.selected(), HelpTopic::canvas);
    EXPECT_TRUE(contains(model.matches(), HelpTopic::canvas));
}

} // namespace
} // namespace qm
