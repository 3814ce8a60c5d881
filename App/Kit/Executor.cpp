/*
 * Runs jobs either on Qt's global thread pool or directly in the caller, through shared instances
 * created on first use.
 */
#include "App/Kit/Executor.h"

#include <QThreadPool>

namespace qm {
namespace {

class PoolExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { QThreadPool::globalInstance()->start(std::move(work)); }
};

class InlineExecutor final : public Executor {
public:
    // The call is direct, so an exception from the work reaches the caller of run().
    void run(std::function<void()> work) override { work(); }
    bool isInline() const override { return true; }
};

} // namespace

std::shared_ptr<Executor> poolExecutor()
{
    static const auto pool = std::make_shared<PoolExecutor>();
    return pool;
}

std::shared_ptr<Executor> inlineExecutor()
{
    static const auto executor = std::make_shared<InlineExecutor>();
    return executor;
}

} // namespace qm
