/*
 * Holds callbacks until finish() runs them, skipping those whose context object is gone.
 */
#include "App/Kit/Completion.h"

namespace qm {

std::shared_ptr<Completion> Completion::finished()
{
    auto done = make();
    done->finished_ = true;
    return done;
}

void Completion::finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Moved out first, so a callback that calls whenFinished() runs its function at once without
    // touching this loop.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [context, fn] : waiting)
        if (context)
            fn();
}

void Completion::whenFinished(QObject* context, std::function<void()> fn)
{
    if (finished_) {
        if (context)
            fn();
        return;
    }
    waiting_.emplace_back(context, std::move(fn));
}

} // namespace qm
