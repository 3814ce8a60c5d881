/*
 * Plays back scripted answers in place of real dialogs. Each kind of request has its own first-in,
 * first-out queue, so order matters within a kind but not between kinds. A call records its
 * request, takes the front answer and returns it, or throws when the queue is empty.
 */
#include "App/Kit/DialogService.h"

#include <stdexcept>

namespace qm {

std::size_t ScriptedDialogService::alert(const AlertRequest& request)
{
    // Recorded before the check, so even a request that throws appears in requests().
    requests_.push_back(request);
    if (alerts_.empty())
        throw std::logic_error("Unexpected alert: " + request.title + " / " + request.message);
    const auto answer = alerts_.front();
    alerts_.pop_front();
    if (const auto* index = std::get_if<std::size_t>(&answer))
        return *index;
    const auto& title = std::get<std::string>(answer);
    // A title becomes the index of its first match: with buttons "Save" and "Cancel", the answer
    // "Cancel" returns 1.
    for (std::size_t i = 0; i < request.buttons.size(); ++i)
        if (request.buttons[i].title == title)
            return i;
    // A request without buttons has one implicit "OK", which has no entry for the loop to find.
    if (request.buttons.empty() && title == "OK")
        return 0;
    throw std::logic_error("The alert \"" + request.title + "\" has no button \"" + title + "\".");
}

std::vector<std::filesystem::path> ScriptedDialogService::openFiles(const OpenPanelRequest& request)
{
    requests_.push_back(request);
    if (opens_.empty())
        throw std::logic_error("Unexpected open panel: " + request.title);
    auto answer = std::move(opens_.front());
    opens_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogService::saveFile(const SavePanelRequest& request)
{
    requests_.push_back(request);
    if (saves_.empty())
        throw std::logic_error("Unexpected save panel: " + request.title);
    // A queued nullopt is an answer too and is handed back; only an empty queue throws.
    auto answer = std::move(saves_.front());
    saves_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogService::chooseFolder(const FolderPanelRequest& request)
{
    requests_.push_back(request);
    if (folders_.empty())
        throw std::logic_error("Unexpected folder panel: " + request.title);
    auto answer = std::move(folders_.front());
    folders_.pop_front();
    return answer;
}

std::vector<AlertRequest> ScriptedDialogService::alerts() const
{
    std::vector<AlertRequest> out;
    for (const auto& request : requests_)
        if (const auto* alert = std::get_if<AlertRequest>(&request))
            out.push_back(*alert);
    return out;
}

bool ScriptedDialogService::exhausted() const
{
    return alerts_.empty() && opens_.empty() && saves_.empty() && folders_.empty();
}

} // namespace qm
