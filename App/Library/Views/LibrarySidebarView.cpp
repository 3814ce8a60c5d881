/*
 * Draws the library's sections as a two-column tree, title and badge, and turns clicks and context
 * menus on its rows into library actions. rebuild() throws away all items and makes them again
 * from sidebarSections(), storing a copy of each row in rows_ and its index in the item.
 * activate() and showMenu() go back from the item to the row through that index. What the library
 * can't do by itself leaves through the requested signal. Items live only until the next rebuild,
 * so no pointer to one should be kept across a library change.
 */
#include "App/Library/Views/LibrarySidebarView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "App/Kit/Formatting.h"
#include "App/Kit/Icons.h"
#include "App/Library/LibraryModel.h"

namespace qm {

namespace {

// Holds the row's index in rows_. Section headers are given no such value, which is how the
// handlers tell them from rows.
constexpr int rowRole = Qt::UserRole + 1;

} // namespace

LibrarySidebarView::LibrarySidebarView(LibraryModel& library, QWidget* parent)
    : QWidget(parent), library_(library), list_(new QTreeWidget(this))
{
    setObjectName("librarySidebar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* brand = new QWidget(this);
    brand->setObjectName("quillmarshBrand");
    brand->setAccessibleName("Quillmarsh");
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(14, 12, 14, 12);
    brandRow->setSpacing(10);
    auto* logo = new QLabel(brand);
    logo->setPixmap(QIcon(":/qm/app/quillmarsh.svg").pixmap(32, 32));
    logo->setAccessibleName(QString());
    auto* name = new QLabel("Quillmarsh", brand);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    brandRow->addWidget(logo);
    brandRow->addWidget(name);
    brandRow->addStretch();
    layout->addWidget(brand);

    list_->setObjectName("sidebarList");
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(8);
    list_->setFrameShape(QFrame::NoFrame);
    // The tree's own selection is off because the library decides which rows are highlighted;
    // rebuild() paints that as a background.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setStretchLastSection(false);
    // The title column takes the free width and the badge column only what its text needs, so the
    // badges line up at the right edge.
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_);

    // Mouse clicks arrive through the first signal, the keyboard's activation key through the
    // second; both end in activate().
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { activate(item); });
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { activate(item); });
    connect(list_, &QWidget::customContextMenuRequested, this, &LibrarySidebarView::showMenu);
    // Only the fields listed here lead to a rebuild; a field that newly affects the rows has to be
    // added to the list.
    connect(&library_, &LibraryModel::changed, this, [this](LibraryField field) {
        switch (field) {
        case LibraryField::query:
        case LibraryField::smartFolders:
        case LibraryField::selectedSmartFolderID:
        case LibraryField::totalCount:
        case LibraryField::loading:
        case LibraryField::tagCounts:
        case LibraryField::roots:
            rebuild();
            break;
        default:
            break;
        }
    });
    rebuild();
}

