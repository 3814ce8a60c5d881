/*
 * Checks the Help menu entries, the feedback mail URL and the shortcut table as plain values,
 * without opening a window. The menu test flattens the built entries to strings for several focus
 * states, then runs their actions against a counter and a list of opened URLs. The mail test takes
 * the URL apart again to see that its text survives the encoding. The shortcut test compares
 * sections and key texts with fixed expectations and looks for keys that are bound twice.
 */
#include <map>

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "App/Help/LearningCommands.h"
#include "App/Help/ShortcutReference.h"
#include "App/Kit/Shortcuts.h"

namespace qm {
namespace {

// Flattens the first contribution so that order, enabled state and separators can be compared at
// once. A disabled command gets " (off)" and an item that is not a command becomes a dash. at(0)
// throws on an empty list instead of reading past its end.
std::vector<std::string> titles(const std::vector<MenuContribution>& contributions)
{
    std::vector<std::string> out;
    for (const auto& item : contributions.at(0).items) {
        if (const auto* command = std::get_if<MenuCommand>(&item))
            out.push_back(command->title + (command->enabled ? "" : " (off)"));
        else
            out.push_back("—");
    }
    return out;
}

TEST(LearningCommands, EntriesFollowTheFocusedLibraryAndTheNoticesFile)
{
    // The four actions that raise something share this counter, so it tells how many calls were
    // made but not which.
    int raised = 0;
    std::vector<QUrl> opened;
    LearningActions actions{
        .showHelpReference = [&] { ++raised; },
        .startGuidedProject = [&] { ++raised; },
        .showShortcutReference = [&] { ++raised; },
        .showDiagnostics = [&] { ++raised; },
        .noticesFile = QUrl::fromLocalFile("/tmp/THIRD_PARTY_NOTICES.md"),
        .openUrl = [&](const QUrl& url) { opened.push_back(url); },
        .feedbackMail = [] { return feedbackMailURL(std::nullopt, {}); },
    };
    // A bare QObject is enough, since the cases differ only in whether the library pointer is set.
    QObject library;
    FocusedValues withLibrary;
    withLibrary.library = &library;
    struct Case {
        const char* name;
        FocusedValues focused;
        bool notices;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"library focused", withLibrary, true,
         {"Help & Embroidery Glossary…", "Guided Project", "Shortcut Reference…", "Third-Party Notices…", "—",
          "Review a Diagnostic Report…", "Send Feedback…"}},
        {"no window", FocusedValues{}, true,
         {"Help & Embroidery Glossary… (off)", "Guided Project (off)", "Shortcut Reference… (off)",
          "Third-Party Notices…", "—", "Review a Diagnostic Report… (off)", "Send Feedback…"}},
        {"no notices", withLibrary, false,
         {"Help & Embroidery Glossary…", "Guided Project", "Shortcut Reference…", "—",
          "Review a Diagnostic Report…", "Send Feedback…"}},
    };
    for (const auto& c : cases) {
        // Each case changes its own copy; resetting the notices file on the shared actions would
        // also drop it from later cases and from the run after the loop.
        auto a = actions;
        // Without the file the notices entry is left out, not shown as off, so the list has six
        // items instead of seven. With no window it stays enabled, as it does not depend on focus.
        if (!c.notices)
            a.noticesFile.reset();
        const auto contributions = learningCommands(a, c.focused);
        ASSERT_EQ(contributions.size(), 1u);
        EXPECT_EQ(contributions[0].position, MenuContribution::Position::replacing);
        EXPECT_EQ(contributions[0].place, MenuPlace::help);
        EXPECT_EQ(titles(contributions), c.titles) << c.name;
        for (const auto& item : contributions[0].items)
            if (const auto* command = std::get_if<MenuCommand>(&item)) {
                // Help entries must carry no shortcut; the title in the message names the one that
                // does.
                EXPECT_EQ(command->shortcut, "") << command->title;
            }
    }
    // The library entries act; the feedback entry opens the mail URL.
    const auto contributions = learningCommands(actions, withLibrary);
    // Separators and commands without an action are skipped. Six commands run: four raise the
    // counter, and two add a URL in menu order, the notices first and the mail second.
    for (const auto& item : contributions[0].items)
        if (const auto* command = std::get_if<MenuCommand>(&item); command && command->action)
            command->action();
    EXPECT_EQ(raised, 4);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toLocalFile(), "/tmp/THIRD_PARTY_NOTICES.md");
    EXPECT_EQ(opened[1].scheme(), "mailto");
}

