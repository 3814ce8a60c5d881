/*
 * Draws a tool button as a rounded chip whose look follows from being selected, enabled and
 * pressed. sizeHint and paintEvent share the margins and the gap of 4 between icon and text, so a
 * change to one must be made in the other or the text no longer fits. The selected state is set by
 * the caller; a click does not alter it here.
 */
#include "App/Sequence/Views/SelectionChipButton.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Sequence/SelectionButtonStyle.h"

namespace qm {

SelectionChipButton::SelectionChipButton(const QString& text, QWidget* parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void SelectionChipButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    // A repaint is enough, because sizeHint does not depend on the selected state.
    update();
}

QSize SelectionChipButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!icon().isNull()) {
        // An icon alone gets no gap. A 16 wide icon with a 40 wide text needs 16 + 4 + 40 = 60,
        // plus the margins.
        width += iconSize().width() + (text().isEmpty() ? 0 : 4);
        height = std::max(height, iconSize().height());
    }
    return {width + int(2 * SelectionButtonAppearance::marginX), height + int(2 * SelectionButtonAppearance::marginY)};
}

void SelectionChipButton::paintEvent(QPaintEvent*)
{
    const auto look = selectionButtonAppearance(selected_, isEnabled(), isDown());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::ButtonText);
    QColor fill = look.accentFill ? accent : primary;
    fill.setAlphaF(static_cast<float>(look.fillOpacity));
    // A pen is centred on its path, so moving in by half its width keeps the whole border inside
    // the widget.
    const double inset = SelectionButtonAppearance::borderWidth / 2;
    const QRectF chip = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(look.border ? QPen(accent, SelectionButtonAppearance::borderWidth) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(chip, SelectionButtonAppearance::cornerRadius, SelectionButtonAppearance::cornerRadius);
    const QRectF content = QRectF(rect()).adjusted(SelectionButtonAppearance::marginX, SelectionButtonAppearance::marginY,
                                                   -SelectionButtonAppearance::marginX, -SelectionButtonAppearance::marginY);
    double x = content.left();
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&p, QRect(int(x), int(content.center().y() - size.height() / 2.0), size.width(), size.height()));
        x += size.width() + 4;
    }
    p.setPen(primary);
    p.drawText(QRectF(x, content.top(), content.right() - x, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

} // namespace qm

#include "moc_SelectionChipButton.cpp"
