/*
 * Keeps the choices for a vector import in vectors parallel to the working document's shapes, and
 * turns them into row texts, a readiness answer and finally a committed import. A choice that
 * affects conversion raises the shape's version and starts a background check, whose answer
 * takeProblem accepts only for the version it was asked about. importShapes copies the choices,
 * prepares the objects on the executor and passes them to finishImport, which commits against the
 * revision recorded at construction. A setter that changes something emits changed(), so a view
 * can read the rows and texts again.
 */
#include "App/Sheets/Artwork/VectorImportReviewModel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// Gives one width per shape in shape order, so the result can replace widths_ as a whole. A unit
// change does just that, and widths set by the user are lost with it.
std::vector<double> startingWidths(const VectorDocument& document)
{
    std::vector<double> widths;
    for (const auto& shape : document.shapes)
        widths.push_back(VectorImportReviewModel::startingWidth(shape));
    return widths;
}

} // namespace

const std::vector<std::pair<std::string, double>>& VectorImportReviewModel::unitChoices()
{
    // unitChoice() compares these factors with ==, so a document's unit is recognised only when it
    // is exactly one of these doubles.
    static const std::vector<std::pair<std::string, double>> choices{
        {"Millimetres", 1.0}, {"Centimetres", 10.0}, {"Metres", 1000.0}, {"Inches", 25.4}, {"Feet", 304.8}};
    return choices;
}

const std::vector<std::pair<std::string, VectorPathMapping>>& VectorImportReviewModel::mappingChoices()
{
    static const std::vector<std::pair<std::string, VectorPathMapping>> choices{
        {"Automatic by width", VectorPathMapping::automatic},
        {"Run", VectorPathMapping::run},
        {"Satin (open paths)", VectorPathMapping::satin},
        {"Fill", VectorPathMapping::fill}};
    return choices;
}

// Only a count of exactly 1 keeps the singular, so zero takes the plural: "arc" with 0 gives
// "arcs", "hatch" with 2 gives "hatches", and "text" stays as it is.
std::string VectorImportReviewModel::pluralKind(const std::string& name, std::int64_t count)
{
    if (count == 1 || name == "text" || name.ends_with("s") || name.find(" or ") != std::string::npos ||
        name.starts_with("on "))
        return name;
    return name + (name.ends_with("ch") ? "es" : "s");
}

// For hatch 2 and text 1 the result is "2 hatches, 1 text"; an empty map gives an empty string.
std::string VectorImportReviewModel::skippedKindsText(const std::map<std::string, std::int64_t>& skipped)
{
    // std::map keeps the names in ascending order.
    std::string text;
    for (const auto& [name, count] : skipped) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + " " + pluralKind(name, count);
    }
    return text;
}

// A stroke of 0.05 mm starts at 0.1, one of 3 mm at 3, and a shape without a stroke width at 2.
double VectorImportReviewModel::startingWidth(const VectorDocument::Shape& shape)
{
    return std::max(0.1, shape.strokeWidthMM.value_or(2.0));
}

// The executor is the one passed in, else the editor's, else the shared pool. document_ and
// unitMM_ are initialised from original_ after the argument was moved into it, which relies on
// original_ being declared before them.
VectorImportReviewModel::VectorImportReviewModel(DesignEditorModel* editor, VectorDocument original,
                                                 std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), original_(std::move(original)), document_(original_),
      unitMM_(original_.drawingUnitMM.value_or(1.0)),
      jobs_(this, executor ? std::move(executor)
                           : (editor && editor->environment().executor ? editor->environment().executor
                                                                       : poolExecutor()))
{
    if (editor_) {
        // Everything reviewed here belongs to this revision; at any other one designChanged() is
        // true and the import is refused.
        revision_ = editor_->revision();
        // Only the design and the read-only state are passed on, because canImport() depends on
        // them. With this as context the connection ends with the model.
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design || field == EditorField::isReadOnly)
                emit changed();
        });
    }
    for (const auto& shape : document_.shapes)
        mappings_.push_back(shape.defaultMapping());
    widths_ = startingWidths(document_);
    const std::size_t n = document_.shapes.size();
    included_.assign(n, true);
    untickedByCheck_.assign(n, false);
    problems_.assign(n, std::nullopt);
    // Versions start at 1 and checked versions at 0, so a shape counts as unchecked until its
    // first answer arrives. All these vectors must be filled before checkShapes(), since an
    // executor that runs at once could deliver answers before it returns.
    versions_.assign(n, 1);
    checkedVersions_.assign(n, 0);
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i)
        all[i] = i;
    checkShapes(all, "check");
}

