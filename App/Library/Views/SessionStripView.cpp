/*
 * Draws the open sessions as a row of entries and turns clicks on them into calls on the library.
 * The strip keeps no session list of its own: when the library reports a relevant change, the
 * entries are thrown away and built again from sessionEntries. Control therefore runs in a circle,
 * from a click to the library, from its signal to rebuild, and from there to fresh entries.
 */
#include "App/Library/Views/SessionStripView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "App/Help/Views/ContextHelpButton.h"
#include "App/Kit/Icons.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/SessionStrip.h"

namespace qm {

SessionStripView::SessionStripView(LibraryModel& library, QWidget* parent)
    : QWidget(parent), library_(library), entries_(new QHBoxLayout), guided_(new QPushButton("Guided Project", this)),
      library_button_(new QPushButton("Library", this)), new_(new QPushButton(this)), spinner_(new QProgressBar(this))
{
    setObjectName("sessionStrip");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    library_button_->setObjectName("sessionLibrary");
    new_->setIcon(symbolIcon("plus"));
    new_->setAccessibleName("New Design Session");
    new_->setToolTip("New design in a new tab (Ctrl+N)");
    new_->setObjectName("newDesignSession");
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 6);
    spinner_->setObjectName("openingSpinner");
    entries_->setSpacing(8);
    row->addWidget(guided_);
    row->addWidget(library_button_);
    // entries_ was created without a parent; adding it here gives it to the row and fixes its
    // place between the Library and new-design buttons, so rebuild can refill it without touching
    // its neighbours.
    row->addLayout(entries_);
    row->addWidget(new_);
    row->addWidget(spinner_);
    // Tabs, windows and keyboard.
    row->addWidget(new ContextHelpButton(HelpTopic::windows, true, this));
    row->addStretch();

    connect(guided_, &QPushButton::clicked, this, &SessionStripView::guidedProjectRequested);
    connect(library_button_, &QPushButton::clicked, this, [this] { library_.showLibrary(); });
    connect(new_, &QPushButton::clicked, this, [this] { library_.newDesign(); });
    connect(&library_, &ShellLibrary::sessionsChanged, this, &SessionStripView::rebuild);
    // A rebuild replaces every entry, so changes to other fields are ignored here.
    connect(&library_, &LibraryModel::changed, this, [this](LibraryField field) {
        if (field == LibraryField::showingLibrary || field == LibraryField::openingCount
            || field == LibraryField::detachedSessions)
            rebuild();
    });
    rebuild();
}

QWidget* SessionStripView::makeEntry(const SessionEntry& entry)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QString::fromStdString(entry.identifier));
    frame->setToolTip(QString::fromStdString(entry.tooltip));
    QColor fill = entry.inFront ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
    fill.setAlphaF(entry.inFront ? 0.2 : 0.08);
    // The fill is limited to the frame's own object name so that the buttons inside don't inherit
    // it. HexArgb keeps the alpha: 0.2 becomes 51 of 255, so the colour starts with #33; the plain
    // name would drop it and paint the fill opaque.
    frame->setStyleSheet(QString("QFrame#%1 { background: %2; border-radius: 5px; }")
                             .arg(frame->objectName(), fill.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    auto* select = new QToolButton(frame);
    select->setAutoRaise(true);
    select->setToolButtonStyle(entry.detached ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    if (entry.detached)
        select->setIcon(symbolIcon("macwindow", palette().color(QPalette::PlaceholderText)));
    select->setText(QString::fromStdString(entry.label));
    select->setAccessibleName(QString::fromStdString(entry.accessibleName));
    select->setObjectName("select");
    auto* close = new QToolButton(frame);
    close->setAutoRaise(true);
    close->setIcon(symbolIcon("xmark"));
    close->setIconSize(QSize(10, 10));
    close->setAccessibleName(QString::fromStdString("Close " + entry.name));
    close->setToolTip(QString::fromStdString(entry.closeHelp));
    close->setObjectName("close");
    row->addWidget(select);
    row->addWidget(close);

    // The handlers run long after the caller's entry is gone, so they capture copies of its
    // values, not the reference.
    const Uuid id = entry.id;
    connect(select, &QToolButton::clicked, this, [this, id] { library_.focusSession(id); });
    // The strip is rebuilt by the close itself: leave the button's handler first.
    connect(close, &QToolButton::clicked, this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { library_.closeSession(id); }, Qt::QueuedConnection);
    });
    frame->setContextMenuPolicy(Qt::CustomContextMenu);
    // Fixed when the entry is built; a detachedSessions change rebuilds the strip, which gives the
    // entry the matching menu.
    const bool detached = entry.detached;
    connect(frame, &QWidget::customContextMenuRequested, this, [this, frame, id, detached](const QPoint& at) {
        QMenu menu(frame);
        if (detached) {
            menu.addAction("Show Window", this, [this, id] { library_.focusSession(id); });
            menu.addAction("Move to Workspace", this, [this, id] { library_.moveSessionToWorkspace(id); });
        } else {
            menu.addAction("Move to New Window", this, [this, id] { library_.moveSessionToWindow(id); });
        }
        menu.addSeparator();
        menu.addAction("Close", this, [this, id] { library_.closeSession(id); });
        // The requested position is relative to the frame, while exec expects screen coordinates.
        menu.exec(frame->mapToGlobal(at));
    });
    return frame;
}

// Empties the entry layout, then refills it in the order sessionEntries returns. Old frames are
// hidden at once because they stay children of the strip until their deferred deletion and would
// otherwise still be drawn beside the new ones.
void SessionStripView::rebuild()
{
    while (auto* item = entries_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Possibly the entry whose menu or button is running right now: it goes later.
            widget->hide();
            // A session that is still open may get a new frame with the same identifier; clearing
            // the old name keeps lookups by name from finding the outgoing frame.
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        // takeAt hands over the layout item but deleting it leaves its widget alone, so the two
        // are disposed of separately.
        delete item;
    }
    for (const auto& entry : sessionEntries(library_))
        entries_->addWidget(makeEntry(entry));
    spinner_->setVisible(library_.openingCount() > 0);
}

// makeEntry writes the palette's colours into style sheets and icons as fixed values, so existing
// entries can't adapt by themselves and are built anew.
void SessionStripView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours and drawn icons follow a change between light and dark.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

} // namespace qm

#include "moc_SessionStripView.cpp"
