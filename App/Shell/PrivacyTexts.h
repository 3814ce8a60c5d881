#pragma once

#include <string>
#include <vector>

#include "App/Help/LearningCommands.h"
#include "App/Shell/UpdaterController.h"

namespace qm {

// The fixed texts of the "Privacy & Updates" settings pane and of the privacy policy sheet,
// with the words that name another desktop already changed for this one.
struct PrivacyTexts {
    PrivacyTexts() = delete;

    // The address Help › Send Feedback… writes to.
    static constexpr const char* supportAddress = feedbackAddress;

    static std::string privacyIntro();
    static std::string usageToggle() { return "Share anonymous usage statistics"; }
    static std::string usageFootnote();
    static std::string crashLabel() { return "Crash reporting"; }
    static std::string crashValue() { return "Only when you choose to share"; }
    static std::string diagnosticButton() { return "Review a Diagnostic Report…"; }
    static std::string diagnosticFootnote();
    static std::string policyButton() { return "Read App Privacy Policy…"; }

    static std::string automaticToggle() { return "Automatically check for updates"; }
    static std::string updatesFootnote();
    static std::string channelLabel() { return "Update channel"; }
    static std::string channelFootnote(UpdateChannel channel);
    static std::string checkButton() { return "Check for Updates…"; }

    struct PolicySection {
        std::string heading;
        std::string body;
        bool operator==(const PolicySection&) const = default;
    };
    static std::string policyTitle() { return "App Privacy Policy"; }
    static std::string policyCaption();
    static std::vector<PolicySection> policySections();
};

} // namespace qm
