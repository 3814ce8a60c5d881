/*
 * Shows the library's designs as a scrolling grid of painted cells, or a message page when there
 * are none. Layout changes and scrolling lead to updateThumbnailInterest, which requests
 * thumbnails near the view and gives up distant ones. An arriving image is scaled at once or by
 * the worker, cached by content and size, and drawn by paintEvent. Mouse and keys produce a new
 * selection for the library, whose signal then repaints the grid. updateLayout must set the column
 * count before cells are placed or hit. Bookkeeping stays on the main thread; the worker gets
 * copies and a shared atomic flag.
 */
#include "App/Gallery/Views/GalleryView.h"

#include <algorithm>
#include <set>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "App/Gallery/DesignActions.h"
#include "App/Gallery/Views/DesignCellPainter.h"
#include "App/Gallery/Views/GalleryAccessibility.h"
#include "App/Kit/Icons.h"
#include "App/Kit/MainThread.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Kit/WorkPool.h"

namespace qm {

namespace {

// Translates Qt key codes for GalleryKeys, which decides what a press does. Return and the
// keypad's Enter count as one key, and unlisted keys become other.
GalleryKeys::Key keyOf(int key)
{
    switch (key) {
    case Qt::Key_Left: return GalleryKeys::Key::left;
    case Qt::Key_Right: return GalleryKeys::Key::right;
    case Qt::Key_Up: return GalleryKeys::Key::up;
    case Qt::Key_Down: return GalleryKeys::Key::down;
    case Qt::Key_PageUp: return GalleryKeys::Key::pageUp;
    case Qt::Key_PageDown: return GalleryKeys::Key::pageDown;
    case Qt::Key_Home: return GalleryKeys::Key::home;
    case Qt::Key_End: return GalleryKeys::Key::end;
    case Qt::Key_Return:
    case Qt::Key_Enter: return GalleryKeys::Key::returnKey;
    case Qt::Key_Space: return GalleryKeys::Key::space;
    case Qt::Key_A: return GalleryKeys::Key::a;
    case Qt::Key_Escape: return GalleryKeys::Key::escape;
    default: return GalleryKeys::Key::other;
    }
}

// Turns the item list into menu entries and calls itself for submenus. An item that is neither a
// command nor a submenu becomes a separator. The ids become object names, by which entries can be
// found.
void fillMenu(QMenu* menu, const std::vector<MenuItem>& items)
{
    for (const auto& item : items) {
        if (const auto* command = std::get_if<MenuCommand>(&item)) {
            auto* action = menu->addAction(QString::fromStdString(command->title));
            action->setObjectName(QString::fromStdString(command->id));
            action->setEnabled(command->enabled);
            // A command without an action gets an entry that does nothing. The menu is the
            // connection's context, so the callback goes away with the menu.
            if (command->action)
                QObject::connect(action, &QAction::triggered, menu, command->action);
        } else if (const auto* submenu = std::get_if<MenuSubmenu>(&item)) {
            auto* child = menu->addMenu(QString::fromStdString(submenu->title));
            child->setObjectName(QString::fromStdString(submenu->id));
            child->setEnabled(submenu->enabled);
            fillMenu(child, submenu->items);
        } else {
            menu->addSeparator();
        }
    }
}

} // namespace

GalleryGridView::GalleryGridView(GalleryLibrary* library, QWidget* parent)
    : QAbstractScrollArea(parent), library_(library), workers_(std::make_unique<WorkPool>(1))
{
    // A static local is initialised once per process, so further grids do not install the factory
    // again.
    static const bool accessible = [] {
        QAccessible::installFactory(galleryAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName("galleryGrid");
    setAccessibleName("Design gallery");
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt no longer clears the background before painting, so paintEvent has to fill the exposed
    // area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setDuration(120);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step moves the scroll bar, which leads to scrollContentsBy, so thumbnails are
    // requested along the way as with a manual scroll.
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    if (library_) {
        connect(library_, &GalleryLibrary::designsChanged, this, &GalleryGridView::designsChanged);
        // A new selection moves no cells, so a repaint and a new description are enough and the
        // layout stays.
        connect(library_, &GalleryLibrary::selectionChanged, this, [this] {
            viewport()->update();
            updateAccessibility();
        });
        connect(library_, &GalleryLibrary::thumbnailReady, this, &GalleryGridView::thumbnailArrived);
    }
    updateLayout();
}

GalleryGridView::~GalleryGridView()
{
    // Scaling that runs ends here; its answers find the view gone.
    workers_->shutDown();
    // Requests still open are withdrawn because no grid is left to use the answers. pending_ keeps
    // whole records since cancelling takes the record, not just its hash.
    if (library_)
        for (const auto& [hash, record] : pending_)
            library_->cancelThumbnail(record, GalleryGrid::thumbnailPixels);
}

void GalleryGridView::designsChanged()
{
    // Loads for designs that left the list are given up by the interest update.
    updateLayout();
    viewport()->update();
}

// The steps build on each other: the width gives the columns, the columns give the content height,
// and that gives the scroll range. Thumbnail interest and the description come last because they
// read the new columns and scroll position.
void GalleryGridView::updateLayout()
{
    const int width = viewport()->width();
    columns_ = GalleryGrid::columns(width);
    const int count = library_ ? static_cast<int>(library_->designs().size()) : 0;
    // Rounding up lets the last fraction of a pixel be scrolled into view.
    const int content = static_cast<int>(std::ceil(GalleryGrid::contentHeight(count, columns_)));
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content of 2000 pixels in a viewport of 600 gives a range of 0 to 1400. Content that fits
    // gives 0 to 0, which hides the scroll bar.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    updateThumbnailInterest();
    updateAccessibility();
}

void GalleryGridView::updateAccessibility()
{
    const int count = library_ ? static_cast<int>(library_->designs().size()) : 0;
    const int selected = library_ ? static_cast<int>(library_->selection().selected.size()) : 0;
    setAccessibleDescription(GalleryGrid::accessibilityValue(count, selected, columns_));
}

// The range is half open, with end one past the last cell, and callers use it to index the design
// list directly.
GalleryGrid::Range GalleryGridView::visibleCells() const
{
    const int count = library_ ? static_cast<int>(library_->designs().size()) : 0;
    return GalleryGrid::cellsIn(verticalScrollBar()->value(), viewport()->height(), count, columns_);
}

std::vector<std::string> GalleryGridView::pendingThumbnails() const
{
    std::vector<std::string> hashes;
    for (const auto& [hash, record] : pending_)
        hashes.push_back(hash);
    return hashes;
}

// Brings the open requests and scaling jobs in line with the cells near the view. It first
// collects the wanted hashes and starts what is lacking, then drops what is no longer wanted. It
// runs at each scroll step, so work already under way has to be recognised and left alone.
void GalleryGridView::updateThumbnailInterest()
{
    if (!library_)
        return;
    const auto& designs = library_->designs();
    const int count = static_cast<int>(designs.size());
    const double height = viewport()->height();
    // The span reaches one viewport height beyond the view on both sides: at scroll position 1000
    // with a height of 600 it covers 400 to 2200. Near the top the start is negative, and the loop
    // relies on cellsIn to return valid indexes only.
    const auto near = GalleryGrid::cellsIn(verticalScrollBar()->value() - height, 3 * height, count, columns_);
    std::set<std::string> wanted;
    for (int i = near.first; i < near.end; ++i) {
        const auto& record = designs[static_cast<std::size_t>(i)];
        // Interest goes by content hash, so identical files share one request.
        wanted.insert(record.contentHash);
        if (pending_.count(record.contentHash))
            continue;
        // A cached answer without a usable image means the thumbnail could not be made. It is not
        // requested again; only a missing answer leads to a request.
        if (const auto cached = library_->cachedThumbnail(record, GalleryGrid::thumbnailPixels)) {
            if (*cached && !(*cached)->isNull())
                prepare(record.contentHash, **cached);
            continue;
        }
        // The entry is recorded before the request goes out, so thumbnailArrived can find it
        // however soon the answer comes.
        pending_.emplace(record.contentHash, record);
        library_->requestThumbnail(record, GalleryGrid::thumbnailPixels);
    }
    // The map's key also contains the pixel size, so the wanted hashes are compared with the hash
    // stored in the entry.
    for (auto it = preparing_.begin(); it != preparing_.end();) {
        if (wanted.count(it->second.contentHash)) {
            ++it;
            continue;
        }
        // A job still waiting sees the cleared flag and returns without scaling. One already
        // scaling runs on, but prepared() drops its result because the entry is gone.
        it->second.wanted->store(false, std::memory_order_relaxed);
        it = preparing_.erase(it);
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // Cancelling needs the stored record, so it comes before the erase.
        library_->cancelThumbnail(it->second, GalleryGrid::thumbnailPixels);
        it = pending_.erase(it);
    }
}

// Takes a finished thumbnail from the library and gets it onto the screen. The signal can name a
// hash this grid did not request; it is then used only if a cell in view shows that content.
void GalleryGridView::thumbnailArrived(const QString& hash)
{
    if (!library_)
        return;
    const std::string contentHash = hash.toStdString();
    std::optional<DesignRecord> record;
    // The request is answered, so it leaves pending_ whatever the outcome, and no later cancel is
    // sent for it.
    if (const auto found = pending_.find(contentHash); found != pending_.end()) {
        record = std::move(found->second);
        pending_.erase(found);
    }
    const auto range = visibleCells();
    const auto& designs = library_->designs();
    const auto shownEnd = designs.begin() + range.end;
    const auto shown = std::find_if(designs.begin() + range.first, shownEnd,
                                    [&](const DesignRecord& cell) { return cell.contentHash == contentHash; });
    // Without a request of its own, the grid borrows the record of the visible cell to look up the
    // cache.
    if (!record && shown != shownEnd)
        record = *shown;
    const auto cached = record ? library_->cachedThumbnail(*record, GalleryGrid::thumbnailPixels) : std::nullopt;
    // An image in view is scaled at once while the grid rests and shows with this frame; while
    // it scrolls, and near the view, a worker scales it and it shows when done. A thumbnail
    // that could not be made shows at once.
    if (cached && *cached && !(*cached)->isNull()) {
        // When prepare returns true, prepared() will repaint later, so the method returns early.
        // When it returns false, the scaled image exists or is already on its way, and the repaint
        // below shows the current state.
        if (shown != shownEnd && isAtRest())
            scaleNow(contentHash, **cached);
        else if (prepare(contentHash, **cached))
            return;
    }
    viewport()->update();
}

// Gives the size in device pixels: a target of 100 by 80 at a ratio of 1.5 becomes 150 by 120.
// Painting and both ways of scaling use this method, since a different rounding would give keys
// that do not match.
QSize GalleryGridView::scaledPixels(QSize imageSize) const
{
    const QRectF cell(0, 0, GalleryGrid::cellWidth, GalleryGrid::cellHeight);
    return (DesignCellPainter::thumbnailTarget(cell, imageSize).size() * devicePixelRatioF()).toSize();
}

// A key looks like "hash@150x120". A screen with another pixel ratio leads to another key, so an
// image scaled for the old one is not reused.
QString GalleryGridView::scaledKey(const std::string& contentHash, QSize pixels)
{
    return QStringLiteral("%1@%2x%3").arg(QString::fromStdString(contentHash)).arg(pixels.width()).arg(pixels.height());
}

// Queues scaling on the worker and returns true only if a new job was started. False means that
// this size is already cached or being made. Call it on the main thread, as it changes preparing_
// and reads the widget.
bool GalleryGridView::prepare(const std::string& contentHash, const QImage& image)
{
    const QSize pixels = scaledPixels(image.size());
    const QString key = scaledKey(contentHash, pixels);
    if (scaled_.contains(key) || preparing_.count(key))
        return false;
    // The ratio is read here because the worker must not query a widget.
    const qreal ratio = devicePixelRatioF();
    // The flag serves two ends: clearing it calls the job off, and its address tells this job from
    // a later one with the same key.
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    preparing_.emplace(key, Preparing{contentHash, wanted});
    // The guard is made here, on the main thread.
    QPointer<QObject> context(this);
    workers_->run([this, context, key, image, pixels, ratio, wanted] {
        if (!wanted->load(std::memory_order_relaxed))
            return;
        // The scaling happens in this capture list, so it runs on the worker. Only the finished
        // image travels to the main thread, where prepared() may touch the maps.
        postToMain(context, [this, key, wanted, made = scaledThumbnail(image, pixels, ratio)]() mutable {
            prepared(key, wanted, std::move(made));
        });
    });
    return true;
}

// Scales on the main thread, so the cost falls on the current event; thumbnailArrived uses it only
// for a cell in view while the grid rests. It does not repaint, which is left to the caller.
void GalleryGridView::scaleNow(const std::string& contentHash, const QImage& image)
{
    const QSize pixels = scaledPixels(image.size());
    const QString key = scaledKey(contentHash, pixels);
    if (scaled_.contains(key))
        return;
    // A worker may already have the same job. It is called off and its entry removed, so a late
    // result is ignored rather than replacing the image made here.
    if (const auto running = preparing_.find(key); running != preparing_.end()) {
        running->second.wanted->store(false, std::memory_order_relaxed);
        preparing_.erase(running);
    }
    // The cache takes ownership of the image.
    scaled_.insert(key, new QImage(scaledThumbnail(image, pixels, devicePixelRatioF())));
}

// Uses no members and works on its arguments alone, which is what lets the worker call it.
QImage GalleryGridView::scaledThumbnail(const QImage& image, QSize pixels, qreal ratio)
{
    // The size passed in is already the exact one to fill, so the image is stretched to it without
    // another aspect calculation.
    QImage made = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // QPainter draws these two formats without converting them first, so that work is done once
    // here and not at each repaint.
    made.convertTo(made.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // With a ratio of 1.5, an image of 150 by 120 pixels draws at 100 by 80.
    made.setDevicePixelRatio(ratio);
    return made;
}

// Before the first scroll the timer is not valid, which counts as rest. After that, more than 100
// ms must pass since the last scroll step.
bool GalleryGridView::isAtRest() const
{
    constexpr int restMs = 100;
    return !sinceScroll_.isValid() || sinceScroll_.hasExpired(restMs);
}

// Receives the worker's result on the main thread. If a cell leaves the area and comes back, the
// same key has a new flag; comparing the pointers keeps the old answer from removing the new job's
// entry.
void GalleryGridView::prepared(const QString& key, const std::shared_ptr<std::atomic<bool>>& wanted, QImage image)
{
    const auto found = preparing_.find(key);
    // Given up since (perhaps asked for again): the answer does not count.
    if (found == preparing_.end() || found->second.wanted != wanted)
        return;
    preparing_.erase(found);
    scaled_.insert(key, new QImage(std::move(image)));
    viewport()->update();
}

// Turns content coordinates into viewport ones: a cell at 1000 with the view scrolled to 900
// appears at 100. The result is rounded outwards, so it covers the whole cell.
QRect GalleryGridView::cellRectInViewport(int index) const
{
    return GalleryGrid::cellRect(index, columns_, viewport()->width())
        .translated(0, -verticalScrollBar()->value())
        .toAlignedRect();
}

void GalleryGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // This fill replaces the background clearing that WA_OpaquePaintEvent turned off; without it
    // old pixels would stay between the cells.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!library_)
        return;
    const auto& designs = library_->designs();
    const auto& selection = library_->selection();
    const auto range = visibleCells();
    const double top = verticalScrollBar()->value();
    const double width = viewport()->width();
    for (int i = range.first; i < range.end; ++i) {
        const auto& record = designs[static_cast<std::size_t>(i)];
        const QRectF rect = GalleryGrid::cellRect(i, columns_, width).translated(0, -top);
        // Cells outside the exposed area are skipped. The margin of 4 pixels keeps a cell in when
        // only its close surroundings are exposed.
        if (!rect.adjusted(-4, -4, 4, 4).intersects(event->rect()))
            continue;
        DesignCellPainter::Cell cell;
        cell.record = &record;
        if (auto cached = library_->cachedThumbnail(record, GalleryGrid::thumbnailPixels)) {
            // A thumbnail that could not be made counts as loaded with an empty image, which sets
            // it apart from one still on its way.
            if (!*cached || (*cached)->isNull()) {
                cell.loaded = true;
                cell.thumbnail = QImage();
            } else if (const QImage* scaled =
                           scaled_.object(scaledKey(record.contentHash, scaledPixels((*cached)->size())))) {
                cell.loaded = true;
                cell.thumbnail = **cached;
                cell.scaled = *scaled;
            } else {
                // Paint never scales: the cell shows as loading until a worker has scaled it.
                prepare(record.contentHash, **cached);
            }
        }
        // A record without an id shows neither as selected nor as the cursor. The cursor also
        // needs keyboard focus, which is why both focus events repaint.
        cell.isSelected = record.id && selection.selected.count(*record.id);
        cell.isCursor = record.id && selection.cursor == record.id && hasFocus();
        DesignCellPainter::paint(painter, rect, cell, palette());
    }
}

void GalleryGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateLayout();
}

// Runs for each change of the scroll bar's value, whether by the user, the animation or a
// shrinking range. The timer restarts first, so thumbnails arriving now go to the worker. The
// cells are painted afresh at their new places, so the distances are not needed.
void GalleryGridView::scrollContentsBy(int, int)
{
    sinceScroll_.start();
    updateThumbnailInterest();
    viewport()->update();
}

// Adds the scroll position to turn a viewport point into a content point: y 50 at scroll position
// 900 is looked up at 950.
std::optional<int> GalleryGridView::indexAt(QPoint point) const
{
    if (!library_)
        return std::nullopt;
    return GalleryGrid::cellAt(point.x(), point.y() + verticalScrollBar()->value(),
                               static_cast<int>(library_->designs().size()), columns_, viewport()->width());
}

void GalleryGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !library_) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    auto index = indexAt(event->position().toPoint());
    // A click that hits no cell leaves the selection as it is.
    if (!index)
        return;
    const auto& record = library_->designs()[static_cast<std::size_t>(*index)];
    if (!record.id)
        return;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // GalleryClicks works out the new selection from the old one, the modifiers and the list of
    // ids. The repaint comes from selectionChanged, not from here.
    library_->setSelection(GalleryClicks::click(library_->selection(), *record.id, ctrl, shift, library_->orderedIDs()));
    if (!ctrl && !shift)
        setFocus(Qt::MouseFocusReason);
}

