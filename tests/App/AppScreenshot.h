#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace qm::test {

// Saves a picture of the widget when QUILLMARSH_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget* widget, const QString& name)
{
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

} // namespace qm::test
