#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Sheets/Kit/ObjectChecklist.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"

namespace qm {

class DesignEditorModel;
struct Design;

// The "Transform Objects" sheet without a display: its own set of objects (the editor's
// selection when it opened), the move, scale, skew, rotation and mirrors, and Apply: one exact
// transform about the centre of the whole set's bounds, scale first, then skew, then rotation,
// and the move last, committed as one undo step "Transform". Main thread only.
class ObjectTransformModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Transform Objects";
    static constexpr const char* undoLabel = "Transform";
    static constexpr const char* centreNote =
        "Scale, skew and rotation use the center of the entire selection. Move applies afterward.";
    static constexpr const char* densityWarning =
        "Imported stitch blocks keep their stitch count. Scaling or skewing changes their density and stitch lengths; "
        "stitch recovery is needed for density-preserving resize.";
    static constexpr const char* densityConsent = "Apply this change to imported stitches";
    static constexpr const char* authoredNote =
        "Authored paths keep their stitch-spacing settings and regenerate after the transform.";
    static constexpr const char* fallbackRefusal = "Couldn't transform this selection.";

    // The values of the number fields and switches.
    struct Values {
        double moveX = 0, moveY = 0;
        double rotation = 0;
        double scaleX = 100, scaleY = 100;
        double skewX = 0, skewY = 0;
        bool mirrorX = false, mirrorY = false;
        bool operator==(const Values&) const = default;
    };

    // One checkbox of the object list.
    using Row = ObjectChecklistRow;

    explicit ObjectTransformModel(DesignEditorModel* editor, QObject* parent = nullptr);

    // The transform the values give about the centre of `bounds`.
    static AffineTransformMM transformOf(const Values& values, const FBounds& bounds);

    const std::set<Uuid>& ids() const { return ids_; }
    const Values& values() const { return values_; }
    bool densityAcknowledged() const { return densityAcknowledged_; }
    const std::optional<std::string>& error() const { return error_; }

    void setValues(const Values& values);
    void setChecked(const Uuid& id, bool checked);
    void selectAllUnlocked();
    void setDensityAcknowledged(bool on);

    std::vector<Row> rows() const;
    std::string countText() const; // "2 selected"
    std::optional<FBounds> bounds() const;
    std::optional<std::string> sizeLine() const; // "Selection: 20.0 × 4.0 mm"
    bool canApply() const;
    bool needsDensityAcknowledgement() const;
    bool applyEnabled() const { return canApply() && (!needsDensityAcknowledgement() || densityAcknowledged_); }

    // True when the sheet may close; else error() holds the sentence.
    bool apply();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    std::set<Uuid> ids_;
    Values values_;
    bool densityAcknowledged_ = false;
    std::optional<std::string> error_;
};

} // namespace qm