// Copies each shape with its mapping, width and version into the request, so the worker reads no
// member of the model and an answer can be matched to the choices it was about.
void VectorImportReviewModel::checkShapes(const std::vector<std::size_t>& shapes, const std::string& key)
{
    struct Request {
        std::size_t index;
        std::uint64_t version;
        VectorDocument::Shape shape;
        VectorPathMapping mapping;
        double widthMM;
    };
    std::vector<Request> requests;
    // The requests are moved into the worker, so the failure handler needs its own list of what
    // was asked.
    std::vector<std::pair<std::size_t, std::uint64_t>> asked;
    for (const std::size_t i : shapes) {
        requests.push_back({i, versions_[i], document_.shapes[i], mappings_[i], widths_[i]});
        asked.emplace_back(i, versions_[i]);
    }
    // Read here on the main thread and captured by value; without an editor the check runs with no
    // fabric preset.
    std::optional<std::string> fabric;
    if (editor_)
        fabric = editor_->design().metadata.fabricPresetID;
    using Found = std::vector<std::tuple<std::size_t, std::uint64_t, std::optional<std::string>>>;
    jobs_.start(
        key,
        [requests = std::move(requests), fabric] {
            Found found;
            for (const auto& request : requests) {
                // Looked at before each shape, so a cancelled job can stop between two conversions
                // instead of working through the whole list.
                checkCancellation();
                found.emplace_back(request.index, request.version,
                                   vectorImportOperations::conversionProblem(fabric, request.shape, request.mapping,
                                                                             request.widthMM));
            }
            return found;
        },
        [this](Found found) {
            // The batch is applied first and announced once, so a view does not rebuild its rows
            // for each shape.
            for (auto& [index, version, problem] : found)
                takeProblem(index, version, std::move(problem));
            emit changed();
        },
        [this, asked = std::move(asked)](const std::exception&) {
            // A check that fails tells nothing about its shapes: they are taken as convertible
            // (an import names its own failure), so Import is not held back for good.
            for (const auto& [index, version] : asked)
                takeProblem(index, version, std::nullopt);
            emit changed();
        });
}

// Applies one answer to the shape's tick and reason. If the width changes while version 1 is being
// checked, the shape is at version 2, and the answer for version 1 is dropped without touching
// anything.
void VectorImportReviewModel::takeProblem(std::size_t shape, std::uint64_t version, std::optional<std::string> problem)
{
    // A check of choices that changed since is stale.
    if (shape >= versions_.size() || versions_[shape] != version)
        return;
    checkedVersions_[shape] = version;
    // The mark is set only when the check itself removes the tick. A shape the user had already
    // unticked gets no mark, so a later good answer does not tick it against the user's choice. A
    // shape ticked despite its problem is unticked again if a check of new choices still finds
    // one.
    if (problem && included_[shape]) {
        included_[shape] = false;
        untickedByCheck_[shape] = true;
    } else if (!problem && untickedByCheck_[shape]) {
        // The new choices convert: the shape the check left out comes back.
        included_[shape] = true;
        untickedByCheck_[shape] = false;
    }
    // An answer without a problem also clears the reason of earlier choices.
    problems_[shape] = std::move(problem);
}

