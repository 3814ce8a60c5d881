#pragma once

#include <string>
#include <vector>

#include <QtGlobal>

namespace qm::test {

// While alive, the error-log messages (qCritical) are kept here instead of reaching the log and
// the test program's handler, so a test can expect the error a programming fault reports.
// One at a time, main thread only.
class CapturedErrors {
public:
    CapturedErrors() : previous_(qInstallMessageHandler(&CapturedErrors::capture)) { current() = this; }
    ~CapturedErrors()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }

private:
    static CapturedErrors*& current()
    {
        static CapturedErrors* active = nullptr;
        return active;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        auto* self = current();
        if (self && type == QtCriticalMsg)
            self->messages_.push_back(message.toStdString());
        else if (self && self->previous_)
            self->previous_(type, context, message);
    }

    QtMessageHandler previous_;
    std::vector<std::string> messages_;
};

} // namespace qm::test
