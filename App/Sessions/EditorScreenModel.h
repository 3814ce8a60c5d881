#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "App/Kit/SheetRouting.h"
#include "App/Sessions/EditorSheet.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

class DesignEditorModel;
enum class EditorField;

// The observable fields of an editor's screen model, one per change notification.
enum class EditorScreenField {
    sheets, // any sheet flag; sheetChanged names which
    scriptedExport,
    scriptedExportOutcome,
    hoopSplitPreview,
    threadEstimationOfferDismissed,
    pendingRaster,
    pendingSVG,
};

// The presentation state of one editor's screen: which sheets are raised, the raster image and
// the vector document those sheets were opened with, the hoop split plan the canvas shows,
// whether the canvas's thread-chart offer was dismissed, and the automation runner's export
// request with its outcome. It is no part of the document: made on first use
// by of() as a child of the editor (destroyed with it), so that every model holding the editor
// reaches the same state. Main thread only; every field notifies through changed() when it is
// assigned a value that differs from the old one (the pending vector document on every
// assignment).
class EditorScreenModel final : public QObject {
    Q_OBJECT
public:
    // A raster image waiting in the raster preparation sheet.
    struct PendingRaster {
        std::string name;
        Bytes data;
        bool operator==(const PendingRaster&) const = default;
    };

    // A pending export request of the automation runner.
    struct ScriptedExport {
        std::string formatID;
        std::optional<std::string> hoopName;
        bool acknowledgeWarnings = false;
        std::optional<std::filesystem::path> destination;
        bool operator==(const ScriptedExport&) const = default;
    };

    // The result of a scripted export: written to `destination`, or failed with `reason`.
    struct ScriptedExportOutcome {
        enum class Case { written, failed };
        Case outcome = Case::failed;
        std::filesystem::path destination;
        std::string reason;
        static ScriptedExportOutcome written(std::filesystem::path destination)
        {
            return {Case::written, std::move(destination), {}};
        }
        static ScriptedExportOutcome failed(std::string reason) { return {Case::failed, {}, std::move(reason)}; }
        bool operator==(const ScriptedExportOutcome&) const = default;
    };

    // The screen model of the editor, made on the first call.
    static EditorScreenModel& of(DesignEditorModel& editor);

    bool isShowing(EditorSheet sheet) const { return sheets_[static_cast<std::size_t>(sheet)]; }
    void setShowing(EditorSheet sheet, bool showing);

    // The plan of the hoop split sheet's current inputs, drawn over the canvas; only that sheet
    // sets and clears it. Every assignment notifies.
    const std::optional<HoopSplitPlan>& hoopSplitPreview() const { return hoopSplitPreview_; }
    void setHoopSplitPreview(std::optional<HoopSplitPlan> plan);

    // The raster image the raster preparation sheet opens with; cleared once its fills are made.
    const std::optional<PendingRaster>& pendingRaster() const { return pendingRaster_; }
    void setPendingRaster(std::optional<PendingRaster> raster);
    // The vector document waiting in the vector import review; cleared once it is imported or
    // the review is cancelled. Every assignment notifies.
    const std::optional<VectorDocument>& pendingSVG() const { return pendingSVG_; }
    void setPendingSVG(std::optional<VectorDocument> document);

    // Set when the canvas's offer to match unthreaded colours to the thread chart is dismissed;
    // it stays away for this editor.
    bool threadEstimationOfferDismissed() const { return threadEstimationOfferDismissed_; }
    void setThreadEstimationOfferDismissed(bool value);

    const std::optional<ScriptedExport>& scriptedExport() const { return scriptedExport_; }
    void setScriptedExport(std::optional<ScriptedExport> request);
    const std::optional<ScriptedExportOutcome>& scriptedExportOutcome() const { return scriptedExportOutcome_; }
    void setScriptedExportOutcome(std::optional<ScriptedExportOutcome> outcome);

signals:
    void changed(qm::EditorScreenField field);
    void sheetChanged(qm::EditorSheet sheet);

private:
    explicit EditorScreenModel(DesignEditorModel& editor);

    std::array<bool, editorSheetCount> sheets_{};
    std::optional<HoopSplitPlan> hoopSplitPreview_;
    std::optional<PendingRaster> pendingRaster_;
    std::optional<VectorDocument> pendingSVG_;
    bool threadEstimationOfferDismissed_ = false;
    std::optional<ScriptedExport> scriptedExport_;
    std::optional<ScriptedExportOutcome> scriptedExportOutcome_;
};

// What the editor screen of one design shows, computed from its editor: the window's title and
// subtitle, the state of the Undo and Redo buttons, and which sheet each of the editor's flags
// presents. Display-free; the screen widget redraws from these whenever the editor changes.
namespace EditorScreen {

inline constexpr std::string_view recoveredBannerText =
    "Recovered after an interrupted session. Save a copy to keep this design.";
inline constexpr std::string_view saveCopyTitle = "Save Copy…";
inline constexpr std::string_view editedSuffix = " — Edited";

// True for the editor fields that the unsaved-changes test reads.
bool affectsUnsavedChanges(EditorField field);

// The file's name (or the source name without a file), with " — Edited" while unsaved.
std::string windowTitle(const DesignEditorModel& editor);
// "Read-only — contains features from a newer version", or "<n> blocks · <m> color changes".
std::string windowSubtitle(const DesignEditorModel& editor);

struct HistoryButtons {
    bool undoEnabled = false;
    std::string undoHelp; // "Undo" or "Undo <label>"
    bool redoEnabled = false;
    std::string redoHelp; // always "Redo"
    bool operator==(const HistoryButtons&) const = default;
};
HistoryButtons historyButtons(const DesignEditorModel& editor);

// The editor's error line: its last error as a sentence (capital first letter, closing
// punctuation), empty while there is none.
std::string errorLine(const DesignEditorModel& editor);

// One row of the routing table: the flag, the sheet it presents, whether the sheet is made
// with the library as well, and what must exist for the sheet to have content.
struct SheetRow {
    enum class Needs { nothing, pendingSVG, selectedObject };
    EditorSheet flag;
    std::string_view sheet; // the sheet's type and object name: "MachineExportSheet"
    bool withLibrary = false;
    Needs needs = Needs::nothing;
};
// The 25 rows in the order the screen attaches its sheets.
const std::array<SheetRow, editorSheetCount>& sheetTable();
const SheetRow& sheetRow(EditorSheet flag);

// True when the flag's sheet has something to show for the editor now.
bool sheetHasContent(DesignEditorModel& editor, const SheetRow& row);

// The routes of the screen's sheet router, in table order. `available` says whether the sheet
// of a flag exists in this build; a flag raised for a missing sheet, or with nothing to show,
// is cleared and never presented.
std::vector<SheetRoute> sheetRoutes(DesignEditorModel& editor, const std::function<bool(EditorSheet)>& available);

// Reads a raster file into the screen's pending raster and raises the raster preparation
// sheet; false with the reason in the editor's lastError (silently when read-only).
bool prepareRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file);
// Parses a vector artwork file into the screen's pending import and raises the vector import
// sheet; false with the reason in lastError (silently when read-only). A lesson sample begins
// its lesson.
bool importVectorArtwork(DesignEditorModel& editor, const std::filesystem::path& file);
// Asks for one vector artwork file and imports it; cancelling does nothing, and a read-only
// document shows no sheet.
void chooseVectorArtwork(DesignEditorModel& editor);

} // namespace EditorScreen

} // namespace qm
