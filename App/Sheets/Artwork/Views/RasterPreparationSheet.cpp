/*
 * Turns a raster image into stitch objects, either as flat colour regions or as layered photo
 * threads, and registers both artwork sheets and the artwork panel with the application. The
 * controls for both modes are built once, and the mode decides which group is visible; width,
 * angle and palette lock are shared through one model. Input goes to the model's setters, and its
 * changed signal runs a refresh that rewrites the sheet. Closing also goes through the model:
 * cancelling only tells the model, and the window finishes when the model requests it.
 * Registration and unregistration use the same keys and must be kept in step.
 */
#include "App/Sheets/Artwork/Views/RasterPreparationSheet.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "App/Canvas/Views/CanvasAttachments.h"
#include "App/Help/HelpTopic.h"
#include "App/Kit/ControlTargets.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Icons.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Artwork/RasterPreparationModel.h"
#include "App/Sheets/Artwork/Views/ArtworkPanel.h"
#include "App/Sheets/Artwork/Views/AssistedTraceSheet.h"

namespace qm {

namespace {

// These help and footer texts come in pairs, one per mode; refresh picks the matching one each
// time.
constexpr const char* rasterColorHelp =
    "Review color reduction and regions before digitizing. Create editable fills using the reviewed regions. Images "
    "are sampled to at most 256 × 256 pixels; cleanup sizes refer to that sampled image.";
constexpr const char* rasterPhotoHelp =
    "For photographs and shaded art. Each thread is sewn in layers whose row spacing lays just enough thread for the "
    "tone, so threads mix with each other and the fabric. Layers remain editable fills or optional satin columns.";
constexpr const char* rasterColorFooter = "Uses the active fabric preset. Boundaries are the artwork's own, smoothed as set "
                                    "above. Thin single strips can become satin; everything else is a fill.";
constexpr const char* rasterPhotoFooter = "Photo coverage controls each tone. Fabric presets leave these layers unchanged; "
                                    "use Object Properties to adjust or convert them.";

QLabel* rasterHeadline(const QString& text)
{
    auto* label = new QLabel(text);
    // Changes only the weight of a copied font, so the headline keeps the label's own family and
    // size.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// "label … [field]" with a number field of the given width.
QWidget* rasterFieldRow(const QString& label, QLineEdit* field, int width)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addStretch(1);
    field->setFixedWidth(width);
    // Adding the field makes it a child of the row, so hiding or disabling the returned row covers
    // both label and field. The callers use this to switch whole rows.
    layout->addWidget(field);
    return row;
}

// "Title: n" rasterStepper row.
QSpinBox* rasterStepper(QVBoxLayout* column, const QString& prefix, const QString& suffix, int low, int high)
{
    auto* box = new QSpinBox;
    // A spin box starts at 0, so a range of 2 to 8 raises it to 2 here. Callers connect their
    // handlers after this function returns, which keeps that jump from reaching the model.
    box->setRange(low, high);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    // The spoken name is the prefix without its outer spaces: "Threads: " becomes "Threads:".
    box->setAccessibleName(prefix.trimmed());
    column->addWidget(box);
    return box;
}

// Empties the layout so that it can be filled again; the layout itself stays in place.
void clearPaletteRows(QVBoxLayout* layout)
{
    // takeAt hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop.
    while (auto* item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the row needs its own call.
        // deleteLater puts the deletion off until control is back in the event loop.
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Rebuilds the list from nothing instead of comparing it with the old one, so rows cannot outlive
// the palette they came from. An empty palette leaves an empty layout.
void fillPaletteRows(QVBoxLayout* layout, const std::vector<ColorStop>& palette)
{
    clearPaletteRows(layout);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const auto& entry = palette[i];
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* swatch = new QLabel;
        QPixmap square(16, 16);
        square.fill(QColor(entry.rgb.r, entry.rgb.g, entry.rgb.b));
        swatch->setPixmap(square);
        line->addWidget(swatch);
        // An entry without a name is numbered from one: the entry at index 0 reads "Color 1".
        line->addWidget(new QLabel(entry.name ? QString::fromStdString(*entry.name)
                                              : QString("Color %1").arg(i + 1)));
        // The code is shown only for colours that carry a thread; other rows end after the name.
        if (entry.thread) {
            auto* code = new QLabel(QString::fromStdString(entry.thread->code));
            code->setForegroundRole(QPalette::PlaceholderText);
            line->addWidget(code);
        }
        line->addStretch(1);
        layout->addWidget(row);
    }
}

} // namespace

// Creates the source row, the mode switch, the scrolled review area and the create button, in that
// order from the top. Texts and visibility are left to refresh, so many labels start empty.
RasterPreparationSheet::RasterPreparationSheet(RasterPreparationModel* model, std::shared_ptr<DialogService> dialogs,
                                               QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model), dialogs_(std::move(dialogs))
{
    setObjectName("RasterPreparationSheet");
    auto* column = sheetKit::frame(this, RasterPreparationModel::title, HelpTopic::digitizing, 770, 12);
    auto* m = model_;

    auto* source = new QHBoxLayout;
    auto* choose = new QPushButton("Choose Artwork…");
    choose->setObjectName("chooseArtwork");
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &RasterPreparationSheet::chooseArtwork);
    source->addWidget(choose);
    name_ = new QLabel;
    name_->setObjectName("rasterSourceName");
    source->addWidget(name_);
    source->addStretch(1);
    spinner_ = new QProgressBar;
    // A range from 0 to 0 makes Qt show a busy animation instead of a percentage, since no
    // progress figure is available.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(60, 10);
    spinner_->setTextVisible(false);
    spinner_->setAccessibleName("Preparing");
    source->addWidget(spinner_);
    column->addLayout(source);