// Clears the items and rows_ together, since an index kept from an earlier build would name the
// wrong row. Sections are expanded again each time.
void LibrarySidebarView::rebuild()
{
    list_->clear();
    rows_.clear();
    QColor highlight = palette().color(QPalette::Highlight);
    // Mostly transparent, so the row's text stays readable in its normal colour over the
    // highlight.
    highlight.setAlphaF(0.18);
    for (const auto& section : sidebarSections(library_)) {
        auto* header = new QTreeWidgetItem(list_, {QString::fromStdString(section.title)});
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = header->font(0);
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        header->setFont(0, font);
        header->setForeground(0, palette().color(QPalette::PlaceholderText));
        // The row is taken by value: marking it unavailable changes this copy, which is also the
        // one stored in rows_, and not the section it came from.
        for (auto row : section.rows) {
            if (unavailable_.count(row.kind)) {
                row.enabled = false;
                row.secondary = true;
                row.tooltip = "Not available in this version.";
            }
            auto* item = new QTreeWidgetItem(header, {QString::fromStdString(row.title)});
            item->setIcon(0, symbolIcon(row.symbol, row.secondary ? palette().color(QPalette::PlaceholderText)
                                                                  : QColor()));
            if (row.badge) {
                // Grouped as every other count of the window ("100,000").
                item->setText(1, formatInteger(*row.badge, locale()));
                item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                item->setForeground(1, palette().color(QPalette::PlaceholderText));
            }
            // The index is taken before the push_back() at the end of the loop body and runs on
            // across sections: after a first section of three rows, the next section's first row
            // gets 3. Nothing may skip that push_back(), or later items would point to the wrong
            // rows.
            item->setData(0, rowRole, static_cast<int>(rows_.size()));
            item->setData(0, Qt::AccessibleTextRole, QString::fromStdString(row.accessibleName));
            item->setToolTip(0, QString::fromStdString(row.tooltip));
            // Without ItemIsEnabled the row is drawn greyed and activate() ignores it.
            Qt::ItemFlags flags = Qt::ItemIsSelectable;
            if (row.enabled)
                flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            if (row.secondary || row.damaged)
                item->setForeground(0, palette().color(QPalette::PlaceholderText));
            if (row.damaged) {
                QFont italic = item->font(0);
                italic.setItalic(true);
                item->setFont(0, italic);
                // The suffix goes at the end, so item() still finds the row by its plain title.
                item->setText(0, item->text(0) + " (damaged)");
            }
            if (row.highlighted)
                for (int column = 0; column < 2; ++column)
                    item->setBackground(column, highlight);
            rows_.push_back(row);
        }
        header->setExpanded(true);
    }
}

// Does nothing for an unchanged set; the window calls this on every refresh of its detail area,
// and each call would otherwise rebuild the tree.
void LibrarySidebarView::setUnavailable(std::set<SidebarRow::Kind> kinds)
{
    if (kinds == unavailable_)
        return;
    unavailable_ = std::move(kinds);
    rebuild();
}

// Matches the beginning of the text and returns the first hit in display order, so a title that
// begins another one can find either, whichever comes first.
QTreeWidgetItem* LibrarySidebarView::item(const QString& title) const
{
    for (int s = 0; s < list_->topLevelItemCount(); ++s) {
        auto* section = list_->topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r)
            if (section->child(r)->text(0).startsWith(title))
                return section->child(r);
    }
    return nullptr;
}

void LibrarySidebarView::activate(QTreeWidgetItem* item)
{
    if (!item || !item->data(0, rowRole).isValid() || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // A copy, not a reference: the call below can change the library, whose changed signal
    // rebuilds the tree and empties rows_ while the row is still in use. The item must not be
    // touched after that call either.
    const auto row = rows_.at(static_cast<std::size_t>(item->data(0, rowRole).toInt()));
    const auto requests = activateSidebarRow(library_, row);
    // Default requests mean the library has dealt with the click itself and the window has nothing
    // to do.
    if (requests != SidebarRequests{})
        emit requested(requests);
}

void LibrarySidebarView::showMenu(const QPoint& at)
{
    auto* item = list_->itemAt(at);
    if (!item || !item->data(0, rowRole).isValid())
        return;
    // Copied because exec() runs an event loop, in which a library change can rebuild the rows
    // while the menu is open.
    const auto row = rows_.at(static_cast<std::size_t>(item->data(0, rowRole).toInt()));
    const auto title = sidebarRowMenuTitle(row);
    if (!title)
        return;
    QMenu menu(this);
    auto* action = menu.addAction(QString::fromStdString(*title));
    // The position is relative to the tree's viewport and the menu needs screen coordinates.
    // exec() gives nullptr when the menu is dismissed, which matches no action.
    if (menu.exec(list_->viewport()->mapToGlobal(at)) == action)
        performSidebarRowMenu(library_, row);
}

void LibrarySidebarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours and drawn icons follow a change between light and dark.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

} // namespace qm

#include "moc_LibrarySidebarView.cpp"