// Compares versions rather than asking about running jobs, so a shape whose answer was dropped as
// stale still counts as being checked until the newer answer arrives.
bool VectorImportReviewModel::isChecking() const
{
    for (std::size_t i = 0; i < versions_.size(); ++i)
        if (checkedVersions_[i] != versions_[i])
            return true;
    return false;
}

void VectorImportReviewModel::setShapeIncluded(std::size_t shape, bool included)
{
    if (shape >= included_.size() || included_[shape] == included)
        return;
    included_[shape] = included;
    // The tick is now the user's own decision: a later check that finds no problem will not bring
    // the shape back.
    untickedByCheck_[shape] = false;
    emit changed();
}

VectorImportReviewModel::~VectorImportReviewModel()
{
    // The job handlers capture this and write to its members, so the jobs are cancelled before
    // those members are destroyed.
    jobs_.cancelAll();
}

void VectorImportReviewModel::setUnitMM(double unitMM)
{
    if (unitMM == unitMM_)
        return;
    unitMM_ = unitMM;
    try {
        // Converts from original_ and not from document_, so choosing inches and then feet does
        // not multiply the two factors. If this throws, the widths and versions below are still
        // untouched.
        document_ = original_.withDrawingUnit(unitMM);
        // Mappings, ticks and hidden layers are kept by index, which relies on the converted
        // document having the same shapes in the same order.
        widths_ = startingWidths(document_);
        // Every shape's size and width changed: all are checked again.
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < versions_.size(); ++i) {
            ++versions_[i];
            all.push_back(i);
        }
        // Shares its key with the check started at construction, so it replaces that one if it is
        // still running. Checks of single shapes have other keys, but their answers now carry old
        // versions and are dropped.
        checkShapes(all, "check");
    } catch (const std::exception&) {
        // The picker shows the choice; the working document stays as it was.
    }
    emit changed();
}

void VectorImportReviewModel::setMinimumSizeMM(double value)
{
    // NaN is unequal to itself, so without the second test setting it twice would emit changed()
    // each time. Values out of range are stored too; canImport() turns them down.
    if (value == minimumSizeMM_ || (std::isnan(value) && std::isnan(minimumSizeMM_)))
        return;
    minimumSizeMM_ = value;
    emit changed();
}

void VectorImportReviewModel::setLayerIncluded(const std::string& layer, bool included)
{
    // Both branches tell whether the set really changed. Conversion does not depend on layers, so
    // no check is started.
    const bool changedSet = included ? hiddenLayers_.erase(layer) > 0 : hiddenLayers_.insert(layer).second;
    if (changedSet)
        emit changed();
}

void VectorImportReviewModel::setGroupByColor(bool on)
{
    // Without layers there is nothing to group by.
    if (on == groupByColor_ || (on && document_.layers().empty()))
        return;
    groupByColor_ = on;
    emit changed();
}

void VectorImportReviewModel::setMapping(std::size_t shape, VectorPathMapping mapping)
{
    if (shape >= mappings_.size() || mappings_[shape] == mapping)
        return;
    mappings_[shape] = mapping;
    // Raised before checkShapes(), which copies the version into its request; the other way round
    // the answer would arrive already stale.
    ++versions_[shape];
    // A request for shape 3 has the key "check 3" and replaces only an earlier one for that shape,
    // while a check of the whole document goes on for the others.
    checkShapes({shape}, "check " + std::to_string(shape));
    emit changed();
}

// Uses the same key as setMapping(), so a width set while a mapping is being checked replaces that
// request, and the one new answer covers both choices.
void VectorImportReviewModel::setWidth(std::size_t shape, double widthMM)
{
    if (shape >= widths_.size() || widths_[shape] == widthMM)
        return;
    widths_[shape] = widthMM;
    ++versions_[shape];
    checkShapes({shape}, "check " + std::to_string(shape));
    emit changed();
}

std::string VectorImportReviewModel::title() const
{
    return "Import " + std::string(rawValue(document_.format)) + " Vectors";
}

