/*
 * Presents the painted grid, whose cells are not widgets, to assistive technology as a list with
 * items. The factory wraps the grid; the list makes an item when its index is first asked for,
 * registers it with QAccessible and keeps the id, so later requests get the same object. An item
 * stores only its index and looks the design up at each query, so it speaks for whatever design
 * now stands at that position. Its actions go back to the grid's openDesign and selectDesign.
 */
#include "App/Gallery/Views/GalleryAccessibility.h"

#include <unordered_map>

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

#include "App/Gallery/DesignCellText.h"
#include "App/Gallery/GalleryGrid.h"
#include "App/Gallery/Views/GalleryView.h"

namespace qm {

namespace {

const QString selectAction = QStringLiteral("Select");

class GalleryCellAccessible;

class GalleryGridAccessible : public QAccessibleWidget {
public:
    explicit GalleryGridAccessible(GalleryGridView* grid) : QAccessibleWidget(grid, QAccessible::List) {}
    // The list registered its cells itself, so it also deletes them. Each cell holds a plain
    // pointer to this list and must not outlive it.
    ~GalleryGridAccessible() override
    {
        for (const auto& [index, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    GalleryGridView* grid() const { return static_cast<GalleryGridView*>(widget()); }
    GalleryLibrary* library() const { return grid()->library(); }
    // Without a library the list counts as empty, so child() hands out nothing.
    int count() const { return library() ? static_cast<int>(library()->designs().size()) : 0; }

    int childCount() const override { return count(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Design gallery");
        // Both answers come from the description that the grid's updateAccessibility keeps
        // current, so the counts are worked out in one place.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return grid()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

private:
    // Filled by child(), which is const, hence mutable. It keeps ids rather than pointers because
    // the id of a deleted interface resolves to null instead of dangling.
    mutable std::unordered_map<int, QAccessible::Id> cells_;
};

class GalleryCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GalleryCellAccessible(GalleryGridAccessible* parent, int index) : parent_(parent), grid_(parent->grid()), index_(index) {}

    // Gives null once the list has become too short: with five designs, the item at index 5 is no
    // longer valid. The pointer leads into the library's own list, so use it only within the
    // current call.
    const DesignRecord* record() const
    {
        auto* library = grid_ ? grid_->library() : nullptr;
        if (!library || index_ >= static_cast<int>(library->designs().size()))
            return nullptr;
        return &library->designs()[static_cast<std::size_t>(index_)];
    }
    bool isValid() const override { return record() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto* design = record();
        if (!design)
            return {};
        if (t == QAccessible::Name)
            return QString::fromStdString(design->fileName);
        if (t == QAccessible::Description)
            return DesignCellText::summary(*design);
        if (t == QAccessible::UserText) // this toolkit's stand-in for an identifier
            return QStringLiteral("designCell");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The grid answers in viewport coordinates, which are mapped to the screen here. A cell that
    // is scrolled away still gets a rectangle, outside the visible area.
    QRect rect() const override
    {
        if (!grid_)
            return {};
        const QRect local = grid_->cellRectInViewport(index_);
        return QRect(grid_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        const auto* design = record();
        // The selection holds ids, so a design without one is reported as not selected.
        if (design && design->id && grid_ && grid_->library())
            state.selected = grid_->library()->selection().selected.count(*design->id) > 0;
        // Cells scrolled out of view stay children of the list and are only marked invisible.
        if (grid_ && !grid_->viewport()->rect().intersects(grid_->cellRectInViewport(index_)))
            state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is a second base class at its own offset within the object. The
        // cast adjusts the pointer before it becomes void; a plain this would point at the wrong
        // base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), selectAction}; }
    QString localizedActionName(const QString& name) const override
    {
        // The press action keeps its standard name for lookup, and only the displayed name becomes
        // "Open".
        return name == pressAction() ? QStringLiteral("Open") : name;
    }
    QString localizedActionDescription(const QString& name) const override { return localizedActionName(name); }
    void doAction(const QString& name) override
    {
        // The list may have changed since the item was handed out, so the design is looked up
        // again. openDesign checks the index but not the id, so a design without an id is stopped
        // here.
        const auto* design = record();
        if (!design || !design->id || !grid_)
            return;
        if (name == pressAction())
            grid_->openDesign(index_);
        else if (name == selectAction)
            grid_->selectDesign(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    GalleryGridAccessible* parent_;
    QPointer<GalleryGridView> grid_;
    int index_;
};

QAccessibleInterface* GalleryGridAccessible::child(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // A known id is reused only while its interface still exists; otherwise a new cell is made and
    // its id replaces the old one.
    auto found = cells_.find(index);
    if (found != cells_.end())
        if (auto* existing = QAccessible::accessibleInterface(found->second))
            return existing;
    auto* cell = new GalleryCellAccessible(const_cast<GalleryGridAccessible*>(this), index);
    cells_[index] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

int GalleryGridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only cells already made by child() can be found, by comparing pointers; others give -1.
    for (const auto& [index, id] : cells_)
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    return -1;
}

} // namespace

QAccessibleInterface* galleryAccessibleFactory(const QString&, QObject* object)
{
    // Null for other objects lets Qt go on to its other factories.
    if (auto* grid = qobject_cast<GalleryGridView*>(object))
        return new GalleryGridAccessible(grid);
    return nullptr;
}

} // namespace qm
