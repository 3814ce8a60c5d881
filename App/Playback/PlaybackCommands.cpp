/*
 * Builds the playback menu from the focused model's state and keeps the table of its shortcuts.
 * Titles and enabled flags are a snapshot taken when playbackCommands() runs, while each action
 * works on the live model when it is triggered. The same table feeds the list of keys that text
 * fields keep for themselves, so the menu and that rule cannot drift apart.
 */
#include "App/Playback/PlaybackCommands.h"

#include <functional>

#include <QPointer>

#include "App/Kit/Shortcuts.h"
#include "App/Playback/PlaybackModel.h"

namespace qm {

namespace {

struct Shortcut {
    const char* id;
    const char* mac;
};

// One table for the menu and for the text-field rule.
constexpr Shortcut shortcutTable[] = {
    {"playback.playPause", "Space"}, {"playback.stepForward", "⌘→"}, {"playback.stepBack", "⌘←"},
    {"playback.goToStart", "⌘↑"},    {"playback.goToEnd", "⌘↓"},     {"playback.faster", "⌘]"},
    {"playback.slower", "⌘["},
};

std::string shortcutOf(const std::string& id)
{
    // An id that is not in the table gives an empty shortcut, so a changed menu id has to be
    // changed in the table too.
    for (const auto& entry : shortcutTable)
        if (id == entry.id)
            return linuxShortcut(entry.mac);
    return {};
}

} // namespace

const std::vector<std::string>& playbackShortcuts()
{
    // Built on the first call and kept, which makes the returned reference valid for later
    // callers.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const auto& entry : shortcutTable)
            out.push_back(shortcutOf(entry.id));
        return out;
    }();
    return keys;
}

std::vector<MenuContribution> playbackCommands(const FocusedValues& focused)
{
    auto* model = qobject_cast<PlaybackModel*>(focused.playback.data());
    // The pointer turns null when the model is destroyed, which the action tests before use.
    QPointer<PlaybackModel> target(model);
    auto item = [&](const std::string& id, std::string title, bool enabled, std::function<void(PlaybackModel&)> fn) {
        MenuCommand command;
        command.id = id;
        command.title = std::move(title);
        command.shortcut = shortcutOf(id);
        command.enabled = model != nullptr && enabled;
        // The action finds the model again when it runs; a model that went away does nothing.
        command.action = [target, fn] {
            if (target)
                fn(*target);
        };
        return command;
    };
    const bool playing = model && model->isPlaying();
    const auto count = model ? model->count() : 0;
    const auto position = model ? model->position() : 0;
    const auto speed = model ? model->speed() : PlaybackModel::Speed::normal;
    std::vector<MenuItem> items{
        item("playback.playPause", playing ? "Pause" : "Play", count != 0,
             [](PlaybackModel& p) { p.isPlaying() ? p.pause() : p.play(); }),
        item("playback.stepForward", "Step Forward", position < count,
             [](PlaybackModel& p) { p.seek(p.position() + 1); }),
        item("playback.stepBack", "Step Back", position >= 1, [](PlaybackModel& p) { p.seek(p.position() - 1); }),
        item("playback.goToStart", "Go to Start", position >= 1, [](PlaybackModel& p) { p.seek(0); }),
        item("playback.goToEnd", "Go to End", position < count,
             [](PlaybackModel& p) {
                 // Seeking alone would leave isPlaying() true at the end of the design.
                 p.pause();
                 p.seek(p.count());
             }),
        MenuSeparator{},
        item("playback.faster", "Faster", speed != PlaybackModel::Speed::turbo, [](PlaybackModel& p) { p.faster(); }),
        item("playback.slower", "Slower", speed != PlaybackModel::Speed::slow, [](PlaybackModel& p) { p.slower(); }),
    };
    return {MenuContribution::ownMenu("Playback", std::move(items))};
}

} // namespace qm
