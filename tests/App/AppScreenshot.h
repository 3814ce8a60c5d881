#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qm::test {

// Paints the widget and saves its picture when QUILLMARSH_SCREENSHOT_DIR names a folder;
// false when the widget gives no picture.
inline bool screenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return false;
    widget->repaint();
    QCoreApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    if (!folder.isEmpty() && !pixmap.isNull()) {
        QDir().mkpath(folder);
        pixmap.save(QDir(folder).filePath(name + ".png"));
    }
    return !pixmap.isNull();
}

} // namespace qm::test