std::string VectorImportReviewModel::introText() const
{
    return "Review " + std::to_string(document_.shapes.size()) +
           " shapes in source order. Solid colors become palette entries; the file's units are converted to "
           "millimetres. Imported curves and generated objects stay editable. Complete source paths are imported, "
           "including geometry outside the page or viewport.";
}

std::string VectorImportReviewModel::skipCountText() const
{
    // The comparison is strict: with sizes 3, 5 and 8 mm and a minimum of 5, one shape is skipped,
    // and a minimum of 0 skips none. Unticked shapes and those on hidden layers are counted too.
    const auto skipped = std::count_if(document_.shapes.begin(), document_.shapes.end(),
                                       [&](const auto& shape) { return shape.maximumExtentMM() < minimumSizeMM_; });
    return std::to_string(skipped) + " shapes will be skipped; 0 mm keeps all shapes.";
}

bool VectorImportReviewModel::showsUndeclaredUnitNotice() const
{
    // Asks the document as read, so the notice stays after the user picks another unit.
    return original_.drawingUnitMM && !original_.drawingUnitDeclared;
}

std::optional<std::size_t> VectorImportReviewModel::unitChoice() const
{
    for (std::size_t i = 0; i < unitChoices().size(); ++i)
        if (unitChoices()[i].second == unitMM_)
            return i;
    return std::nullopt;
}

std::optional<std::string> VectorImportReviewModel::artworkSizeText() const
{
    const auto extent = document_.extentMM();
    if (!extent)
        return std::nullopt;
    return "Artwork size: " + formatFixed(extent->maxX - extent->minX, 1) + " × " +
           formatFixed(extent->maxY - extent->minY, 1) + " mm";
}

std::optional<std::string> VectorImportReviewModel::skippedText() const
{
    if (document_.skipped.empty())
        return std::nullopt;
    return "Left out of the file: " + skippedKindsText(document_.skipped) +
           ". Convert text to outlines first to import it.";
}

std::vector<VectorImportReviewModel::LayerRow> VectorImportReviewModel::layerRows() const
{
    std::vector<LayerRow> rows;
    for (const auto& layer : document_.layers()) {
        // Hidden layers keep their full count. A shape without a layer equals no layer name and so
        // appears in no row.
        const auto count = std::count_if(document_.shapes.begin(), document_.shapes.end(),
                                         [&](const auto& shape) { return shape.layer == layer; });
        rows.push_back({layer, layer + " · " + std::to_string(count) + (count == 1 ? " shape" : " shapes"),
                        !hiddenLayers_.contains(layer)});
    }
    return rows;
}

