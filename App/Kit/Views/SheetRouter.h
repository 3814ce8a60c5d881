#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include "App/Kit/SheetRouting.h"

#include <QDialog>
class QWidget;

namespace qm {

// The sheet router of one window: shows the window-modal QDialog made for a model's raised
// flag and clears the flag when the dialog closes (by its own buttons, Escape or the window
// manager). A flag with nothing to show is cleared without presenting anything. When the
// model clears the flag itself while its sheet is shown, the sheet closes.
class SheetRouter : public QObject {
    Q_OBJECT
public:
    using Make = std::function<QDialog*(QWidget* parent)>;

    explicit SheetRouter(QWidget* window);

    // Adds a route; `make` builds the dialog (parented to the window) when the flag is raised.
    // A make that returns nullptr counts as nothing to show.
    void add(SheetRoute route, Make make);
    // Looks at the flags again after every emission of `signal`.
    template <typename Sender, typename Signal>
    void refreshOn(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &SheetRouter::refresh, Qt::QueuedConnection);
    }

    // Presents, clears or closes sheets as the flags now say.
    void refresh();
    // The sheet shown now, or nullptr.
    QDialog* presented() const { return presented_.data(); }

private:
    void closed(std::size_t index, QDialog* dialog);

    QPointer<QWidget> window_;
    SheetRouting routing_;
    std::vector<Make> makers_;
    QPointer<QDialog> presented_;
    std::optional<std::size_t> presentedIndex_;
    bool refreshing_ = false;
};

} // namespace qm
