#include "App/Canvas/Views/CanvasAttachments.h"

#include <map>
#include <utility>

namespace qm::CanvasAttachments {

namespace {

std::map<std::pair<Stage, std::string>, Attach>& registry()
{
    static std::map<std::pair<Stage, std::string>, Attach> attachments;
    return attachments;
}

} // namespace

void add(Stage stage, const std::string& name, Attach attach)
{
    if (attach)
        registry()[{stage, name}] = std::move(attach);
    else
        registry().erase({stage, name});
}

void attach(Stage stage, const Place& place)
{
    // A copy: an attachment may register or withdraw others while it runs.
    const auto attachments = registry();
    for (const auto& [key, attachment] : attachments)
        if (key.first == stage)
            attachment(place);
}

} // namespace qm::CanvasAttachments
