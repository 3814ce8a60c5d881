#pragma once

#include <QObject>

#include "App/Kit/AppEnvironment.h"
#include "App/Kit/ScrollPerfRecorder.h"

namespace qm {

// Measures the first scroll anywhere in the application when QUILLMARSH_PERF_LOG is set:
// every frame a window paints is one tick.
class ScrollPerfProbe : public QObject {
    Q_OBJECT
public:
    explicit ScrollPerfProbe(Environment environment, QObject* parent = nullptr);
    const ScrollPerfRecorder& recorder() const { return recorder_; }
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isFrame(QObject* watched);

    Environment environment_;
    ScrollPerfRecorder recorder_;
};

} // namespace qm
