#pragma once

#include <functional>
#include <set>
#include <vector>

#include <QTreeWidget>

#include "App/Library/LibrarySidebar.h"

namespace qm {

class LibraryModel;

// The library window's sidebar: a brand header over a list of sections whose rows (with
// their count badges and highlights) are rebuilt from the library model whenever it changes.
class LibrarySidebarView : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySidebarView(LibraryModel& library, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    // The row shown under this title, or nullptr (tests).
    QTreeWidgetItem* item(const QString& title) const;
    void rebuild();
    // Rows offered disabled ("Not available in this version."), for content no window shows yet.
    void setUnavailable(std::set<SidebarRow::Kind> kinds);

signals:
    // What a click asks of the window itself.
    void requested(const qm::SidebarRequests& requests);

protected:
    void changeEvent(QEvent* event) override;

private:
    void activate(QTreeWidgetItem* item);
    void showMenu(const QPoint& at);

    LibraryModel& library_;
    QTreeWidget* list_;
    std::vector<SidebarRow> rows_; // by the index stored in each item
    std::set<SidebarRow::Kind> unavailable_;
};

} // namespace qm