// Qt has already delivered the first click as a normal press, so the selection is settled and only
// the opening remains.
void GalleryGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !library_)
        return;
    auto index = indexAt(event->position().toPoint());
    if (!index)
        return;
    const DesignRecord& record = library_->designs()[static_cast<std::size_t>(*index)];
    if (record.id)
        openLater(record);
}

// The accessible items call this with an index they stored earlier, so the range is checked again.
void GalleryGridView::openDesign(int index)
{
    if (library_ && index >= 0 && index < static_cast<int>(library_->designs().size()))
        openLater(library_->designs()[static_cast<std::size_t>(index)]);
}

// Acts like a plain click without Ctrl or Shift, but does not move the keyboard focus.
void GalleryGridView::selectDesign(int index)
{
    if (!library_ || index < 0 || index >= static_cast<int>(library_->designs().size()))
        return;
    const auto& record = library_->designs()[static_cast<std::size_t>(index)];
    if (record.id)
        library_->setSelection(GalleryClicks::click(library_->selection(), *record.id, false, false, library_->orderedIDs()));
}

void GalleryGridView::openLater(const DesignRecord& record)
{
    // Opening runs after the event handler has returned; the grid keeps no hold on it.
    QPointer<GalleryLibrary> library(library_);
    // The record is captured by value because the library's list may change before the timer
    // fires. The library is also the timer's context, so its destruction cancels the call; callers
    // make sure it is set.
    QTimer::singleShot(0, library_, [library, record] {
        if (library)
            library->open(record);
    });
}

