/*
 * Lets the user click points around a shape over a fixed picture of the design and turns them into
 * an appliqué or a cut file. The canvas converts a click into design coordinates and hands it to
 * the trace model, and the side panel's controls write to the same model. The model's changed
 * signal leads back to one refresh, which rewrites the widgets and repaints the canvas. Zooming
 * bypasses that loop: the buttons drive the canvas's own camera, whose change signal repaints only
 * the canvas. Points can be mapped only once the camera knows the widget's size, so painting,
 * clicking and point lookup prepare it first.
 */
#include "App/Sheets/Artwork/Views/AssistedTraceSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Sheets/Artwork/AssistedTraceModel.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

const QColor traceGreen(52, 168, 83);
const QColor traceOrange(255, 149, 0);

// The picture's extent in machine units (0.1 mm): the stitches and the artwork.
Bounds tracePictureBounds(const AssistedTraceModel& model)
{
    // Without a reference the extent starts empty and grows from the artwork alone; with neither,
    // it stays empty.
    Bounds bounds = model.reference() ? model.reference()->bounds() : Bounds::empty;
    for (const auto& layer : model.artwork())
        for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
            // All four corners are included because two opposite ones would not bound a layer
            // whose placement turns it.
            const auto corner = ArtworkPlacement::point(layer.layer, u, v);
            // Millimetres become tenths, rounded to the nearest: a corner at 12.34 mm is included
            // as 123.
            bounds.include(Point{static_cast<std::int32_t>(std::lround(corner.x * 10)),
                                 static_cast<std::int32_t>(std::lround(corner.y * 10))});
        }
    return bounds;
}

QPushButton* traceButton(const QString& title, const QString& name)
{
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, so one that has focus would
    // take the Enter key away from the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TraceCanvas::TraceCanvas(AssistedTraceModel* model, QWidget* parent)
    : QWidget(parent), model_(model), camera_(new CanvasViewModel(this))
{
    setObjectName("traceCanvas");
    setAccessibleName("Place trace points on locked background");
    setAccessibleDescription("Use Sequence to inspect individual objects.");
    setMinimumSize(480, 390);
    setCursor(Qt::CrossCursor);
    // update() only schedules a repaint, so several camera changes in a row merge into one, and a
    // change raised during painting cannot re-enter paintEvent.
    connect(camera_, &CanvasViewModel::changed, this, [this] { update(); });
}

// Brings the camera in line with the widget as it is now. The scene bounds are passed once per
// canvas, but the frame is passed on each call, since the pixel ratio can change without a resize
// when the window moves to another screen.
void TraceCanvas::prepareCamera()
{
    // The picture opens fitted to the captured design once the canvas knows its size.
    if (!fitted_) {
        fitted_ = true;
        camera_->updateScene(tracePictureBounds(*model_), true);
    }
    camera_->prepareFrame(devicePixelRatioF(), width(), height());
}

void TraceCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    prepareCamera();
}

// Prepares the camera before mapping, so it also works before the first paint. The const helper
// below leaves the camera as it finds it and relies on its caller for that step.
QPointF TraceCanvas::viewPoint(double xMM, double yMM)
{
    prepareCamera();
    return mapped(xMM, yMM);
}

QPointF TraceCanvas::mapped(double xMM, double yMM) const
{
    // When the camera gives no point the result is (0, 0), which a caller cannot tell from a real
    // hit on the top-left corner.
    const auto point = camera_->viewPoint(Float2{static_cast<float>(xMM), static_cast<float>(yMM)});
    return point ? QPointF(point->x, point->y) : QPointF();
}

