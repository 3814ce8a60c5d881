#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "Engine/Stitches/ColorStop.h"

namespace qm {

class DesignEditorModel;
struct Design;

// The "Thread Palette" sheet without a display: the palette entries, one entry's colour, name
// and thread in four text fields, and the edits (Apply Color, Add Color, Move Up, Move Down,
// Merge, Delete Unused Color), each one labelled step through the palette operations. A
// refused edit shows its sentence and leaves the selection where it was. Palette order is
// only the list's order: objects keep their sewing order and colours. Main thread only.
class ThreadPaletteModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Thread Palette";
    static constexpr const char* brandCaption = "Brand and code are recorded labels. Add both or leave both blank.";
    static constexpr const char* caption =
        "Palette order does not change sewing order. Use the sequence panel to reorder objects. Merging recolors "
        "the source objects; their geometry is retained.";
    static constexpr const char* mergeTitle = "Merge selected color into";
    static constexpr const char* chooseColor = "Choose color";

    explicit ThreadPaletteModel(DesignEditorModel* editor, QObject* parent = nullptr);

    std::int64_t selection() const { return selection_; }
    std::int64_t mergeTarget() const { return mergeTarget_; }
    const QString& hex() const { return hex_; }
    const QString& name() const { return name_; }
    const QString& brand() const { return brand_; }
    const QString& code() const { return code_; }
    const std::optional<std::string>& failure() const { return failure_; }

    // The editor's palette (empty without an editor).
    std::vector<ColorStop> palette() const;
    std::optional<ColorStop> selectedColor() const;
    // The entry the four fields describe; none while they are not acceptable.
    std::optional<ColorStop> editedColor() const;
    static std::optional<ColorStop> editedColor(const QString& hex, const QString& name, const QString& brand,
                                                const QString& code);
    std::int64_t usageCount() const;
    // "Used by 2 objects. Only an unused color can be deleted; …" or "Not used by any object, …".
    QString usageCaption() const;
    // "3. Brand 100": a palette row's label and a merge picker item's.
    QString rowLabel(std::int64_t index) const;
    // The merge picker: "Choose color" (−1), then every other entry.
    std::vector<std::pair<std::int64_t, QString>> mergeOptions() const;

    bool canApplyColor() const { return selectedColor() && editedColor(); }
    bool canAddColor() const { return editedColor().has_value(); }
    bool canMoveUp() const { return selection_ >= 1 && selectedColor(); }
    bool canMoveDown() const;
    bool canMerge() const { return mergeTarget_ >= 0 && mergeTarget_ != selection_; }
    bool canDeleteUnused() const { return selectedColor() && usageCount() == 0; }
    bool canMatchBrandThread() const;

    void setHex(const QString& text);
    void setName(const QString& text);
    void setBrand(const QString& text);
    void setCode(const QString& text);
    void setMergeTarget(std::int64_t index);
    // A colour picked in the colour well: the hex field follows it.
    void pickColor(double red, double green, double blue);

    // Clamps the selection to the palette and loads the selected entry into the fields.
    void loadSelection();
    void select(std::int64_t index);
    // The entry chosen in the chart picker fills the fields; nothing is committed.
    void chooseChartEntry(const ColorStop& entry);

    // The edits; each true when committed.
    bool applyColor();
    bool addColor();
    bool moveUp() { return move(-1); }
    bool moveDown() { return move(+1); }
    bool merge();
    bool deleteUnused();
    // Lowers the editor's palette flag.
    void close();

signals:
    void changed();

private:
    // Imported blocks named after the colour at `index` ("Block 3 · Signal Red") take the
    // colour's new name.
    static void renameImportedBlocks(Design& design, std::int64_t index, const ColorStop& before,
                                     const ColorStop& after);
    bool move(std::int64_t step);
    bool runEdit(const std::string& label, const std::function<Design(const Design&)>& transform);
    void setField(QString& field, const QString& text);

    QPointer<DesignEditorModel> editor_;
    std::int64_t selection_ = 0;
    std::int64_t mergeTarget_ = -1;
    QString hex_ = QStringLiteral("#000000");
    QString name_;
    QString brand_;
    QString code_;
    std::optional<std::string> failure_;
};

} // namespace qm
