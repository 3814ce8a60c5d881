#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QPointer>

#include "App/Kit/Executor.h"
#include "App/Sheets/Kit/ObjectChecklist.h"
#include "App/Sheets/Artwork/ResizeReviewModel.h"
#include "Engine/Editing/DesignResize.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FBounds.h"

namespace qm {

class DesignEditorModel;

// The "Resize" sheet without a display: the objects to resize (the editor's selection, else
// every object of the design, locked and hidden ones included), the size in percent or millimetres with
// linked proportions, how imported blocks are treated, a new cover row spacing and the
// lettering underlay choice. Every change reviews the resize on a copy (ResizeReviewModel);
// Resize is offered only on a current report and applies the same settings as one undo step
// "Resize". Main thread only.
class ResizeSheetModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Resize";
    static constexpr const char* noExtentText = "This selection has no measurable extent.";
    static constexpr const char* regenerationText =
        "This selection has no imported stitch blocks. Authored objects regenerate from their source geometry, using "
        "their existing spacing and stitch length unless you choose a cover spacing below.";
    static constexpr const char* spacingCaption =
        "Applies to satin, ordinary fill and embedded lettering. Photo tones, cross-stitch, runs and imported blocks "
        "keep their settings. Underlay and stitch length remain independent.";
    static constexpr const char* letteringCaption =
        "Optional width rules for satin glyphs; underlay explicitly set to none stays off. Review the result and test "
        "sew.";
    static constexpr const char* reviewingText = "Reviewing this resize…";
    static constexpr const char* promptText =
        "These are review prompts. Check the design and sew a test before production.";

    using Row = ObjectChecklistRow;

    explicit ResizeSheetModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor = poolExecutor(),
                              QObject* parent = nullptr);
    ~ResizeSheetModel() override;

    ResizeReviewModel& review() { return *review_; }
    const ResizeReviewModel& review() const { return *review_; }

    const std::set<Uuid>& ids() const { return ids_; }
    bool inMillimetres() const { return inMillimetres_; }
    double percentX() const { return percentX_; }
    double percentY() const { return percentY_; }
    double widthMM() const { return widthMM_; }
    double heightMM() const { return heightMM_; }
    bool linked() const { return linked_; }
    ResizeMode mode() const { return mode_; }
    bool applyUnderlay() const { return applyUnderlay_; }
    bool adaptLetteringUnderlay() const { return adaptLetteringUnderlay_; }
    bool changeSpacing() const { return changeSpacing_; }
    double targetSpacing() const { return targetSpacing_; }
    const std::optional<std::string>& error() const { return error_; }

    void setChecked(const Uuid& id, bool checked);
    void selectAllUnlocked();
    void setInMillimetres(bool on);
    void setPercentX(double value);
    void setPercentY(double value);
    void setWidthMM(double value);
    void setHeightMM(double value);
    void setLinked(bool on);
    void setMode(ResizeMode mode);
    void setApplyUnderlay(bool on);
    void setAdaptLetteringUnderlay(bool on);
    void setChangeSpacing(bool on);
    void setTargetSpacing(double value);

    // Derived from the editor's current design.
    std::vector<Row> rows() const;
    std::string countText() const;                          // "3 selected"
    // The selection's size as it sews (resizeOperations::sewnBounds); none without measurable
    // geometry. The millimetre fields are sizes of this extent.
    std::optional<FBounds> extent() const;
    std::string currentSizeText() const;                    // "Current: 20.0 × 4.0 mm"
    std::optional<std::pair<double, double>> scale() const; // within 1 % … 10,000 % by magnitude
    std::optional<std::string> newSizeText() const;         // "New size: 16.0 × 3.2 mm"
    std::optional<double> targetSpacingMM() const;
    bool hasImportedBlocks() const;
    bool hasLettering() const;
    std::string modeExplanation() const;
    // "Apply the suggested underlay to this column" / "… to these 3 columns"; none without any.
    std::optional<std::string> underlayChoiceText() const;
    std::string recordCountText() const;                    // "1,200 → 960 stitch records"
    // The record counts grouped in `locale`, as the other reports write them.
    static std::string recordCountText(std::int64_t before, std::int64_t after, const QLocale& locale);

    bool canResize() const;
    // True when the sheet may close; else error() holds the sentence.
    bool resize();
    // Stops the review and lowers the editor's flag.
    void close();

signals:
    void changed();

private:
    // The outlines of the selection: what the factors scale.
    std::optional<FBounds> outline() const;
    void resetFields();
    void linkFromFirstAxis();
    void linkFromSecondAxis();
    void scheduleReview();
    void setIDs(std::set<Uuid> ids);

    QPointer<DesignEditorModel> editor_;
    ResizeReviewModel* review_;
    std::set<Uuid> ids_;
    bool inMillimetres_ = false;
    double percentX_ = 100;
    double percentY_ = 100;
    double widthMM_ = 0;
    double heightMM_ = 0;
    bool linked_ = true;
    ResizeMode mode_ = ResizeMode::stitchCountPreserving;
    std::optional<std::string> error_;
    bool syncing_ = false;
    bool applyUnderlay_ = true;
    bool adaptLetteringUnderlay_ = false;
    bool changeSpacing_ = false;
    double targetSpacing_ = 0.4;
    bool closed_ = false;
    // A size field was typed into since the fields were last reset.
    bool fieldsEdited_ = false;
    // The document revision the current review was scheduled at.
    std::uint64_t reviewedRevision_ = 0;
};

} // namespace qm