// GalleryKeys decides what the press means and this method carries it out: selection first, then
// scrolling, then opening. A press it does not handle is ignored, so that Qt offers it to the
// parent widget.
void GalleryGridView::keyPressEvent(QKeyEvent* event)
{
    if (!library_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    GalleryKeys::Press press;
    press.key = keyOf(event->key());
    press.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    press.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    press.repeat = event->isAutoRepeat();
    press.pageRows = GalleryKeys::pageRows(viewport()->height());
    // Ctrl+Shift+A belongs to the Design menu, not to typing in the grid.
    if (press.key == GalleryKeys::Key::a && press.shift) {
        event->ignore();
        return;
    }
    const auto outcome = GalleryKeys::press(press, library_->selection(), library_->designs(), columns_);
    if (!outcome.handled) {
        event->ignore();
        return;
    }
    event->accept();
    if (outcome.selection)
        library_->setSelection(*outcome.selection);
    if (outcome.scrollTo)
        scrollToDesign(*outcome.scrollTo);
    // Here the outcome holds an index into the design list, whereas scrollTo holds a design id.
    if (outcome.open)
        openLater(library_->designs()[*outcome.open]);
}

// Moves the view just far enough to show the design with its padding, and not at all if it already
// fits. An id that is not in the list changes nothing.
void GalleryGridView::scrollToDesign(DesignID id, bool animated)
{
    if (!library_)
        return;
    const auto& ordered = library_->designs();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].id != id)
            continue;
        const QRectF cell = GalleryGrid::cellRect(static_cast<int>(i), columns_, viewport()->width());
        const int current = verticalScrollBar()->value();
        int target = current;
        // A cell above the view is aligned to the top, one below it to the bottom. Say the padding
        // is 10 and the viewport 600 high at position 0: a cell ending at 900 gives 900 + 10 - 600
        // = 310.
        if (cell.top() - GalleryGrid::padding < current)
            target = static_cast<int>(cell.top() - GalleryGrid::padding);
        else if (cell.bottom() + GalleryGrid::padding > current + viewport()->height())
            target = static_cast<int>(std::ceil(cell.bottom() + GalleryGrid::padding - viewport()->height()));
        target = std::clamp(target, 0, verticalScrollBar()->maximum());
        if (target == current)
            return;
        // An earlier animation would go on setting the scroll bar towards its old target, so it
        // ends before the new move starts.
        scrollAnimation_->stop();
        if (animated) {
            scrollAnimation_->setStartValue(current);
            scrollAnimation_->setEndValue(target);
            scrollAnimation_->start();
        } else {
            verticalScrollBar()->setValue(target);
        }
        return;
    }
}

