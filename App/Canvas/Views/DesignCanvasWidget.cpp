/*
 * Lays out the design canvas pane: a stack holding the drawing surface, the pointer overlay and
 * the thread offer, above a tool options strip, a status strip and a hover line. Controls write
 * straight to the model or to its canvas, playback and workspace parts. State comes back one way,
 * through refresh(), which the model's needsDisplay signal and settings changes trigger and which
 * reads everything again. Because refresh() also sets the controls, their handlers must not take
 * such an update for user input. The constructor's order matters: surface, overlay and offer
 * first, then the sewing time model, then the two bars.
 */
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Canvas/Views/CanvasAttachments.h"

#include "App/Kit/Views/QtDialogService.h"
#include "App/Playback/Views/PlaybackKeyGuard.h"

#include <algorithm>
#include <functional>

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QShowEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Canvas/CanvasOverlayGeometry.h"
#include "App/Canvas/CanvasTexts.h"
#include "App/Canvas/CanvasToolGlyph.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/SewTimeStatusModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Canvas/Views/LetteringPlacementOverlay.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Editor/EditorEnvironment.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Kit/ControlTargets.h"
#include "App/Kit/FocusScope.h"
#include "App/Kit/Icons.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Shortcuts.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

// Runs `draw` once per pixel density, into 18 and 36 pixel pixmaps. The device pixel ratio makes
// both 18 by 18 in painter units, so `draw` uses the same coordinates each time and the icon can
// pick the sharper pixmap on a dense screen.
QIcon drawnIcon(const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(18 * scale, 18 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, QRectF(0, 0, 18, 18));
        // Painting has to finish before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A plain frame draws its line in the foreground colour, which is why the style sheet sets
// `color`. The vertical form gets a fixed height, so it stays a short mark between controls; the
// horizontal one spans the column.
QFrame* divider(bool vertical)
{
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: palette(mid);");
    if (vertical)
        line->setFixedHeight(18);
    return line;
}

// A row layout in `widget` with the margins and spacing given.
QHBoxLayout* rowIn(QWidget* widget, int horizontal, int vertical, int spacing)
{
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    row->setSpacing(spacing);
    return row;
}

// Puts a bar in a scroll area 40 high that takes ownership of it. The bar widens with the pane,
// and once the pane is narrower than the bar's minimum width it scrolls sideways instead of
// forcing the window wider.
QScrollArea* strip(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(40);
    return scroll;
}

// One button of a pick-one group. Auto-exclusive buttons exclude each other among siblings with
// the same parent, so each group needs a parent widget of its own: with a shared parent, choosing
// a unit would uncheck the knife shape.
QToolButton* segment(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

// A string_view need not end in a null character, so the length is passed along.
QString str(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Prefers the icon that symbolIcon gives and draws the shape itself when that one is null. Either
// way the colour is fixed in the icon, so a palette change needs a new icon.
QIcon canvasIcon(std::string_view symbol, const QColor& colour)
{
    QIcon themed = symbolIcon(symbol, colour);
    if (!themed.isNull())
        return themed;
    // The reference captures hold because drawnIcon calls the function before it returns. The
    // shape is inset by 1 on each side: a 1.5 wide pen reaches 0.75 beyond the path, so the
    // outline is not cut off at the pixmap's edge.
    return drawnIcon([&](QPainter& p, const QRectF& r) {
        const auto art = canvasSymbolArt(symbol, r.adjusted(1, 1, -1, -1));
        if (art.filled) {
            p.fillPath(art.path, colour);
        } else {
            p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(art.path);
        }
    });
}

// Tools with a symbol share canvasIcon's path; a tool whose symbol is empty gets its stitch shape
// drawn as an outline.
QIcon canvasToolIcon(CanvasTool tool, const QColor& colour)
{
    const auto symbol = toolSymbol(tool);
    if (!symbol.empty())
        return canvasIcon(symbol, colour);
    return drawnIcon([&](QPainter& p, const QRectF& r) {
        p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(stitchToolShape(tool, r));
    });
}

// The environment variable wins over the stored setting, and "auto" stands in when both are empty
// or there are no settings. A variable that is set but empty counts as unset.
CanvasSurfaceKind DesignCanvasWidget::preferredSurface(SettingsStore* settings)
{
    QString choice = qEnvironmentVariable(canvasRendererVariable);
    if (choice.isEmpty() && settings)
        choice = settings->value(canvasRendererSetting, "auto").toString();
    if (choice.isEmpty())
        choice = "auto";
    // Answered before the last line, so that a choice of "cpu" never probes the GL driver.
    if (choice == "cpu")
        return CanvasSurfaceKind::cpu;
    return chooseCanvasSurface(choice.toStdString(), probeGLDriver());
}

DesignCanvasWidget::DesignCanvasWidget(DesignCanvasModel* model, CanvasSurfaceKind surface, SettingsStore* settings,
                                       QWidget* parent, Options options)
    : QWidget(parent), model_(model), settings_(settings), options_(std::move(options)), surfaceKind_(surface)
{
    setObjectName("designCanvas");
    setAccessibleName("Design canvas");
    stack_ = new QWidget;
    stack_->setObjectName("canvasStack");
    stack_->setMinimumSize(200, 150);
    // Surface, overlay and offer are in no layout; eventFilter() sizes them whenever the stack is
    // resized.
    stack_->installEventFilter(this);
    if (surfaceKind_ == CanvasSurfaceKind::gpu)
        surface_ = GLCanvasView::create(model_, stack_);
    // create() can yield null, and the CPU view then takes over. surfaceKind_ is corrected as
    // well, so it names the surface in use and not the one asked for.
    if (!surface_) {
        surfaceKind_ = CanvasSurfaceKind::cpu;
        surface_ = new CPUCanvasView(model_, stack_);
    }
    overlay_ = new CanvasOverlayView(model_, stack_);
    // Surface and overlay are siblings that cover the same area; the overlay must be on top to be
    // seen and to receive the pointer.
    overlay_->raise();
    buildThreadOffer();
    // The layers of the areas above the canvas (the selection's scale and rotate handles, the
    // underlay suggestions) lie over it, around the lettering overlay.
    if (model_->editor()) {
        CanvasAttachments::attach(CanvasAttachments::Stage::beneathLettering, attachmentPlace());
        // Text placement, the in-place entry, the baseline handles and the empty-design prompt.
        new LetteringPlacementOverlay(model_, overlay_, stack_);
        CanvasAttachments::attach(CanvasAttachments::Stage::aboveLettering, attachmentPlace());
    }
    // Playback keys never act while a text field (such as the smoothing field) has focus.
    installPlaybackKeyGuard();
    // Must come before buildStatusBar(), which looks at sewTime_ to decide between the estimate
    // button and the plain segment summary. Without an editor it is not created.
    if (model_->editor()) {
        sewTime_ = new SewTimeStatusModel(model_->editor(), settings_, poolExecutor(), this);
        connect(sewTime_, &SewTimeStatusModel::changed, this, &DesignCanvasWidget::refresh);
        auto followScene = [this] {
            if (auto scene = model_->scene())
                sewTime_->setSceneID(scene->id());
        };
        connect(model_, &DesignCanvasModel::changed, this, [followScene](DesignCanvasModel::Field field) {
            if (field == DesignCanvasModel::Field::scene)
                followScene();
        });
        // Called once by hand, since a scene that is already there will send no change signal.
        // With no scene yet, the ID is left as it is.
        followScene();
    }

    hovered_ = new QLabel;
    hovered_->setObjectName("hoveredStitch");
    hovered_->setContentsMargins(10, 0, 10, 0);
    hovered_->setForegroundRole(QPalette::PlaceholderText);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stack is the one row with a stretch factor, so it takes all the spare height and gives
    // up height when the hover line below opens.
    column->addWidget(stack_, 1);
    column->addWidget(divider(false));
    column->addWidget(strip(buildOptionsBar()));
    column->addWidget(divider(false));
    column->addWidget(strip(buildStatusBar()));
    column->addWidget(hovered_);

    connect(model_, &DesignCanvasModel::needsDisplay, this, &DesignCanvasWidget::refresh);
    if (settings_)
        connect(settings_, &SettingsStore::changed, this, &DesignCanvasWidget::refresh);
    // The first full fill of the controls. Calls that arrive earlier, while the bars are being
    // built, return at the check at the top of refresh().
    refresh();
}

// Collects what an attachment needs at each stage. The dialog service is made on first use and
// kept in options_, so all stages share one. viewMenu_ is assigned in buildStatusBar(), so the
// stages around the lettering overlay run before the menu button is created and must not rely on
// it.
CanvasAttachments::Place DesignCanvasWidget::attachmentPlace()
{
    if (!options_.dialogs)
        options_.dialogs = std::make_shared<QtDialogService>();
    return {.canvas = model_, .overlay = overlay_, .stack = stack_, .viewMenu = viewMenu_, .dialogs = options_.dialogs};
}

DesignCanvasWidget::~DesignCanvasWidget() = default;

// Creates the model and the widget together and makes the widget the model's owner. A caller that
// uses the constructor directly keeps the ownership of its model. Services the editor environment
// does not provide fall back to the thread pool and the system clock.
DesignCanvasWidget* DesignCanvasWidget::over(DesignEditorModel* editor, SettingsStore* settings, Options options,
                                             QWidget* parent)
{
    const auto services = EditorEnvironment::standard();
    auto* model = new DesignCanvasModel(editor, settings, services.executor ? services.executor : poolExecutor(),
                                        services.clock ? services.clock : systemClock());
    auto* canvas = new DesignCanvasWidget(model, preferredSurface(settings), settings, parent, std::move(options));
    // The model is the widget's last child: the views over it go first.
    model->setParent(canvas);
    // A window colour with a lightness under 128, the lower half of the 0 to 255 scale, counts as
    // dark. Without a parent there is no colour to go by and setDark() is not called.
    if (parent)
        canvas->setDark(parent->palette().color(QPalette::Window).lightness() < 128);
    return canvas;
}

// Hands out addresses of parts of the model, not copies, so they are valid no longer than the
// model itself.
void DesignCanvasWidget::publish(FocusScope& scope) const
{
    scope.publish(FocusScope::Key::canvas, &model_->canvas());
    scope.publish(FocusScope::Key::playback, &model_->playback());
}

// Null while the GL surface is in use, so callers have to check the result.
CPUCanvasView* DesignCanvasWidget::cpuView() const
{
    return qobject_cast<CPUCanvasView*>(surface_);
}

void DesignCanvasWidget::setDark(bool dark)
{
    dark_ = dark;
    if (auto* cpu = cpuView())
        cpu->setDark(dark);
    if (auto* gl = qobject_cast<GLCanvasView*>(surface_))
        gl->setDark(dark);
    overlay_->setDark(dark);
    // The tool icons have the ink colour painted into them and must be drawn again. The transport
    // icons follow in refresh(), which makes new ones on each call.
    rebuildToolStrip();
    refresh();
}

// Runs at every show, not just the first, so returning to this canvas calls the model again.
void DesignCanvasWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->showEditorInWorkspace();
}

void DesignCanvasWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStatusBar();
}

// Fits the bar in steps, giving up the least first: full estimate and tilt control, then the short
// estimate, then no tilt control. Each call starts again from the widest form, which is how the
// long label and the tilt control come back when the pane widens. Runs after each resize and at
// the end of refresh(), since new texts change the widths.
void DesignCanvasWidget::fitStatusBar()
{
    if (!statusBar_)
        return;
    // The layout caches its size hints, so it is activated before measuring; otherwise the width
    // from before the last text or visibility change could be used. The 16 is spare room: in a
    // pane 800 wide the bar fits up to a minimum width of 784.
    const auto fits = [this] {
        statusBar_->layout()->activate();
        return statusBar_->minimumSizeHint().width() + 16 <= width();
    };
    if (sewTime_ && sewTimeButton_)
        sewTimeButton_->setText(sewTime_->label());
    if (tiltBox_)
        tiltBox_->setVisible(true);
    if (!fits() && sewTime_ && sewTimeButton_)
        sewTimeButton_->setText(sewTime_->shortLabel());
    if (!fits() && tiltBox_)
        tiltBox_->setVisible(false);
    statusBar_->layout()->activate();
}

// Just observes the stack. The event goes on to the base class, so the stack still handles its own
// resize.
bool DesignCanvasWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stack_ && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

// Needs surface, overlay and offer to exist. The two views fill the stack. The offer first shrinks
// or grows to its current text and is then centred 10 below the top edge: 300 wide in a stack of
// 800 puts it at x = 250.
void DesignCanvasWidget::placeOverlays()
{
    surface_->setGeometry(stack_->rect());
    overlay_->setGeometry(stack_->rect());
    threadOffer_->adjustSize();
    threadOffer_->move((stack_->width() - threadOffer_->width()) / 2, 10);
}

void DesignCanvasWidget::buildThreadOffer()
{
    threadOffer_ = new QFrame(stack_);
    threadOffer_->setObjectName("threadMatchOffer");
    threadOffer_->setAutoFillBackground(true);
    // The object name in the selector keeps the rounded background on the frame itself; a bare
    // rule would also reach the labels and buttons inside it.
    threadOffer_->setStyleSheet("#threadMatchOffer { border-radius: 16px; background: palette(window); }");
    auto* row = rowIn(threadOffer_, 12, 8, 10);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon("paintpalette").pixmap(16, 16));
    row->addWidget(icon);
    threadOfferText_ = new QLabel;
    row->addWidget(threadOfferText_);
    auto* match = new QPushButton("Match to Chart…");
    connect(match, &QPushButton::clicked, this, [this] { model_->matchToChart(); });
    row->addWidget(match);
    auto* dismiss = new QToolButton;
    dismiss->setAutoRaise(true);
    dismiss->setIcon(symbolIcon("xmark"));
    dismiss->setAccessibleName("Dismiss thread matching offer");
    // Refreshes directly, so the offer disappears at once whether or not the model sends a signal.
    connect(dismiss, &QToolButton::clicked, this, [this] {
        model_->dismissThreadChartOffer();
        refresh();
    });
    row->addWidget(dismiss);
    threadOffer_->hide();
    threadOffer_->raise();
}

