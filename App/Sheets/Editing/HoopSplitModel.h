#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Kit/LatestJobs.h"
#include "Engine/Model/Design.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"

namespace qm {

class DesignEditorModel;

// The "Split for Multi-Hoop" sheet without a display. It gathers the split's inputs (mode, hoop,
// overlap, line, selected boundary) into one request, plans it in the background (latest request
// only; a result is kept only while its request is still the current one) and stores the plan
// in the editor screen's hoop split preview for the canvas. Opening prepares one design per
// section in the background and hands them to the opener, which opens them as new tabs. The
// source design is never changed.
class HoopSplitModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Split for Multi-Hoop";
    static constexpr const char* description =
        "Sews each section in a separate hoop and adds registration marks for re-hooping. Cutting all objects keeps "
        "their editable source and restricts sewing to each section. Review and test sew the new boundaries.";
    static constexpr const char* splitAllTitle = "Cut all object types at section boundaries";
    static constexpr const char* splitAllHelp = "Keeps editable source geometry and parameters. Sewing outside each "
                                                "section is excluded, with trims and jumps across gaps.";
    static constexpr const char* splitFillsTitle = "Cut fill geometry only";
    static constexpr const char* splitFillsNote =
        "Fill pieces stay editable and retain holes. Other object types move whole. New seams and underlay require a "
        "test sew; overlap is reserved for alignment, not duplicate fill coverage.";
    static constexpr const char* overlapNote =
        "Neighboring sections share this much width/height so registration marks land in both.";
    static constexpr const char* shapeNoteWithBoundary =
        "The selected outer outline separates the inside from the remainder. Its original sewing object stays in the "
        "design. Each section must fit the selected hoop.";
    static constexpr const char* shapeNoteWithoutBoundary =
        "Select one closed run or fill before opening this sheet. Its outer outline becomes the boundary.";
    static constexpr const char* marksTitle = "Add registration marks";
    static constexpr const char* planning = "Preparing preview…";
    static constexpr const char* preparingTitle = "Preparing sections…";
    static constexpr const char* singleSection = "This selection already fits one hoop.";
    static constexpr const char* openTitle = "Open Sections as Tabs";
    static constexpr const char* fewerThanTwo =
        "This boundary leaves fewer than two sewn sections. Choose another boundary.";
    static constexpr const char* sourceChanged =
        "The design changed while its sections were prepared. Review the split again before opening them.";
    // The boundary of a curved run is flattened within these limits.
    static constexpr double boundaryToleranceMM = 0.05;
    static constexpr std::int64_t boundaryMaxDepth = 20;
    static constexpr std::int64_t boundaryMaxPoints = 100'000;

    enum class Mode { automatic, manual, shape };
    // "Auto", "Line", "Shape", in picker order.
    static const char* modeTitle(Mode mode);
    static constexpr Mode modes[] = {Mode::automatic, Mode::manual, Mode::shape};

    // The whole input of one planning; every field is filled whatever the mode. `source` is
    // the editor's design at `revision`, filled only for a planning that starts: requests are
    // told apart by the revision, so gathering and comparing them copies no design.
    struct Request {
        Design source;
        std::uint64_t revision = 0;
        Mode mode = Mode::automatic;
        Hoop hoop;
        double overlap = 0;
        SplitAxis axis = SplitAxis::vertical;
        double position = 0;
        bool fills = false;
        bool allObjects = false;
        std::optional<Polyline> boundary;
        bool operator==(const Request& other) const
        {
            return revision == other.revision && mode == other.mode && hoop == other.hoop &&
                   overlap == other.overlap && axis == other.axis && position == other.position &&
                   fills == other.fills && allObjects == other.allObjects && boundary == other.boundary;
        }
    };
    struct PlanFailure {
        std::string message;
        bool operator==(const PlanFailure&) const = default;
    };
    using Plan = std::variant<HoopSplitPlan, PlanFailure>;

    // One row of the section list.
    struct SectionRow {
        std::string title; // "Section 1"
        std::string size;  // "130 × 180 mm"
        std::string count; // "3 objects"
        bool operator==(const SectionRow&) const = default;
    };

    // Opens the prepared section designs as new tabs, the first one active; may throw.
    using Opener = std::function<void(std::vector<Design>)>;

    HoopSplitModel(DesignEditorModel* editor, Opener open, std::shared_ptr<Executor> executor = poolExecutor(),
                   QObject* parent = nullptr);
    ~HoopSplitModel() override;

    static const std::vector<Hoop>& builtInHoops();
    // The plan of a request; runs off the main thread.
    static HoopSplitPlan computePlan(const Request& request);

    DesignEditorModel* editor() const;
    Mode mode() const { return mode_; }
    std::size_t hoopIndex() const { return hoopIndex_; }
    double overlapMM() const { return overlapMM_; }
    SplitAxis axis() const { return axis_; }
    double positionMM() const { return positionMM_; }
    bool includeMarks() const { return includeMarks_; }
    bool splitFills() const { return splitFills_; }
    bool splitAllObjects() const { return splitAllObjects_; }
    bool isPreparing() const { return preparing_; }
    const std::optional<std::string>& error() const { return error_; }
    const Plan& plan() const { return plan_; }
    const std::optional<Request>& plannedRequest() const { return plannedRequest_; }

    void setMode(Mode mode);
    void setHoopIndex(std::size_t index);
    void setOverlapMM(double mm);
    void setAxis(SplitAxis axis);
    void setPositionMM(double mm);
    // Read only when the sections are opened: no new planning.
    void setIncludeMarks(bool on);
    void setSplitFills(bool on);
    void setSplitAllObjects(bool on);

    std::vector<Hoop> hoopChoices() const;
    std::string hoopLabel(std::size_t index) const;
    // The outline of the one selected closed run or fill, or nothing.
    std::optional<Polyline> selectedBoundary() const;
    Request currentRequest() const;
    std::optional<FBounds> visibleBoundsMM() const;

    // The rows of a successful plan (none for a failure), its list height in points, the
    // oversized-object warning and the one-section note, when they show.
    std::vector<SectionRow> sectionRows() const;
    int listHeight() const;
    std::optional<std::string> oversizedWarning() const;
    bool showsSingleSectionNote() const;
    std::string shapeNote() const;
    std::string positionTitle() const; // "X position" or "Y position"

    bool openDisabled() const;
    // "Open Sections as Tabs": prepares the sections in the background; finished() follows once
    // they are open.
    void openSections();
    // Cancel, or the sheet going away: stops the work, clears the canvas preview and lowers the
    // editor's flag.
    void close();

signals:
    void changed();
    void finished();

private:
    void refreshIfNeeded();
    void refreshPreview(Request request);
    void setPreview(std::optional<HoopSplitPlan> plan);
    // Assigns one of the sheet's inputs, plans again if the request changed, and notifies.
    template <typename T> void setInput(T& input, T value)
    {
        input = std::move(value);
        refreshIfNeeded();
        emit changed();
    }

    QPointer<DesignEditorModel> editor_;
    Opener open_;
    Mode mode_ = Mode::automatic;
    std::size_t hoopIndex_ = 0;
    double overlapMM_ = 10;
    SplitAxis axis_ = SplitAxis::vertical;
    double positionMM_ = 0;
    bool includeMarks_ = true;
    bool splitFills_ = false;
    bool splitAllObjects_ = false;
    bool preparing_ = false;
    std::optional<std::string> error_;
    Plan plan_ = PlanFailure{planning};
    std::optional<Request> plannedRequest_;
    // The request of the planning last started.
    std::optional<Request> requested_;
    bool closed_ = false;
    LatestJobs jobs_;
};

} // namespace qm
