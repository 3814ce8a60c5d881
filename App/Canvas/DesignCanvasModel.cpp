/*
 * Joins a design editor, its canvas workspace, playback and the stitch inspector into the state a
 * canvas draws and the answers it gives to input. Editor changes enter through editorChanged(); a
 * new scene goes on to setScene(), which updates camera, playback and inspector and restarts the
 * size and density jobs. The active tool is spread over the measure flag, the workspace's node
 * display and the sketch tool, and switching one on switches the others off. Without an editor it
 * works as a view-only canvas.
 */
#include "App/Canvas/DesignCanvasModel.h"

#include <algorithm>
#include <cmath>

#include "App/Canvas/CurveRunDrawing.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Error.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

// Separate keys let the density job be cancelled without touching the size scan.
constexpr char kSewnSizeJob[] = "sewnSize";
constexpr char kDensityJob[] = "density";

} // namespace

// Width and height of the box around both ends of each segment. Segments from (0, 0) to (10, 5)
// and from (10, 5) to (-2, 5) span x from -2 to 10 and y from 0 to 5, which gives 12 by 5.
std::pair<double, double> sewnExtent(const std::vector<ThreadSegment>& segments)
{
    // Must come before front(), which is undefined on an empty vector.
    if (segments.empty())
        return {0, 0};
    float minX = segments.front().a.x, maxX = minX;
    float minY = segments.front().a.y, maxY = minY;
    // Cancellation is tested when the low 16 bits of this count are zero, once per 65,536
    // segments, so the test costs little in the loop.
    std::size_t visited = 0;
    for (const auto& s : segments) {
        // A superseded scan stops early instead of running on.
        if ((++visited & 0xffff) == 0)
            checkCancellation();
        for (const Float2& p : {s.a, s.b}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // Widened before subtracting so that the difference is not rounded to float.
    return {static_cast<double>(maxX) - static_cast<double>(minX), static_cast<double>(maxY) - static_cast<double>(minY)};
}

// Both editor and settings may be null. The connections are made before setScene() runs at the
// end, so the changes the first scene causes in the camera and playback already reach the slots
// above it.
DesignCanvasModel::DesignCanvasModel(DesignEditorModel* editor, SettingsStore* settings,
                                     std::shared_ptr<Executor> executor, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), workspace_(new CanvasWorkspace(std::move(clock), this)),
      inspector_(new StitchInspector(executor, this)), densityCache_(std::make_shared<DensityAnalysisCache>()),
      jobs_(this, executor)
{
    connect(workspace_, &CanvasWorkspace::changed, this, &DesignCanvasModel::workspaceChanged);
    connect(&workspace_->canvas(), &CanvasViewModel::changed, this, [this] { emit needsDisplay(); });
    connect(&workspace_->playback(), &PlaybackModel::changed, this, [this](PlaybackModel::Field field) {
        // The carry changes on every tick; the picture only when whole segments appear.
        if (field != PlaybackModel::Field::fractional)
            emit needsDisplay();
    });
    connect(inspector_, &StitchInspector::hoverChanged, this, [this] { emit needsDisplay(); });
    if (settings_)
        connect(settings_, &SettingsStore::changed, this, [this](const QString& key) {
            // A unit changed anywhere in the application arrives here, including one written by
            // setMeasurementUnit(). A new thread chart changes no field of this model and only
            // needs a repaint.
            if (key == QString::fromUtf8(measurementUnitSetting.data(), qsizetype(measurementUnitSetting.size())))
                emitChanged(Field::measurementUnit);
            else if (key == QLatin1String(threadChartSetting))
                emit needsDisplay();
        });
    if (editor_) {
        editor_->setWorkspace(workspace_);
        // Recorded before connecting, so the first editor notice is compared with the state the
        // canvas started from.
        lastSelectedObjectID_ = editor_->selectedObjectID();
        lastDesignID_ = editor_->design().id;
        connect(editor_, &DesignEditorModel::changed, this,
                [this](EditorField field) { editorChanged(static_cast<int>(field)); });
        setScene(editor_->scene());
    }
}

DesignCanvasModel::~DesignCanvasModel()
{
    // Background work is cancelled while the members its callbacks use still exist. The editor
    // then rebuilds its scene, as in endPreview(), because a drag may still be open when the
    // canvas goes.
    jobs_.cancelAll();
    if (editor_)
        editor_->rebuildScene();
}

DesignEditorModel* DesignCanvasModel::editor() const
{
    return editor_.data();
}

// Makes the same call as the constructor, for an editor that has been given another workspace
// since.
void DesignCanvasModel::showEditorInWorkspace()
{
    if (auto* editor = editor_.data())
        editor->setWorkspace(workspace_);
}

// Listeners to the field run before the repaint is requested, so they can bring their own state up
// to date first.
void DesignCanvasModel::emitChanged(Field field)
{
    emit changed(field);
    emit needsDisplay();
}

// Null is replaced by an empty scene, so scene_ is set after the first call. A scene with the same
// id as the current one is stored, but camera, playback, inspector and jobs are left alone.
void DesignCanvasModel::setScene(std::shared_ptr<const StitchScene> scene)
{
    if (!scene)
        scene = std::make_shared<const StitchScene>();
    // Both flags are worked out before scene_ is overwritten, since they depend on the old scene.
    const bool first = !scene_;
    const bool newID = first || !(scene_->id() == scene->id());
    scene_ = std::move(scene);
    if (!newID)
        return;
    // The first scene is always fitted; an edited design keeps its zoom and position when its
    // scene is rebuilt, while a view-only canvas refits every new scene.
    canvas().updateScene(scene_->bounds(), first || !editor_);
    playback().setCount(static_cast<std::int64_t>(scene_->segments().size()));
    inspector_->setScene(scene_);
    emitChanged(Field::scene);
    startSewnSize();
    startDensity();
}

// ---- Tools ---------------------------------------------------------------------------------

CanvasTool DesignCanvasModel::currentTool() const
{
    // Measure wins over nodes, and nodes over the sketch tool. The order shows during a switch:
    // with measure on, setSketchTool() emits its change before it clears the measure flag, so a
    // slot that asks at that moment still gets measure.
    if (measureEnabled_)
        return CanvasTool::measure;
    if (workspace_->showNodes())
        return CanvasTool::nodes;
    switch (sketchTool_) {
    case SketchTool::none:
        return CanvasTool::select;
    case SketchTool::marquee:
        return CanvasTool::marquee;
    case SketchTool::run:
        return CanvasTool::run;
    case SketchTool::fill:
        return CanvasTool::fill;
    case SketchTool::curve:
        return CanvasTool::curve;
    case SketchTool::knife:
        return CanvasTool::knife;
    case SketchTool::text:
        return CanvasTool::text;
    }
    return CanvasTool::select;
}

// Clears the states of the other tools first and sets the wanted one last, so two tools are not on
// together on the way. A tool that is not available changes nothing.
void DesignCanvasModel::setCurrentTool(CanvasTool tool)
{
    if (!canvasToolAvailable(tool))
        return;
    switch (tool) {
    case CanvasTool::select:
        setSketchTool(SketchTool::none);
        workspace_->setShowNodes(false);
        setMeasureEnabled(false);
        return;
    case CanvasTool::nodes:
        setSketchTool(SketchTool::none);
        setMeasureEnabled(false);
        workspace_->setShowNodes(true);
        return;
    case CanvasTool::measure:
        setSketchTool(SketchTool::none);
        workspace_->setShowNodes(false);
        setMeasureEnabled(true);
        return;
    default:
        break;
    }
    // Indexed by the numeric value of CanvasTool, so the entries must follow the order of that
    // enum, and a tool added there needs an entry at the same position. The none entries belong to
    // tools the switch has already handled.
    static constexpr SketchTool sketches[] = {SketchTool::none,  SketchTool::none,  SketchTool::marquee,
                                              SketchTool::run,   SketchTool::fill,  SketchTool::curve,
                                              SketchTool::knife, SketchTool::text,  SketchTool::none};
    workspace_->setShowNodes(false);
    setMeasureEnabled(false);
    setSketchTool(sketches[static_cast<int>(tool)]);
}

// Only a real sketch tool turns off measuring and node display. Setting none leaves them alone,
// which lets the other two tools call this while they switch themselves on.
void DesignCanvasModel::setSketchTool(SketchTool tool)
{
    if (sketchTool_ == tool)
        return;
    // Stored before the other setters run, so a call that comes back with the same tool ends at
    // the comparison above.
    sketchTool_ = tool;
    emitChanged(Field::sketchTool);
    if (tool != SketchTool::none) {
        setMeasureEnabled(false);
        workspace_->setShowNodes(false);
        endPreview();
    }
}

// The value is stored as given; a caller that needs a range has to apply it first.
void DesignCanvasModel::setSketchTolerance(double value)
{
    if (sketchTolerance_ == value)
        return;
    sketchTolerance_ = value;
    emitChanged(Field::sketchTolerance);
}

void DesignCanvasModel::setKnifeFreehand(bool value)
{
    if (knifeFreehand_ == value)
        return;
    knifeFreehand_ = value;
    emitChanged(Field::knifeFreehand);
}

// Switching on clears node display and the sketch tool, while switching off touches neither. A
// finished measurement stays in measurement_ either way.
void DesignCanvasModel::setMeasureEnabled(bool value)
{
    if (measureEnabled_ == value)
        return;
    measureEnabled_ = value;
    emitChanged(Field::measureEnabled);
    if (value) {
        workspace_->setShowNodes(false);
        setSketchTool(SketchTool::none);
        endPreview();
    }
}

void DesignCanvasModel::setMeasurement(std::optional<CanvasMeasurement> value)
{
    if (measurement_ == value)
        return;
    measurement_ = value;
    emitChanged(Field::measurement);
}

// Reads the store on each call, so there is no cached unit to keep in step. A stored text that is
// not recognised as a unit counts as millimetres.
MeasurementUnit DesignCanvasModel::measurementUnit() const
{
    if (!settings_)
        return unitWithoutSettings_;
    const QString key = QString::fromUtf8(measurementUnitSetting.data(), qsizetype(measurementUnitSetting.size()));
    const QByteArray raw = settings_->value(key).toString().toUtf8();
    // The qualifier is needed because this member function hides the free function of the same
    // name.
    return qm::measurementUnit(std::string_view(raw.constData(), std::size_t(raw.size())))
        .value_or(MeasurementUnit::millimetres);
}

// With a store, no change is emitted here: the store's own signal reaches the slot in the
// constructor, which emits it, so a unit set elsewhere takes the same path. Without a store
// nothing else would report the change, so it is emitted directly.
void DesignCanvasModel::setMeasurementUnit(MeasurementUnit unit)
{
    if (!settings_) {
        if (unitWithoutSettings_ != unit) {
            unitWithoutSettings_ = unit;
            emitChanged(Field::measurementUnit);
        }
        return;
    }
    const auto raw = rawText(unit);
    settings_->setValue(QString::fromUtf8(measurementUnitSetting.data(), qsizetype(measurementUnitSetting.size())),
                        QString::fromUtf8(raw.data(), qsizetype(raw.size())));
}

void DesignCanvasModel::setShowArtwork(bool value)
{
    if (showArtwork_ == value)
        return;
    showArtwork_ = value;
    emitChanged(Field::showArtwork);
}

// ---- Reactions -----------------------------------------------------------------------------

void DesignCanvasModel::endPreview()
{
    // Relies on the editor's rebuilt scene to replace a previewed one. Called when the tool, the
    // node display or the selection changes, since a half-finished drag no longer fits then.
    if (editor_)
        editor_->rebuildScene();
}

// Applies the one-tool rule to node display that other code switches on directly in the workspace.
// Switching nodes off leaves measure and sketch alone, so the setters that do so keep the tool
// they have just chosen.
void DesignCanvasModel::workspaceChanged(CanvasWorkspace::Field field)
{
    emit needsDisplay();
    if (field == CanvasWorkspace::Field::showNodes) {
        endPreview();
        if (workspace_->showNodes()) {
            setMeasureEnabled(false);
            setSketchTool(SketchTool::none);
        }
    } else if (field == CanvasWorkspace::Field::showDensity) {
        // Serves both directions: startDensity() reads the flag itself and either starts the
        // analysis or cancels it.
        startDensity();
    }
}

std::vector<RasterRenderLayer> DesignCanvasModel::artwork() const
{
    return editor_ ? editor_->artworkRenderLayers() : std::vector<RasterRenderLayer>{};
}

void DesignCanvasModel::editorChanged(int raw)
{
    const auto field = static_cast<EditorField>(raw);
    if (!editor_)
        return;
    switch (field) {
    case EditorField::scene:
        setScene(editor_->scene());
        break;
    case EditorField::selectedObjectID:
        // A notice that repeats the same object is passed over, so it does not end a drag preview
        // in progress.
        if (editor_->selectedObjectID() != lastSelectedObjectID_) {
            lastSelectedObjectID_ = editor_->selectedObjectID();
            endPreview();
            // Typing may go on only in the object that is now selected; selecting another one, or
            // none, ends it.
            if (editor_->selectedObjectID() != workspace_->editingTextID())
                workspace_->setEditingTextID(std::nullopt);
        }
        break;
    case EditorField::design:
        // The ID tells another design from an edit of the same one: a measurement survives edits
        // and is cleared when a different design is loaded.
        if (!(lastDesignID_ == editor_->design().id)) {
            lastDesignID_ = editor_->design().id;
            setMeasurement(std::nullopt);
        }
        break;
    default:
        break;
    }
    emit needsDisplay();
}

// ---- Background jobs -----------------------------------------------------------------------

void DesignCanvasModel::startSewnSize()
{
    // The job holds its own reference, so the scene outlives the scan even if setScene() replaces
    // scene_ meanwhile. The previous size stays in place until the new one arrives.
    auto scene = scene_;
    jobs_.start(
        kSewnSizeJob, [scene] { return sewnExtent(scene->segments()); },
        [this](std::pair<double, double> size) {
            if (sewnSize_ == size)
                return;
            sewnSize_ = size;
            emitChanged(Field::sewnSize);
        });
}

// Drops the old grid and error at once, so the heat map cannot show figures from an earlier scene.
// While the job runs, only the busy flag is set; when it ends, either the grid or the error is.
// With the layer off or no editor, all three are empty.
void DesignCanvasModel::startDensity()
{
    const bool hadResult = densityGrid_ || densityError_;
    densityGrid_.reset();
    densityError_.reset();
    if (!workspace_->showDensity() || !editor_) {
        jobs_.cancel(kDensityJob);
        densityBusy_ = false;
        emitChanged(Field::density);
        return;
    }
    (void)hadResult;
    // A copy taken here and moved into the job, so edits made during the analysis do not reach it.
    Design design = editor_->displayedDesign();
    densityBusy_ = true;
    emitChanged(Field::density);
    // The job shares ownership of the cache, which therefore stays alive if the canvas is deleted
    // during the analysis.
    auto cache = densityCache_;
    jobs_.start(
        kDensityJob, [cache, design = std::move(design)] { return cache->analyze(design, densityCellSizeMM); },
        [this](DensityGrid grid) {
            densityGrid_ = std::move(grid);
            densityBusy_ = false;
            emitChanged(Field::density);
        },
        [this](const std::exception& error) {
            densityError_ = "Couldn't calculate density: " + userFacingMessage(error);
            densityBusy_ = false;
            emitChanged(Field::density);
        });
}

// ---- Rules ---------------------------------------------------------------------------------

bool DesignCanvasModel::isWritable() const
{
    return editor_ && !editor_->isReadOnly();
}

// Worked out from the current state on each call, so there is no list to keep in step. Stitches,
// measurement, needle marker and tooltip are always present; the others depend on the editor, the
// tool, the tilt or the workspace options.
std::vector<CanvasLayer> DesignCanvasModel::layers() const
{
    std::vector<CanvasLayer> out{CanvasLayer::stitches};
    const bool writable = isWritable();
    const bool hasEditor = editor_ != nullptr;
    const auto& ws = *workspace_;
    // Needs a finished grid as well as the option, so the layer is absent while the analysis runs
    // or after it fails.
    if (ws.showDensity() && densityGrid_)
        out.push_back(CanvasLayer::densityHeatmap);
    if (ws.showNodes() && writable)
        out.push_back(CanvasLayer::geometryNodes);
    // The ID alone is not enough: the object must still exist, be the selected one and be
    // lettering.
    if (hasEditor && ws.editingTextID() && ws.editingTextID() == editor_->selectedObjectID()) {
        const auto object = editor_->design().object(*ws.editingTextID());
        if (object && object->kind() == DesignObjectKind::lettering)
            out.push_back(CanvasLayer::textEntry);
    }
    if (hasEditor && editor_->design().objects.empty() && editor_->design().artwork.empty() &&
        sketchTool_ == SketchTool::none)
        out.push_back(CanvasLayer::emptyPrompt);
    if (sketchTool_ != SketchTool::none && writable)
        out.push_back(CanvasLayer::sketchOverlay);
    // Being writable implies an editor, so the pointer needs no check of its own here.
    if (writable && editor_->selectedArtwork() && currentTool() == CanvasTool::select && isUntilted())
        out.push_back(CanvasLayer::artworkTransform);
    if (hasEditor && !editor_->selectedObjectIDs().empty()) {
        out.push_back(CanvasLayer::selectionHighlight);
        if (currentTool() == CanvasTool::select && !ws.editingTextID() && isUntilted() &&
            editor_->canTransformSelection()) {
            // The boxes are joined into one: (0, 0) to (10, 10) and (5, -5) to (20, 8) give (0,
            // -5) to (20, 10). Here it only matters whether a box exists, because a selection
            // without geometry gets no transform layer.
            const Design displayed = editor_->displayedDesign();
            std::optional<FBounds> box;
            for (const auto& id : editor_->selectedObjectIDs()) {
                if (auto object = displayed.object(id))
                    if (auto b = geometryBounds(*object))
                        box = box ? FBounds{std::min(box->minX, b->minX), std::min(box->minY, b->minY),
                                            std::max(box->maxX, b->maxX), std::max(box->maxY, b->maxY)}
                                  : *b;
            }
            if (box)
                out.push_back(CanvasLayer::selectionTransform);
        }
    }
    // Measuring leaves the sketch tool at none, so the baseline stays on while measuring too.
    if (writable && (ws.showNodes() || sketchTool_ == SketchTool::none))
        out.push_back(CanvasLayer::letteringBaseline);
    if (hasEditor)
        out.push_back(CanvasLayer::hoopSplit);
    if (hasEditor && !editor_->pendingUnderlaySuggestions().empty())
        out.push_back(CanvasLayer::underlayBanner);
    out.push_back(CanvasLayer::measurement);
    if (ws.showRulers() && isUntilted())
        out.push_back(CanvasLayer::rulers);
    out.push_back(CanvasLayer::needleMarker);
    out.push_back(CanvasLayer::stitchTooltip);
    return out;
}

// Builds the whole list for one answer; a caller with several questions does better to call
// layers() once.
bool DesignCanvasModel::hasLayer(CanvasLayer layer) const
{
    const auto all = layers();
    return std::find(all.begin(), all.end(), layer) != all.end();
}

// The dark flag matters only without a fabric, as a fabric brings its own tinted background.
// Playback limits the segments shown, and the tilt comes from the camera.
RenderOptions DesignCanvasModel::renderOptions(bool dark) const
{
    RenderOptions options;
    options.showJumps = workspace_->showJumps();
    options.threadWidthMM = 0.5f;
    options.padding = 0.05;
    if (const auto fabric = workspace_->fabric())
        options.background = RenderBackground::fabricTinted(*fabric, {0.93f, 0.90f, 0.84f, 1.0f});
    else
        options.background = dark ? RenderBackground::color({0.2f, 0.2f, 0.21f, 1.0f})
                                  : RenderBackground::color({0.8f, 0.8f, 0.8f, 1.0f});
    options.visibleSegments = workspace_->playback().visibleSegments();
    options.tilt = canvas().tilt();
    return options;
}

std::vector<FBounds> DesignCanvasModel::selectionBounds() const
{
    std::vector<FBounds> out;
    if (!editor_)
        return out;
    std::vector<std::pair<std::string, Uuid>> ordered;
    for (const auto& id : editor_->selectedObjectIDs())
        ordered.emplace_back(id.string(), id);
    // Sorting by the ID's text gives the same order on each call, however the editor's collection
    // iterates. Objects without geometry are skipped below, so the result can be shorter than the
    // selection.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Design displayed = editor_->displayedDesign();
    for (const auto& [text, id] : ordered)
        if (auto object = displayed.object(id))
            if (auto b = geometryBounds(*object))
                out.push_back(*b);
    return out;
}

bool DesignCanvasModel::hasObjectDrag() const
{
    return isWritable() && currentTool() == CanvasTool::select && !workspace_->editingTextID();
}

// The callbacks may outlive this model, so each one holds a guarded pointer: after deletion
// canBegin answers false and the other two do nothing.
std::optional<CanvasObjectDrag> DesignCanvasModel::objectDrag()
{
    if (!hasObjectDrag())
        return std::nullopt;
    QPointer<DesignCanvasModel> self(this);
    CanvasObjectDrag drag;
    drag.canBegin = [self](const Uuid& id) { return self && self->canBeginObjectDrag(id); };
    drag.changed = [self](const Uuid& id, Float2 press, Float2 current, Qt::KeyboardModifiers modifiers) {
        if (self)
            self->objectDragChanged(id, press, current, modifiers);
    };
    drag.ended = [self] {
        if (self)
            self->objectDragEnded();
    };
    return drag;
}

// ---- Input answers -------------------------------------------------------------------------

void DesignCanvasModel::click(const std::optional<Uuid>& objectID, Qt::KeyboardModifiers modifiers, int clickCount)
{
    // A click on empty fabric comes in with no object ID and is passed to the editor like any
    // other.
    if (!editor_)
        return;
    editor_->selectObject(objectID, modifiers.testFlag(Qt::ShiftModifier));
    std::optional<Uuid> editing;
    if (clickCount > 1 && objectID) {
        const auto object = editor_->design().object(*objectID);
        if (object && object->kind() == DesignObjectKind::lettering)
            editing = objectID;
    }
    // Set on each click, so only a repeated click on lettering starts or continues typing, and any
    // other click ends it.
    workspace_->setEditingTextID(editing);
}

// Hidden and locked objects refuse the drag. Whether the design is writable is decided earlier, in
// hasObjectDrag().
bool DesignCanvasModel::canBeginObjectDrag(const Uuid& objectID) const
{
    if (!editor_)
        return false;
    const auto object = editor_->design().object(objectID);
    return object && object->base().visible && !object->base().locked;
}

void DesignCanvasModel::objectDragChanged(const Uuid& objectID, Float2 pressPx, Float2 currentPx,
                                          Qt::KeyboardModifiers modifiers)
{
    if (!editor_)
        return;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Only the start of a drag may change the selection: an unselected object is selected first,
    // while pressing on a selected one keeps the whole group. Once a preview exists this is
    // skipped.
    if (!editor_->selectionDragPreview() && !editor_->selectedObjectIDs().contains(objectID))
        editor_->selectObject(objectID, shift);
    if (!editor_->canTransformSelection())
        return;
    // Either point is empty where the view position misses the tilted fabric; the last preview
    // then stays as it is.
    const auto from = canvas().scenePoint(pressPx);
    const auto to = canvas().scenePoint(currentPx);
    if (!from || !to)
        return;
    // Measured from the press point each time, so steps do not add up: a press at (10, 10)
    // followed by moves to (14, 10) and (15, 10) previews shifts of 4 and then 5.
    editor_->previewSelectionTransform(
        SelectionDrag::move(FPoint{from->x, from->y}, FPoint{to->x, to->y}, shift));
}

void DesignCanvasModel::objectDragEnded()
{
    // A press that never produced a preview commits nothing, so a plain click adds no move to the
    // design.
    if (editor_ && editor_->selectionDragPreview())
        editor_->commitSelectionTransform("Move");
}

bool DesignCanvasModel::letterKey(const QString& characters, Qt::KeyboardModifiers modifiers)
{
    // Returning false leaves the key to others. Letters go to the text while lettering is being
    // typed, and the keypad flag is ignored because it marks where a key sits, not a held
    // modifier.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier || !editor_ || workspace_->editingTextID())
        return false;
    const QByteArray text = characters.toUtf8();
    const auto tool = canvasToolForKey(std::string_view(text.constData(), std::size_t(text.size())));
    if (!tool)
        return false;
    // A read-only design offers only select and measure; the other letters pass on.
    const auto offered = availableCanvasTools(isWritable());
    if (std::find(offered.begin(), offered.end(), *tool) == offered.end())
        return false;
    setCurrentTool(*tool);
    return true;
}

bool DesignCanvasModel::arrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Combinations with Control or Meta are left for shortcuts.
    if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier))
        return false;
    if (!editor_ || editor_->isReadOnly() || editor_->selectedObjectIDs().empty())
        return false;
    // Shift is tested first, so Shift and Alt together give 5. Up is negative y: Shift with Up
    // moves by (0, -5). The accessibility hint quotes these steps in words, so both have to change
    // together.
    double step = 0.5;
    if (modifiers.testFlag(Qt::ShiftModifier))
        step = 5;
    else if (modifiers.testFlag(Qt::AltModifier))
        step = 0.1;
    double dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        return false;
    }
    editor_->nudgeSelection(dx, dy);
    return true;
}