std::vector<VectorImportReviewModel::ShapeRow> VectorImportReviewModel::shapeRows() const
{
    std::vector<ShapeRow> rows;
    for (std::size_t i = 0; i < document_.shapes.size(); ++i) {
        const auto& shape = document_.shapes[i];
        ShapeRow row;
        row.title = std::to_string(i + 1) + ". " + shape.name + " · " + ColorNaming::descriptiveName(shape.color);
        row.hex = shape.color.hex();
        if (shape.layer)
            row.layerLine = "Layer: " + *shape.layer + (hiddenLayers_.contains(*shape.layer) ? " — left out" : "");
        row.skippedBySize = shape.maximumExtentMM() < minimumSizeMM_;
        row.mapping = mappings_[i];
        // all_of is true for an empty list, so a shape without paths would read "closed".
        const bool closed = std::all_of(shape.paths.begin(), shape.paths.end(), [](const auto& p) { return p.closed(); });
        row.pathsLine = std::to_string(shape.paths.size()) + " source subpaths · " +
                        (closed ? "closed" : "includes open paths");
        // This is the bare tick; a hidden layer shows in layerLine, and inclusionFlags() combines
        // the two.
        row.included = included_[i];
        // A reason of choices since changed is not shown.
        if (checkedVersions_[i] == versions_[i])
            row.problem = problems_[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gives one flag per shape, since the flags are matched by index with the mappings and widths.
// Shapes below the minimum size stay true here; that limit travels separately in the import
// choices.
std::vector<bool> VectorImportReviewModel::inclusionFlags() const
{
    std::vector<bool> flags;
    for (std::size_t i = 0; i < document_.shapes.size(); ++i) {
        const auto& shape = document_.shapes[i];
        flags.push_back(included_[i] && (!shape.layer || !hiddenLayers_.contains(*shape.layer)));
    }
    return flags;
}

bool VectorImportReviewModel::designChanged() const
{
    return editor_ && editor_->revision() != revision_;
}

bool VectorImportReviewModel::canImport() const
{
    return editor_ && !importing_ && !isChecking() && !editor_->isReadOnly() && !designChanged() &&
           std::isfinite(minimumSizeMM_) && minimumSizeMM_ >= 0 && minimumSizeMM_ <= 1000;
}

bool VectorImportReviewModel::importShapes()
{
    // Until every shape's check of its current choices is back, the shapes to import are not
    // known: one that cannot convert would still be ticked.
    if (!editor_ || importing_ || isChecking())
        return false;
    if (editor_->isReadOnly() || designChanged()) {
        error_ = std::string(vectorImportOperations::staleRefusal);
        emit changed();
        return false;
    }
    vectorImportOperations::ImportChoices choices{mappings_, widths_, inclusionFlags(), groupByColor_, minimumSizeMM_};
    // Set before the job starts, because a job that finishes inside start() clears it again; set
    // afterwards it would stay true for good.
    importing_ = true;
    error_.reset();
    emit changed();
    bool made = false;
    // If the executor runs the job at once, imported() is emitted before start() returns and this
    // connection notes it. The lambda refers to a local variable, so it is disconnected before the
    // method returns.
    auto connection = connect(this, &VectorImportReviewModel::imported, this, [&made] { made = true; });
    // The worker gets copies of the palette, fabric, document and choices taken on the main
    // thread, so later edits cannot reach it.
    jobs_.start(
        "import",
        [palette = editor_->design().colors, fabricID = editor_->design().metadata.fabricPresetID,
         document = document_, choices = std::move(choices)] {
            return vectorImportOperations::prepareImport(palette, fabricID, document, choices);
        },
        [this](vectorImportOperations::PreparedImport prepared) { finishImport(prepared); },
        [this](const std::exception& error) {
            importing_ = false;
            error_ = editor::describe(error);
            emit changed();
        });
    disconnect(connection);
    return made;
}

void VectorImportReviewModel::finishImport(const vectorImportOperations::PreparedImport& prepared)
{
    importing_ = false;
    if (!editor_)
        return;
    // The commit leaves its own sentence on refusal; an earlier one is not this refusal's.
    editor_->setError(std::nullopt);
    // The revision is passed along because the design may have changed while the objects were
    // being prepared.
    if (vectorImportOperations::commitImport(*editor_, revision_, document_, prepared)) {
        EditorScreenModel::of(*editor_).setPendingSVG(std::nullopt);
        error_.reset();
        // Goes out before imported(), whose receiver may close the sheet.
        emit changed();
        emit imported();
        return;
    }
    error_ = editor_->lastError().value_or(std::string(vectorImportOperations::staleRefusal));
    emit changed();
}

void VectorImportReviewModel::cancel()
{
    jobs_.cancelAll();
    // The cancelled checks are not waited for, so their versions are marked as done; otherwise
    // isChecking() would stay true.
    checkedVersions_ = versions_;
    importing_ = false;
    if (editor_)
        EditorScreenModel::of(*editor_).setPendingSVG(std::nullopt);
    close();
}

void VectorImportReviewModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::svgImport, false);
}

} // namespace qm

#include "moc_VectorImportReviewModel.cpp"
