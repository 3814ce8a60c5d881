#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "App/Kit/Executor.h"
#include "App/Sheets/Lettering/MonogramGalleryModel.h"

namespace qm {

class DesignEditorModel;
class SettingsStore;

// The Add Monogram sheet without a display: the font it starts with (the selected lettering's,
// else the one of the last monogram added, else the built-in satin sans), the gallery model and
// its request, the selected style, the failure line, the status by its precedence, and Add
// Monogram. A change of the request prepares the gallery again 150 ms after the last change;
// closing stops the work. Main thread only.
class MonogramSheetModel final : public QObject {
    Q_OBJECT
public:
    using Request = MonogramGalleryModel::Request;
    using Row = MonogramGalleryModel::Row;

    static constexpr const char* title = "Add Monogram";
    static constexpr const char* fontDataKey = "monogram.fontData";
    static constexpr int settleMilliseconds = 150;
    static constexpr double minimumHeightMM = 10, maximumHeightMM = 400, heightStepMM = 5;
    static constexpr const char* note =
        "Previews show editable source outlines at the chosen size, including the frame. Letters use the first thread "
        "color; the frame uses the second when available. Change colors afterward in Thread Palette.";
    static constexpr const char* readOnlyStatus = "This document is read-only. Create a new design to add a monogram.";
    static constexpr const char* designChangedStatus =
        "The design changed. Close and reopen Add Monogram to refresh its placement and colors.";
    static constexpr const char* preparingStatus = "Preparing your initials and font…";
    static constexpr std::uint64_t largestFontFileBytes = 2'000'001;

    // What the status line shows, the first that applies.
    enum class Status { readOnly, designChanged, failure, rowFailure, preparing, none };
    struct StatusLine {
        Status status = Status::none;
        std::string text;
        bool operator==(const StatusLine&) const = default;
    };

    // One initials field of the arrangement: its label and the request field it edits.
    enum class InitialField { first, middle, last, partnerFirst };
    struct InitialsField {
        std::string label;
        InitialField field;
        bool operator==(const InitialsField&) const = default;
    };

    // `settings` keeps the font of the last monogram added (none keeps nothing).
    MonogramSheetModel(DesignEditorModel* editor, SettingsStore* settings,
                       std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~MonogramSheetModel() override;

    // The first request of every opening: initials A, B, C, D, traditional, towel, 80 mm.
    static Request initialRequest(EmbroideryFont font);
    // The catalogue style of `arrangement` with the frame and appliqué of the style `id`, else
    // the arrangement's first style.
    static std::string styleFor(Monogram::Arrangement arrangement, const std::string& id);
    static std::vector<InitialsField> initialsFields(Monogram::Arrangement arrangement);
    // "Circle appliqué", "No frame", ...
    static std::string caption(const Monogram::Style& style);
    // "Height 80 mm".
    static std::string heightText(double heightMM);

    // How the gallery fits a monogram's outlines into a cell of W × H points: point (x, y)
    // maps to (W / 2 + scale (x − cx), H / 2 + scale (y − cy)), keeping 4 points of margin on
    // the tighter axis. None when there is nothing with both width and height to draw.
    struct PreviewFit {
        double scale = 1, cx = 0, cy = 0;
        bool operator==(const PreviewFit&) const = default;
    };
    static std::optional<PreviewFit> previewFit(const std::vector<MonogramPreparation::PreviewPath>& paths,
                                                double width, double height);

    DesignEditorModel* editor() const;
    MonogramGalleryModel& gallery() { return *gallery_; }
    const MonogramGalleryModel& gallery() const { return *gallery_; }
    const Request& request() const { return gallery_->request(); }
    const std::optional<EmbroideryFont>& selectedFont() const { return selectedFont_; }
    const std::string& selectedID() const { return selectedID_; }
    const std::optional<std::string>& failure() const { return failure_; }

    // Stores the request with the sheet's reactions: a new arrangement selects the same frame
    // in it, a new use sets its preset height; any change clears the failure and prepares the
    // gallery again after the settling pause.
    void setRequest(Request request);
    void editRequest(const std::function<void(Request&)>& edit);
    void setInitial(InitialField field, const std::string& text);
    void useFont(const EmbroideryFont& font);
    // Reads a .qmfont file (at most 2,000,001 bytes) and uses its font; the failure line gets
    // the reason when it cannot, and the font stays.
    void importFont(const std::filesystem::path& file);
    void select(const std::string& styleID);

    // The styles of the request's arrangement, in catalogue order.
    std::vector<Monogram::Style> styles() const;
    // The gallery's row of `styleID`.
    const Row* row(const std::string& styleID) const;
    const Row* selectedRow() const { return row(selectedID_); }
    // The design was edited since the sheet opened.
    bool designChanged() const;
    bool canApply() const;
    StatusLine status() const;

    // Starts the first preparation after the settling pause.
    void start();
    // Prepares now whatever is waiting for the settling pause.
    void prepareNow();
    bool isWaiting() const { return settle_.isActive(); }
    // Adds the selected row's monogram as one step and remembers its font; true when the sheet
    // may close, else the failure line holds the editor's sentence.
    bool apply();
    // Stops the pause and the preparation; nothing is published afterwards.
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    QPointer<SettingsStore> settings_;
    std::uint64_t openedRevision_ = 0;
    std::optional<EmbroideryFont> selectedFont_;
    MonogramGalleryModel* gallery_;
    std::string selectedID_;
    std::optional<std::string> failure_;
    QTimer settle_;
};

} // namespace qm
