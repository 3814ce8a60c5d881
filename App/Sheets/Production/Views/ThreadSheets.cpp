/*
 * Connects the palette, estimation and recovery sheets to the editor's sheet catalog and supplies
 * small widget builders for sheets. Registering stores one maker per EditorSheet key, and
 * unregistering puts null under the same keys. Two of the makers hold their own copy of the
 * services, whose settings member is a raw pointer, so they must be unregistered before the
 * settings store is destroyed. The label and panel builders return widgets without a parent, which
 * the caller has to place in a layout.
 */
#include "App/Sheets/Production/Views/ThreadSheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Kit/Icons.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Production/Views/StitchRecoverySheet.h"
#include "App/Sheets/Production/Views/ThreadEstimationSheet.h"
#include "App/Sheets/Production/Views/ThreadPaletteSheet.h"

namespace qm {

void registerThreadSheets(ThreadSheetServices services)
{
    EditorSheetCatalog::add(EditorSheet::palette, [services](const EditorSheetCatalog::Context& context) {
        return ThreadPaletteSheet::make(context.editor, services, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::threadEstimation, [services](const EditorSheetCatalog::Context& context) {
        return ThreadEstimationSheet::make(context.editor, services, true, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::recovery, [](const EditorSheetCatalog::Context& context) {
        return StitchRecoverySheet::make(context.editor, poolExecutor(), context.parent);
    });
}

void unregisterThreadSheets()
{
    // These keys must match the ones added in registerThreadSheets, or a maker stays behind with
    // its copied services.
    for (const auto flag : {EditorSheet::palette, EditorSheet::threadEstimation, EditorSheet::recovery})
        EditorSheetCatalog::add(flag, nullptr);
}

namespace threadSheets {

QPushButton* titleButton(QVBoxLayout* column, const QString& title, const QString& objectName)
{
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    // A push button in a dialog is auto-default unless told otherwise, and Enter in a field could
    // then click it.
    button->setAutoDefault(false);
    // The title row: the title, a stretch, the help button.
    if (auto* header = qobject_cast<QHBoxLayout*>(column->itemAt(0)->layout()))
        header->insertWidget(2, button);
    return button;
}

QVBoxLayout* partColumn(QWidget* part, int spacing)
{
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QPixmap swatch(RGB color, int side, double radius)
{
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels but painted in logical ones: side 14 at a ratio of 2
    // gives 28 by 28 pixels, while the painter still works in 14 by 14.
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the outline whole: for side 14 the path runs from 0.5 to 13.5,
    // and a pen 1 wide centred on it covers 0 to 14.
    shape.addRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), radius, radius);
    painter.fillPath(shape, QColor(color.r, color.g, color.b));
    painter.setPen(QPen(QApplication::palette().color(QPalette::Mid), 1));
    painter.drawPath(shape);
    return pixmap;
}

QLabel* swatchLabel(RGB color, int side, double radius, const QString& tooltip)
{
    auto* label = new QLabel;
    label->setPixmap(swatch(color, side, radius));
    label->setFixedSize(side, side);
    label->setToolTip(tooltip);
    return label;
}

QWidget* emptyState(const QString& symbol, const QString& title, const QString& description, int height)
{
    auto* panel = new QWidget;
    panel->setObjectName("emptyState");
    panel->setFixedHeight(height);
    auto* column = new QVBoxLayout(panel);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // vertically.
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol.toStdString(), QApplication::palette().color(QPalette::PlaceholderText))
                        .pixmap(36, 36));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* heading = new QLabel(title);
    heading->setFont(scaledFont(heading->font(), 1.15, true));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = new QLabel(description);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(text);
    column->addStretch(1);
    panel->setAccessibleName(title);
    return panel;
}

} // namespace threadSheets

} // namespace qm
