#pragma once

#include <string>
#include <vector>

#include <QObject>

#include "App/Help/HelpTopic.h"

namespace qm {

// The state of one help browser: the search text and the topic whose page is shown. It starts
// afresh with every browser (an empty search at the initial topic). Main thread only.
class HelpReferenceModel : public QObject {
    Q_OBJECT
public:
    explicit HelpReferenceModel(HelpTopic initialTopic, QObject* parent = nullptr);

    const std::string& query() const { return query_; }
    HelpTopic selected() const { return selected_; }
    // The topics the query matches, in case order.
    const std::vector<HelpTopic>& matches() const { return matches_; }
    bool hasMatches() const { return !matches_.empty(); }

    // A new search text. The selection stays when the topic still matches; otherwise it moves
    // to the first match, or stays as it was while nothing matches.
    void setQuery(std::string query);
    // The list's "Clear Search".
    void clearSearch() { setQuery({}); }
    // A row of the list.
    void select(HelpTopic topic);
    // A related-topic button: clears the search first, so the topic is always listed.
    void openRelated(HelpTopic topic);

signals:
    void changed();

private:
    std::string query_;
    HelpTopic selected_;
    std::vector<HelpTopic> matches_;
};

} // namespace qm
