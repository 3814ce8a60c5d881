#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The offline help: a fixed set of topics compiled into the program, each with a title, a
// summary, a one-paragraph body, a worked example, extra search words and two or three
// related topics. Nothing about a topic changes at run time; every function here is pure.
// The order of the cases is the order of every list that shows topics.
enum class HelpTopic {
    library,
    canvas,
    stitches,
    spacing,
    underlay,
    compensation,
    geometry,
    lettering,
    artwork,
    digitizing,
    sequencing,
    checks,
    export_,
    applique,
    footprint,
    threads,
    privacy,
    resize,
    batch,
    recovery,
    monograms,
    hooping,
    transfer,
    windows,
};

// The 24 topics in case order.
const std::vector<HelpTopic>& allHelpTopics();
// The case name ("export" for export_), which is also the topic's id.
std::string_view helpTopicRawValue(HelpTopic topic);
// The topic whose case name equals `raw` exactly (case-sensitive), or none.
std::optional<HelpTopic> helpTopicFromRawValue(std::string_view raw);

std::string helpTopicTitle(HelpTopic topic);
std::string helpTopicSummary(HelpTopic topic);
std::string helpTopicBody(HelpTopic topic);
std::string helpTopicExample(HelpTopic topic);
// Extra search words separated by single spaces; never displayed.
std::string helpTopicKeywords(HelpTopic topic);
const std::vector<HelpTopic>& helpTopicRelated(HelpTopic topic);

// Case- and accent-insensitive folding of search text (the en_US_POSIX rules: "Appliqué",
// "APPLIQUE" and "applique" fold alike).
std::string foldedForHelpSearch(std::string_view text);
// The folded query split at white space, empty pieces dropped; punctuation stays in its term.
std::vector<std::string> helpSearchTerms(std::string_view query);
// Whether every (already folded) term occurs in the topic's folded title, summary, body,
// example and keywords as a contiguous run. No terms: true.
bool helpTopicMatches(HelpTopic topic, const std::vector<std::string>& foldedTerms);
// The topics a typed query matches, in case order; all of them for an empty query.
std::vector<HelpTopic> helpTopicsMatching(std::string_view query);

} // namespace qm
