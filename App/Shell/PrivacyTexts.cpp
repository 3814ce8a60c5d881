/*
 * Builds the longer privacy, update and policy wording as plain strings, afresh on each call and
 * with no stored state. Texts that name the Mac, macOS or its settings go through linuxText,
 * either directly or by way of joined, which also turns a list of sentences into one paragraph.
 * Texts that name no desktop are returned as written. Several promises appear both in a short
 * footnote and in a section of policySections, so a change to one usually needs the same change in
 * the other.
 */
#include "App/Shell/PrivacyTexts.h"

#include "App/Kit/LinuxWords.h"

namespace qm {

namespace {

// Puts one space between sentences, so {"A.", "B."} gives "A. B.", and changes the desktop words
// last. Callers therefore pass raw sentences, without spaces at either end and without calling
// linuxText themselves.
std::string joined(std::initializer_list<std::string> sentences)
{
    std::string text;
    for (const auto& sentence : sentences) {
        // The test is on the text built so far, which keeps the paragraph from starting with a
        // space.
        if (!text.empty())
            text += ' ';
        text += sentence;
    }
    // Running this once over the finished paragraph lets a replacement see the same text the
    // reader will see.
    return linuxText(text);
}

} // namespace

std::string PrivacyTexts::privacyIntro()
{
    return linuxText("Your artwork and designs are processed on this Mac. Quillmarsh never uploads them.");
}

// The "Anonymous usage statistics" section of policySections makes the same promises at greater
// length: what is sent, what is left out and what turning it off does. Keep the two in step.
std::string PrivacyTexts::usageFootnote()
{
    return joined({"Helps decide what to improve.",
                   "At most a few small reports a day are sent, holding the application and macOS versions, how "
                   "long ago Quillmarsh was installed and how many times features such as opening, exporting or "
                   "Photo mode were used.",
                   "No file names, design content, account or identifier, and your IP address is not stored.",
                   "Turning this off stops reports and discards any not yet sent."});
}

// Names macOS and System Settings, so it must pass through linuxText.
std::string PrivacyTexts::diagnosticFootnote()
{
    return linuxText("Review or export a minimal summary. Nothing is collected or sent automatically. macOS "
                     "diagnostic sharing is controlled separately in System Settings.");
}

std::string PrivacyTexts::updatesFootnote()
{
    // Returned without linuxText because nothing here names a desktop; wording that did would have
    // to be wrapped.
    return "Optional checks contact the update server. It receives standard network information, including your IP "
           "address and app version. System profiling is disabled. Downloads and installation require your action.";
}

// Describes the rule that UpdateFeed::newestOffered applies: beta considers both kinds of release,
// stable skips the beta ones.
std::string PrivacyTexts::channelFootnote(UpdateChannel channel)
{
    if (channel == UpdateChannel::beta)
        return "Beta offers pre-release versions as well as stable ones. Keep a backup of important designs.";
    // Any value other than beta gets the stable text, matching how updateChannelFromStored falls
    // back.
    return "Stable offers finished releases only.";
}

std::string PrivacyTexts::policyCaption()
{
    // The version is part of the fixed text and is not read from the running application. The
    // std::string wrapper is needed because a literal and the const char* address cannot be added
    // to each other.
    return std::string("Quillmarsh 1.0 · Questions or requests: ") + supportAddress;
}

std::vector<PrivacyTexts::PolicySection> PrivacyTexts::policySections()
{
    // Sections come back in the order written here. Each body goes through joined, but the
    // headings do not, so a heading must not contain a word that linuxText would have to change.
    // The statements on update checks describe UpdaterController: automatic checks run only once
    // the setting holds "true", and a download page opens only after the user picks that button.
    return {
        {"Your files stay under your control",
         joined({"Artwork conversion, stitch generation and library searches run locally.",
                 "Designs are saved where you choose.",
                 "Library metadata, folder permissions and preferences are stored locally.",
                 "Files placed in iCloud or another synced folder follow that provider’s sharing and retention "
                 "settings."})},
        {"Anonymous usage statistics",
         joined({"Unless you turn it off in Settings › Privacy & Updates, Quillmarsh sends the maker's metrics "
                 "service a few small reports a day: the application and macOS versions, how long ago it was "
                 "installed, and how many times you used a fixed list of features such as opening, saving, "
                 "exporting, the guided project or Photo mode.",
                 "For the free lessons on the maker's web site it also counts when a lesson was started, completed "
                 "or exported, recognised by comparing a file you open with the lesson files on this Mac.",
                 "Reports contain no file names, artwork, design content, account or device identifier, and the "
                 "server does not store your IP address.",
                 "They are kept for about 13 months to see which features help people.",
                 "Turning statistics off stops reports and discards any not yet sent."})},
        {"Optional diagnostic reports",
         joined({"Quillmarsh does not upload artwork or design files.",
                 "Diagnostic reports are optional and never automatic: you may choose a Quillmarsh crash file, "
                 "review an allowlisted summary and export it locally, then attach it to an email yourself.",
                 "Online submission is disabled in this version.",
                 "A report holds only app/build/macOS versions, CPU architecture, exception category, app image "
                 "UUIDs with relative stack offsets and the description you enter.",
                 "Paths, raw logs, symbol text and account or hardware identifiers are excluded.",
                 "Review your own description for private details.",
                 "macOS crash sharing with Apple is independent."})},
        {"Optional update requests",
         joined({"Check for Updates contacts the maker's update server.",
                 "Automatic checks are off on new installations; you may enable or disable them in Settings.",
                 "Requests disclose standard network information such as IP address and app version.",
                 "The update checker sends no system profile.",
                 "Update downloads and installation require your action.",
                 "Disabling checks does not cancel a request already in progress."})},
        {"Control and retention",
         joined({"Removing a folder from the library stops future scanning; it does not delete your original files.",
                 "Your saved designs remain until you remove them.",
                 "Preferences and the library database remain on this Mac.",
                 "Usage statistics are deleted after about 13 months.",
                 "Update checks and downloads are served through a content-delivery provider, which processes "
                 "request data such as IP addresses to deliver them; the maker keeps no log of them beyond "
                 "anonymous download counts.",
                 "Update requests are not anonymous to the network.",
                 std::string("For questions, removal or access requests, e-mail ") + supportAddress +
                     "; we aim to act within 30 days."})},
    };
}

} // namespace qm
