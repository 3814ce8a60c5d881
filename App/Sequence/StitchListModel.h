#pragma once

#include <cstdint>
#include <optional>

#include <QAbstractListModel>
#include <QLocale>
#include <QPointer>

#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

class DesignEditorModel;
class PlaybackModel;

// The records of the selected imported block, one row each, for the stitch list. At most
// rowLimit rows are offered until showAll is chosen; choosing a record moves the playback to
// it. The selected record lives in the editor (selectedStitchIndex). Main thread only.
class StitchListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr std::int64_t rowLimit = 2000;

    enum Role {
        IndexTextRole = Qt::UserRole + 1, // "12"
        KindNameRole,                     // "stitch", "jump", ...
        KindSymbolRole,                   // the symbol name ("minus", "scissors", ...)
        AccentRole,                       // bool: the symbol is drawn in the accent colour
        PositionTextRole,                 // "1.0, 2.5" for needle moves, else empty
    };

    // The five toolbar buttons.
    enum class Button { trim, stop, jump, split, remove };
    struct ButtonInfo {
        const char* title;
        const char* tooltip; // empty for none
        const char* accessibilityLabel;
    };
    static ButtonInfo buttonInfo(Button button);

    StitchListModel(DesignEditorModel* editor, PlaybackModel* playback, QObject* parent = nullptr);

    // The block and object shown; a new block keeps showAll (the list's place stays).
    void setBlock(std::optional<StitchBlock> block, std::optional<Uuid> objectID);
    const std::optional<StitchBlock>& block() const { return block_; }
    bool showAll() const { return showAll_; }
    void setShowAll(bool value);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    std::int64_t recordCount() const;
    // "12,345 records".
    QString countText() const;
    // "Show all 2,001 records", or empty when every record has a row.
    QString showAllTitle() const;
    // "%lld records, %lld trims, %lld jumps".
    QString accessibilityValue() const;
    // "Record 3 jump".
    QString rowAccessibilityLabel(std::int64_t index) const;

    bool isEnabled(Button button) const;
    void press(Button button);

    // The list's selection: stores it in the editor and, for a record, seeks the playback to
    // the object's first segment plus the stitches before it.
    void choose(std::optional<std::int64_t> index);

    void setLocale(const QLocale& locale) { locale_ = locale; }

signals:
    void showAllChanged();

private:
    QPointer<DesignEditorModel> editor_;
    QPointer<PlaybackModel> playback_;
    std::optional<StitchBlock> block_;
    std::optional<Uuid> objectID_;
    bool showAll_ = false;
    QLocale locale_;
};

} // namespace qm
