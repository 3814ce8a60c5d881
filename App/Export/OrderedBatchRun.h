#pragma once

// The steps 0..count-1 of a batch, run on several lanes of background work at once and applied
// on the main thread strictly in step order. A free lane takes the next step while that step
// is less than a window ahead of the next one to apply, so results waiting for an earlier step
// stay few. Once stopped (or once the owner's jobs are cancelled) nothing more is started and
// no result is applied. Main thread.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/LatestJobs.h"

namespace qm {

template <typename Result>
class OrderedBatchRun : public std::enable_shared_from_this<OrderedBatchRun<Result>> {
public:
    using Work = std::function<Result()>;
    struct Handlers {
        // The work of a step, made on the main thread when the step starts; none passes the
        // step over without any background work.
        std::function<std::optional<Work>(std::size_t step)> work;
        // A step in order: its result, or none for a step passed over.
        std::function<void(std::size_t step, std::optional<Result> result)> apply;
        // After the last step has been applied.
        std::function<void()> finish;
    };

    // Starts the run with job keys "<name>-<lane>". With an inline executor the whole run has
    // finished when this returns.
    static std::shared_ptr<OrderedBatchRun> start(LatestJobs& jobs, std::string name, std::size_t count,
                                                  std::size_t lanes, Handlers handlers)
    {
        auto run = std::shared_ptr<OrderedBatchRun>(
            new OrderedBatchRun(jobs, std::move(name), count, lanes == 0 ? 1 : lanes, std::move(handlers)));
        run->pump();
        return run;
    }

    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    // Steps handed to a lane or passed over so far.
    std::size_t started() const { return next_; }

private:
    OrderedBatchRun(LatestJobs& jobs, std::string name, std::size_t count, std::size_t lanes, Handlers handlers)
        : jobs_(jobs), name_(std::move(name)), count_(count), window_(2 * lanes), handlers_(std::move(handlers))
    {
        for (std::size_t lane = lanes; lane > 0; --lane)
            freeLanes_.push_back(lane - 1);
    }

    // Applies what is ready, then hands out steps to free lanes. Re-entered from a result
    // that an inline executor delivers inside start(): the outer call then goes round again,
    // so the stack stays flat however long the batch.
    void pump()
    {
        if (pumping_) {
            again_ = true;
            return;
        }
        auto keep = this->shared_from_this();
        pumping_ = true;
        do {
            again_ = false;
            while (!stopped_ && !done_.empty() && done_.begin()->first == applied_) {
                auto result = std::move(done_.begin()->second);
                done_.erase(done_.begin());
                ++applied_;
                handlers_.apply(applied_ - 1, std::move(result));
            }
            if (stopped_)
                break;
            if (applied_ == count_) {
                stopped_ = true;
                pumping_ = false;
                handlers_.finish();
                return;
            }
            while (!stopped_ && !freeLanes_.empty() && next_ < count_ && next_ < applied_ + window_) {
                const auto step = next_++;
                auto work = handlers_.work(step);
                if (!work) {
                    done_.emplace(step, std::nullopt);
                    again_ = true;
                    continue;
                }
                const auto lane = freeLanes_.back();
                freeLanes_.pop_back();
                std::weak_ptr<OrderedBatchRun> weak = this->shared_from_this();
                jobs_.start(name_ + "-" + std::to_string(lane), std::move(*work), [weak, lane, step](Result result) {
                    if (auto run = weak.lock())
                        run->finished(lane, step, std::move(result));
                });
            }
        } while (again_ && !stopped_);
        pumping_ = false;
    }

    void finished(std::size_t lane, std::size_t step, Result result)
    {
        if (stopped_)
            return;
        freeLanes_.push_back(lane);
        done_.emplace(step, std::optional<Result>(std::move(result)));
        pump();
    }

    LatestJobs& jobs_;
    std::string name_;
    std::size_t count_;
    std::size_t window_;
    Handlers handlers_;
    std::vector<std::size_t> freeLanes_;
    std::map<std::size_t, std::optional<Result>> done_;
    std::size_t next_ = 0;
    std::size_t applied_ = 0;
    bool stopped_ = false;
    bool pumping_ = false;
    bool again_ = false;
};

} // namespace qm
