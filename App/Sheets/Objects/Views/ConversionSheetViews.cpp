/*
 * Lays out two dialogs over models that hold the editable state: one turns a path into a run,
 * rails or a fill, the other fades a satin column between two threads. Each constructor creates
 * its widgets once, connects the model's changed signal to refresh() and then calls refresh()
 * itself. A user's choice goes from the widget to a setter on the model; when the model signals a
 * change, refresh() reads it back, shows, hides or enables widgets and refits the sheet. The final
 * button hands the result of convert() or apply() to the button row.
 */
#include "App/Sheets/Objects/Views/ConversionSheetViews.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "App/Sheets/Objects/ConversionSheets.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Kit/Views/SheetKit.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Model/SatinObject.h"

#include <QFontDatabase>

namespace qm {

namespace {

// The models speak std::string and the widgets QString; fromStdString reads the bytes as UTF-8, so
// model text must be UTF-8 for signs such as × to survive.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Widgets are made from top to bottom in display order, and the ones refresh() touches are kept in
// members. The closing refresh() is needed because no changed signal has arrived yet, so the
// outline controls, notice and button would otherwise show their construction defaults.
PathConversionSheet::PathConversionSheet(PathConversionModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("PathConversionSheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, PathConversionModel::title, HelpTopic::geometry, 560, 14);
    auto* intro = new QLabel("Convert the selected run's source geometry into editable rails or fill boundaries. "
                             "Thread and recovered-source status are retained; new stitch settings use the active "
                             "fabric preset.");
    intro->setWordWrap(true);
    column->addWidget(intro);
    // Read once, while the sheet is built: the line is added only if there is a reason now, and
    // refresh() neither adds nor removes it later.
    if (const auto reason = model_->unavailableReason()) {
        auto* line = sheetKit::warningLine(qs(*reason), "unavailableReason");
        column->addWidget(line);
    }
    auto* mapping = new QComboBox;
    mapping->setObjectName("conversionMapping");
    const std::pair<VectorPathMapping, const char*> mappings[] = {
        {VectorPathMapping::automatic, "Automatic by width"},
        {VectorPathMapping::run, "Keep run"},
        {VectorPathMapping::satin, "Satin rails (open path)"},
        {VectorPathMapping::fill, "Fill enclosed area / simple stroke"},
        {VectorPathMapping::outline, "Stroke outline with caps and corners"}};
    // The enum value travels as the item's data, so the rows can be reordered or relabelled
    // without touching the handler below.
    for (const auto& [value, label] : mappings)
        mapping->addItem(label, int(value));
    // The signal activated fires for a choice made by the user, not for an index set in code. The
    // handler turns the row back into the enum through the item's data.
    connect(mapping, &QComboBox::activated, this,
            [m, mapping](int index) { m->setMapping(VectorPathMapping(mapping->itemData(index).toInt())); });
    column->addWidget(sheetKit::pickerRow("Mapping", mapping));
    auto* width = new QWidget;
    auto* widthColumn = new QVBoxLayout(width);
    widthColumn->setContentsMargins(0, 0, 0, 0);
    widthColumn->setSpacing(4);
    widthColumn->addWidget(sheetKit::note("Stroke width (mm)"));
    // The field gets a reader and a writer instead of a value, so the width lives in the model and
    // the sheet keeps no copy of it.
    auto* widthField = sheetKit::numberField("Stroke width (mm)", [m] { return m->widthMM(); },
                                             [m](double value) { m->setWidthMM(value); });
    widthField->setObjectName("strokeWidth");
    widthColumn->addWidget(widthField);
    column->addWidget(width);

    // One container holds the corner picker, the end picker and their note, so refresh() can show
    // or hide the three with a single call.
    outline_ = new QWidget;
    auto* outlineColumn = new QVBoxLayout(outline_);
    outlineColumn->setContentsMargins(0, 0, 0, 0);
    auto* corners = new QComboBox;
    for (const auto& [value, label] : {std::pair{PolygonGeometry::Join::round, "Round"},
                                       std::pair{PolygonGeometry::Join::miter, "Miter (limited)"},
                                       std::pair{PolygonGeometry::Join::square, "Square"}})
        corners->addItem(label, int(value));
    // The box is captured by value as a pointer because the local variable is gone when the
    // handler runs; the box itself lives on as a child of the sheet.
    connect(corners, &QComboBox::activated, this,
            [m, corners](int index) { m->setJoin(PolygonGeometry::Join(corners->itemData(index).toInt())); });
    auto* ends = new QComboBox;
    for (const auto& [value, label] : {std::pair{PolygonGeometry::Cap::butt, "Butt"},
                                       std::pair{PolygonGeometry::Cap::round, "Round"},
                                       std::pair{PolygonGeometry::Cap::square, "Square"}})
        ends->addItem(label, int(value));
    connect(ends, &QComboBox::activated, this,
            [m, ends](int index) { m->setCap(PolygonGeometry::Cap(ends->itemData(index).toInt())); });
    outlineColumn->addWidget(sheetKit::pickerRow("Corners", corners));
    outlineColumn->addWidget(sheetKit::pickerRow("Open-path ends", ends));
    outlineColumn->addWidget(sheetKit::note("Creates a filled band around the source path. Closed paths join their "
                                            "ends and retain interior holes where wide enough. Overlapping stroke "
                                            "areas merge. Narrow holes may close.",
                                            false));
    column->addWidget(outline_);
    auto* rules = new QLabel("Automatic: closed paths become fills. Open paths below 0.8 mm stay runs; 0.8–10 mm "
                             "become satin rails; wider paths become fills. These are starting rules, not "
                             "sewability guarantees.");
    rules->setWordWrap(true);
    column->addWidget(rules);
    column->addWidget(sheetKit::note("Curves convert to editable polygon/rail points at 0.01 mm tolerance. Satin and "
                                     "simple strokes use butt caps and bounded miter joins. Stroke Outline supports "
                                     "the cap/corner controls above. Sharp satin reversals require cleanup. Undo "
                                     "restores the original curve and its settings."));
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    changed_ = sheetKit::warningLine(designChangedNotice, "designChanged");
    column->addWidget(changed_);
    // The closure passes on the bool from convert(), so a failed conversion can be told from a
    // finished one; its sentence reaches failure_ through refresh().
    convert_ = sheetKit::buttonRow(this, column, "Convert", "convertPath", [this] { return model_->convert(); });
    connect(model_, &PathConversionModel::changed, this, &PathConversionSheet::refresh);
    refresh();
}

PathConversionSheet* PathConversionSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new PathConversionSheet(new PathConversionModel(&editor), parent);
}

// Reads the model afresh each time and keeps nothing between calls, so it may run at any moment
// after the constructor has set the four widget members.
void PathConversionSheet::refresh()
{
    outline_->setVisible(model_->showsOutlineControls());
    changed_->setVisible(model_->designChanged());
    // An absent error is passed on as nullopt rather than as empty text, which keeps "no failure"
    // distinct from a failure with a blank sentence.
    sheetKit::showFailure(failure_, model_->error() ? std::optional<QString>(qs(*model_->error())) : std::nullopt);
    convert_->setEnabled(model_->canConvert());
    // Comes last because the visibility changes above alter the height the sheet needs.
    sheetKit::fit(this);
}

// Takes one of two shapes, decided once here: a reason line when the blend is unavailable, or the
// full set of controls. The notice, the failure line and the button are built in both cases.
SatinBlendSheet::SatinBlendSheet(SatinBlendModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("SatinBlendSheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, SatinBlendModel::title, HelpTopic::stitches, 560, 14);
    auto* intro = new QLabel("Fade between two threads along the selected column. Both passes remain editable; only "
                             "the first carries underlay.");
    intro->setWordWrap(true);
    column->addWidget(intro);
    // In this branch second_, the sliders, the preview and the progress widget stay null.
    // refresh() relies on that and tests second_ before touching them.
    if (!model_->isAvailable()) {
        auto* reason = new QLabel(qs(model_->unavailableReason().value_or("")));
        reason->setObjectName("unavailableReason");
        reason->setWordWrap(true);
        column->addWidget(reason);
    } else {
        column->addWidget(sheetKit::heading(qs(model_->firstThreadText())));
        second_ = new QComboBox;
        second_->setObjectName("secondThread");
        for (const auto& [index, label] : model_->secondThreads())
            second_->addItem(qs(label), qlonglong(index));
        // The request is copied, one field is changed and the whole is handed back, so the two
        // coverage values survive a change of thread.
        connect(second_, &QComboBox::activated, this, [this](int index) {
            auto request = model_->request();
            request.color = second_->itemData(index).toLongLong();
            model_->setRequest(request);
        });
        column->addWidget(sheetKit::pickerRow("Second thread", second_));
        // Builds one slider row and stores its widgets through the reference parameters, which are
        // the members start_ and startValue_ or end_ and endValue_. The flag picks the object name
        // and the request field. The outer closure may capture by reference because it runs only
        // inside this constructor; the slider's handler outlives it and so captures by value.
        const auto coverageRow = [&](const QString& title, QSlider*& slider, QLabel*& value, bool start) {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(title);
            label->setFixedWidth(140);
            row->addWidget(label);
            slider = new QSlider(Qt::Horizontal);
            // Positions 0 to 20 stand for coverage 0 to 1. Position 13, for example, is written to
            // the request as 13 × 0.05 = 0.65.
            slider->setRange(0, 20); // steps of 0.05
            slider->setAccessibleName(title);
            slider->setObjectName(start ? "blendStart" : "blendEnd");
            row->addWidget(slider, 1);
            value = new QLabel;
            value->setFixedWidth(44);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            row->addWidget(value);
            // Unlike activated on a combo box, valueChanged also fires when code moves the slider,
            // so refresh() has to block signals before it sets the position.
            connect(slider, &QSlider::valueChanged, this, [m, start](int position) {
                auto request = m->request();
                (start ? request.start : request.end) = position * 0.05;
                m->setRequest(request);
            });
            column->addLayout(row);
        };
        coverageRow("First thread at start", start_, startValue_, true);
        coverageRow("First thread at end", end_, endValue_, false);
        column->addWidget(sheetKit::note(qs(model_->spacingText())));
        image_ = new QLabel;
        image_->setObjectName("blendPreview");
        image_->setAccessibleName("Generated two-thread satin stitch preview");
        image_->setFixedHeight(200);
        image_->setAlignment(Qt::AlignCenter);
        column->addWidget(image_);
        count_ = sheetKit::note("");
        count_->setObjectName("blendStitchCount");
        column->addWidget(count_);
        progress_ = new QWidget;
        // The same height as the preview image, so the busy display takes the place of the picture
        // without a jump of that size in the layout.
        progress_->setFixedHeight(200);
        auto* progressColumn = new QVBoxLayout(progress_);
        auto* bar = new QProgressBar;
        // A range of 0 to 0 makes the bar a busy indicator with no percentage, since no progress
        // figure is read from the model.
        bar->setRange(0, 0);
        bar->setMaximumWidth(200);
        progressColumn->addStretch(1);
        progressColumn->addWidget(bar, 0, Qt::AlignHCenter);
        progressColumn->addWidget(new QLabel("Generating stitch preview…"), 0, Qt::AlignHCenter);
        progressColumn->addStretch(1);
        column->addWidget(progress_);
        column->addWidget(sheetKit::note("Thread layering and fabric affect the sewn color. Test a sample before "
                                         "production."));
    }
    changed_ = sheetKit::warningLine(designChangedNotice, "designChanged");
    column->addWidget(changed_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    apply_ = sheetKit::buttonRow(this, column, "Apply Blend", "applyBlend", [this] { return model_->apply(); });
    connect(model_, &SatinBlendModel::changed, this, &SatinBlendSheet::refresh);
    refresh();
}

// The executor is moved into the model, which gets it together with the editor; the sheet itself
// keeps no reference to it.
SatinBlendSheet* SatinBlendSheet::make(DesignEditorModel& editor, std::shared_ptr<Executor> executor, QWidget* parent)
{
    return new SatinBlendSheet(new SatinBlendModel(&editor, std::move(executor)), parent);
}

// Copies the request into the controls first, then the preview state, then the parts common to
// both shapes of the sheet.
void SatinBlendSheet::refresh()
{
    const auto& request = model_->request();
    // A null second_ means the constructor took the unavailable branch, so none of the widgets in
    // this block exist.
    if (second_) {
        const QSignalBlocker quiet(second_);
        // If no listed thread carries this color index, findData gives -1 and the box shows no
        // selection.
        second_->setCurrentIndex(second_->findData(qlonglong(request.color)));
        for (auto [slider, label, value] : {std::tuple{start_, startValue_, request.start},
                                            std::tuple{end_, endValue_, request.end}}) {
            // Without the blocker, setValue would emit valueChanged and send a request back to the
            // model from within the refresh that is showing it.
            const QSignalBlocker still(slider);
            // Rounds instead of truncating because 0.05 has no exact binary form: 0.15 / 0.05
            // comes out just below 3, which truncation would turn into position 2.
            slider->setValue(int(std::lround(value / 0.05)));
            label->setText(qs(formatFixed(value * 100, 0)) + "%");
        }
        // Null while there is no preview for the current request; the image and the count are then
        // hidden together, and the old pixmap stays unseen in its label.
        const auto* preview = model_->currentPreview();
        image_->setVisible(preview != nullptr);
        count_->setVisible(preview != nullptr);
        progress_->setVisible(model_->isGenerating());
        if (preview) {
            QPixmap pixmap = QPixmap::fromImage(preview->image);
            // Two image pixels go to one logical pixel, so a picture 400 pixels high fills the
            // label's 200 and stays sharp on high-density screens.
            pixmap.setDevicePixelRatio(2);
            image_->setPixmap(pixmap);
            // Formatting through QLocale groups the digits in the user's way, for example 12,345
            // in US English.
            count_->setText(QLocale().toString(qlonglong(preview->stitchCount)) + " stitches across two passes");
        }
    }
    // Outside the block above because these three widgets exist even when the blend controls do
    // not.
    changed_->setVisible(model_->designChanged());
    sheetKit::showFailure(failure_, model_->failure() ? std::optional<QString>(qs(*model_->failure())) : std::nullopt);
    apply_->setEnabled(model_->canApply());
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_ConversionSheetViews.cpp"
