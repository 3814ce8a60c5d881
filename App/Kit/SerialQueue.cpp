#include "App/Kit/SerialQueue.h"

#include <QThreadPool>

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
    pool_->start(std::move(work));
}

void SerialQueue::waitForDone()
{
    if (pool_)
        pool_->waitForDone();
}

} // namespace qm
