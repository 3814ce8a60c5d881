#pragma once

#include <memory>

#include <QDialog>

#include "App/Kit/Executor.h"
#include "App/Sheets/Fonts/AssetCollectionModel.h"

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace qm {

class DialogService;

// "Asset Licenses & Credits": the notice text, "Save Notices…" and "Done".
class AssetNoticesSheet final : public QDialog {
public:
    AssetNoticesSheet(AssetCollectionModel& model, QWidget* parent);

private:
    AssetCollectionModel& model_;
};

// "Asset Collection": the built-in designs and templates or fonts in a grid of cards with a
// stitch preview each (cards made as they scroll into view, previews read in the background),
// searched as typed; "Use …" opens the item as a new unsaved design and
// closes the sheet; "Licenses & Credits" shows the notices. Presented by the library window.
class AssetCollectionSheet final : public QDialog {
public:
    AssetCollectionSheet(AssetCollectionModel::OpenAsNewDesign open, std::shared_ptr<DialogService> dialogs,
                         QWidget* parent);

    // Shows a new sheet window-modal over `parent`; it deletes itself when closed.
    static AssetCollectionSheet* open(AssetCollectionModel::OpenAsNewDesign open, std::shared_ptr<DialogService> dialogs,
                                      QWidget* parent);

    AssetCollectionModel& model() { return *model_; }
    // The notices sheet while it is shown.
    AssetNoticesSheet* noticesSheet() const { return notices_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildGrid();
    // The place of a card in the grid; its content comes when it scrolls into view.
    QWidget* cardView(const AssetCollectionModel::Card& card);
    void fillCard(QWidget* frame, const AssetCollectionModel::Card& card);
    void fillVisibleCards();

    AssetCollectionModel* model_;
    QButtonGroup* mode_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* fontFailure_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QLabel* empty_ = nullptr;
    AssetNoticesSheet* notices_ = nullptr;
    std::vector<AssetCollectionModel::Card> shown_;
    // Where the preview files are read.
    std::shared_ptr<Executor> previews_ = poolExecutor();
    int columns_ = 0;
};

} // namespace qm
