/*
 * Recomputes the topic list for each new query, repairs the selection against it, and emits
 * changed() only after the fields are updated; equal values return early and stay silent.
 */
#include "App/Help/HelpReferenceModel.h"

#include <algorithm>

namespace qm {

HelpReferenceModel::HelpReferenceModel(HelpTopic initialTopic, QObject* parent)
    : QObject(parent), selected_(initialTopic), matches_(allHelpTopics())
{
}

void HelpReferenceModel::setQuery(std::string query)
{
    if (query == query_)
        return;
    query_ = std::move(query);
    matches_ = helpTopicsMatching(query_);
    if (!matches_.empty() && std::find(matches_.begin(), matches_.end(), selected_) == matches_.end())
        selected_ = matches_.front();
    emit changed();
}

void HelpReferenceModel::select(HelpTopic topic)
{
    if (topic == selected_)
        return;
    selected_ = topic;
    emit changed();
}

void HelpReferenceModel::openRelated(HelpTopic topic)
{
    // May emit changed() twice, once for the query and once for the topic.
    setQuery({});
    select(topic);
}

} // namespace qm

#include "moc_HelpReferenceModel.cpp"
