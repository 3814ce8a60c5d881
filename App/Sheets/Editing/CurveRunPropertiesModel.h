#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Canvas/CanvasOverlayGeometry.h"
#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

// The curve run properties sheet without a display: the run it opened on (`original`), the
// revision of the document then, the draft every edit replaces whole, one row per node of the
// draft's curve with what its anchor menu offers, and the two ways the design changes: Apply
// (one step "Object Properties", refused when the run changed elsewhere) and Apply & Break
// Here (one step "Break Curve"). Main thread only; no background work.
class CurveRunPropertiesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Curve Run Properties";
    static constexpr const char* undoLabel = "Object Properties";
    static constexpr const char* lockedOrReadOnly = "Object is locked or read-only.";

    struct NodeRow {
        GeometryNode node;
        std::string label;
        bool anchor = false;    // index 0 or 3: the Anchor menu
        bool split = false;     // index 0: "Split ½"
        bool canSmooth = false; // "Make Smooth" enabled
        bool canBreak = false;  // "Apply & Break Here" enabled
        bool canDelete = false; // "Delete Anchor" enabled
        bool operator==(const NodeRow&) const = default;
    };

    CurveRunPropertiesModel(DesignEditorModel* editor, DesignObject original, QObject* parent = nullptr);

    const DesignObject& original() const { return original_; }
    const DesignObject& draft() const { return draft_; }
    const std::optional<std::string>& failure() const { return failure_; }
    DesignEditorModel* editor() const;
    std::uint64_t openedRevision() const { return openedRevision_; }

    // One row per node of the draft, in the order of its node list.
    std::vector<NodeRow> rows() const;
    bool closed() const;
    // The tie length row shows while either tie is on.
    bool tieLengthShown() const;
    bool canApply() const;

    // Curve edits: the result becomes the draft and clears the failure; a throw keeps the draft
    // and shows the error.
    void moveNode(const GeometryNode::ID& node, FPoint to);
    void splitSegment(const GeometryNode::ID& node);
    void shapeAnchor(const GeometryNode::ID& node, bool smooth);
    void deleteAnchor(const GeometryNode::ID& node);
    void setClosed(bool closed);
    // Plain fields, written straight into the draft; the failure stays.
    void setName(std::string name);
    void setStitchLength(double mm);
    void setPasses(std::int64_t passes);
    void setTieIn(bool on);
    void setTieOff(bool on);
    void setTieLength(double mm);

    // True when the sheet may close; else failure() holds the sentence.
    bool apply();
    bool breakHere(const GeometryNode::ID& node);
    void close();

signals:
    void changed();

private:
    void reshape(const std::function<DesignObject(const DesignObject&, const GeometryNode&)>& edit,
                 const GeometryNode::ID& node);
    void editRun(const std::function<void(RunObject&)>& change);

    QPointer<DesignEditorModel> editor_;
    DesignObject original_;
    DesignObject draft_;
    std::uint64_t openedRevision_ = 0;
    std::optional<std::string> failure_;
};

} // namespace qm
