#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

// The "Fill Geometry" sheet without a display: the design and fill when it opened, a typed
// straight knife cut, or an offset of the boundary, or a boolean with an adjacent compatible
// fill; Apply commits one step ("Knife Fill" or "Edit Fill Geometry"). Main thread only.
class FillGeometryModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Fill Geometry";
    static constexpr const char* changedNotice = "The design changed. Close and reopen this panel.";
    static constexpr double maxOffsetMM = 1000;
    static constexpr const char* notAFillText =
        "Fill Geometry works on one fill. Select a fill, then open Fill Geometry again.";

    struct Values {
        bool knife = false;
        double startX = 0, startY = -10, endX = 0, endY = 10;
        PolygonGeometry::Operation operation = PolygonGeometry::Operation::offset;
        PolygonGeometry::Join join = PolygonGeometry::Join::round;
        double offsetMM = 1.0;
        std::optional<Uuid> secondID;
        bool operator==(const Values&) const = default;
    };

    struct Candidate {
        Uuid id;
        std::string name;
        bool operator==(const Candidate&) const = default;
    };

    explicit FillGeometryModel(DesignEditorModel* editor, QObject* parent = nullptr);

    // The operation picker: (label, operation) in order.
    static const std::vector<std::pair<std::string, PolygonGeometry::Operation>>& operations();

    DesignEditorModel* editor() const;
    const Design& snapshot() const { return snapshot_; }
    const std::optional<Uuid>& firstID() const { return firstID_; }
    const Values& values() const { return values_; }
    const std::optional<std::string>& error() const { return error_; }
    void setValues(const Values& values);

    // The fills directly before and after the selected one that share its thread and stitch
    // settings and are visible and unlocked, the earlier first.
    std::vector<Candidate> adjacentFills() const;
    bool designChanged() const;
    // Why the sheet cannot edit what was selected when it opened (no fill), or nothing.
    std::optional<std::string> unavailableReason() const;
    bool canApply() const;

    // True when the sheet may close; else error() holds the editor's sentence.
    bool apply();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    Design snapshot_;
    std::uint64_t openedRevision_ = 0;
    std::optional<Uuid> firstID_;
    Values values_;
    std::optional<std::string> error_;
};

} // namespace qm
