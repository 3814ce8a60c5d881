/*
 * Builds the appliqué form once and ties its fields to the model's draft through read and write
 * callbacks. Edits go into the draft, and when the model reports a change, refresh brings the
 * fields, preview, notes, error line and Apply button up to date. Cutter export takes the file's
 * bytes from the model, asks for a destination and hands both back to the model for writing. The
 * widgets keep no settings of their own, so a new setting needs a place in the draft.
 */
#include "App/Sheets/Editing/Views/AppliquePropertiesSheet.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Views/QtDialogService.h"
#include "App/Sheets/Editing/AppliquePropertiesModel.h"
#include "App/Sheets/Kit/Views/RegionPreview.h"

namespace qm {

namespace {

QString appliqueText(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The close callback captures the parameter `model`, since the base class is constructed before
// the member model_ has a value. Without a dialog service the sheet uses the Qt one; passing
// another lets a caller answer the save panel itself.
AppliquePropertiesSheet::AppliquePropertiesSheet(AppliquePropertiesModel* model,
                                                 std::shared_ptr<DialogService> dialogs, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model),
      dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtDialogService>())
{
    setObjectName("AppliquePropertiesSheet");
    // A local copy of the pointer lets the field callbacks capture the model by value; they
    // outlive this constructor, so they must not refer to its locals.
    auto* m = model_;
    auto* column = sheetKit::frame(this, AppliquePropertiesModel::title, HelpTopic::applique, 620,
                                   14);
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 12, 0);
    body->setSpacing(12);
    auto* steps = new QLabel("Sew placement → stop to place fabric → tackdown → stop to trim excess → zigzag cover. "
                             "Check that your export format and machine preserve the two stops.");
    steps->setWordWrap(true);
    body->addWidget(steps);
    body->addWidget(sheetKit::textField("Name", "Appliqué name", [m] { return m->draft().base.name; },
                                        [m](std::string name) {
                                            // The inner function moves from a local captured by
                                            // reference, so editDraft has to run it before
                                            // returning, and no more than once.
                                            m->editDraft([&](AppliqueObject& a) { a.base.name = std::move(name); });
                                        }));
    auto* thread = new QComboBox;
    thread->setAccessibleName("Thread");
    // The color index travels as item data because a row number need not equal it. Storing and
    // searching both use qint64, so findData compares like with like.
    for (const auto& [index, label] : model_->threadOptions())
        thread->addItem(appliqueText(label), qint64(index));
    // findData gives -1 for a color that is not among the options, which leaves the box without a
    // selection rather than showing a wrong thread.
    thread->setCurrentIndex(thread->findData(qint64(model_->draft().base.colorIndex)));
    // `activated` fires only when the user picks an entry, so setting the current index in code
    // does not write to the draft.
    connect(thread, &QComboBox::activated, this, [m, thread](int row) {
        const auto index = thread->itemData(row).toLongLong();
        m->editDraft([index](AppliqueObject& a) { a.base.colorIndex = index; });
    });
    body->addWidget(sheetKit::pickerRow("Thread", thread));
    // The coordinate editors under their captions (the editors' own headings give way).
    const auto editor = [body](const char* caption, const char* name, int height, std::function<std::string()> read,
                               std::function<void(std::string)> write) {
        auto* box = sheetKit::coordinateEditor(name, std::move(read), std::move(write));
        // The first label found inside the box is taken as its heading and gets the caption; a box
        // without a label simply shows none. The name passed to the editor stays separate from
        // this visible text.
        if (auto* heading = box->findChild<QLabel*>())
            heading->setText(caption);
        if (auto* text = box->findChild<QPlainTextEdit*>())
            text->setFixedHeight(height);
        body->addWidget(box);
    };
    editor("Source outline (x, y millimetres)", "Appliqué outline", 90, [m] { return m->outline(); },
           [m](std::string text) { m->setOutline(std::move(text)); });
    editor("Holes (blank line between rings)", "Appliqué holes", 70, [m] { return m->holes(); },
           [m](std::string text) { m->setHoles(std::move(text)); });
    using Member = double AppliqueParameters::*;
    // Builds a number row for any double in the parameters from a pointer to that member. With
    // &AppliqueParameters::coverWidthMM, for instance, the row reads
    // draft().parameters.coverWidthMM and writes the same field through editDraft. Both callbacks
    // copy the member pointer, as they are called long after this function returns.
    const auto row = [m](const char* label, Member member) {
        return sheetKit::numberRow(label, std::nullopt, [m, member] { return m->draft().parameters.*member; },
                                   [m, member](double value) {
                                       m->editDraft([&](AppliqueObject& a) { a.parameters.*member = value; });
                                   });
    };
    body->addWidget(row("Run stitch length (mm)", &AppliqueParameters::runLengthMM));
    body->addWidget(row("Tackdown inset (mm)", &AppliqueParameters::tackdownInsetMM));
    body->addWidget(row("Cover width (mm)", &AppliqueParameters::coverWidthMM));
    body->addWidget(row("Cover spacing (mm)", &AppliqueParameters::coverSpacingMM));
    body->addWidget(row("Maximum cover stitch (mm)", &AppliqueParameters::maximumCoverStitchMM));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);
    body->addWidget(sheetKit::heading("Cutting geometry"));
    body->addWidget(row("Fabric margin (mm)", &AppliqueParameters::fabricMarginMM));
    body->addWidget(row("Cutter kerf (mm)", &AppliqueParameters::cutterKerfMM));
    body->addWidget(sheetKit::note("Cut paths use the source outline plus fabric margin and half the kerf. Positive "
                                   "margin expands fabric and shrinks holes. These settings do not move placement or "
                                   "tackdown stitches."));
    preview_ = new RegionPreview(0, 150);
    preview_->setObjectName("cutterPreview");
    body->addWidget(preview_);
    // This note, the next one and the export block are all created here; refresh then shows at
    // most one of them, depending on the model's cutter note.
    sectionNote_ = sheetKit::note("This is a sewing section. Export fabric cuts from the original design; the full "
                                  "source outline is retained here for editing.",
                                  false);
    body->addWidget(sectionNote_);
    derivedNote_ = sheetKit::warningLine("Cutter export is unavailable: this shape derives from machine stitches. "
                                         "Author a new source shape for cutting.");
    body->addWidget(derivedNote_);
    // One parent widget holds the buttons and their notes, so refresh can show or hide the whole
    // block with a single call.
    exports_ = new QWidget;
    auto* exportColumn = new QVBoxLayout(exports_);
    exportColumn->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    // Each pair holds a button title and whether it exports SVG; the flag also picks the object
    // name by which the button can be found.
    for (const auto& [title, svg] : {std::pair{"Export Cutter SVG…", true}, std::pair{"Export Cutter DXF…", false}}) {
        auto* button = new QPushButton(title);
        button->setObjectName(svg ? "exportCutterSVG" : "exportCutterDXF");
        // Push buttons in a Qt dialog are auto-default, so pressing Return in a field could
        // otherwise start an export.
        button->setAutoDefault(false);
        // The init-capture gives each button its own copy of the flag, which has to outlast the
        // loop.
        connect(button, &QPushButton::clicked, this, [this, svg = svg] { exportCutterFile(svg); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    exportColumn->addLayout(buttons);
    exportColumn->addWidget(sheetKit::note("SVG uses physical millimetres for Cricut/ScanNCut/Silhouette import; DXF "
                                           "declares millimetres. Verify imported size in your cutter software. "
                                           "Hardware compatibility is not yet qualified."));
    auto* draftNote = sheetKit::note("Exports use the draft shown here. Apply saves these settings into the design.");
    // Draws this note in the normal window text color, so it stands out from the one above.
    draftNote->setForegroundRole(QPalette::WindowText);
    exportColumn->addWidget(draftNote);
    body->addWidget(exports_);
    // Only the form scrolls. The failure line and the Apply row are added to the outer column, so
    // they stay in view however far the form is scrolled. The content follows the width of the
    // area, which is why the horizontal bar can be switched off.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setFixedHeight(420);
    column->addWidget(scroll);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    apply_ = sheetKit::buttonRow(this, column, "Apply", "applyApplique", [m] { return m->apply(); });
    // Connected and run last, because refresh uses the preview, notes, failure line and Apply
    // button without null checks. The direct call fills in the initial state before the model has
    // reported any change.
    connect(model_, &AppliquePropertiesModel::changed, this, &AppliquePropertiesSheet::refresh);
    refresh();
}

// Returns null when the editor has no appliqué selected, so the caller must check before showing
// the sheet. Neither the model nor the sheet is created in that case.
AppliquePropertiesSheet* AppliquePropertiesSheet::make(DesignEditorModel& editor,
                                                       std::shared_ptr<DialogService> dialogs, QWidget* parent)
{
    const auto applique = AppliquePropertiesModel::selectedIn(editor);
    if (!applique)
        return nullptr;
    return new AppliquePropertiesSheet(new AppliquePropertiesModel(&editor, *applique), std::move(dialogs), parent);
}

// The bytes are produced before the save panel opens, so a draft that gives no cutter file never
// asks for a destination. What gets written is the draft as it was at the click.
void AppliquePropertiesSheet::exportCutterFile(bool svg)
{
    const auto bytes = model_->cutterFile(svg);
    if (!bytes)
        return;
    SavePanelRequest request;
    request.title = svg ? "Export Cutter SVG" : "Export Cutter DXF";
    request.suggestedName = AppliquePropertiesModel::suggestedName(svg);
    request.filters = {svg ? FileFilter{"SVG image", {"svg"}} : FileFilter{"DXF drawing", {"dxf"}}};
    const auto destination = dialogs_->saveFile(request);
    // Cancelling the panel ends the export with nothing written.
    if (!destination)
        return;
    model_->writeCutterFile(*bytes, *destination);
}

// Runs after each change of the model and must not edit the draft itself, or it would trigger
// itself again.
void AppliquePropertiesSheet::refresh()
{
    sheetKit::refreshFields(this);
    using Note = AppliquePropertiesModel::CutterNote;
    const auto note = model_->cutterNote();
    // The cutter note has a single value, so showing one of these three hides the other two.
    sectionNote_->setVisible(note == Note::section);
    derivedNote_->setVisible(note == Note::stitchDerived);
    exports_->setVisible(note == Note::exportButtons);
    const auto regions = model_->previewRegions();
    preview_->setVisible(regions.has_value());
    // Without valid regions the preview is emptied as well as hidden, so no shape of an earlier
    // draft remains in it.
    preview_->setRegions(regions.value_or(std::vector<PolygonGeometry::Region>{}));
    // The count is read back from the preview, so this has to follow setRegions; two regions give
    // "2 fabric components".
    preview_->setAccessibleName(QString("Cutter source-shape preview, %1 fabric components")
                                    .arg(preview_->regions().size()));
    const auto& error = model_->error();
    // Passing nothing when the model has no error clears a message left from an earlier attempt.
    sheetKit::showFailure(failure_, error ? std::optional<QString>(appliqueText(*error)) : std::nullopt);
    apply_->setEnabled(model_->canApply());
}

} // namespace qm

#include "moc_AppliquePropertiesSheet.cpp"
