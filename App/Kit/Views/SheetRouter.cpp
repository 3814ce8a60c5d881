#include "App/Kit/Views/SheetRouter.h"

#include <QDialog>
#include <QWidget>

namespace qm {

SheetRouter::SheetRouter(QWidget* window) : QObject(window), window_(window) {}

void SheetRouter::add(SheetRoute route, Make make)
{
    routing_.add(std::move(route));
    makers_.push_back(std::move(make));
}

void SheetRouter::refresh()
{
    if (refreshing_ || !window_)
        return;
    refreshing_ = true;
    if (presented_) {
        // The model took its flag back: close the sheet (closed() runs through finished).
        if (presentedIndex_ && !routing_.isRaised(*presentedIndex_))
            presented_->reject();
        refreshing_ = false;
        return;
    }
    // Each pass presents one sheet or clears one flag; a route that will not clear stops it.
    for (std::size_t pass = 0; pass <= routing_.routes().size(); ++pass) {
        const auto index = routing_.next();
        if (!index)
            break;
        QDialog* dialog = makers_[*index] ? makers_[*index](window_) : nullptr;
        if (!dialog) {
            // Nothing to show after all: the flag is cleared, never presented.
            if (routing_.routes()[*index].clear)
                routing_.routes()[*index].clear();
            continue;
        }
        dialog->setObjectName(QString::fromStdString(routing_.routes()[*index].id));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        presented_ = dialog;
        presentedIndex_ = *index;
        const auto shown = *index;
        connect(dialog, &QDialog::finished, this, [this, shown, dialog] { closed(shown, dialog); });
        dialog->open();
        break;
    }
    refreshing_ = false;
}

void SheetRouter::closed(std::size_t index, QDialog* dialog)
{
    if (presented_ == dialog) {
        presented_ = nullptr;
        presentedIndex_.reset();
    }
    dialog->deleteLater();
    const auto& route = routing_.routes()[index];
    if (route.isRaised() && route.clear)
        route.clear();
    // Another flag may be waiting for its turn.
    refresh();
}

} // namespace qm

#include "moc_SheetRouter.cpp"
