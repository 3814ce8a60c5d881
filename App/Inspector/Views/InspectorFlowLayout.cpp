/*
 * Lays out children in wrapping lines, with one routine, `place`, serving both measuring and
 * moving. The height query runs it without applying, and `setGeometry` runs it with applying, so
 * the reported height matches the lines drawn at that width.
 */
#include "App/Inspector/Views/InspectorFlowLayout.h"

#include <QWidget>

namespace qm {

InspectorFlowLayout::InspectorFlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

InspectorFlowLayout::~InspectorFlowLayout()
{
    // The layout owns its items; `takeAt` returns null once the list is empty, which ends the
    // loop.
    while (auto* item = takeAt(0))
        delete item;
}

void InspectorFlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* InspectorFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize InspectorFlowLayout::minimumSize() const
{
    // Wide enough for the widest child and tall enough for the tallest, as if on one line; the
    // height for a given width comes from `place`.
    QSize size;
    for (const auto* item : items_)
        size = size.expandedTo(item->minimumSize());
    const auto margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void InspectorFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int InspectorFlowLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool first = true;
    for (auto* item : items_) {
        // Hidden children take neither room nor a gap.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // QRect's right() is the last pixel inside, hence the + 1. With width 100, gap 4 and
        // children 48 wide, the second ends at exactly 100 and stays, while the third would start
        // at 104 and wraps.
        if (!first && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
        first = false;
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace qm