// Replaces all tool buttons, in the order availableCanvasTools() gives for the current writable
// state. refresh() matches buttons to tools by index, so toolButtons_ must keep exactly that
// order. Needs toolStrip_, so buildOptionsBar() creates the layout first.
void DesignCanvasWidget::rebuildToolStrip()
{
    for (auto* button : toolButtons_) {
        toolStrip_->removeWidget(button);
        delete button;
    }
    toolButtons_.clear();
    const QColor ink = palette().color(QPalette::ButtonText);
    int index = 0;
    for (CanvasTool tool : availableCanvasTools(model_->isWritable())) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("tool.") + str(rawValue(tool)));
        button->setIcon(canvasToolIcon(tool, ink));
        button->setIconSize(QSize(18, 18));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(QString::fromStdString(toolButtonTooltip(tool)));
        button->setAccessibleName(QString::fromStdString(toolAccessibilityLabel(tool)));
        connect(button, &QToolButton::clicked, this, [this, tool] { model_->setCurrentTool(tool); });
        offerWhenAvailable(button, canvasToolAvailable(tool));
        // Inserted at a running index from 0, which keeps the tool title, already in the layout,
        // behind the last button.
        toolStrip_->insertWidget(index++, button);
        toolButtons_.push_back(button);
    }
}