    auto* picker = new QWidget;
    picker->setAccessibleName("Digitizing mode");
    picker->setFixedWidth(360);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    // A button group is exclusive by default, so exactly one of the two modes stays pressed once
    // one has been chosen.
    mode_ = new QButtonGroup(this);
    int index = 0;
    for (const char* title : {"Color regions", "Photo (shaded layers)"}) {
        auto* button = new QPushButton(title);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setObjectName(index == 0 ? "colorRegionsMode" : "photoMode");
        // The id doubles as the mode: 0 is colour regions and 1 is photo. The click handler and
        // refresh both rely on this order of titles.
        mode_->addButton(button, index++);
        pickerRow->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked, so refresh can press a button without
    // switching the mode again.
    connect(mode_, &QButtonGroup::idClicked, this, [m](int id) { m->setPhotoMode(id == 1); });
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel("Mode"));
    modeRow->addWidget(picker);
    modeRow->addStretch(1);
    column->addLayout(modeRow);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("rasterReview");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is always present keeps the usable width constant when the two modes
    // differ in height. The content needs 330 + 18 + 350 for the columns and 8 for the margin, 706
    // of the sheet's 770.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* review = new QWidget;
    auto* reviewColumn = new QVBoxLayout(review);
    reviewColumn->setContentsMargins(0, 0, 8, 0);
    reviewColumn->setSpacing(16);
    modeHelp_ = sheetKit::note("", false);
    reviewColumn->addWidget(modeHelp_);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(18);
    // This column holds the widgets for each state at once: image, busy indicator, placeholder and
    // captions. refresh shows the set that applies.
    previewColumn_ = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewColumn_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    previewImage_ = new QLabel;
    previewImage_->setObjectName("rasterPreview");
    previewImage_->setFixedSize(320, 280);
    previewImage_->setAlignment(Qt::AlignCenter);
    previewImage_->setAutoFillBackground(true);
    previewImage_->setBackgroundRole(QPalette::Base);
    // The border takes one pixel on each side, which leaves 318 × 278 of the 320 × 280 label;
    // refresh scales the preview to that size.
    previewImage_->setStyleSheet("border: 1px solid grey;");
    previewLayout->addWidget(previewImage_);
    working_ = new QProgressBar;
    working_->setRange(0, 0);
    working_->setFixedWidth(200);
    previewLayout->addWidget(working_, 0, Qt::AlignHCenter);
    workingText_ = new QLabel;
    workingText_->setObjectName("rasterWorking");
    workingText_->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(workingText_);
    placeholderSymbol_ = new QLabel;
    placeholderSymbol_->setObjectName("rasterPlaceholderSymbol");
    placeholderSymbol_->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(placeholderSymbol_);
    placeholderTitle_ = rasterHeadline("");
    placeholderTitle_->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(placeholderTitle_);
    placeholderText_ = sheetKit::note("", true);
    placeholderText_->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(placeholderText_);
    firstCaption_ = sheetKit::note("", true);
    firstCaption_->setObjectName("rasterPreviewCaption");
    previewLayout->addWidget(firstCaption_);
    secondCaption_ = sheetKit::note("", true);
    secondCaption_->setObjectName("rasterPreviewStatistics");
    previewLayout->addWidget(secondCaption_);
    previewColumn_->setFixedWidth(330);
    columns->addWidget(previewColumn_, 0, Qt::AlignTop);
    // settingsPanel() also assigns many of the member pointers that refresh reads, so it has to
    // run before the first refresh.
    columns->addWidget(settingsPanel(), 0, Qt::AlignTop);
    columns->addStretch(1);
    reviewColumn->addLayout(columns);
    reviewColumn->addStretch(1);
    scroll->setWidget(review);
    column->addWidget(scroll, 1);

