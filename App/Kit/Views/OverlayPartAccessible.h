#pragma once

#include <optional>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qm {

// One part of a drawn overlay (a handle, a body) as the accessibility tree sees it: a button
// without children or an object of its own, named and explained by the subclass, placed where
// the subclass says in the overlay's coordinates, and invisible while the overlay does not show
// it or is gone. localRect() and
// shown() are asked only while the overlay exists.
class OverlayPartAccessible : public QAccessibleInterface {
public:
    explicit OverlayPartAccessible(QWidget* overlay) : overlay_(overlay) {}

    bool isValid() const override { return overlay_; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(overlay_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return name();
        if (t == QAccessible::Description || t == QAccessible::Help)
            return help();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto area = overlay_ ? localRect() : std::nullopt;
        return area ? QRect(overlay_->mapToGlobal(area->topLeft()), area->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !overlay_ || !shown();
        return s;
    }

protected:
    virtual QString name() const = 0;
    virtual QString help() const = 0;
    // Where the part takes hits, in the overlay's coordinates; nothing while it has no place.
    virtual std::optional<QRect> localRect() const = 0;
    virtual bool shown() const = 0;

private:
    QPointer<QWidget> overlay_;
};

} // namespace qm
