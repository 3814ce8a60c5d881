#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Kit/LatestJobs.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/FootprintObject.h"

namespace qm {

class DesignEditorModel;

// The "Knockdown / Border" sheet without a display. Create mode (no saved footprint): ticked
// source objects, the vector footprint built from their stitches in the background (latest
// request only, cancelled when its inputs change or the sheet closes), the offset preview and
// Create. Edit mode: the saved footprint's settings, Apply and the conversion into fill or
// run objects. Each change of the design is one step through the footprint operations.
class FootprintPropertiesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Knockdown / Border";
    static constexpr std::size_t maxSources = 128;
    static constexpr std::size_t maxRecords = 1'000'000;
    static constexpr const char* tooManySources = "Choose at most 128 source objects.";
    static constexpr const char* tooManyRecords = "The source exceeds one million records.";
    static constexpr const char* offsetWarning = "The offset has no valid result. Reduce it or check the source geometry.";

    struct Candidate {
        Uuid id;
        std::string name;
        bool ticked = false;
        bool operator==(const Candidate&) const = default;
    };

    FootprintPropertiesModel(DesignEditorModel* editor, std::optional<FootprintObject> original,
                             std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~FootprintPropertiesModel() override;

    // The contours of the sources' sewn stitches: at most 128 sources and one million records,
    // checking for cancellation before each source.
    static std::vector<Polyline> buildContours(const std::vector<DesignObject>& sources, double threadWidthMM,
                                               double simplificationMM);

    DesignEditorModel* editor() const;
    bool isCreating() const { return !original_; }
    const std::optional<FootprintObject>& original() const { return original_; }
    const FootprintObject& draft() const { return draft_; }
    const std::set<Uuid>& selection() const { return selection_; }
    const std::optional<std::string>& error() const { return error_; }
    bool isBusy() const { return busy_; }
    const Design& expected() const { return expected_; }

    std::vector<Candidate> candidates() const;
    std::vector<std::pair<std::int64_t, std::string>> threadOptions() const;
    void setTicked(const Uuid& id, bool on);
    // Plain settings; the thread width and simplification drop a build in create mode.
    void edit(const std::function<void(FootprintObject&)>& change);
    void setThreadWidth(double mm);
    void setSimplification(double mm);

    // The offset regions of the draft, or nothing when they fail.
    std::optional<std::vector<PolygonGeometry::Region>> regions() const;
    // The caption under the build row in create mode, when one shows.
    std::optional<std::string> buildHint() const;
    // "2 island(s); holes remain open. …" under the preview.
    std::optional<std::string> regionsCaption() const;
    bool showsOffsetWarning() const;
    bool canBuild() const { return isCreating() && !selection_.empty() && !busy_; }
    bool canApply() const;
    bool canConvert() const;

    void buildFootprint();
    void invalidateBuild();
    // True when the sheet may close; else error() holds the editor's sentence, or nothing.
    bool applyDraft();
    bool convertSavedFootprint();
    void close();

signals:
    void changed();

private:
    std::uint64_t currentRevision() const;

    QPointer<DesignEditorModel> editor_;
    Design expected_;
    std::uint64_t openedRevision_ = 0;
    std::optional<FootprintObject> original_;
    FootprintObject draft_;
    std::set<Uuid> selection_;
    std::optional<std::string> error_;
    bool busy_ = false;
    LatestJobs jobs_;
};

} // namespace qm