    failure_ = sheetKit::failureLine();
    failure_->setObjectName("rasterPreparationError");
    column->addWidget(failure_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    // One button serves both modes, and the mode is read at the moment of the press. The handler
    // returns false in either case; the Accepted result comes from the closeRequested connection
    // below.
    create_ = sheetKit::buttonRow(this, column, "Create Fills", "createRasterObjects", [m] {
        if (m->photoMode())
            m->createPhotoStitches();
        else
            m->createFills();
        return false;
    });
    footer_ = sheetKit::note("", true);
    column->addWidget(footer_);

    setFixedSize(770, 650);
    connect(model_, &RasterPreparationModel::changed, this, &RasterPreparationSheet::refresh);
    // done() ends the dialog directly. Going through reject() would not, because the override only
    // passes the request to the model.
    connect(model_, &RasterPreparationModel::closeRequested, this, [this] { done(QDialog::Accepted); });
    refresh();
}

// Builds the controls for both modes side by side in one panel. Each control reads and writes the
// model through small callbacks that hold the model pointer, so no setting is stored in the panel
// itself.
QWidget* RasterPreparationSheet::settingsPanel()
{
    auto* m = model_;
    auto* panel = new QWidget;
    panel->setObjectName("rasterSettings");
    panel->setFixedWidth(350);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(rasterHeadline("Stitch settings"));

    auto* stitch = new QVBoxLayout;
    stitch->setSpacing(12);
    auto* width = sheetKit::numberField("Raster fill width in mm", [m] { return m->widthMM(); },
                                        [m](double v) { m->setWidthMM(v); });
    width->setPlaceholderText("Artwork width");
    stitch->addWidget(rasterFieldRow("Width (mm)", width, 70));
    widthRange_ = sheetKit::note("", true);
    stitch->addWidget(widthRange_);
    // This field and the fill angle further down edit the same model value, so an angle entered in
    // one mode is also there in the other.
    auto* photoAngle = sheetKit::numberField("First thread's row angle in degrees", [m] { return m->angle(); },
                                             [m](double v) { m->setAngle(v); });
    photoAngle->setPlaceholderText("First thread's angle");
    photoAngle->setToolTip("Each further thread turns by 180° divided by the number of threads, so layers cross "
                           "instead of stacking.");
    photoAngleRow_ = rasterFieldRow("Angle (°)", photoAngle, 60);
    stitch->addWidget(photoAngleRow_);

    // Settings that concern only colour regions share this container, so one call in refresh hides
    // them all in photo mode.
    colorStitchGroup_ = new QWidget;
    auto* colorStitch = new QVBoxLayout(colorStitchGroup_);
    colorStitch->setContentsMargins(0, 0, 0, 0);
    colorStitch->setSpacing(12);
    auto* autoAngle =
        sheetKit::toggle("Auto angle", [m] { return m->autoAngle(); }, [m](bool on) { m->setAutoAngle(on); });
    autoAngle->setToolTip("Each fill's rows follow its own long axis. Off uses the angle beside it for everything.");
    colorStitch->addWidget(autoAngle);
    auto* fillAngle = sheetKit::numberField("Raster fill angle in degrees", [m] { return m->angle(); },
                                            [m](double v) { m->setAngle(v); });
    fillAngle->setPlaceholderText("Fill angle");
    // The whole row is kept, not just the field, so that the label is greyed out too while the
    // automatic angle is on.
    colorAngleField_ = rasterFieldRow("Angle (°)", fillAngle, 60);
    colorStitch->addWidget(colorAngleField_);
    colorStitch->addWidget(sheetKit::toggle("Contour fill", [m] { return m->contour(); },
                                            [m](bool on) { m->setContour(on); }));
    auto* satin = sheetKit::toggle("Narrow strips as satin", [m] { return m->satinNarrow(); },
                                   [m](bool on) { m->setSatinNarrow(on); });
    satin->setToolTip("A single thin strip up to 6 mm wide becomes a satin column with rails from its own edges. "
                      "Branching, holed or wide shapes stay fills.");
    colorStitch->addWidget(satin);
    auto* smoothRow = new QHBoxLayout;
    smoothRow->addWidget(new QLabel("Smooth edges"));
    smoothRow->addStretch(1);
    smoothingValue_ = new QLabel;
    smoothRow->addWidget(smoothingValue_);
    colorStitch->addLayout(smoothRow);
    smoothing_ = new QSlider(Qt::Horizontal);
    smoothing_->setObjectName("edgeSmoothing");
    // Nine positions of a quarter pixel each: position 3 means 0.75 px, and the largest, 8, means
    // 2 px. refresh multiplies by 4 to get back to the position.
    smoothing_->setRange(0, 8);
    smoothing_->setAccessibleName("Edge smoothing in pixels");
    smoothing_->setToolTip("Simplifies each traced boundary within this many sampled pixels, so diagonals stop being "
                           "staircases. Zero keeps every pixel step.");
    connect(smoothing_, &QSlider::valueChanged, this, [m](int v) { m->setSmoothing(v * 0.25); });
    colorStitch->addWidget(smoothing_);
    stitch->addWidget(colorStitchGroup_);
    column->addLayout(stitch);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    modeHeading_ = rasterHeadline("");
    column->addWidget(modeHeading_);

    colorGroup_ = new QWidget;
    auto* colors = new QVBoxLayout(colorGroup_);
    colors->setContentsMargins(0, 0, 0, 0);
    colors->setSpacing(14);
    // No starting value is set here, because refresh fills this box from the settings on each
    // change.
    colorCount_ = rasterStepper(colors, "Colors: up to ", "", 1, 16);
    connect(colorCount_, &QSpinBox::valueChanged, this, [m](int v) {
        // The settings are copied, changed in one place and handed back whole, so the other values
        // survive. Starting from a fresh copy on each change matters: a copy kept from earlier
        // would undo edits made since.
        auto s = m->settings();
        s.colorCount = v;
        m->setSettings(s);
    });
    merge_ = sheetKit::toggle("Merge look-alike colors and edge shades", [m] { return m->mergeSimilar(); },
                              [m](bool on) { m->setMergeSimilar(on); });
    merge_->setToolTip("Anti-aliased edges split one colour into several shades. Shades too close to tell apart, and "
                       "shades that are nothing but edge, become one thread. A small solid colour is kept.");
    colors->addWidget(merge_);
    // The photo group has a second toggle on the same model value, so locking the palette in one
    // mode locks it in the other.
    colorLock_ = sheetKit::toggle("Lock to current thread palette", [m] { return m->lockPalette(); },
                                  [m](bool on) { m->setLockPalette(on); });
    colors->addWidget(colorLock_);
    colors->addWidget(sheetKit::note("Palette lock preserves your thread names/codes; matches use RGB distance. "
                                     "Available for 1–32 colors."));
    colors->addWidget(sheetKit::toggle("Denoise (3 × 3 median)", [m] { return m->settings().denoise; }, [m](bool on) {
        auto s = m->settings();
        s.denoise = on;
        m->setSettings(s);
    }));
    auto* minimum = rasterStepper(colors, "Minimum region: ", " px", 1, 1000);
    // Unlike the colour count, this box is filled only once, here, and refresh leaves it alone.
    // The value is set before the handler is connected, so opening the sheet does not count as an
    // edit.
    minimum->setValue(static_cast<int>(m->settings().minimumRegionPixels));
    connect(minimum, &QSpinBox::valueChanged, this, [m](int v) {
        auto s = m->settings();
        s.minimumRegionPixels = v;
        m->setSettings(s);
    });
    // The range starts at 0, where the region size above starts at 1, so a limit of no pixels at
    // all can be chosen.
    auto* holes = rasterStepper(colors, "Fill holes up to: ", " px", 0, 1000);
    // Set once before connecting, like the region size; a value above 1000 would be shown as 1000.
    holes->setValue(static_cast<int>(m->settings().maximumHolePixels));
    connect(holes, &QSpinBox::valueChanged, this, [m](int v) {
        auto s = m->settings();
        s.maximumHolePixels = v;
        m->setSettings(s);
    });
    colors->addWidget(sheetKit::note("Tiny regions join the colour around them; a speck touching nothing coloured is "
                                     "dropped. Only fully enclosed transparent holes surrounded by one color are "
                                     "filled; image edges remain open. Pixels below 50% opacity are ignored."));
    // Starts empty; showPalette() fills it with one row per colour after a preparation.
    colorPalette_ = new QVBoxLayout;
    colorPalette_->setSpacing(4);
    colors->addLayout(colorPalette_);
    column->addWidget(colorGroup_);

    photoGroup_ = new QWidget;
    auto* photo = new QVBoxLayout(photoGroup_);
    photo->setContentsMargins(0, 0, 0, 0);
    photo->setSpacing(14);
    // Writes one photo option through a member pointer: copy the options, replace that member,
    // pass the whole set back. The handlers capture this helper by value, because it is a local
    // that is gone when they run.
    const auto option = [m](auto member, auto value) {
        auto o = m->photoOptions();
        o.*member = value;
        m->setPhotoOptions(o);
    };
    auto* continuous = sheetKit::toggle("Continuous gradients", [m] { return m->photoOptions().continuousCoverage; },
                                        [option](bool on) { option(&PhotoStitch::Options::continuousCoverage, on); });
    continuous->setToolTip("Retains unrounded source coverage in editable fills. Fine sewing spans approximate gradual "
                           "tone changes without stepped tone bands. Review trims and test sew the texture.");
    photo->addWidget(continuous);
    // Kept as a member because refresh disables it while continuous gradients are on, as it does
    // with the tone steps.
    satinTones_ = sheetKit::toggle("Use satin in narrow tone regions", [m] { return m->photoOptions().preferSatin; },
                                   [option](bool on) { option(&PhotoStitch::Options::preferSatin, on); });
    satinTones_->setToolTip("Pairs simple source contours into satin rails with tone-specific spacing. Complex or wide "
                            "regions remain fills. Test sew before production.");
    photo->addWidget(satinTones_);
    // The range alone puts this box at 2; the real count arrives with the first refresh, which
    // sets it with signals blocked.
    threads_ = rasterStepper(photo, "Threads: ", "", 2, 8);
    connect(threads_, &QSpinBox::valueChanged, this,
            [option](int v) { option(&PhotoStitch::Options::threadCount, std::int64_t(v)); });
    toneSteps_ = rasterStepper(photo, "Tone steps per thread: ", "", 2, 6);
    toneSteps_->setToolTip("More steps give smoother tone and more objects to sew. Continuous mode does not use tone "
                           "steps.");
    connect(toneSteps_, &QSpinBox::valueChanged, this,
            [option](int v) { option(&PhotoStitch::Options::toneSteps, std::int64_t(v)); });
    auto* fabricRow = new QHBoxLayout;
    fabricRow->addWidget(new QLabel("Fabric"));
    auto* fabric = new QComboBox;
    fabric->setObjectName("photoFabric");
    fabric->setAccessibleName("Fabric");
    for (const auto& choice : RasterPreparationModel::photoFabricChoices())
        fabric->addItem(choice.name);
    // Filling and selecting must come before the connection. The first item added to an empty
    // combo box becomes current, so a connected handler would set the fabric to index 0 before the
    // model's own choice had been read.
    fabric->setCurrentIndex(m->fabricIndex());
    // The position in the list is the value passed on, so items must stay in the order of
    // photoFabricChoices().
    connect(fabric, &QComboBox::currentIndexChanged, this, [m](int i) { m->setFabricIndex(i); });
    fabricRow->addWidget(fabric);
    fabricRow->addStretch(1);
    photo->addLayout(fabricRow);
    photo->addWidget(sheetKit::note("The fabric shows through wherever thread is sparse, so it is part of the picture. "
                                    "Light tones on white fabric are left unsewn."));
    photoLock_ = sheetKit::toggle("Lock to current thread palette", [m] { return m->lockPalette(); },
                                  [m](bool on) { m->setLockPalette(on); });
    photo->addWidget(photoLock_);
    photo->addWidget(sheetKit::note("Layers cross at different angles and can lay up to two layers of thread in dark "
                                    "blends. Check the density overlay and use a firm stabilizer."));
    // A separate list from the colour one, since the two modes have palettes of their own.
    photoPalette_ = new QVBoxLayout;
    photoPalette_->setSpacing(4);
    photo->addLayout(photoPalette_);
    column->addWidget(photoGroup_);
    return panel;
}

RasterPreparationSheet* RasterPreparationSheet::make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                                     QWidget* parent)
{
    return new RasterPreparationSheet(new RasterPreparationModel(&editor), std::move(dialogs), parent);
}

// Escape and the window's close button end up here as well. The base version is deliberately not
// called: the sheet stays open until the model emits closeRequested, whose handler calls done().
void RasterPreparationSheet::reject()
{
    model_->cancel();
}

void RasterPreparationSheet::showEvent(QShowEvent* event)
{
    // The base class handles the event first; only then is the waiting image loaded. A window can
    // be shown more than once, so this call may run more than once for one sheet.
    ModelSheet::showEvent(event);
    model_->loadPendingRaster();
}

void RasterPreparationSheet::chooseArtwork()
{
    // Without a dialog service the button has no effect.
    if (!dialogs_)
        return;
    const auto files =
        dialogs_->openFiles({.title = "Choose PNG, JPEG, TIFF or BMP artwork.",
                             .filters = {{"Raster artwork", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}},
                             .multiple = false});
    // The list is empty when the dialog was dismissed, and the current artwork then stays as it
    // is.
    if (!files.empty())
        model_->chooseFile(files.front());
}

// Rewrites the sheet from the model after each change, without tracking what changed. It works in
// two parts: first the settings, then the preview column, whose contents depend on mode, progress
// and results.
void RasterPreparationSheet::refresh()
{
    // Reading through a pointer to const keeps this method from calling a setter that could start
    // another change.
    const auto* m = model_;
    const bool photo = m->photoMode();
    // Lasts until the end of the method. It silences the group's signals but does not stop the
    // group from releasing the other button when one is checked.
    QSignalBlocker blockMode(mode_);
    mode_->button(photo ? 1 : 0)->setChecked(true);
    name_->setText(QString::fromStdString(m->name()));
    // This indicator also runs while objects are being created; the one in the preview column runs
    // only during a preparation.
    spinner_->setVisible(m->busy() || m->creating());
    modeHelp_->setText(photo ? rasterPhotoHelp : rasterColorHelp);
    footer_->setText(photo ? rasterPhotoFooter : rasterColorFooter);
    create_->setText(photo ? "Create Photo Stitches" : "Create Fills");
    create_->setEnabled(m->canCreate());

    // Only the hint changes; the width field is the same one in both modes.
    widthRange_->setText(photo ? "10–400 mm" : "0.1–1,000 mm");
    photoAngleRow_->setVisible(photo);
    colorStitchGroup_->setVisible(!photo);
    colorAngleField_->setEnabled(!m->autoAngle());
    modeHeading_->setText(photo ? "Photo layers" : "Color preparation");
    colorGroup_->setVisible(!photo);
    photoGroup_->setVisible(photo);
    {
        // Blocked because each setValue would otherwise call a setter and bring control back here.
        // A spin box also limits the value to its range, and that limited value would be written
        // to the model as if the user had entered it.
        QSignalBlocker a(smoothing_), b(colorCount_), c(threads_), d(toneSteps_);
        // A smoothing of 1.25 px gives position 5. Rounding guards against a product that lies
        // just under a whole number.
        smoothing_->setValue(static_cast<int>(std::lround(m->smoothing() * 4)));
        colorCount_->setValue(static_cast<int>(m->settings().colorCount));
        threads_->setValue(static_cast<int>(m->photoOptions().threadCount));
        toneSteps_->setValue(static_cast<int>(m->photoOptions().toneSteps));
    }
    // Three significant digits without trailing zeros: 0.75 reads "0.75 px" and 1.0 reads "1 px",
    // with the decimal mark of the user's locale.
    smoothingValue_->setText(QLocale().toString(m->smoothing(), 'g', 3) + " px");
    // The slider's value as a screen reader speaks it.
    smoothing_->setAccessibleDescription(QString::asprintf("%lf", m->smoothing()) + " pixels");
    // A locked palette rules out choosing the number of colours or threads or merging colours, so
    // the three controls for that are greyed out together.
    colorCount_->setEnabled(!m->lockPalette());
    merge_->setEnabled(!m->lockPalette());
    colorLock_->setEnabled(m->canLockPalette());
    photoLock_->setEnabled(m->canLockPalette());
    threads_->setEnabled(!m->lockPalette());
    // Continuous coverage does without tone steps and satin regions, so both controls are greyed
    // out but keep their values.
    toneSteps_->setEnabled(!m->photoOptions().continuousCoverage);
    satinTones_->setEnabled(!m->photoOptions().continuousCoverage);
    showPalette();

    // The preview column: the photo plan, working, the prepared regions, a problem, or empty.
    const QImage& preview = m->preview();
    // A preview counts only with a result of the current mode, so an image left from the other
    // mode is not labelled wrongly. The two flags cannot both be true, because each requires a
    // different mode.
    const bool planned = photo && m->photo() && !preview.isNull();
    const bool regions = !photo && m->result() && !preview.isNull();
    // A message is treated as a preparation problem only if artwork has been loaded. Without
    // artwork the column keeps its invitation to choose some, and the message appears only in the
    // failure line.
    const auto problem = m->data() && m->message();
    // While a preparation runs the column shows its words and is drawn at half opacity.
    if (m->busy() && !previewColumn_->graphicsEffect()) {
        // Created only if the column has no effect yet, so repeated refreshes during one
        // preparation reuse it. The column owns the effect and deletes it when it is replaced or
        // removed below.
        auto* faded = new QGraphicsOpacityEffect(previewColumn_);
        faded->setOpacity(0.5);
        previewColumn_->setGraphicsEffect(faded);
    } else if (!m->busy()) {
        previewColumn_->setGraphicsEffect(nullptr);
    }
    // Three states follow from the flags: with a preview, image and captions; busy without one,
    // the progress bar and its text; otherwise the placeholder. A preview that is still available
    // during a new preparation stays visible, only faded.
    previewImage_->setVisible(planned || regions);
    working_->setVisible(m->busy() && !planned && !regions);
    workingText_->setVisible(m->busy() && !planned && !regions);
    workingText_->setText(photo ? "Planning layers…" : "Preparing regions…");
    placeholderSymbol_->setVisible(!planned && !regions && !m->busy());
    placeholderTitle_->setVisible(!planned && !regions && !m->busy());
    placeholderText_->setVisible(!planned && !regions && !m->busy());
    firstCaption_->setVisible(planned || regions);
    secondCaption_->setVisible(planned || regions);
    if (planned || regions) {
        // Fits the image into the label inside its border and keeps its proportions: 256 × 128
        // becomes 318 × 159, limited by the width. The fast method does not blend neighbouring
        // pixels, so region edges stay sharp when enlarged.
        const QPixmap scaled = QPixmap::fromImage(preview).scaled(318, 278, Qt::KeepAspectRatio, Qt::FastTransformation);
        previewImage_->setPixmap(scaled);
    }
    if (planned) {
        // The plan is present here, since the flag tested it. The same numbers go into the
        // accessible name, because the picture alone tells a screen reader nothing.
        const auto& plan = *m->photo();
        previewImage_->setAccessibleName(QString("Planned photo layers, %1 threads, %2 layered objects")
                                             .arg(plan.palette.size())
                                             .arg(plan.objects.size()));
        firstCaption_->setText(QString("%1 × %2 cells of %3 mm · %4 objects")
                                   .arg(plan.width)
                                   .arg(plan.height)
                                   .arg(QString::asprintf("%.2f", plan.pitchMM))
                                   .arg(plan.objects.size()));
        secondCaption_->setText("Planned look: each thread's tone laid over the fabric. Sew a test before a finished "
                                "piece.");
    } else if (regions) {
        // Counts come straight from the result, so they describe the sampled image and not the
        // file the user chose.
        const auto& result = *m->result();
        previewImage_->setAccessibleName(QString("Prepared artwork, %1 color regions").arg(result.regions.size()));
        firstCaption_->setText(
            QString("%1 × %2 pixels · %3 regions").arg(result.width).arg(result.height).arg(result.regions.size()));
        secondCaption_->setText(QString("%1 pixels cleaned up · %2 hole pixels filled")
                                    .arg(result.removedPixels)
                                    .arg(result.filledPixels));
    } else if (problem) {
        placeholderTitle_->setText("Artwork could not be prepared");
        placeholderText_->setText("Review the message below, adjust settings or choose another image.");
        placeholderSymbol_->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(40, 40));
        // The symbol's name is stored beside the picture, because it cannot be read back from a
        // pixmap.
        placeholderSymbol_->setProperty("symbol", "exclamationmark.triangle");
    } else {
        placeholderTitle_->setText("Choose source artwork");
        placeholderText_->setText("PNG, JPEG, TIFF or BMP");
        placeholderSymbol_->setPixmap(symbolIcon("photo").pixmap(40, 40));
        placeholderSymbol_->setProperty("symbol", "photo");
    }
    working_->setAccessibleName(photo ? "Planning layers…" : "Preparing regions…");
    // The column is disabled as well as faded while a preparation runs.
    previewColumn_->setEnabled(!m->busy());

