/*
 * Lays out the dialog that creates a stitch-derived footprint or edits a saved one, and keeps it
 * in step with its model. The constructor builds the form once, picking the create or edit widgets
 * by isCreating(), and the controls write to the model's draft through its setters or edit(). The
 * changed signals of the model and of its editor run refresh(), which reads the model again and
 * sets texts, visibility and enabled states. Widgets that belong to one mode stay null in the
 * other, so refresh() tests those pointers first.
 */
#include "App/Sheets/Editing/Views/FootprintPropertiesSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Editing/FootprintPropertiesModel.h"
#include "App/Sheets/Kit/Views/RegionPreview.h"

namespace qm {

namespace {

// fromStdString decodes UTF-8, so texts coming from the model have to be in that encoding.
QString footprintText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The close action captures the model parameter, because the base class is initialised before
// model_ has a value.
FootprintPropertiesSheet::FootprintPropertiesSheet(FootprintPropertiesModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("FootprintPropertiesSheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, FootprintPropertiesModel::title, HelpTopic::footprint, 640, 12);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 12, 0);
    form->setSpacing(10);
    // Takes a pointer to member, so one helper can serve different double fields of the footprint.
    // The getter reads the draft again whenever it is called, which lets refreshFields() pick up
    // later changes. The inner lambda captures by reference, so edit() has to run it before
    // returning.
    const auto number = [m](const char* label, double FootprintObject::*member) {
        return sheetKit::numberRow(label, std::nullopt, [m, member] { return m->draft().*member; },
                                   [m, member](double v) { m->edit([&](FootprintObject& f) { f.*member = v; }); });
    };
    if (model_->isCreating()) {
        auto* intro = new QLabel("Choose the sewn objects to cover. A knockdown is inserted before the first source; "
                                 "a running border follows the last source.");
        intro->setWordWrap(true);
        form->addWidget(intro);
        auto* list = new QWidget;
        auto* ticks = new QVBoxLayout(list);
        ticks->setContentsMargins(0, 0, 0, 0);
        for (const auto& candidate : model_->candidates()) {
            auto* tick = new QCheckBox(footprintText(candidate.name));
            tick->setChecked(candidate.ticked);
            // The handler outlives the loop, so it captures a copy of the id and not the candidate
            // reference.
            const auto id = candidate.id;
            connect(tick, &QCheckBox::toggled, this, [m, id](bool on) { m->setTicked(id, on); });
            ticks->addWidget(tick);
            // Box and id are kept together so that refresh() can set the tick from the model's
            // selection.
            ticks_.emplace_back(id, tick);
        }
        // The stretch keeps a short list of sources at the top of the fixed-height scroller.
        ticks->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName("footprintSources");
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(100);
        scroll->setWidget(list);
        form->addWidget(scroll);
        form->addWidget(sheetKit::numberRow("Thread footprint width (mm)", std::nullopt,
                                            [m] { return m->draft().threadWidthMM; },
                                            [m](double v) { m->setThreadWidth(v); }));
        form->addWidget(sheetKit::numberRow("Boundary simplification (mm)", std::nullopt,
                                            [m] { return m->draft().simplificationMM; },
                                            [m](double v) { m->setSimplification(v); }));
        auto* buildRow = new QHBoxLayout;
        build_ = new QPushButton("Build Vector Footprint");
        build_->setObjectName("buildFootprint");
        // Push buttons in a QDialog are auto-default, so without this Enter pressed in a field
        // could start a build.
        build_->setAutoDefault(false);
        connect(build_, &QPushButton::clicked, this, [m] { m->buildFootprint(); });
        buildRow->addWidget(build_);
        progress_ = new QProgressBar;
        // A range of 0 to 0 makes Qt draw a moving busy bar without a percentage. refresh() shows
        // it while the model is busy.
        progress_->setRange(0, 0);
        progress_->setFixedWidth(80);
        buildRow->addWidget(progress_);
        buildRow->addStretch(1);
        form->addLayout(buildRow);
        // Starts empty; refresh() fills the hint from buildHint() and hides it when there is none.
        hint_ = sheetKit::note("");
        form->addWidget(hint_);
        form->addWidget(sheetKit::note("Uses sewn segment capsules, excluding jumps. Current limit: 10,000 sewn "
                                       "segments and a 2,048-vertex intermediate boundary. Complex sources fail "
                                       "explicitly."));
    } else {
        auto* note = new QLabel("This is a saved vector snapshot. Editing the original design does not refresh it. "
                                "Source nodes can be edited on the canvas; create a new footprint to recalculate from "
                                "stitches. Mode changes keep the current sewing position; reorder in Sequence when "
                                "needed.");
        note->setWordWrap(true);
        form->addWidget(note);
    }
    form->addWidget(sheetKit::textField("Name", "Footprint name", [m] { return m->draft().base.name; },
                                        [m](std::string name) {
                                            // The name arrives by value, so it can be moved into
                                            // the draft without another copy.
                                            m->edit([&](FootprintObject& f) { f.base.name = std::move(name); });
                                        }));
    auto* mode = new QComboBox;
    // The enum value travels as item data, so the handler and findData() do not depend on the
    // order of the items.
    mode->addItem("Sparse knockdown fill", int(FootprintObject::Mode::knockdown));
    mode->addItem("Running border", int(FootprintObject::Mode::border));
    mode->setCurrentIndex(mode->findData(int(model_->draft().mode)));
    // QComboBox sends activated for a user's choice and not for setCurrentIndex(), so selecting an
    // item from code does not write to the draft.
    connect(mode, &QComboBox::activated, this, [m, mode](int i) {
        const auto value = FootprintObject::Mode(mode->itemData(i).toInt());
        m->edit([value](FootprintObject& f) { f.mode = value; });
    });
    form->addWidget(sheetKit::pickerRow("Mode", mode));
    auto* thread = new QComboBox;
    for (const auto& [index, label] : model_->threadOptions())
        thread->addItem(footprintText(label), qint64(index));
    // The lookup uses qint64, the type stored with the items. If no option has the draft's colour
    // index, findData() gives -1 and the box shows no selection.
    thread->setCurrentIndex(thread->findData(qint64(model_->draft().base.colorIndex)));
    connect(thread, &QComboBox::activated, this, [m, thread](int i) {
        const auto index = thread->itemData(i).toLongLong();
        m->edit([index](FootprintObject& f) { f.base.colorIndex = index; });
    });
    form->addWidget(sheetKit::pickerRow("Thread", thread));
    form->addWidget(number("Boundary offset (mm)", &FootprintObject::offsetMM));
    auto* corners = new QComboBox;
    for (const auto& [label, join] : {std::pair{"Round", PolygonGeometry::Join::round},
                                      std::pair{"Miter", PolygonGeometry::Join::miter},
                                      std::pair{"Square", PolygonGeometry::Join::square}})
        corners->addItem(label, int(join));
    // As with the mode, the join is found by its stored value, so the corner entries can be
    // reordered freely.
    corners->setCurrentIndex(corners->findData(int(model_->draft().join)));
    connect(corners, &QComboBox::activated, this, [m, corners](int i) {
        const auto join = PolygonGeometry::Join(corners->itemData(i).toInt());
        m->edit([join](FootprintObject& f) { f.join = join; });
    });
    form->addWidget(sheetKit::pickerRow("Offset corners", corners));

    // The border and knockdown groups are both built here, whatever the mode. refresh() shows one
    // of them, so switching modes needs no new widgets and leaves the other group's settings in
    // the draft.
    border_ = new QWidget;
    auto* borderColumn = new QVBoxLayout(border_);
    borderColumn->setContentsMargins(0, 0, 0, 0);
    borderColumn->addWidget(sheetKit::numberRow("Run stitch length (mm)", std::nullopt,
                                                [m] { return m->draft().run.stitchLength; },
                                                [m](double v) { m->edit([v](FootprintObject& f) { f.run.stitchLength = v; }); }));
    auto* passesRow = new QHBoxLayout;
    passes_ = new QLabel;
    auto* stepper = new QSpinBox;
    stepper->setRange(1, 3);
    stepper->setAccessibleName("Passes");
    // Set before the connection is made, so filling in the draft's value does not come back as an
    // edit. The spin box limits entry to 1 to 3 passes.
    stepper->setValue(int(model_->draft().run.passes));
    connect(stepper, &QSpinBox::valueChanged, this,
            [m](int v) { m->edit([v](FootprintObject& f) { f.run.passes = v; }); });
    passesRow->addWidget(passes_);
    passesRow->addWidget(stepper);
    passesRow->addStretch(1);
    borderColumn->addLayout(passesRow);
    form->addWidget(border_);
    knockdown_ = new QWidget;
    auto* knockdownColumn = new QVBoxLayout(knockdown_);
    knockdownColumn->setContentsMargins(0, 0, 0, 0);
    // Same pattern as the number helper above, but for fields of the nested fill parameters, which
    // need a different member pointer type.
    const auto fillRow = [m](const char* label, double FillParameters::*member) {
        return sheetKit::numberRow(label, std::nullopt, [m, member] { return m->draft().fill.*member; },
                                   [m, member](double v) { m->edit([&](FootprintObject& f) { f.fill.*member = v; }); });
    };
    knockdownColumn->addWidget(fillRow("Fill spacing (mm)", &FillParameters::spacing));
    knockdownColumn->addWidget(fillRow("Fill angle (°)", &FillParameters::angle));
    knockdownColumn->addWidget(fillRow("Maximum fill stitch (mm)", &FillParameters::stitchLength));
    form->addWidget(knockdown_);

    preview_ = new RegionPreview(0.001, 140);
    preview_->setObjectName("footprintPreview");
    preview_->setAccessibleName("Offset footprint vector preview");
    form->addWidget(preview_);
    caption_ = sheetKit::note("");
    form->addWidget(caption_);
    warning_ = sheetKit::warningLine(FootprintPropertiesModel::offsetWarning);
    form->addWidget(warning_);
    form->addWidget(sheetKit::note("Footprints are stitch-derived and cannot be exported to a cutter, including after "
                                   "conversion or transforms. Review sewing order and perform a material sew-out."));
    // Conversion works on a footprint that is already saved, so create mode gets no button and
    // convert_ stays null.
    if (!model_->isCreating()) {
        convert_ = new QPushButton("Convert Saved Footprint to Fill / Run Objects");
        convert_->setObjectName("convertFootprint");
        convert_->setAutoDefault(false);
        // The sheet closes when the conversion reports success; on false it stays open with its
        // fields as they were.
        connect(convert_, &QPushButton::clicked, this, [this, m] {
            if (m->convertSavedFootprint())
                accept();
        });
        form->addWidget(convert_);
        form->addWidget(sheetKit::note("Uses saved settings, excluding unapplied changes. Undo restores the parametric "
                                       "footprint."));
    }
    form->addStretch(1);
    // The form scrolls inside a fixed height, while the failure line and the buttons go into the
    // outer column and so stay in view however far the form is scrolled.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setFixedHeight(490);
    column->addWidget(scroll);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    apply_ = sheetKit::buttonRow(this, column, model_->isCreating() ? "Create" : "Apply", "applyFootprint",
                                 [m] { return m->applyDraft(); });
    connect(model_, &FootprintPropertiesModel::changed, this, &FootprintPropertiesSheet::refresh);
    // The model may have no editor. When it has one, its changes also refresh the sheet, because
    // the build, apply and convert states are read from the model again there.
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, &FootprintPropertiesSheet::refresh);
    // The first pass hides the group of the unused mode and fills the empty notes. The sheet is
    // not visible yet, so this pass skips the resize at the end of refresh().
    refresh();
}

// Passing no footprint is what puts the model in create mode.
FootprintPropertiesSheet* FootprintPropertiesSheet::makeCreating(DesignEditorModel& editor, QWidget* parent)
{
    return new FootprintPropertiesSheet(new FootprintPropertiesModel(&editor, std::nullopt), parent);
}

// No selection and a selected object of another type both give nullptr, so callers must check the
// result before showing the sheet.
FootprintPropertiesSheet* FootprintPropertiesSheet::makeEditing(DesignEditorModel& editor, QWidget* parent)
{
    const auto object = editor.selectedObject();
    const auto* footprint = object ? object->as<FootprintObject>() : nullptr;
    if (!footprint)
        return nullptr;
    return new FootprintPropertiesSheet(new FootprintPropertiesModel(&editor, *footprint), parent);
}

// Copies model state into the widgets and can run as often as the signals ask. It must not change
// the model itself, as that could send changed again and re-enter it.
void FootprintPropertiesSheet::refresh()
{
    sheetKit::refreshFields(this);
    const auto& draft = model_->draft();
    for (const auto& [id, tick] : ticks_) {
        // Without the blocker, setChecked() would send toggled and call setTicked() on the model
        // in the middle of a refresh.
        const QSignalBlocker quiet(tick);
        tick->setChecked(model_->selection().count(id) > 0);
    }
    // The button, bar and hint are created together in create mode, so testing build_ covers the
    // other two.
    if (build_) {
        build_->setEnabled(model_->canBuild());
        progress_->setVisible(model_->isBusy());
        const auto hint = model_->buildHint();
        hint_->setVisible(hint.has_value());
        hint_->setText(footprintText(hint.value_or("")));
    }
    const bool border = draft.mode == FootprintObject::Mode::border;
    // One flag drives both groups in opposite directions, so exactly one of them is set visible.
    border_->setVisible(border);
    knockdown_->setVisible(!border);
    passes_->setText(QString("Passes: %1").arg(draft.run.passes));
    const auto regions = model_->regions();
    preview_->setVisible(regions.has_value());
    // When there are no regions the preview gets an empty list as well as being hidden, so an
    // outdated outline cannot reappear later.
    preview_->setRegions(regions.value_or(std::vector<PolygonGeometry::Region>{}));
    const auto caption = model_->regionsCaption();
    caption_->setVisible(caption.has_value());
    caption_->setText(footprintText(caption.value_or("")));
    warning_->setVisible(model_->showsOffsetWarning());
    if (convert_)
        convert_->setEnabled(model_->canConvert());
    const auto& error = model_->error();
    // An absent error is passed as nullopt, which tells the helper there is no message, as opposed
    // to an empty one.
    sheetKit::showFailure(failure_, error ? std::optional<QString>(footprintText(*error)) : std::nullopt);
    apply_->setEnabled(model_->canApply());
    // The sheet grows for the error line (wrapped over as many lines as it needs) instead of
    // laying it over the form.
    if (isVisible())
        sheetKit::fit(this);
}

} // namespace qm

#include "moc_FootprintPropertiesSheet.cpp"
