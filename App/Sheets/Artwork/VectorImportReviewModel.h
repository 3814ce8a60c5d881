#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Editor/VectorImportOperations.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

class DesignEditorModel;

// The vector import review without a display: a working copy of the waiting SVG, DXF or PDF
// document (its drawing unit can be corrected, always starting from the document as read), a
// size filter, layers left out, colour grouping within layers, and per shape the mapping and
// the width used for open paths. Import prepares the new objects off the main thread (their
// stitches are generated to prove the record cap) and commits them as one undo step "Import
// SVG" / "Import DXF" / "Import PDF" when the editor is still at the revision the review opened
// at. While it prepares, the review checks in the background which shapes cannot be converted
// under their mapping and width, shows the reason beside each and leaves them out (unticked)
// until the user ticks them again; a shape whose mapping or width changes is checked anew,
// latest request only. Import waits until the checks of the current choices are back. Main
// thread only.
class VectorImportReviewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* changedNotice = "The design changed. Close and reopen import.";
    static constexpr const char* undeclaredUnitNotice =
        "This file does not say what its units are, so millimetres were assumed. Check the size below and change the "
        "units if it is wrong.";
    static constexpr const char* rulesText =
        "Automatic open-path rules: below 0.8 mm run, through 10 mm satin, wider fill. Closed filled paths preserve "
        "compound holes. Closed strokes default to run outlines. Conversion uses the active fabric preset; review "
        "playback before sewing. Import is one undo step.";
    static constexpr const char* checkingNotice = "Checking which shapes can be converted…";
    static constexpr const char* groupHelp =
        "Keeps layers in order but sews each layer's shapes color by color, which saves color changes. Imported "
        "objects are named for their layer.";

    // The drawing unit choices: title and millimetres per file unit.
    static const std::vector<std::pair<std::string, double>>& unitChoices();
    // The mapping choices offered per shape: title and mapping.
    static const std::vector<std::pair<std::string, VectorPathMapping>>& mappingChoices();
    // "3 polylines, 1 text": the skipped kinds, sorted by name, each with its plural form.
    static std::string skippedKindsText(const std::map<std::string, std::int64_t>& skipped);
    // The kind's name for the count: unchanged for one, "text", names ending in "s", containing
    // " or " or beginning with "on "; "es" after "ch"; else "s".
    static std::string pluralKind(const std::string& name, std::int64_t count);
    // The starting width of a shape: its stroke width, or 2 mm when filled, at least 0.1 mm.
    static double startingWidth(const VectorDocument::Shape& shape);

    struct LayerRow {
        std::string name;
        std::string title; // "Outline · 2 shapes"
        bool included = true;
        bool operator==(const LayerRow&) const = default;
    };
    struct ShapeRow {
        std::string title;    // "1. Leaf · Green"
        std::string hex;      // "#2E8B57"
        std::optional<std::string> layerLine; // "Layer: Outline — left out"
        bool skippedBySize = false;
        VectorPathMapping mapping = VectorPathMapping::automatic;
        std::string pathsLine; // "2 source subpaths · closed"
        // Ticked: the shape is imported unless its layer is left out.
        bool included = true;
        // Why the shape cannot be converted under its mapping and width, once checked.
        std::optional<std::string> problem;
        bool operator==(const ShapeRow&) const = default;
    };

    // The import is prepared on `executor`; none uses the editor's.
    VectorImportReviewModel(DesignEditorModel* editor, VectorDocument original,
                            std::shared_ptr<Executor> executor = nullptr, QObject* parent = nullptr);
    ~VectorImportReviewModel() override;

    const VectorDocument& original() const { return original_; }
    const VectorDocument& document() const { return document_; }
    double unitMM() const { return unitMM_; }
    const std::vector<VectorPathMapping>& mappings() const { return mappings_; }
    const std::vector<double>& widths() const { return widths_; }
    double minimumSizeMM() const { return minimumSizeMM_; }
    const std::set<std::string>& hiddenLayers() const { return hiddenLayers_; }
    bool groupByColor() const { return groupByColor_; }
    const std::optional<std::string>& error() const { return error_; }

    // A unit change converts `original` anew; a unit the document cannot take changes nothing
    // but the choice shown.
    void setUnitMM(double unitMM);
    void setMinimumSizeMM(double value);
    void setLayerIncluded(const std::string& layer, bool included);
    void setGroupByColor(bool on);
    void setMapping(std::size_t shape, VectorPathMapping mapping);
    void setWidth(std::size_t shape, double widthMM);
    // Ticks or unticks one shape.
    void setShapeIncluded(std::size_t shape, bool included);
    // True while some shape's check of its current choices is on its way; Import waits for it.
    bool isChecking() const;

    std::string title() const; // "Import SVG Vectors"
    std::string introText() const;
    std::string skipCountText() const; // "2 shapes will be skipped; 0 mm keeps all shapes."
    bool showsUnitPicker() const { return original_.drawingUnitMM.has_value(); }
    bool showsUndeclaredUnitNotice() const;
    // The index of the unit choice shown, none when the unit is none of them.
    std::optional<std::size_t> unitChoice() const;
    std::optional<std::string> artworkSizeText() const;   // "Artwork size: 30.0 × 20.0 mm"
    std::optional<std::string> skippedText() const;       // "Left out of the file: …"
    std::vector<LayerRow> layerRows() const;
    std::vector<ShapeRow> shapeRows() const;
    std::vector<bool> inclusionFlags() const;
    bool designChanged() const;
    // True while an import is being prepared.
    bool isImporting() const { return importing_; }
    bool canImport() const;

    // Starts the import of the current choices. A stale or read-only review is refused at once
    // (error() holds the reason); else the import is prepared in the background and committed on
    // the main thread, which emits imported() when in force or leaves the reason in error().
    // True when the import was already made on return (the sheet may close).
    bool importShapes();
    // Drops the waiting import and lowers the editor's flag; nothing is added.
    void cancel();
    // Lowers the editor's flag (the sheet closed).
    void close();

signals:
    void changed();
    // The import was committed; the sheet may close.
    void imported();

private:
    void finishImport(const vectorImportOperations::PreparedImport& prepared);
    // Checks the shapes' conversions under their current choices in the background; `key`
    // names the request that a newer one of the same key supersedes.
    void checkShapes(const std::vector<std::size_t>& shapes, const std::string& key);
    void takeProblem(std::size_t shape, std::uint64_t version, std::optional<std::string> problem);

    QPointer<DesignEditorModel> editor_;
    VectorDocument original_;
    VectorDocument document_;
    double unitMM_ = 1.0;
    // The editor's revision when the review opened.
    std::uint64_t revision_ = 0;
    std::vector<VectorPathMapping> mappings_;
    std::vector<double> widths_;
    double minimumSizeMM_ = 0;
    std::set<std::string> hiddenLayers_;
    bool groupByColor_ = false;
    std::optional<std::string> error_;
    bool importing_ = false;
    // Per shape: ticked; unticked by its check rather than by the user; the reason it cannot be
    // converted; the version of its choices (a check of older choices is stale).
    std::vector<bool> included_;
    std::vector<bool> untickedByCheck_;
    std::vector<std::optional<std::string>> problems_;
    std::vector<std::uint64_t> versions_;
    std::vector<std::uint64_t> checkedVersions_;
    LatestJobs jobs_;
};

} // namespace qm
