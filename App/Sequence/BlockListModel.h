#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QAbstractListModel>
#include <QColor>
#include <QLocale>
#include <QPointer>

#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

// The label of a palette entry: the thread's brand and code, else its name when not blank,
// else "Color <index + 1>".
std::string paletteLabel(const ColorStop& color, std::int64_t index);
// A row's colour label: nothing without a palette entry or for the plain "Color N" label.
std::optional<std::string> blockColorLabel(const std::optional<ColorStop>& color, std::int64_t colorIndex);
// The row's second line: for imported stitches the label, then "12,345 stitches · 4 jumps ·
// 2 trims"; for other objects the label alone (empty without one).
QString blockDetailLine(const DesignObject& object, const std::optional<ColorStop>& color,
                        const QLocale& locale = QLocale());
// "#1E3A8A", or empty without a palette entry.
QString blockSwatchTooltip(const std::optional<ColorStop>& color);
// "Block 3: Name" for the object at index 2.
QString blockAccessibilityLabel(std::int64_t index, const std::string& name);
// "%lld blocks, %lld color changes".
QString blockListAccessibilityValue(const Design& design);

// The objects of the editor's design in sewing order, one row each, for the block list of
// the sequence panel. Rebuilt whenever the design changes. Main thread only.
class BlockListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ObjectIDRole = Qt::UserRole + 1, // the object's id as text
        DetailRole,                      // the detail line
        SwatchColorRole,                 // QColor; the system grey without a palette entry
        SwatchTooltipRole,
        VisibleRole,
        CanMoveUpRole,
        CanMoveDownRole,
    };

    explicit BlockListModel(DesignEditorModel* editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row of an object, or -1.
    int rowOf(const Uuid& id) const;
    std::optional<Uuid> objectAt(int row) const;

    // The row actions, through the editor's edit path.
    void setVisible(int row, bool visible);
    void moveUp(int row);
    void moveDown(int row);
    // Selects the row's object, then merges it with the next one.
    void mergeWithNext(int row);

    void setLocale(const QLocale& locale) { locale_ = locale; }

private:
    std::optional<ColorStop> colorOf(const DesignObject& object) const;

    QPointer<DesignEditorModel> editor_;
    QLocale locale_;
};

} // namespace qm
