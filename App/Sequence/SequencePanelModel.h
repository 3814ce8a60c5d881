#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Playback/PlaybackChecksModel.h"
#include "App/Sequence/BlockListModel.h"
#include "App/Sequence/StitchListModel.h"
#include "Engine/Model/TiePolicy.h"

namespace qm {

class CanvasWorkspace;
class DesignEditorModel;
class PlaybackModel;

// The sequence panel beside a design canvas, without a display: the block list and the
// stitch list models, the checks model it owns, the notice line, which area shows under the
// list, and the commands of its header and settings. It restarts the checks for every new
// scene of the editor (latest only: the running analysis is cancelled) and cancels them when
// it goes away. Main thread only.
class SequencePanelModel final : public QObject {
    Q_OBJECT
public:
    // What stands under the block list.
    enum class SelectionArea { records, nothingSelected, inspector };

    static constexpr const char* readOnlyNotice = "This document is read-only; sewing-order changes are unavailable.";
    static constexpr const char* twoObjectsNotice = "Add at least two objects to review sewing-order suggestions.";
    static constexpr const char* tieTooltip =
        "Automatic: one 1 mm backtrack. Compact Lock: two backtracks of 0.6 and 0.3 mm. Both secure object "
        "boundaries; existing object ties are retained. Preview and test sew before production.";
    static constexpr const char* travelTooltip =
        "Sew travel through same-color fills or satins, including connected lettering components, routing around "
        "holes when a covered path exists. Disconnected or complex areas and explicit jump/trim boundaries keep "
        "their jump.";

    SequencePanelModel(DesignEditorModel* editor, PlaybackModel* playback, CanvasWorkspace* workspace,
                       std::shared_ptr<Executor> executor = poolExecutor(), PlaybackChecksModel::Checks checks = {},
                       QObject* parent = nullptr);
    ~SequencePanelModel() override;

    DesignEditorModel* editor() const;
    // The editor's design and its selected object; null and none without an editor.
    const Design* design() const;
    std::optional<Uuid> selectedObjectID() const;
    PlaybackModel* playback() const;
    CanvasWorkspace* workspace() const;
    PlaybackChecksModel& checks() { return *checks_; }
    BlockListModel& blocks() { return *blocks_; }
    StitchListModel& records() { return *records_; }

    // The notice under the settings, or empty for none.
    QString notice() const;
    bool canSuggestOrder() const;
    bool settingsEnabled() const;
    bool canRecoverBlock() const;
    SelectionArea selectionArea() const;
    // 28 points per object, counting 2 to 8 objects, at least 96.
    static int blockListIdealHeight(std::size_t objectCount);

    // The list's selection: the only selected object, and no selected record.
    void chooseRow(std::optional<Uuid> id);
    // Regrouping has something to do: a colour's objects stand apart.
    bool canRegroupByColor() const;
    void regroupByColor();
    void suggestSewingOrder();
    void recoverSelectedBlock();
    TiePolicy tiePolicy() const;
    void setTiePolicy(TiePolicy policy);
    bool hiddenTravel() const;
    void setHiddenTravel(bool hidden);

signals:
    // Anything the panel shows (other than the lists themselves) may have changed.
    void changed();

private:
    void editorChanged(int field);
    void restartChecks();

    QPointer<DesignEditorModel> editor_;
    QPointer<PlaybackModel> playback_;
    QPointer<CanvasWorkspace> workspace_;
    PlaybackChecksModel* checks_;
    BlockListModel* blocks_;
    StitchListModel* records_;
    std::optional<Uuid> checkedScene_;
};

} // namespace qm
