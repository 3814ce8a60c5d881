#pragma once

#include <functional>
#include <memory>

#include <QPixmap>
#include <QString>

#include "Engine/Stitches/RGB.h"

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class DialogService;
class SettingsStore;

// What the thread and recovery sheets are made with: the settings store that keeps the user
// thread chart, the file panels, and (once the production sheets provide it) the maker of the
// thread shopping list sheet that the palette sheet opens.
struct ThreadSheetServices {
    SettingsStore* settings = nullptr;
    std::shared_ptr<DialogService> dialogs;
    std::function<QDialog*(DesignEditorModel&, QWidget*)> shoppingList;
};

// Registers the thread palette, thread estimation and stitch recovery sheets with the editor
// screen's sheet catalog; unregister before the services go.
void registerThreadSheets(ThreadSheetServices services);
void unregisterThreadSheets();

namespace threadSheets {

// A button in the sheet's title row, before its help button.
QPushButton* titleButton(QVBoxLayout* column, const QString& title, const QString& objectName);
// A column without margins for a part of the sheet shown or hidden as a whole.
QVBoxLayout* partColumn(QWidget* part, int spacing);

// A swatch of the colour: a rounded square (or a circle when `radius` is half the side),
// outlined by a thin line in the palette's mid colour.
QPixmap swatch(RGB color, int side, double radius);
QLabel* swatchLabel(RGB color, int side, double radius, const QString& tooltip = {});
// An empty-state panel: a symbol, a bold title and a description, centred, `height` high.
QWidget* emptyState(const QString& symbol, const QString& title, const QString& description, int height);

} // namespace threadSheets

} // namespace qm
