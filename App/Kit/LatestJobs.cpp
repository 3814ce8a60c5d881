/*
 * Each job runs in two steps: its body on the executor, then finished, which delivers or drops the
 * outcome and launches whatever waits. startErased numbers a request and either launches it or
 * parks it in the key's single waiting place. Ids from one rising counter decide staleness,
 * because a slot remembers only its newest. The slots have no lock, so apart from the body run by
 * the executor, everything here must stay on one thread.
 */
#include "App/Kit/LatestJobs.h"

#include <optional>

#include <QPointer>

#include "App/Kit/MainThread.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {

struct LatestJobs::State : std::enable_shared_from_this<LatestJobs::State> {
    struct Job {
        std::uint64_t id = 0;
        Body body;
        ErrorHandler onError;
    };
    struct Slot {
        std::uint64_t latest = 0;
        bool running = false;
        std::stop_source stop;
        std::optional<Job> waiting;
    };

    QPointer<QObject> owner;
    std::shared_ptr<Executor> executor;
    bool alive = true;
    std::uint64_t lastID = 0;
    std::map<std::string, Slot> byKey;

    void launch(const std::string& key, Job job)
    {
        auto& slot = byKey[key];
        slot.running = true;
        slot.waiting.reset();
        // A stop request can't be taken back, so each launch needs its own source; a reused one
        // would cancel the new job at once.
        slot.stop = std::stop_source();
        const auto token = slot.stop.get_token();
        // The worker holds no owning reference. Once the LatestJobs is gone the lock in complete
        // fails and the outcome is dropped.
        std::weak_ptr<State> weak = weak_from_this();
        const bool direct = executor->isInline();
        QPointer<QObject> context = owner;
        executor->run([weak, key, job = std::move(job), token, direct, context]() mutable {
            std::function<void()> deliver;
            std::exception_ptr failure;
            {
                CancellationScope scope(token);
                try {
                    // The body only computes here; the closure it returns carries the value and
                    // calls onResult later, from finished. A cancelled body leaves both deliver
                    // and failure empty.
                    deliver = job.body();
                } catch (const CancellationError&) {
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            // Drop the work's captures here, off the main thread.
            job.body = nullptr;
            auto complete = [weak, key, id = job.id, deliver = std::move(deliver), failure,
                             onError = std::move(job.onError)] {
                if (auto state = weak.lock())
                    state->finished(key, id, deliver, failure, onError);
            };
            if (direct)
                complete();
            else
                postToMain(context, std::move(complete));
        });
    }

    void finished(const std::string& key, std::uint64_t id, const std::function<void()>& deliver,
                  std::exception_ptr failure, const ErrorHandler& onError)
    {
        auto& slot = byKey[key];
        slot.running = false;
        // If job 5 runs and a new start takes id 6, latest is 6, so the outcome of 5 is dropped
        // even when it succeeded.
        const bool current = alive && id == slot.latest;
        if (current && deliver) {
            deliver();
        } else if (current && failure && onError) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                onError(e);
            } catch (...) {
            }
        }
        // The callback may have started this key again, so running and waiting are read afresh; a
        // job launched from it keeps the next one waiting.
        auto& after = byKey[key];
        if (!after.running && after.waiting && alive) {
            auto next = std::move(*after.waiting);
            after.waiting.reset();
            if (next.id == after.latest)
                launch(key, std::move(next));
        }
    }
};

LatestJobs::LatestJobs(QObject* owner, std::shared_ptr<Executor> executor)
    : state_(std::make_shared<State>())
{
    state_->owner = owner;
    state_->executor = std::move(executor);
}

LatestJobs::~LatestJobs()
{
    // Needed when a callback run by finished destroys this object: the state outlives it until
    // finished returns and must launch nothing more.
    state_->alive = false;
    for (auto& [key, slot] : state_->byKey) {
        slot.stop.request_stop();
        slot.waiting.reset();
    }
}

std::uint64_t LatestJobs::startErased(const std::string& key, Body body, ErrorHandler onError)
{
    auto& slot = state_->byKey[key];
    const auto id = ++state_->lastID;
    slot.latest = id;
    State::Job job{id, std::move(body), std::move(onError)};
    if (slot.running) {
        slot.stop.request_stop();
        slot.waiting = std::move(job);
    } else {
        state_->launch(key, std::move(job));
    }
    return id;
}

void LatestJobs::cancel(const std::string& key)
{
    auto found = state_->byKey.find(key);
    if (found == state_->byKey.end())
        return;
    found->second.stop.request_stop();
    found->second.waiting.reset();
    // A fresh id matches no job: with 3 running, latest becomes 4 and the result of 3 is stale.
    // running stays true until that job reports back, so a start made meanwhile waits.
    found->second.latest = ++state_->lastID;
}

void LatestJobs::cancelAll()
{
    for (auto& [key, slot] : state_->byKey) {
        slot.stop.request_stop();
        slot.waiting.reset();
        slot.latest = ++state_->lastID;
    }
}

bool LatestJobs::isBusy(const std::string& key) const
{
    auto found = state_->byKey.find(key);
    return found != state_->byKey.end() && (found->second.running || found->second.waiting);
}

std::uint64_t LatestJobs::latestID(const std::string& key) const
{
    auto found = state_->byKey.find(key);
    return found == state_->byKey.end() ? 0 : found->second.latest;
}

} // namespace qm