    // Shown whenever the model has a message, even beside a valid preview; the placeholder above
    // changes its wording only when there is no preview.
    const auto message = m->message();
    sheetKit::showFailure(failure_, message ? std::optional<QString>(QString::fromStdString(*message)) : std::nullopt);
    sheetKit::refreshFields(this);
}

// Fills both lists, including that of the hidden mode, so switching needs no extra step. A mode
// without a result gets an empty list, which also removes rows from an earlier one.
void RasterPreparationSheet::showPalette()
{
    fillPaletteRows(colorPalette_, model_->result() ? model_->result()->palette : std::vector<ColorStop>{});
    fillPaletteRows(photoPalette_, model_->photo() ? model_->photo()->palette : std::vector<ColorStop>{});
}

namespace {

// unregisterArtworkSheets() walks this list, so a sheet added to the registration below must be
// added here too.
constexpr EditorSheet artworkSheetFlags[] = {EditorSheet::rasterPreparation, EditorSheet::assistedTrace};

} // namespace

// Makes the artwork panel and the two sheets available to the rest of the application. The sheet
// factories each keep a shared copy of the dialog service, so it lives at least as long as they
// do.
void registerArtworkSheets(std::shared_ptr<DialogService> dialogs)
{
    // Every canvas hangs the artwork panel from its View menu and opens it itself; providing
    // the target enables View › Artwork….
    CanvasAttachments::add(CanvasAttachments::Stage::viewMenu, "artworkPanel",
                           [](const CanvasAttachments::Place& place) {
                               // The panel uses the dialog service that comes with its canvas, not
                               // the one passed to this function.
                               attachArtworkPanel(place.canvas, place.viewMenu, place.dialogs);
                           });
    ControlTargets::provide(ControlTarget::artworkPanel, [](const std::string&) {});
    // The factory runs per request and builds a new sheet with a new model for the editor in the
    // given context.
    EditorSheetCatalog::add(EditorSheet::rasterPreparation, [dialogs](const EditorSheetCatalog::Context& context) {
        return RasterPreparationSheet::make(context.editor, dialogs, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::assistedTrace, [dialogs](const EditorSheetCatalog::Context& context) {
        return AssistedTraceSheet::make(context.editor, dialogs, context.parent);
    });
}

// Replaces each registered entry with null under the key used to add it. The stage and the name
// "artworkPanel" must therefore match the registration exactly.
void unregisterArtworkSheets()
{
    ControlTargets::provide(ControlTarget::artworkPanel, nullptr);
    CanvasAttachments::add(CanvasAttachments::Stage::viewMenu, "artworkPanel", nullptr);
    for (const auto flag : artworkSheetFlags)
        EditorSheetCatalog::add(flag, nullptr);
}

} // namespace qm