// Paints from back to front: base colour, picture, green cut path, dashed point order, point
// markers. Later layers cover earlier ones, so the markers stay visible on top of the outline.
void TraceCanvas::paintEvent(QPaintEvent*)
{
    prepareCamera();
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (const auto& shown = picture(); !shown.isNull())
        painter.drawImage(QPointF(0, 0), shown);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto map = [this](const FPoint& p) { return mapped(p.x, p.y); };
    // The preview is a variant. When it holds something other than regions there is no outline to
    // draw, but the points below are still shown.
    if (const auto* regions = std::get_if<std::vector<PolygonGeometry::Region>>(&model_->preview())) {
        QPainterPath path;
        // Outlines and holes go into one path. With the winding rule a hole stays open only if its
        // ring runs opposite to its outline; two overlapping outlines of equal direction stay
        // filled instead of cancelling out.
        path.setFillRule(Qt::WindingFill);
        const auto ring = [&](const Polyline& line) {
            // An empty ring has no first point to move to, so it must be skipped before front() is
            // called.
            if (line.points.empty())
                return;
            path.moveTo(map(line.points.front()));
            for (std::size_t i = 1; i < line.points.size(); ++i)
                path.lineTo(map(line.points[i]));
            path.closeSubpath();
        };
        for (const auto& region : *regions) {
            ring(region.outline);
            for (const auto& hole : region.holes)
                ring(hole);
        }
        QColor fill = traceGreen;
        // The fill is a quarter opaque so that the picture shows through; the border drawn
        // afterwards keeps the full colour.
        fill.setAlphaF(0.25);
        painter.fillPath(path, fill);
        painter.setPen(QPen(traceGreen, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(path);
    }
    const auto& anchors = model_->anchors();
    // The check protects front(). With a single point the path has no line, and only its marker
    // appears.
    if (!anchors.empty()) {
        QPainterPath order;
        order.moveTo(map(anchors.front()));
        for (std::size_t i = 1; i < anchors.size(); ++i)
            order.lineTo(map(anchors[i]));
        QPen dashed(traceOrange, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; with a width of 1 this gives dashes of 4 and gaps of
        // 3.
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.drawPath(order);
        painter.setPen(Qt::NoPen);
        painter.setBrush(traceOrange);
        for (const auto& anchor : anchors)
            painter.drawEllipse(map(anchor), 3.5, 3.5);
    }
}

// Returns a reference to the cached member, so its content may change with the next call. Without
// a reference design it is a null image, which paintEvent skips.
const QImage& TraceCanvas::picture()
{
    if (!model_->reference()) {
        picture_ = QImage();
        return picture_;
    }
    // The captured scene and artwork never change while the sheet is open: only the camera
    // and the size call for a new picture.
    const auto viewport = camera_->viewport();
    const auto size = camera_->viewSizePx();
    // The values are compared exactly, so even the smallest camera movement renders anew. The
    // pixel ratio belongs to the key because it is stamped on the finished image.
    const auto key = std::make_tuple(viewport.scale, viewport.offset.x, viewport.offset.y, size.x, size.y,
                                     devicePixelRatioF());
    if (pictureKey_ == key)
        return picture_;
    // The key is stored before rendering, so a render that throws is not repeated on each repaint;
    // the next attempt comes with a different camera, size or ratio. The counter therefore
    // includes failed attempts.
    pictureKey_ = key;
    ++pictureRenders_;
    // An exception must not escape from here, because the caller is a paint handler and Qt does
    // not support exceptions passing through its event dispatch.
    try {
        picture_ = CPUStitchRenderer().render(*model_->reference(), QSizeF(size.x, size.y), RenderOptions::defaults(),
                                              viewport, model_->artwork());
        // With a ratio of 2, an image 960 pixels wide covers 480 logical units, so paintEvent can
        // draw it at the origin without scaling.
        picture_.setDevicePixelRatio(devicePixelRatioF());
    } catch (const std::exception&) {
        // The points can still be placed over an empty picture.
        picture_ = QImage();
    }
    return picture_;
}

void TraceCanvas::mousePressEvent(QMouseEvent* event)
{
    // Qt's default double-click handler forwards to this one, so the second press of a quick pair
    // is recorded and can place its own point.
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->position();
}

void TraceCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only a click places a point: a press dragged away and released elsewhere places none.
    const auto pressed = std::exchange(pressedAt_, std::nullopt);
    // With a drag distance of 10, a press at (100, 100) and a release at (106, 108) are exactly 10
    // apart and still count as a click; (107, 108) does not. The exchange above has already
    // cleared the press, so it cannot serve a second release.
    if (!pressed || QLineF(*pressed, event->position()).length() > QApplication::startDragDistance())
        return;
    prepareCamera();
    const QPointF at = event->position();
    // This is the inverse of mapped(): the result is in the units in which anchors are stored and
    // painted. A position without a scene point adds nothing.
    const auto point = camera_->scenePointForViewPoint(Float2{static_cast<float>(at.x()), static_cast<float>(at.y())});
    if (point)
        model_->addAnchor(point->x, point->y);
}

void TraceCanvas::wheelEvent(QWheelEvent* event)
{
    // No wheel or pinch zoom: the side panel's buttons are the only camera controls.
    event->accept();
}

// Builds the widgets once, left to right and top to bottom, without filling in any values; the
// refresh at the end does that from the model.
AssistedTraceSheet::AssistedTraceSheet(AssistedTraceModel* model, std::shared_ptr<DialogService> dialogs,
                                       QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model), dialogs_(std::move(dialogs))
{
    setObjectName("AssistedTraceSheet");
    auto* column = sheetKit::frame(this, AssistedTraceModel::title, HelpTopic::applique, 850, 10);
    auto* m = model_;
    column->addWidget(sheetKit::note("Click around the shape, then create an appliqué or export its cut path. The "
                                     "captured background is locked; only your points define the shape.",
                                     false));
    auto* work = new QHBoxLayout;
    work->setAlignment(Qt::AlignTop);
    canvas_ = new TraceCanvas(model_);
    work->addWidget(canvas_, 1);

    auto* side = new QWidget;
    side->setFixedWidth(285);
    auto* panel = new QVBoxLayout(side);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(10);
    count_ = sheetKit::heading("");
    count_->setObjectName("traceCount");
    panel->addWidget(count_);
    auto* pointRow = new QHBoxLayout;
    undoPoint_ = traceButton("Undo Point", "traceUndoPoint");
    connect(undoPoint_, &QPushButton::clicked, this, [m] { m->undoPoint(); });
    pointRow->addWidget(undoPoint_);
    auto* clear = traceButton("Clear", "traceClear");
    connect(clear, &QPushButton::clicked, this, [m] { m->clear(); });
    pointRow->addWidget(clear);
    pointRow->addStretch(1);
    panel->addLayout(pointRow);
    panel->addWidget(sheetKit::note("Add a point in millimetres"));
    auto* typed = new QHBoxLayout;
    auto* x = sheetKit::numberField("Trace point X in mm", [m] { return m->x(); }, [m](double v) { m->setX(v); });
    x->setPlaceholderText("X");
    x->setFixedWidth(64);
    auto* y = sheetKit::numberField("Trace point Y in mm", [m] { return m->y(); }, [m](double v) { m->setY(v); });
    y->setPlaceholderText("Y");
    y->setFixedWidth(64);
    typed->addWidget(sheetKit::captioned("X", x));
    typed->addWidget(sheetKit::captioned("Y", y));
    auto* add = traceButton("Add", "traceAddPoint");
    // The point comes from the model and not from the text boxes, so it uses the values the two
    // fields last passed to setX and setY.
    connect(add, &QPushButton::clicked, this, [m] { m->addAnchor(m->x(), m->y()); });
    typed->addWidget(add);
    typed->addStretch(1);
    panel->addLayout(typed);
    panel->addWidget(new QLabel("Curve smoothing"));
    smoothing_ = new QSlider(Qt::Horizontal);
    smoothing_->setObjectName("traceSmoothing");
    smoothing_->setRange(0, 100);
    smoothing_->setAccessibleName("Trace curve smoothing");
    // Slider steps are hundredths: position 35 sets 0.35, and refresh turns 0.35 back into 35.
    connect(smoothing_, &QSlider::valueChanged, this, [m](int v) { m->setSmoothing(v / 100.0); });
    panel->addWidget(smoothing_);
    panel->addWidget(sheetKit::note("Zero keeps straight edges. Higher values round the outline through your points."));
    panel->addWidget(sheetKit::toggle("Mirror across vertical axis", [m] { return m->mirror(); },
                                      [m](bool on) { m->setMirror(on); }));
    // The axis field and its note share one container, so refresh can hide both together when
    // mirroring is off.
    axisRow_ = new QWidget;
    auto* axisColumn = new QVBoxLayout(axisRow_);
    axisColumn->setContentsMargins(0, 0, 0, 0);
    auto* axis =
        sheetKit::numberField("Symmetry axis X in mm", [m] { return m->axis(); }, [m](double v) { m->setAxis(v); });
    axis->setPlaceholderText("Axis X (mm)");
    axisColumn->addWidget(sheetKit::captioned("Axis X (mm)", axis));
    axisColumn->addWidget(sheetKit::note("Trace one half. First and last points snap to the axis; middle points must "
                                         "stay on one side."));
    panel->addWidget(axisRow_);
    auto* marginLabel = new QLabel("Fabric margin (mm)");
    panel->addWidget(marginLabel);
    auto* margin = sheetKit::numberField("Trace fabric margin in mm", [m] { return m->margin(); },
                                         [m](double v) { m->setMargin(v); });
    marginLabel->setBuddy(margin);
    margin->setPlaceholderText("Fabric margin");
    panel->addWidget(margin);
    panel->addWidget(sheetKit::note("Green shows the closed cut path with margin. Orange shows your point order."));
    auto* zoom = new QHBoxLayout;
    auto* in = traceButton("Zoom In", "traceZoomIn");
    auto* out = traceButton("Zoom Out", "traceZoomOut");
    auto* fit = traceButton("Fit", "traceFit");
    auto* camera = canvas_->camera();
    connect(in, &QPushButton::clicked, this, [camera] { camera->zoomStep(1); });
    connect(out, &QPushButton::clicked, this, [camera] { camera->zoomStep(-1); });
    connect(fit, &QPushButton::clicked, this, [camera] { camera->requestFit(); });
    zoom->addWidget(in);
    zoom->addWidget(out);
    zoom->addWidget(fit);
    zoom->addStretch(1);
    panel->addLayout(zoom);
    previewLine_ = new QLabel;
    previewLine_->setObjectName("tracePreviewLine");
    previewLine_->setWordWrap(true);
    QPalette warn = previewLine_->palette();
    warn.setColor(QPalette::WindowText, QColor(230, 126, 0));
    previewLine_->setPalette(warn);
    panel->addWidget(previewLine_);
    panel->addStretch(1);
    work->addWidget(side);
    column->addLayout(work, 1);

    column->addWidget(sheetKit::note("SVG/DXF cut files use millimetres. Verify size in cutter software. Created "
                                     "outlines remain editable as polygon nodes; this version does not retain fitted "
                                     "curve handles."));
    failure_ = sheetKit::failureLine();
    failure_->setObjectName("traceError");
    column->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    exportSVG_ = traceButton("Export SVG…", "traceExportSVG");
    exportDXF_ = traceButton("Export DXF…", "traceExportDXF");
    connect(exportSVG_, &QPushButton::clicked, this, [this] { exportCut(true); });
    connect(exportDXF_, &QPushButton::clicked, this, [this] { exportCut(false); });
    buttons->addWidget(exportSVG_);
    buttons->addWidget(exportDXF_);
    buttons->addStretch(1);
    auto* cancel = traceButton("Cancel", "sheetCancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    create_ = new QPushButton("Create Appliqué");
    create_->setObjectName("createApplique");
    create_->setDefault(true);
    // The sheet closes only if create() reports success; otherwise it stays open with the points
    // still in place.
    connect(create_, &QPushButton::clicked, this, [this] {
        if (model_->canCreate() && model_->create())
            accept();
    });
    buttons->addWidget(create_);
    column->addLayout(buttons);

    setFixedSize(850, 620);
    // refresh() dereferences the widget pointers, so this connection and the first call come after
    // all of them have been created.
    connect(model_, &AssistedTraceModel::changed, this, &AssistedTraceSheet::refresh);
    refresh();
}

AssistedTraceSheet* AssistedTraceSheet::make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                             QWidget* parent)
{
    return new AssistedTraceSheet(new AssistedTraceModel(&editor), std::move(dialogs), parent);
}

void AssistedTraceSheet::refresh()
{
    count_->setText(QString::fromStdString(model_->countText()));
    undoPoint_->setEnabled(model_->canUndoPoint());
    {
        // Without the blocker setValue would write the rounded value back: a model value of 0.354
        // shows as 35 and would return as 0.35, raising another change.
        QSignalBlocker block(smoothing_);
        smoothing_->setValue(static_cast<int>(std::lround(model_->smoothing() * 100)));
    }
    axisRow_->setVisible(model_->mirror());
    const auto line = model_->previewLine();
    previewLine_->setVisible(line.has_value());
    previewLine_->setText(line ? QString::fromStdString(*line) : QString());
    exportSVG_->setEnabled(model_->canExport());
    exportDXF_->setEnabled(model_->canExport());
    create_->setEnabled(model_->canCreate());
    const auto& error = model_->error();
    sheetKit::showFailure(failure_, error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
    sheetKit::refreshFields(this);
    canvas_->update();
}

// Does nothing without a dialog service or while the model has no exportable path, whatever the
// state of the buttons.
void AssistedTraceSheet::exportCut(bool svg)
{
    if (!dialogs_ || !model_->canExport())
        return;
    // One string feeds both the suggested name and the filter, so they agree: for SVG,
    // "Traced-Cut.svg" and "svg".
    const std::string extension = svg ? "svg" : "dxf";
    const auto file = dialogs_->saveFile({.title = svg ? "Export SVG cut path" : "Export DXF cut path",
                                          .suggestedName = "Traced-Cut." + extension,
                                          .filters = {{svg ? "SVG" : "DXF", {extension}}}});
    // No file means the dialog was dismissed, and then the model is not asked to write.
    if (file)
        model_->exportTo(*file, svg);
}

} // namespace qm