void DesignCanvasModel::insertDefaultCurve()
{
    // An arch from (-20, 0) to (20, 0). With both handles at y = -20 its top lies at three
    // quarters of that, (0, -15).
    if (editor_)
        addCurveRun(*editor_, {FPoint{-20, 0}, FPoint{-20, -20}, FPoint{20, -20}, FPoint{20, 0}});
    setSketchTool(SketchTool::none);
    // Comes after the sketch tool is cleared; workspaceChanged() then turns measuring off as well,
    // so the new curve appears with its nodes.
    workspace_->setShowNodes(true);
}

// ---- Thread-chart offer --------------------------------------------------------------------

std::optional<std::int64_t> DesignCanvasModel::threadChartOffer() const
{
    // The offer is the number of colours without a thread. There is none once it has been
    // dismissed, when the sheet is unavailable, when no thread chart is stored, or when the count
    // is below 1.
    if (!editor_ || EditorScreenModel::of(*editor_).threadEstimationOfferDismissed() ||
        !editorSheetAvailable(EditorSheet::threadEstimation))
        return std::nullopt;
    if (!settings_ || settings_->value(QLatin1String(threadChartSetting)).toByteArray().isEmpty())
        return std::nullopt;
    const std::int64_t count = editor_->unthreadedColorCount();
    if (count < 1)
        return std::nullopt;
    return count;
}