QWidget* DesignCanvasWidget::buildOptionsBar()
{
    auto* bar = new QWidget;
    bar->setObjectName("toolOptionsBar");
    auto* row = rowIn(bar, 10, 6, 10);

    auto* stripBox = new QWidget;
    stripBox->setAccessibleName("Canvas tools");
    toolStrip_ = rowIn(stripBox, 0, 0, 2);
    toolTitle_ = new QLabel;
    toolTitle_->setForegroundRole(QPalette::PlaceholderText);
    toolTitle_->setContentsMargins(6, 0, 0, 0);
    toolStrip_->addWidget(toolTitle_);
    rebuildToolStrip();
    row->addWidget(stripBox);

    smoothing_ = new QLineEdit;
    smoothing_->setObjectName("smoothing");
    smoothing_->setPlaceholderText("Smoothing (mm)");
    smoothing_->setToolTip("Path simplification tolerance in millimetres");
    smoothing_->setFixedWidth(65);
    smoothing_->setValidator(new QDoubleValidator(smoothing_));
    // Runs on Return or when the field loses focus, not on every key. The text is read in the same
    // locale that refresh() writes it in, so "0,5" means 0.5 where the comma is the decimal sign.
    // Text that is no number leaves the tolerance unchanged.
    connect(smoothing_, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double value = QLocale().toDouble(smoothing_->text(), &ok);
        if (ok)
            model_->setSketchTolerance(value);
    });
    row->addWidget(smoothing_);

    knifePicker_ = new QWidget;
    knifePicker_->setAccessibleName("Knife cut shape");
    knifePicker_->setToolTip("Straight cuts along a line through the whole fill. Freehand follows your stroke.");
    auto* knifeRow = rowIn(knifePicker_, 0, 0, 0);
    knifeStraight_ = segment("Straight", knifePicker_);
    knifeFreehand_ = segment("Freehand", knifePicker_);
    knifeRow->addWidget(knifeStraight_);
    knifeRow->addWidget(knifeFreehand_);
    knifePicker_->setFixedWidth(150);
    // Listens to clicked and not to toggled: setChecked() in refresh() does not emit clicked, so
    // an update from the model cannot come back as a choice. The unit buttons work the same way.
    connect(knifeStraight_, &QToolButton::clicked, this, [this] { model_->setKnifeFreehand(false); });
    connect(knifeFreehand_, &QToolButton::clicked, this, [this] { model_->setKnifeFreehand(true); });
    row->addWidget(knifePicker_);

    insertCurve_ = new QPushButton("Insert Default Curve");
    insertCurve_->setToolTip("Insert an editable cubic run and switch to the Nodes tool to shape it.");
    connect(insertCurve_, &QPushButton::clicked, this, [this] { model_->insertDefaultCurve(); });
    row->addWidget(insertCurve_);

    measurementLabel_ = new QLabel;
    measurementLabel_->setObjectName("measurement");
    row->addWidget(measurementLabel_);
    clearMeasurement_ = new QPushButton("Clear");
    connect(clearMeasurement_, &QPushButton::clicked, this, [this] { model_->setMeasurement(std::nullopt); });
    row->addWidget(clearMeasurement_);
    measureHint_ = new QLabel("Drag between two points");
    measureHint_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(measureHint_);
    row->addStretch(1);

    auto* units = new QWidget;
    units->setAccessibleName("Units");
    auto* unitRow = rowIn(units, 0, 0, 0);
    unitMM_ = segment("mm", units);
    unitIn_ = segment("in", units);
    unitRow->addWidget(unitMM_);
    unitRow->addWidget(unitIn_);
    units->setFixedWidth(85);
    connect(unitMM_, &QToolButton::clicked, this, [this] { model_->setMeasurementUnit(MeasurementUnit::millimetres); });
    connect(unitIn_, &QToolButton::clicked, this, [this] { model_->setMeasurementUnit(MeasurementUnit::inches); });
    row->addWidget(units);

    designSize_ = new QLabel;
    designSize_->setObjectName("designSize");
    row->addWidget(designSize_);
    row->addWidget(new ContextHelpButton(HelpTopic::canvas, true, bar));
    return bar;
}

