#pragma once

// The "Convert Path" and "Blend Satin" sheets without a display. Both work on the design as it
// was when they opened (the editor's revision then): once the editor has moved on, their
// confirming action is off and they ask to be reopened. The satin blend builds and renders its
// preview off the main thread, latest request only. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "App/Kit/LatestJobs.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorPathMapping.h"

namespace qm {

class DesignEditorModel;

inline constexpr const char* designChangedNotice = "The design changed. Close and reopen this panel.";

class PathConversionModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Convert Path";
    static constexpr const char* notARunText =
        "Convert Path works on one run. Select a run, then open Convert Path again.";

    explicit PathConversionModel(DesignEditorModel* editor, QObject* parent = nullptr);

    VectorPathMapping mapping() const { return mapping_; }
    PolygonGeometry::Join join() const { return join_; }
    PolygonGeometry::Cap cap() const { return cap_; }
    double widthMM() const { return widthMM_; }
    const std::optional<std::string>& error() const { return error_; }

    void setMapping(VectorPathMapping mapping);
    void setJoin(PolygonGeometry::Join join);
    void setCap(PolygonGeometry::Cap cap);
    void setWidthMM(double width);

    // The corner and end pickers show only for the outline mapping.
    bool showsOutlineControls() const { return mapping_ == VectorPathMapping::outline; }
    bool designChanged() const;
    // Why the sheet cannot convert what was selected when it opened (no run), or nothing.
    std::optional<std::string> unavailableReason() const;
    bool canConvert() const;
    // True when the sheet may close; else error() holds the editor's sentence.
    bool convert();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    std::uint64_t revision_ = 0;
    std::optional<Uuid> firstID_;
    bool runSelected_ = false;
    VectorPathMapping mapping_ = VectorPathMapping::automatic;
    PolygonGeometry::Join join_ = PolygonGeometry::Join::round;
    PolygonGeometry::Cap cap_ = PolygonGeometry::Cap::butt;
    double widthMM_ = 2.0;
    std::optional<std::string> error_;
};

class SatinBlendModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Blend Satin";
    // Why the sheet has nothing to blend, whichever applies first.
    static constexpr const char* noSatinText = "Select one satin column before blending.";
    static constexpr const char* fewThreadsText = "Add at least two threads to the palette before blending.";

    // The choices a preview is built for.
    struct Request {
        std::int64_t color = -1;
        double start = 1;
        double end = 0;
        bool operator==(const Request&) const = default;
    };
    struct Preview {
        std::vector<DesignObject> objects;
        QImage image;
        std::int64_t stitchCount = 0;
    };
    // The two passes, their picture (840 × 400 pixels) and stitch count, built off the main
    // thread; throws the blend's or the renderer's errors and CancellationError.
    static Preview buildPreview(const SatinObject& source, const std::vector<ColorStop>& colors,
                                const Uuid& secondID, const Request& request);

    explicit SatinBlendModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor = poolExecutor(),
                             QObject* parent = nullptr);
    ~SatinBlendModel() override;

    bool isAvailable() const;
    std::optional<std::string> unavailableReason() const;
    const Request& request() const { return request_; }
    void setRequest(const Request& request);
    // The second thread choices: every palette index but the column's, with its label.
    std::vector<std::pair<std::int64_t, std::string>> secondThreads() const;
    std::string firstThreadText() const;  // "First thread: Madeira 1000"
    std::string spacingText() const;      // "The second thread supplies … 0.40 mm."
    // The preview of the current request, when it is the one shown.
    const Preview* currentPreview() const;
    bool isGenerating() const { return !currentPreview() && !failure_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool designChanged() const;
    bool canApply() const;
    bool apply();
    void close();

signals:
    void changed();

private:
    void startPreview();

    QPointer<DesignEditorModel> editor_;
    std::uint64_t revision_ = 0;
    // The palette when the sheet opened.
    std::vector<ColorStop> colors_;
    std::optional<SatinObject> source_;
    Uuid secondID_;
    Request request_;
    std::optional<Preview> preview_;
    std::optional<Request> reviewed_;
    std::optional<std::string> failure_;
    LatestJobs jobs_;
};

} // namespace qm
