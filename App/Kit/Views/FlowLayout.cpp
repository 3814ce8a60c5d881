/*
 * Connects Qt's layout protocol to FlowArrangement, which does the row breaking. Size queries and
 * the final placement all measure the items through childSizes(), so the height promised for a
 * width rests on the same sizes as the rows drawn.
 */
#include "App/Kit/Views/FlowLayout.h"

#include <QWidget>
#include <cmath>

namespace qm {

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), arrangement_{spacing}
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // A layout owns its items, and takeAt() hands that ownership to the caller; it returns null
    // once the list is empty.
    while (auto* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

std::vector<QSizeF> FlowLayout::childSizes() const
{
    std::vector<QSizeF> sizes;
    // A hidden item counts as 0 by 0 but keeps its entry, so that index i means the same item in
    // setGeometry().
    for (auto* item : items_)
        sizes.emplace_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(arrangement_.sizeThatFits(width, childSizes()).height()));
}

QSize FlowLayout::sizeHint() const
{
    // No width is proposed here, unlike in heightForWidth().
    const QSizeF fits = arrangement_.sizeThatFits(std::nullopt, childSizes());
    return QSize(static_cast<int>(fits.width()), static_cast<int>(std::ceil(fits.height())));
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest minimum among the items, since each may end up in a row of its
    // own.
    QSize size;
    for (auto* item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto sizes = childSizes();
    const auto origins = arrangement_.place(QRectF(rect), sizes);
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(QRect(origins[static_cast<std::size_t>(i)].toPoint(), sizes[static_cast<std::size_t>(i)].toSize()));
}

} // namespace qm