void DesignCanvasModel::matchToChart()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::threadEstimation, true);
}

void DesignCanvasModel::dismissThreadChartOffer()
{
    if (!editor_)
        return;
    // The flag lives in the editor's screen model, not here, so the repaint has to be requested by
    // hand for the offer to disappear.
    EditorScreenModel::of(*editor_).setThreadEstimationOfferDismissed(true);
    emit needsDisplay();
}

// ---- Texts ---------------------------------------------------------------------------------

QString DesignCanvasModel::sewnSizeText() const
{
    const bool inches = measurementUnit() == MeasurementUnit::inches;
    // The size is held in millimetres, and an inch is 25.4 of them: 50.8 by 25.4 reads as 2.00 ×
    // 1.00 in.
    const double k = inches ? 25.4 : 1.0;
    return QString::asprintf("%.2f × %.2f %s", sewnSize_.first / k, sewnSize_.second / k, inches ? "in" : "mm");
}

QString DesignCanvasModel::accessibilityValue() const
{
    if (editor_)
        return QString::fromStdString(editor_->canvasAccessibilityValue());
    // Counts the scene's segments, or gives 0 before the first scene has been set.
    return QString::number(scene_ ? qint64(scene_->segments().size()) : 0) + QStringLiteral(" stitches");
}

QString DesignCanvasModel::accessibilityHint() const
{
    // Without an editor arrowKey() handles nothing, so there is no hint to give.
    if (!editor_)
        return {};
    return QStringLiteral(
        "Arrow keys move the selection by half a millimetre; with Shift, 5 millimetres; with Alt, a tenth.");
}

} // namespace qm

#include "moc_DesignCanvasModel.cpp"
