/*
 * Checks how userFacingMessage picks its text and how the trimmed form shortens it. SentenceError
 * lets a test set the description freely while its case text stays fixed, so the result shows
 * which of the two was used. Standard library exceptions cover the remaining choices.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "Engine/Foundation/Error.h"

using namespace qm;

namespace {

// An engine error whose sentence is chosen by the test.
class SentenceError : public Error {
public:
    explicit SentenceError(std::optional<std::string> sentence) : sentence_(std::move(sentence)) {}
    std::optional<std::string> errorDescription() const override { return sentence_; }
    std::string caseText() const override { return "sentenceCase(7)"; }

private:
    std::optional<std::string> sentence_;
};

} // namespace

TEST(UserFacingMessage, RulesInOrder)
{
    EXPECT_EQ(userFacingMessage(SentenceError("Try again.")), "Try again.");
    EXPECT_EQ(userFacingMessage(SentenceError(std::nullopt)), "sentenceCase(7)");
    EXPECT_EQ(userFacingMessage(SentenceError("")), "sentenceCase(7)"); // an empty sentence does not count
    // The expected text comes from the error code itself because its wording differs between
    // platforms.
    EXPECT_EQ(userFacingMessage(std::system_error(std::make_error_code(std::errc::no_such_file_or_directory))),
              std::make_error_code(std::errc::no_such_file_or_directory).message());
    // The code's message and the quoted path are shown; the "cannot open" passed here is not.
    const std::filesystem::filesystem_error fileError("cannot open", "/x/y.dst",
                                                      std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(userFacingMessage(fileError),
              std::make_error_code(std::errc::permission_denied).message() + " (“/x/y.dst”)");
    EXPECT_EQ(userFacingMessage(std::runtime_error("generic text")), "generic text");
}

TEST(UserFacingMessage, TrimmedFormDropsClosingPunctuation)
{
    struct Case {
        std::string message;
        std::string trimmed;
    };
    // Outer whitespace goes first, then the closing run of punctuation. A message of punctuation
    // alone stays whole, and in "a , ." the run ends at the space, so the comma and that space
    // remain.
    const std::vector<Case> cases = {
        {"This artwork is too large. Choose a smaller image and try again.",
         "This artwork is too large. Choose a smaller image and try again"},
        {"Really?!", "Really"},
        {"Wait...  \n", "Wait"},
        {"  padded; ", "padded"},
        {"...", "..."},
        {"a , .", "a , "},
        {"\u00a0no-break\u00a0", "no-break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userFacingMessageTrimmed(SentenceError(c.message)), c.trimmed) << c.message;
}