// Builds the menu without showing it and returns null for an index outside the list. The parent
// owns the menu.
QMenu* GalleryGridView::actionsMenu(int index, QWidget* parent)
{
    if (!library_ || index < 0 || index >= static_cast<int>(library_->designs().size()))
        return nullptr;
    // This object ends with the method, while the menu keeps its own copies of the commands.
    DesignActions actions(library_, library_->designs()[static_cast<std::size_t>(index)]);
    auto* menu = new QMenu(parent);
    menu->setObjectName("designActions");
    // The header says what the menu acts on: one design's name, or how many designs.
    auto* header = menu->addAction(QString::fromStdString(actions.title()));
    header->setObjectName("designActionsTitle");
    header->setEnabled(false);
    menu->addSeparator();
    fillMenu(menu, actions.items());
    return menu;
}

void GalleryGridView::contextMenuEvent(QContextMenuEvent* event)
{
    auto index = indexAt(event->pos());
    if (!index)
        return;
    // The selection stays as it is: an unselected design is acted on alone.
    if (auto* menu = actionsMenu(*index, this)) {
        // popup returns at once, so the menu has to outlive this handler. Deleting it on close
        // keeps used menus from piling up under the grid.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void GalleryGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void GalleryGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Stacks the grid and the message page, of which one shows at a time. Designs, loading state and
// query all bear on that choice or on the page's text, so each of their signals leads to refresh;
// the call at the end sets the first page.
GalleryView::GalleryView(GalleryLibrary* library, QWidget* parent)
    : QWidget(parent), library_(library), stack_(new QStackedLayout(this)), grid_(new GalleryGridView(library, this)),
      empty_(new QWidget(this))
{
    setObjectName("gallery");
    empty_->setObjectName("galleryEmpty");
    empty_->setAutoFillBackground(true);
    empty_->setBackgroundRole(QPalette::Window);
    stack_->addWidget(grid_);
    stack_->addWidget(empty_);
    if (library_) {
        connect(library_, &GalleryLibrary::designsChanged, this, &GalleryView::refresh);
        connect(library_, &GalleryLibrary::loadingChanged, this, &GalleryView::refresh);
        connect(library_, &GalleryLibrary::queryChanged, this, &GalleryView::refresh);
    }
    refresh();
}

bool GalleryView::showsEmptyState() const
{
    return stack_->currentWidget() == empty_;
}

void GalleryView::refresh()
{
    const bool empty = !library_ || library_->designs().empty();
    // The page is brought up to date before it is shown, so an outdated message does not appear
    // first.
    if (empty)
        rebuildEmptyState();
    stack_->setCurrentWidget(empty ? empty_ : static_cast<QWidget*>(grid_));
}

void GalleryView::rebuildEmptyState()
{
    // Loading takes precedence, so an empty list is not explained by the query while designs are
    // still being read. Without a library the default query decides.
    const auto state = library_ && library_->isLoading()
                           ? GalleryEmptyState::loading()
                           : GalleryEmptyState::forQuery(library_ ? library_->query() : LibraryQuery());
    // Signals can arrive often while the list stays empty. An unchanged variant keeps the existing
    // widgets, and with them the focus on a button.
    if (emptyVariant_ == state.variant)
        return;
    emptyVariant_ = state.variant;
    qDeleteAll(empty_->children());
    auto* outer = new QVBoxLayout(empty_);
    outer->addStretch(1);
    auto* labelBox = new QVBoxLayout;
    labelBox->setSpacing(16);
    if (state.libraryEmpty) {
        auto* logo = new QLabel(empty_);
        logo->setObjectName("QuillmarshLogo");
        const qreal ratio = devicePixelRatioF();
        // At a ratio of 2 the logo is drawn into 160 by 160 pixels and then marked with that
        // ratio, so it appears at 80 by 80 and stays sharp.
        QPixmap drawn(QSize(80, 80) * ratio);
        // A new pixmap has undefined content, so it is cleared before the logo is drawn over it.
        drawn.fill(Qt::transparent);
        QSvgRenderer svg(QStringLiteral(":/qm/app/quillmarsh.svg"));
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&painter);
        // Painting must be finished before the pixmap is changed further and handed to the label.
        painter.end();
        drawn.setDevicePixelRatio(ratio);
        logo->setPixmap(drawn);
        logo->setAlignment(Qt::AlignCenter);
        logo->setAccessibleName(QString());
        labelBox->addWidget(logo);
    }
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    if (state.variant == GalleryEmptyState::Variant::noMatches) {
        auto* symbol = new QLabel(empty_);
        symbol->setPixmap(symbolIcon("square.grid.3x3").pixmap(22, 22));
        titleRow->addWidget(symbol);
    }
    auto* title = new QLabel(state.title, empty_);
    title->setObjectName("galleryEmptyTitle");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    labelBox->addLayout(titleRow);
    outer->addLayout(labelBox);
    auto* description = new QLabel(state.description, empty_);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    // A fixed width gives the wrapped text a steady line length between the two stretches.
    description->setFixedWidth(420);
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->addStretch(1);
    descriptionRow->addWidget(description);
    descriptionRow->addStretch(1);
    outer->addLayout(descriptionRow);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    for (auto action : state.actions) {
        auto* button = new QPushButton(GalleryEmptyState::actionTitle(action), empty_);
        // The click handlers hold a guarded pointer, so a click after the library is gone does
        // nothing.
        QPointer<GalleryLibrary> library(library_);
        switch (action) {
        case GalleryEmptyState::Action::clearSearchAndFilters:
            button->setObjectName("clearSearch");
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [library] {
                if (library)
                    library->clearSearchAndFilters();
            });
            break;
        case GalleryEmptyState::Action::addFolder:
            button->setObjectName("addFolder");
            connect(button, &QPushButton::clicked, this, [library] {
                // The call waits until the click handler has returned. The library is the timer's
                // context, so the inner function runs only while it exists and needs no second
                // check.
                if (library)
                    QTimer::singleShot(0, library, [library] { library->addFolder(); });
            });
            break;
        case GalleryEmptyState::Action::guidedProject:
            button->setObjectName("guidedProject");
            connect(button, &QPushButton::clicked, this, [library] {
                if (library)
                    library->startGuidedProject();
            });
            offerWhenAvailable(button, library_->canStartGuidedProject());
            break;
        case GalleryEmptyState::Action::help:
            button->setObjectName("help");
            button->setIcon(symbolIcon("questionmark.circle"));
            button->setAccessibleName("Learn about Library");
            connectHelpButton(button, "library");
            break;
        }
        actions->addWidget(button);
    }
    actions->addStretch(1);
    outer->addLayout(actions);
    // Balances the stretch at the top, so the page's content sits in the middle.
    outer->addStretch(1);
}

} // namespace qm

#include "moc_GalleryView.cpp"
