#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractScrollArea>
#include <QCache>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "App/Gallery/GalleryGrid.h"
#include "App/Gallery/GalleryLibrary.h"

class QMenu;
class QStackedLayout;
class QVariantAnimation;

namespace qm {

class WorkPool;

// The scrolling grid of design cells. Only the cells in view are painted; thumbnails are
// asked for the cells in view and one screen above and below, and given up when they scroll
// further away.
class GalleryGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GalleryGridView(GalleryLibrary* library, QWidget* parent = nullptr);
    ~GalleryGridView() override;

    int columns() const { return columns_; }
    GalleryLibrary* library() const { return library_; }
    // The accessibility actions of a cell: open it (the default), or select it alone without
    // moving focus.
    void openDesign(int index);
    void selectDesign(int index);
    GalleryGrid::Range visibleCells() const;
    // Content hashes whose loads this view waits for.
    std::vector<std::string> pendingThumbnails() const;
    // The context menu of the design at `index` (the caller owns it).
    QMenu* actionsMenu(int index, QWidget* parent);
    // Scrolls only as far as needed to show the design's cell.
    void scrollToDesign(DesignID id, bool animated = true);
    QRect cellRectInViewport(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void designsChanged();
    void openLater(const DesignRecord& record);
    void updateLayout();
    void updateThumbnailInterest();
    void updateAccessibility();
    std::optional<int> indexAt(QPoint viewportPoint) const;
    void thumbnailArrived(const QString& contentHash);
    // The pixels of a thumbnail of `imageSize` scaled to its place at the screen's pixel ratio,
    // and the key it is kept under.
    QSize scaledPixels(QSize imageSize) const;
    static QString scaledKey(const std::string& contentHash, QSize pixels);
    // Starts scaling a thumbnail to its place on a worker, unless it is scaled or under way;
    // true when it started.
    bool prepare(const std::string& contentHash, const QImage& image);
    // Scales a thumbnail to its place here and now (a cell in view of a resting grid).
    void scaleNow(const std::string& contentHash, const QImage& image);
    // The thumbnail scaled to `pixels`, in a format the raster engine draws as it is.
    static QImage scaledThumbnail(const QImage& image, QSize pixels, qreal ratio);
    // True when the grid has not scrolled for a tenth of a second.
    bool isAtRest() const;
    void prepared(const QString& key, const std::shared_ptr<std::atomic<bool>>& wanted, QImage image);

    QPointer<GalleryLibrary> library_;
    int columns_ = 1;
    std::map<std::string, DesignRecord> pending_; // content hash → record asked for
    QVariantAnimation* scrollAnimation_ = nullptr;
    // Thumbnails scaled to their place at the screen's pixel ratio, so scrolling draws without
    // scaling; keyed by content hash and pixel size. They are scaled on a worker as they arrive
    // or come near the view; until then a cell shows as loading.
    QCache<QString, QImage> scaled_{240};
    struct Preparing {
        std::string contentHash;
        std::shared_ptr<std::atomic<bool>> wanted; // cleared when the cell went out of reach
    };
    std::map<QString, Preparing> preparing_;
    QElapsedTimer sinceScroll_; // invalid before the first scroll
    std::unique_ptr<WorkPool> workers_;
};

// The gallery: the grid, or while the design list is empty the empty state.
class GalleryView : public QWidget {
    Q_OBJECT
public:
    explicit GalleryView(GalleryLibrary* library, QWidget* parent = nullptr);

    GalleryGridView* grid() const { return grid_; }
    QWidget* emptyState() const { return empty_; }
    bool showsEmptyState() const;

private:
    void refresh();
    void rebuildEmptyState();

    QPointer<GalleryLibrary> library_;
    QStackedLayout* stack_;
    GalleryGridView* grid_;
    QWidget* empty_;
    std::optional<GalleryEmptyState::Variant> emptyVariant_;
};

} // namespace qm
