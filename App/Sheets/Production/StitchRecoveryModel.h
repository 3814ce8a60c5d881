#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Kit/Executor.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

class DesignEditorModel;
class LatestJobs;

// The "Recover Editable Object" sheet without a display: the design's imported blocks, the
// recovery proposed for the selected one (analysed in the background, latest only: choosing
// another block stops the analysis of the earlier one), its pieces, two previews at one scale
// (the block as imported and after recovery), and Accept Recovery / Restore Original, each
// one labelled step. Results apply only to the block they were computed for. Main thread only.
class StitchRecoveryModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Recover Editable Object";
    static constexpr const char* analyzing = "Analyzing selected block…";
    static constexpr const char* noBlock = "Select an imported stitch block to review recovery.";
    static constexpr const char* nothingRecognized =
        "Nothing in this block matched a pattern this version recognizes: runs, satin columns (straight, curved or "
        "tapering, with a centre-run underlay), and fills sewn in parallel rows. Every candidate must regenerate "
        "within 0.4 mm of the original penetrations. The original block is unchanged.";
    static constexpr const char* previewUnavailable = "Preview unavailable. Keep the original and retry.";
    static constexpr const char* splitNote =
        "Pieces are cut where the stitching changes pattern, at jumps and at trims. Every original stitch stays in "
        "exactly one piece; unrecognized pieces stay exactly as they were.";
    static constexpr const char* scaleNote = "Both previews use the same scale. Recovered objects remain "
                                             "stitch-derived and cannot be exported as cutter paths.";
    static constexpr const char* acknowledgement =
        "I reviewed the preview; geometry and the sewing sequence may change.";
    static constexpr const char* acceptNote =
        "Accept replaces this block. Undo restores the original stitches; the inspector edits the recovered "
        "parameters.";
    static constexpr int previewWidth = 660;
    static constexpr int previewHeight = 470;

    // What an analysis gives: the recovery, both previews drawn through one viewport fitted to
    // both blocks together, and the stitch count after recovery.
    struct Preview {
        StitchRecovery::BlockRecovery recovery;
        QImage original;
        QImage recovered;
        std::int64_t recoveredStitches = 0;
    };

    // One row of a split block's piece list.
    struct PieceRow {
        QString text;
        bool recovered = false;
        QString reason; // the tooltip of a recovered piece
    };

    explicit StitchRecoveryModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor = poolExecutor(),
                                 QObject* parent = nullptr);
    ~StitchRecoveryModel() override;

    // Recovery of the block and its previews; none when nothing is recognised. Off the main
    // thread; stops with CancellationError when its task is cancelled.
    static std::optional<Preview> makePreview(const ImportedStitchObject& block, const std::vector<ColorStop>& palette);
    // The previews of a recovery (steps after the recovery itself).
    static Preview renderPreview(const StitchRecovery::BlockRecovery& recovery, const std::vector<ColorStop>& palette);

    const std::vector<ImportedStitchObject>& sources() const { return sources_; }
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    const std::optional<StitchRecovery::BlockRecovery>& recovery() const { return recovery_; }
    const QImage& originalImage() const { return originalImage_; }
    const QImage& recoveredImage() const { return recoveredImage_; }
    // The id of the block the images show (none while there are none).
    const std::optional<Uuid>& imagesBlockID() const { return imagesBlockID_; }
    const QString& message() const { return message_; }
    bool acknowledged() const { return acknowledged_; }
    bool isAccepted() const { return selectedID_ && accepted_.count(*selectedID_) > 0; }
    const std::optional<std::string>& actionError() const { return actionError_; }
    bool isAnalyzing() const;

    // The picker entry of a source: its name, with " · accepted" once accepted.
    QString sourceTitle(std::size_t index) const;
    // One recovered piece for the whole block.
    bool isWholeBlock() const;
    // "Recovered as satin" or "Split into 3 pieces: 2 recovered, 1 kept as stitches".
    QString headline() const;
    // The proposal's reason (whole block).
    QString reason() const;
    // "Geometric fit: 87%. This measures …" (whole block).
    QString fitLine() const;
    std::vector<PieceRow> pieceRows() const;
    // "Original · 120 stitches" and "After recovery · 118 stitches".
    QString originalTitle() const;
    QString recoveredTitle() const;

    void setSelectedID(const std::optional<Uuid>& id);
    void setAcknowledged(bool on);
    // True when committed; else actionError() holds the refusal.
    bool accept();
    bool restore();
    // Stops the analysis (nothing arrives afterwards) and lowers the editor's recovery flag.
    void close();

signals:
    void changed();

private:
    void loadSources();
    void analyzeSelection();
    void renderAccepted(const StitchRecovery::BlockRecovery& recovery);
    void showPreview(const Uuid& block, Preview preview);

    QPointer<DesignEditorModel> editor_;
    std::unique_ptr<LatestJobs> jobs_;
    std::vector<ImportedStitchObject> sources_;
    std::optional<Uuid> selectedID_;
    std::optional<StitchRecovery::BlockRecovery> recovery_;
    QImage originalImage_;
    QImage recoveredImage_;
    std::optional<Uuid> imagesBlockID_;
    std::int64_t recoveredStitches_ = 0;
    QString message_ = QString::fromUtf8(analyzing);
    bool acknowledged_ = false;
    std::map<Uuid, StitchRecovery::BlockRecovery> accepted_;
    std::map<Uuid, std::int64_t> acceptedStitches_;
    std::optional<std::string> actionError_;
};

} // namespace qm
