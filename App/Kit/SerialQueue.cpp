#include "App/Kit/SerialQueue.h"

#include <QThreadPool>

#include "App/Kit/MainThread.h"

namespace qm {

SerialQueue::SerialQueue(bool inlineForTests)
{
    if (!inlineForTests) {
        pool_ = std::make_unique<QThreadPool>();
        pool_->setMaxThreadCount(1);
        pool_->setExpiryTimeout(-1);
    }
}

SerialQueue::~SerialQueue()
{
    waitForDone();
}

void SerialQueue::run(std::function<void()> work)
{
    if (!pool_) {
        work();
        return;
    }
    // An exception must not leave the worker (it would end the process); the work reports
    // its own failures.
    pool_->start([work = std::move(work)] {
        try {
            work();
        } catch (...) {
        }
    });
}

std::shared_ptr<Completion> SerialQueue::runTracked(QObject* context, std::function<void()> work)
{
    auto completion = Completion::make();
    if (!pool_) {
        try {
            work();
        } catch (...) {
        }
        completion->finish();
        return completion;
    }
    QPointer<QObject> guard = context;
    pool_->start([work = std::move(work), completion, guard]() mutable {
        // A failing job still ends: whoever waits for the chain must not wait forever.
        try {
            work();
        } catch (...) {
        }
        work = nullptr;
        postToMain(guard, [completion] { completion->finish(); });
    });
    return completion;
}

void SerialQueue::waitForDone()
{
    if (pool_)
        pool_->waitForDone();
}

} // namespace qm