QWidget* DesignCanvasWidget::buildStatusBar()
{
    auto* bar = new QWidget;
    bar->setObjectName("statusBar");
    statusBar_ = bar;
    auto* row = rowIn(bar, 10, 6, 10);

    auto* transport = new QWidget;
    transport->setAccessibleName("Playback");
    auto* transportRow = rowIn(transport, 0, 0, 6);
    // The index is the only link between a button and its action, so transportButtons() and
    // pressTransportButton() have to agree on the order. refresh() also indexes transport_ with
    // that list, which must therefore hold no more than five entries.
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setIconSize(QSize(14, 14));
        connect(button, &QToolButton::clicked, this, [this, i] { pressTransportButton(model_->playback(), i); });
        transportRow->addWidget(button);
        transport_.push_back(button);
    }
    row->addWidget(transport);

    position_ = new QSlider(Qt::Horizontal);
    position_->setAccessibleName("Stitch position");
    position_->setMinimumWidth(100);
    position_->setMaximumWidth(420);
    // Seeks only when the value differs from the playback position, so a slider that merely caught
    // up with playback does not seek again.
    connect(position_, &QSlider::valueChanged, this, [this](int value) {
        if (value != model_->playback().position())
            model_->playback().seek(value);
    });
    row->addWidget(position_, 1);
    positionText_ = new QLabel;
    positionText_->setAccessibleName("Playback position");
    positionText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    positionText_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(positionText_);
    speed_ = new QComboBox;
    speed_->setAccessibleName("Speed");
    // The entries follow allSpeeds, and the handler maps the chosen index back through it.
    // refresh() selects by the numeric value of the speed, so each speed's value must equal its
    // place in allSpeeds. The activated signal comes from a user's choice and not from
    // setCurrentIndex(), so no signal blocker is needed there.
    for (auto speed : PlaybackModel::allSpeeds)
        speed_->addItem(str(PlaybackModel::title(speed)));
    speed_->setFixedWidth(84);
    connect(speed_, &QComboBox::activated, this,
            [this](int index) { model_->playback().setSpeed(PlaybackModel::allSpeeds[std::size_t(index)]); });
    row->addWidget(speed_);
    row->addWidget(divider(true));

    if (model_->editor()) {
        density_ = new QCheckBox("Density");
        density_->setToolTip("Show estimated stitch concentration and overlap. Use Checks for explanations; the "
                             "overlay does not change stitches.");
        connect(density_, &QCheckBox::toggled, this, [this](bool on) { model_->workspace().setShowDensity(on); });
        row->addWidget(density_);
    }

    viewMenu_ = new QToolButton;
    viewMenu_->setObjectName("viewOptionsMenu");
    viewMenu_->setText("View");
    viewMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    viewMenu_->setIcon(symbolIcon("eye"));
    viewMenu_->setPopupMode(QToolButton::InstantPopup);
    viewMenu_->setAutoRaise(true);
    viewMenu_->setToolTip("Background fabric, jumps, rulers, artwork and the Sequence panel.");
    auto* menu = new QMenu(viewMenu_);
    // The menu is filled anew each time it opens, so its check marks and titles show the workspace
    // as it is at that moment and refresh() need not touch them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        auto& ws = model_->workspace();
        auto* background = menu->addMenu("Background");
        // Makes the backgrounds exclusive. Neutral grey stands for no fabric at all, hence checked
        // when fabric() is empty.
        auto* group = new QActionGroup(background);
        auto* grey = background->addAction("Neutral grey");
        grey->setCheckable(true);
        grey->setChecked(!ws.fabric());
        group->addAction(grey);
        connect(grey, &QAction::triggered, this, [this] { model_->workspace().setFabric(std::nullopt); });
        for (auto preset : render::allFabricPresets) {
            auto* action = background->addAction(fabricTitle(preset));
            action->setCheckable(true);
            action->setChecked(ws.fabric() == preset);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, preset] { model_->workspace().setFabric(preset); });
        }
        auto* jumps = menu->addAction("Jumps");
        jumps->setCheckable(true);
        // Set before the signal is connected, so that filling the menu does not write the value
        // back to the workspace. The rulers entry keeps the same order.
        jumps->setChecked(ws.showJumps());
        connect(jumps, &QAction::toggled, this, [this](bool on) { model_->workspace().setShowJumps(on); });
        auto* rulers = menu->addAction("Rulers");
        rulers->setCheckable(true);
        rulers->setChecked(ws.showRulers());
        connect(rulers, &QAction::toggled, this, [this](bool on) { model_->workspace().setShowRulers(on); });
        if (model_->editor()) {
            menu->addSeparator();
            auto* artwork = menu->addAction("Artwork…");
            connect(artwork, &QAction::triggered, this, [this] { model_->setShowArtwork(!model_->showArtwork()); });
            offerWhenAvailable(artwork, ControlTargets::available(ControlTarget::artworkPanel));
            auto* sequence = menu->addAction(ws.showSequence() ? "Hide Sequence Panel" : "Show Sequence Panel");
            // The key (Ctrl+Alt+0) belongs to the View menu's command, which works wherever the
            // window is; here it is only shown.
            sequence->setShortcut(QKeySequence(QString::fromStdString(linuxShortcut("⌥⌘0"))));
            // Limits the shortcut to its own widget. With a window-wide context Qt would see two
            // matching shortcuts, call them ambiguous and trigger neither.
            sequence->setShortcutContext(Qt::WidgetShortcut);
            connect(sequence, &QAction::triggered, this,
                    [this] { model_->workspace().setShowSequence(!model_->workspace().showSequence()); });
        }
    });
    viewMenu_->setMenu(menu);
    row->addWidget(viewMenu_);
    // Comes after setMenu(), so the button already has its menu. That menu is cleared at every
    // opening: entries added just once would vanish, so they have to be added on aboutToShow, in a
    // slot connected after the one above, which then runs later.
    CanvasAttachments::attach(CanvasAttachments::Stage::viewMenu, attachmentPlace());

    rulerNote_ = new QLabel("Rulers need 0° tilt");
    rulerNote_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(rulerNote_);
    row->addStretch(1);

    // Exactly one of the two is created: the estimate button with an editor, the segment and
    // colour summary without one. refresh() and fitStatusBar() rely on the button existing
    // whenever sewTime_ does.
    if (sewTime_) {
        sewTimeButton_ = new QToolButton;
        sewTimeButton_->setObjectName("sewTimeEstimate");
        sewTimeButton_->setAutoRaise(true);
        sewTimeButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(sewTimeButton_, &QToolButton::clicked, this, [this] { sewTime_->click(); });
        row->addWidget(sewTimeButton_);
    } else {
        segmentsText_ = new QLabel;
        segmentsText_->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(segmentsText_);
    }

    auto* tiltBox = new QWidget;
    tiltBox_ = tiltBox;
    tiltBox->setToolTip("3D tilt (Ctrl+Shift+T toggles 45°)");
    auto* tiltRow = rowIn(tiltBox, 0, 0, 6);
    auto* tiltIcon = new QLabel;
    tiltIcon->setPixmap(symbolIcon("rotate.3d", palette().color(QPalette::PlaceholderText)).pixmap(16, 16));
    tiltRow->addWidget(tiltIcon);
    tilt_ = new QSlider(Qt::Horizontal);
    tilt_->setRange(0, 75);
    tilt_->setFixedWidth(90);
    tilt_->setAccessibleName("3D tilt");
    // The slider holds whole degrees while the stored tilt can have a fraction. Comparing whole
    // degrees keeps a tilt of 44.6 from being replaced by 44 when the slider reports 44.
    connect(tilt_, &QSlider::valueChanged, this, [this](int value) {
        if (int(model_->canvas().storedTilt()) != value)
            model_->canvas().setTilt(value);
    });
    tiltRow->addWidget(tilt_);
    tiltText_ = new QLabel;
    tiltText_->setFixedWidth(30);
    tiltText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tiltText_->setForegroundRole(QPalette::PlaceholderText);
    tiltRow->addWidget(tiltText_);
    row->addWidget(tiltBox);

    // refresh() takes a non-null zoom_ to mean that everything is built. Controls that refresh()
    // uses without a check of their own must therefore be created before this one.
    zoom_ = new QToolButton;
    zoom_->setObjectName("zoomReadout");
    zoom_->setAccessibleName("Zoom");
    zoom_->setPopupMode(QToolButton::InstantPopup);
    zoom_->setAutoRaise(true);
    zoom_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* zoomMenu = new QMenu(zoom_);
    connect(zoomMenu->addAction("Zoom to Fit"), &QAction::triggered, this, [this] { model_->canvas().requestFit(); });
    connect(zoomMenu->addAction("Actual Size"), &QAction::triggered, this, [this] { model_->canvas().actualSize(); });
    zoomMenu->addSeparator();
    for (int preset : zoomPresets)
        connect(zoomMenu->addAction(QString::number(preset) + " %"), &QAction::triggered, this,
                [this, preset] { model_->canvas().setZoom(preset); });
    zoom_->setMenu(zoomMenu);
    row->addWidget(zoom_);
    return bar;
}

