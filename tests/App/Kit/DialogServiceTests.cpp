/*
 * Scripts answers for a ScriptedDialogService and checks what each prompt then returns. Answers
 * are queued before the prompts that use them, and a prompt without a fitting answer throws, so an
 * unplanned dialog fails its test.
 */
#include <gtest/gtest.h>

#include "App/Kit/DialogService.h"

namespace qm {
namespace {

TEST(ScriptedDialogService, AnswersInOrderByIndexOrTitleAndRecordsEveryRequest)
{
    ScriptedDialogService dialogs;
    dialogs.answerAlert("Don't Save");
    dialogs.answerAlertIndex(0);
    dialogs.answerFolder(std::filesystem::path("/tmp/x"));
    const AlertRequest prompt{"Save changes to “A”?", "Your edits will be lost if you don't save them.",
                              {AlertButton{.title = "Save"}, {"Cancel", AlertButton::Role::cancel},
                               {"Don't Save", AlertButton::Role::destructive}}};
    // The title answer is turned into its button's position, so "Don't Save" gives 2.
    EXPECT_EQ(dialogs.alert(prompt), 2u);
    EXPECT_EQ(dialogs.alert(prompt), 0u);
    EXPECT_EQ(dialogs.chooseFolder(FolderPanelRequest{.title = "Add Folder"}), std::filesystem::path("/tmp/x"));
    EXPECT_TRUE(dialogs.exhausted());
    EXPECT_EQ(dialogs.alerts().size(), 2u);
    EXPECT_EQ(dialogs.alerts()[0], prompt);
}

TEST(ScriptedDialogService, AnUnexpectedPromptIsAFailure)
{
    ScriptedDialogService dialogs;
    EXPECT_THROW(dialogs.alert(AlertRequest{.title = "Surprise"}), std::logic_error);
    dialogs.answerAlert("Nope");
    // An answer is queued this time, but its title matches no button of the alert.
    EXPECT_THROW(dialogs.alert(AlertRequest{.title = "Other", .buttons = {AlertButton{.title = "Yes"}}}), std::logic_error);
    EXPECT_THROW(dialogs.saveFile(SavePanelRequest{.title = "Save"}), std::logic_error);
}

} // namespace
} // namespace qm
