/*
 * Builds two plain Qt widgets: a secondary label, and a centred empty state that uses such a label
 * at full size for its description. Both are parented to the widget passed in, which then owns
 * them; the caller still has to place them in a layout.
 */
#include "App/Gallery/Views/EmptyStateWidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "App/Kit/Icons.h"

namespace qm {

QLabel* makeSecondaryLabel(const QString& text, QWidget* parent, double scale)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // The size is relative to the label's own font: a 10-point font at 0.85 gives 8.5 points. This
    // needs a font sized in points, as pointSizeF is -1 for one sized in pixels.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QWidget* makeEmptyState(QWidget* parent, const char* objectName, const char* symbol, int symbolSize,
                        const QString& title, const QString& description)
{
    auto* empty = new QWidget(parent);
    empty->setObjectName(objectName);
    auto* layout = new QVBoxLayout(empty);
    // This stretch and its twin at the end share the spare height equally, which keeps the content
    // in the middle.
    layout->addStretch(1);
    auto* picture = new QLabel(empty);
    picture->setPixmap(symbolIcon(symbol).pixmap(symbolSize, symbolSize));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* heading = new QLabel(title, empty);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* text = makeSecondaryLabel(description, empty, 1.0);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return empty;
}

} // namespace qm