// Brings every control in line with the model, from scratch and without tracking what changed, so
// it can be called at any time and any number of times. Handlers on toggled or valueChanged are
// held off with signal blockers while their control is set.
void DesignCanvasWidget::refresh()
{
    if (!zoom_)
        return; // still being built
    const QColor ink = palette().color(QPalette::ButtonText);
    // Tool strip.
    const CanvasTool current = model_->currentTool();
    const auto offered = availableCanvasTools(model_->isWritable());
    // A change of the writable state can change the number of tools on offer. After the rebuild
    // both lists have the same length, which the index loop below needs.
    if (offered.size() != toolButtons_.size())
        rebuildToolStrip();
    for (std::size_t i = 0; i < toolButtons_.size(); ++i)
        toolButtons_[i]->setChecked(offered[i] == current);
    toolTitle_->setText(str(title(current)));
    // Tool settings.
    const bool writable = model_->isWritable();
    const auto sketch = model_->sketchTool();
    smoothing_->setVisible(writable && (sketch == SketchTool::run || sketch == SketchTool::fill));
    // While the user is typing, the field is left alone; a refresh caused by playback, for
    // example, would otherwise overwrite a half-typed number.
    if (!smoothing_->hasFocus())
        smoothing_->setText(QLocale().toString(model_->sketchTolerance()));
    knifePicker_->setVisible(writable && sketch == SketchTool::knife);
    // Order does not matter in this pair. Qt ignores unchecking the checked button of an exclusive
    // group, and checking the other one then unchecks it, so going from Straight to Freehand takes
    // effect on the second line.
    knifeStraight_->setChecked(!model_->knifeFreehand());
    knifeFreehand_->setChecked(model_->knifeFreehand());
    insertCurve_->setVisible(writable && sketch == SketchTool::curve);
    const auto& measurement = model_->measurement();
    measurementLabel_->setVisible(measurement.has_value());
    clearMeasurement_->setVisible(measurement.has_value());
    if (measurement)
        measurementLabel_->setText(QString::fromStdString(measurementText(*measurement, model_->measurementUnit())));
    measureHint_->setVisible(!measurement && model_->measureEnabled());
    unitMM_->setChecked(model_->measurementUnit() == MeasurementUnit::millimetres);
    unitIn_->setChecked(model_->measurementUnit() == MeasurementUnit::inches);
    designSize_->setText(model_->sewnSizeText());
    designSize_->setAccessibleName("Design size: " + model_->sewnSizeText());

    // Status bar.
    const auto& playback = model_->playback();
    const auto buttons = transportButtons(playback.position(), playback.count(), playback.isPlaying());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        transport_[i]->setIcon(canvasIcon(buttons[i].symbol.toStdString(), ink));
        transport_[i]->setToolTip(buttons[i].help);
        transport_[i]->setAccessibleName(buttons[i].accessibilityLabel);
        transport_[i]->setEnabled(buttons[i].enabled);
    }
    {
        // Without the blocker, a shorter design would cause a seek: with the slider at 300,
        // setRange(0, 200) clamps it to 200 and emits that value before the real position is set.
        // An empty design keeps a range of 0 to 1, and the slider is disabled.
        const QSignalBlocker block(position_);
        position_->setRange(0, int(std::max<std::int64_t>(playback.count(), 1)));
        position_->setValue(int(playback.position()));
        position_->setEnabled(playback.count() != 0);
        position_->setAccessibleDescription(QString::number(playback.position()) + " of " +
                                            QString::number(playback.count()));
    }
    positionText_->setText(playbackPositionText(playback.position(), playback.count()));
    // Wide enough for the longest position of this design, so no digit is ever cut.
    const QString widest = playbackPositionText(playback.count(), playback.count());
    // Adds a tenth and 8 more to the measured text, with a floor of 96: a text 100 wide gives 110
    // + 8 = 118, while one 70 wide gives 85 and so 96. The width depends on the stitch count and
    // not on the position, so the controls beside it stay still during playback.
    positionText_->setFixedWidth(std::max(96, positionText_->fontMetrics().horizontalAdvance(widest) * 11 / 10 + 8));
    speed_->setCurrentIndex(int(playback.speed()));
    if (density_) {
        const QSignalBlocker block(density_);
        density_->setChecked(model_->workspace().showDensity());
    }
    // Rulers are switched on but the view is tilted: the note tells why they are not of use until
    // the tilt is back at 0.
    rulerNote_->setVisible(model_->workspace().showRulers() && model_->canvas().storedTilt() != 0);
    if (sewTime_) {
        sewTimeButton_->setToolTip(sewTime_->label() + "\n" + sewTime_->helpText());
        sewTimeButton_->setEnabled(sewTime_->canConfigure());
    } else if (segmentsText_) {
        const auto scene = model_->scene();
        segmentsText_->setText(sceneSummaryText(scene ? std::int64_t(scene->segments().size()) : 0,
                                                scene ? std::int64_t(scene->colors().size()) : 0));
    }
    const float degrees = model_->canvas().storedTilt();
    {
        const QSignalBlocker block(tilt_);
        tilt_->setValue(int(degrees));
    }
    tilt_->setAccessibleDescription(tiltDegreesText(degrees) + " degrees");
    tiltText_->setText(tiltDegreesText(degrees) + "°");
    zoom_->setText(zoomPercentText(model_->canvas().camera().zoomPercent));
    zoom_->setAccessibleDescription(zoom_->text());

    surface_->setAccessibleDescription(model_->accessibilityValue());
    overlay_->setAccessibleDescription(model_->accessibilityHint());
    const auto offer = model_->threadChartOffer();
    if (offer)
        threadOfferText_->setText(threadOfferText(*offer));
    threadOffer_->setVisible(offer.has_value());
    // A new text changes the offer's width, so it is centred again here and does not wait for the
    // next resize of the stack.
    if (offer)
        placeOverlays();

    const auto& hover = model_->inspector().hover();
    hovered_->setText(hover ? stitchSummary(hover->info) : QString());
    // The line collapses to no height when no stitch is hovered, and the stack gets the 16 back.
    hovered_->setFixedHeight(hover ? 16 : 0);
    // Comes last because it measures the bar with the texts and visibility set above, and it alone
    // sets the estimate button's text.
    fitStatusBar();
}

} // namespace qm

#include "moc_DesignCanvasWidget.cpp"