// Missing info, an empty map and values that are not strings must all give the same fallback:
// "unknown" for the version and "?" for the build. The number 21 is not turned into "21".
TEST(LearningCommands, FeedbackMail)
{
    struct Case {
        std::optional<QVariantMap> info;
        QString subject;
        QString signature;
    };
    // A fixed system is passed in so that the signature does not depend on the machine running the
    // test; {6, 1, 0} is written as 6.1.0.
    const OperatingSystemVersion system{"Linux", {6, 1, 0}};
    const std::vector<Case> cases = {
        {QVariantMap{{"version", "2.1"}, {"build", "340"}}, "Quillmarsh 2.1 feedback",
         "Quillmarsh 2.1 (build 340), Linux 6.1.0"},
        {QVariantMap{}, "Quillmarsh unknown feedback", "Quillmarsh unknown (build ?), Linux 6.1.0"},
        {std::nullopt, "Quillmarsh unknown feedback", "Quillmarsh unknown (build ?), Linux 6.1.0"},
        {QVariantMap{{"version", 21}, {"build", QVariant()}}, "Quillmarsh unknown feedback",
         "Quillmarsh unknown (build ?), Linux 6.1.0"},
        // Characters that mean something in a query stay text.
        {QVariantMap{{"version", "2&body=x"}, {"build", "1+1"}}, "Quillmarsh 2&body=x feedback",
         "Quillmarsh 2&body=x (build 1+1), Linux 6.1.0"},
    };
    for (const auto& c : cases) {
        const auto url = feedbackMailURL(c.info, system);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme(), "mailto");
        EXPECT_EQ(url->path(), QString::fromUtf8(feedbackAddress));
        const QUrlQuery query(*url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        // An unescaped "&" in the version "2&body=x" would cut the subject short and add a further
        // item, so the exact count guards the escaping.
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].first, "subject");
        EXPECT_EQ(items[0].second, c.subject);
        EXPECT_EQ(items[1].first, "body");
        // The body is the question, two blank lines, a line holding only an em dash (U+2014), and
        // then the signature.
        EXPECT_EQ(items[1].second, QString("What were you trying to do, and what happened?\n\n\n") + QChar(0x2014) +
                                       "\n" + c.signature);
    }
}

TEST(ShortcutReference, SectionsAndKeysComeFromTheOneTable)
{
    const auto& sections = shortcutReferenceSections();
    std::vector<std::string> titles;
    std::vector<std::size_t> counts;
    for (const auto& section : sections) {
        titles.push_back(section.title);
        counts.push_back(section.rows.size());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Files and windows", "Library", "Editing", "View and playback"}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{10, 5, 11, 9}));
    struct Row {
        const char* action;
        const char* keys;
    };
    // operator[] gives an empty string for an action the table does not have, so a renamed row
    // shows up below as a mismatch, not as a crash.
    std::map<std::string, std::string> shown;
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            shown[row.action] = row.keys();
    // The rows cover the different forms of key text: single keys, pairs joined by a slash, a
    // range, bare letters, and keys followed by a distance.
    for (const auto& row : std::vector<Row>{
             {"New design", "Ctrl+N"},
             {"Close window", "Ctrl+Shift+W"},
             {"Show library", "Ctrl+Alt+Shift+L"},
             {"Previous / next design tab", "Ctrl+PgUp / Ctrl+PgDown"},
             {"Rate selected designs", "Alt+1 … Alt+5 / Alt+0"},
             {"Transform Objects", "Ctrl+Alt+Shift+T"},
             {"Move block up / down", "Ctrl+Shift+Up / Ctrl+Shift+Down"},
             {"Canvas tools (canvas focused)", "V A M R F C K T L"},
             {"Fine movement", "Alt+Arrow · 0.1 mm"},
             {"Coarse movement", "Shift+Arrow · 5 mm"},
             {"Zoom in / out", "Ctrl++ / Ctrl+-"},
             {"Play / Pause", "Space"},
             {"Slower / Faster", "Ctrl+[ / Ctrl+]"},
         })
        EXPECT_EQ(shown[row.action], row.keys) << row.action;
    // Every bound key is one the shortcut table gives, and no two commands share a key.
    std::map<std::string, std::string> owners;
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            for (const auto& binding : row.bindings) {
                // Bindings are stored in their Mac form and translated here. An empty result means
                // that there is no Linux key for the binding.
                const auto key = linuxShortcut(binding.macKeys);
                EXPECT_FALSE(key.empty()) << binding.macKeys;
                // The translated key must appear in the shown text only when the row's Mac text
                // spells the binding out. Rows that write their keys another way skip this check
                // but still take part in the one for shared keys.
                if (row.macKeys.find(binding.macKeys) != std::string::npos) {
                    EXPECT_NE(row.keys().find(key), std::string::npos) << row.action;
                }
                // emplace reports false when the key is already taken, so a second use fails with
                // the key as the message, even if the same command binds it twice.
                EXPECT_TRUE(owners.emplace(key, binding.commandID).second) << key;
            }
}

} // namespace
} // namespace qm
