#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Inspector/ObjectPropertiesDraft.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

// Which sheet edits an object: this sheet's own form, or the sheet of its kind.
enum class PropertiesForm { own, curveRun, lettering, applique, footprint };

// What the object properties form shows for an object and its draft: every row that comes and
// goes, and every label that follows a draft. A pure function of the two, so the view only
// lays it out.
struct PropertiesLayout {
    enum class Section { none, run, satin, fill, motif };

    // One per-kind underlay override block (shown for each kind of the underlay set).
    struct OverrideBlock {
        UnderlayKind kind = UnderlayKind::centerRun;
        std::string toggleTitle; // "Independent Zigzag settings"
        bool enabled = false;
        std::optional<std::string> spacingLabel; // "Zigzag spacing (mm)"
        std::optional<std::string> insetLabel;
        std::string stitchLabel;                 // "Zigzag maximum stitch (mm)"
        bool operator==(const OverrideBlock&) const = default;
    };

    Section section = Section::none;
    bool hoopSectionNote = false;
    std::string leftTitle;                  // "Left rail" or "Path"
    std::optional<std::string> rightTitle;  // "Right rail", "Holes (blank line between)"
    bool entryExit = false;
    // Motif.
    bool motifAngle = false;
    bool motifClosePath = false;
    std::string motifNote;
    // Run.
    bool cornerSetback = false;
    bool tieLength = false;
    // Satin.
    std::optional<std::string> blendLine;   // "Blend coverage: 100% → 0%" while the blend is on
    bool gradientToggle = false;
    bool endDensity = false;
    // Fill.
    bool coverageToggle = false;
    std::string coverageNote;
    bool crossStitchEnabled = true;
    std::string angleLabel;
    bool cellSize = false;
    bool spacing = false;
    std::string spacingLabel;
    bool patternControls = false;
    bool patternControlsEnabled = true;
    bool jitterAndSeed = false;
    bool spanPercent = false;
    std::string patternCaption;
    // Satin and fill.
    bool underlay = false;
    std::vector<OverrideBlock> overrideBlocks;

    bool operator==(const PropertiesLayout&) const = default;
};

// The object properties sheet without a display: the object it opened on, the revision of the
// document then, the draft, what the form shows, the actions that change more than one draft,
// and Apply (one undo step "Object Properties", refused with its own sentence). Main thread
// only; the sheet starts no background work.
class ObjectPropertiesModel final : public QObject {
    Q_OBJECT
public:
    enum class OverrideKey { spacingMM, insetMM, stitchLengthMM };

    static constexpr const char* title = "Object Properties";
    static constexpr const char* undoLabel = "Object Properties";
    static constexpr const char* geometryNote = "Geometry in millimetres — one x, y coordinate per line.";
    static constexpr const char* hoopSectionText =
        "Hoop section: edits keep the source geometry, but only stitches within this section are sewn.";
    static constexpr const char* importFailurePrefix = "Could not import motif: ";

    // The sheet of the editor's selected object, opened now.
    ObjectPropertiesModel(DesignEditorModel* editor, DesignObject object, QObject* parent = nullptr);

    static PropertiesForm formFor(const DesignObject& object);
    static PropertiesLayout layoutOf(const DesignObject& object, const ObjectPropertiesDraft& draft);

    const DesignObject& object() const { return object_; }
    std::uint64_t openedRevision() const { return openedRevision_; }
    const ObjectPropertiesDraft& draft() const { return draft_; }
    PropertiesLayout layout() const { return layoutOf(object_, draft_); }
    DesignEditorModel* editor() const;

    // The Thread options: the editor's palette now, as (index, label).
    std::vector<std::pair<std::int64_t, std::string>> threadOptions() const;
    // The Motif options: built-in motifs, then the embedded one while the draft holds one.
    std::vector<std::pair<std::string, std::string>> motifOptions() const; // (id, label)
    // Fill patterns: built-ins, then "Contour / echo".
    static std::vector<std::pair<std::string, std::string>> patternOptions();

    // Changes the draft through `change` and notifies.
    void edit(const std::function<void(ObjectPropertiesDraft&)>& change);
    // "Preserve continuous photo coverage": turning it on resets what a photo fill cannot use.
    void setContinuousCoverage(bool on);
    void setUnderlayKind(UnderlayKind kind, bool on);
    // "Independent … settings": removes the kind's entries; on appends one with the defaults.
    void setOverrideEnabled(UnderlayKind kind, bool on);
    double overrideValue(UnderlayKind kind, OverrideKey key) const;
    void setOverrideValue(UnderlayKind kind, OverrideKey key, double value);
    // A new override's defaults for the kind, from the drafts as they stand.
    UnderlayOverride defaultOverride(UnderlayKind kind) const;
    // Reads a custom motif file (a regular file, at most the decoder's limit plus one byte).
    void importCustomMotif(const std::filesystem::path& file);

    // Reads the draft into a new object and commits it; true when the sheet may close, else
    // the draft's failure holds the sentence.
    bool apply();
    // The sheet closes: the editor's flag is lowered.
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    DesignObject object_;
    std::uint64_t openedRevision_ = 0;
    ObjectPropertiesDraft draft_;
};

} // namespace qm
