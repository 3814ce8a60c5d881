/*
 * Checks the translation of Mac shortcuts and wording into their Linux forms. The shortcut tests
 * compare a table of pairs and then check the list of special replacements for conflicts, while
 * the last test checks phrase substitution in text.
 */
#include <gtest/gtest.h>

#include <QKeySequence>

#include "App/Kit/LinuxWords.h"
#include "App/Kit/Shortcuts.h"

namespace qm {
namespace {

TEST(LinuxShortcut, TranslatesGlyphsAndNamesAndAvoidsTheDesktopsKeys)
{
    // Command becomes Ctrl, Option becomes Alt and Control becomes Alt, except where a replacement
    // is chosen: Option-Command-T would be Ctrl+Alt+T but gains Shift. Text without a key, or with
    // an unknown one, gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"⌘S", "Ctrl+S"},
        {"⇧⌘Z", "Ctrl+Shift+Z"},
        {"⌘W", "Ctrl+W"},
        {"⌘+", "Ctrl++"},
        {"⌘−", "Ctrl+-"},
        {"⌘[", "Ctrl+["},
        {"⌥⌘0", "Ctrl+Alt+0"},
        {"Option-Command-0", "Ctrl+Alt+0"},
        {"Option-Command-O", "Ctrl+Alt+O"},
        {"⌘↑", "Ctrl+Up"},
        {"⌥⌘←", "Ctrl+PgUp"},
        {"⌥⌘→", "Ctrl+PgDown"},
        {"⌥⌘↑", "Ctrl+Shift+Up"},
        {"⌥⌘T", "Ctrl+Alt+Shift+T"},
        {"⌥⌘L", "Ctrl+Alt+Shift+L"},
        {"⌃1", "Alt+1"},
        {"⌃0", "Alt+0"},
        {"Escape", "Esc"},
        {"", ""},
        {"⌘", ""},
        {"⌘Tab-ish", ""},
    };
    for (const auto& [mac, linux] : cases)
        EXPECT_EQ(linuxShortcut(mac), linux) << mac;
    EXPECT_EQ(plainLinuxShortcut("⌥⌘T"), "Ctrl+Alt+T");
}

TEST(LinuxShortcut, EveryChangeIsValidQtTextAndNoChangeLandsOnAnotherChangedKey)
{
    for (const auto& change : linuxShortcutChanges()) {
        const auto sequence = QKeySequence::fromString(QString::fromStdString(change.chosen), QKeySequence::PortableText);
        // Reading the text and writing it back must give the same string, so the chosen form is
        // one Qt itself would write.
        EXPECT_EQ(sequence.toString(QKeySequence::PortableText).toStdString(), change.chosen);
        // A chosen key equal to some entry's plain key would land on a combination the table moves
        // away from.
        for (const auto& other : linuxShortcutChanges())
            EXPECT_NE(change.chosen, other.plain);
    }
}

TEST(LinuxWords, ReplacesLongerPhrasesFirst)
{
    EXPECT_EQ(linuxText("Show in Finder"), "Show in File Manager");
    EXPECT_EQ(linuxText("Your artwork and designs are processed on this Mac. Quillmarsh never uploads them."),
              "Your artwork and designs are processed on this computer. Quillmarsh never uploads them.");
    // Finder alone becomes lower-case words, while "Show in Finder" above becomes a title with
    // capitals; replacing the short word first would spoil the longer phrase.
    EXPECT_EQ(linuxText("opens a Finder window"), "opens a file manager window");
    EXPECT_EQ(linuxText("nothing to change"), "nothing to change");
}

} // namespace
} // namespace qm
