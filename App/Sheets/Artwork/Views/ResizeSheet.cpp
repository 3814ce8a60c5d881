/*
 * Builds the resize dialog once in the constructor and then keeps it in step with its model.
 * Controls write to the model through its setters, and the model's changed signal leads to
 * refresh(), which reads the state back into the widgets. The object rows and the advisory lines
 * are rebuilt later, and shownRows_ and shownAdvisories_ remember what was last drawn so that this
 * happens only on a difference. The signal must be connected after the widgets exist, because
 * refresh() uses them without null checks.
 */
#include "App/Sheets/Artwork/Views/ResizeSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"

namespace qm {

namespace {

// A segmented picker: exclusive checkable buttons side by side in a fixed width.
QWidget* segments(QButtonGroup* group, const QString& name, const QStringList& titles, int width)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setAccessibleName(name);
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i]);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default, so without this Enter could press a segment
        // instead of the intended button.
        button->setAutoDefault(false);
        // The index becomes the button's id, which the idClicked handlers and refresh() rely on:
        // in the unit picker 0 is Percent and 1 is Millimetres. Reordering the titles means
        // changing those tests too.
        group->addButton(button, i);
        row->addWidget(button, 1);
    }
    group->setExclusive(true);
    return box;
}

// "resize-" and the label in lower case with spaces as dashes.
QString identifier(const QString& label)
{
    // "Scale X" becomes resize-scale-x and "Target row spacing" becomes resize-target-row-spacing,
    // so renaming a field's label also changes its object name.
    return "resize-" + label.toLower().replace(' ', '-');
}

} // namespace

// The callback captures the parameter rather than model_, because the base is constructed before
// that member is set.
ResizeSheet::ResizeSheet(ResizeSheetModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("ResizeSheet");
    setAccessibleName(ResizeSheetModel::title);
    auto* outer = sheetKit::frame(this, ResizeSheetModel::title, HelpTopic::resize, 560, 14);
    auto* m = model_;

    // The settings go into this column, while the button row is added to outer, so the buttons do
    // not scroll away with the content.
    auto* column = sheetKit::scrollingColumn(outer, "resizeScroll", 560, 14);

    // Selection.
    const auto checklist = sheetKit::objectChecklist(column, "resizeCount", "resizeObjects", 90,
                                                     [m] { m->selectAllUnlocked(); });
    count_ = checklist.count;
    list_ = checklist.list;

    current_ = sheetKit::note("", false);
    current_->setObjectName("resizeCurrentSize");
    column->addWidget(current_);

    // Size.
    unit_ = new QButtonGroup(this);
    column->addWidget(segments(unit_, "Enter size as", {"Percent", "Millimetres"}, 260));
    // idClicked comes from user clicks and not from setChecked(), so refresh() can select a
    // segment without calling back into the model.
    connect(unit_, &QButtonGroup::idClicked, this, [m](int id) { m->setInMillimetres(id == 1); });

    // One builder serves every number field on the sheet: the member pointers pick the property,
    // and the getter and setter copy them, so they stay valid after the constructor returns.
    const auto field = [m](const QString& label, double (ResizeSheetModel::*read)() const,
                           void (ResizeSheetModel::*write)(double)) {
        auto* edit = sheetKit::numberField(label, [m, read] { return (m->*read)(); },
                                           [m, write](double value) { (m->*write)(value); });
        edit->setObjectName(identifier(label));
        edit->setPlaceholderText(label);
        edit->setFixedWidth(140);
        return edit;
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    sizeLabel_ = new QLabel;
    grid->addWidget(sizeLabel_, 0, 0);
    percentFields_ = new QWidget;
    auto* percentRow = new QHBoxLayout(percentFields_);
    percentRow->setContentsMargins(0, 0, 0, 0);
    percentRow->setSpacing(12);
    percentRow->addWidget(
        sheetKit::captioned("X", field("Scale X", &ResizeSheetModel::percentX, &ResizeSheetModel::setPercentX)));
    percentRow->addWidget(
        sheetKit::captioned("Y", field("Scale Y", &ResizeSheetModel::percentY, &ResizeSheetModel::setPercentY)));
    millimetreFields_ = new QWidget;
    auto* millimetreRow = new QHBoxLayout(millimetreFields_);
    millimetreRow->setContentsMargins(0, 0, 0, 0);
    millimetreRow->setSpacing(12);
    millimetreRow->addWidget(
        sheetKit::captioned("Width", field("Width", &ResizeSheetModel::widthMM, &ResizeSheetModel::setWidthMM)));
    millimetreRow->addWidget(
        sheetKit::captioned("Height", field("Height", &ResizeSheetModel::heightMM, &ResizeSheetModel::setHeightMM)));
    // Both field pairs share cell (0, 1); refresh() keeps exactly one visible, as they would
    // otherwise overlap.
    grid->addWidget(percentFields_, 0, 1);
    grid->addWidget(millimetreFields_, 0, 1);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);

    auto* linked = sheetKit::toggle("Keep proportions", [m] { return m->linked(); }, [m](bool on) { m->setLinked(on); });
    linked->setObjectName("resizeKeepProportions");
    column->addWidget(linked);
    newSize_ = new QLabel;
    newSize_->setObjectName("resizeNewSize");
    column->addWidget(newSize_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // Imported blocks.
    column->addWidget(sheetKit::heading("Imported stitch blocks"));
    mode_ = new QButtonGroup(this);
    modePicker_ = segments(mode_, "Imported stitch blocks", {"Keep stitch count", "Keep stitch spacing"}, 380);
    column->addWidget(modePicker_);
    connect(mode_, &QButtonGroup::idClicked, this, [m](int id) {
        // Id 1, Keep stitch spacing, maps to densityPreserving; id 0 maps to
        // stitchCountPreserving. refresh() makes the reverse choice and must agree.
        m->setMode(id == 1 ? ResizeMode::densityPreserving : ResizeMode::stitchCountPreserving);
    });
    modeText_ = sheetKit::note("", false);
    modeText_->setObjectName("resizeModeText");
    column->addWidget(modeText_);

    // Cover spacing and lettering underlay.
    auto* spacing = sheetKit::toggle("Set a new cover row spacing", [m] { return m->changeSpacing(); },
                                     [m](bool on) { m->setChangeSpacing(on); });
    spacing->setObjectName("resizeChangeSpacing");
    column->addWidget(spacing);
    spacingRow_ = new QWidget;
    auto* spacingColumn = new QVBoxLayout(spacingRow_);
    spacingColumn->setContentsMargins(0, 0, 0, 0);
    auto* spacingLine = new QHBoxLayout;
    auto* spacingLabel = new QLabel("Row spacing (mm)");
    spacingLine->addWidget(spacingLabel);
    auto* spacingField = field("Target row spacing", &ResizeSheetModel::targetSpacing, &ResizeSheetModel::setTargetSpacing);
    spacingLabel->setBuddy(spacingField);
    spacingLine->addWidget(spacingField);
    spacingLine->addStretch(1);
    spacingColumn->addLayout(spacingLine);
    spacingColumn->addWidget(sheetKit::note(ResizeSheetModel::spacingCaption));
    column->addWidget(spacingRow_);

    letteringRow_ = new QWidget;
    auto* letteringColumn = new QVBoxLayout(letteringRow_);
    letteringColumn->setContentsMargins(0, 0, 0, 0);
    auto* adapt = sheetKit::toggle("Adapt lettering underlay to glyph width",
                                   [m] { return m->adaptLetteringUnderlay(); },
                                   [m](bool on) { m->setAdaptLetteringUnderlay(on); });
    adapt->setObjectName("resizeAdaptLettering");
    letteringColumn->addWidget(adapt);
    letteringColumn->addWidget(sheetKit::note(ResizeSheetModel::letteringCaption));
    column->addWidget(letteringRow_);

    // The review.
    reviewing_ = new QLabel(ResizeSheetModel::reviewingText);
    reviewing_->setObjectName("resizeReviewing");
    reviewing_->setAccessibleName(ResizeSheetModel::reviewingText);
    column->addWidget(reviewing_);
    // Holds a failed review's message. The model's own error() goes to failure_ further down, so
    // the two can show at once.
    warning_ = sheetKit::colouredLabel(new QLabel, sheetKit::warningColour);
    warning_->setObjectName("resizeReviewFailure");
    warning_->setWordWrap(true);
    column->addWidget(warning_);
    reportBox_ = new QWidget;
    auto* report = new QVBoxLayout(reportBox_);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(6);
    records_ = sheetKit::heading("");
    records_->setObjectName("resize-record-count");
    report->addWidget(records_);
    // A nested layout of their own lets refresh() empty and refill the advisory lines without
    // touching the heading above or the underlay choice below.
    advisories_ = new QVBoxLayout;
    advisories_->setSpacing(6);
    report->addLayout(advisories_);
    underlay_ = sheetKit::toggle("", [m] { return m->applyUnderlay(); }, [m](bool on) { m->setApplyUnderlay(on); });
    underlay_->setObjectName("resize-apply-underlay");
    report->addWidget(underlay_);
    report->addWidget(sheetKit::note(ResizeSheetModel::promptText));
    column->addWidget(reportBox_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    column->addStretch(1);

    resize_ = sheetKit::buttonRow(this, outer, "Resize", "applyResize", [this] { return model_->resize(); });
    resize_->setAccessibleName("Resize");
    // Connected last, since refresh() dereferences the widgets made above; the direct call then
    // fills the labels that were created empty.
    connect(model_, &ResizeSheetModel::changed, this, &ResizeSheet::refresh);
    refresh();
}

ResizeSheet::~ResizeSheet()
{
    // The model dies with the sheet's children, after this part of the sheet: a review it
    // cancels then must not reach refresh().
    disconnect(model_, nullptr, this, nullptr);
}

ResizeSheet* ResizeSheet::make(DesignEditorModel& editor, std::shared_ptr<Executor> executor, QWidget* parent)
{
    return new ResizeSheet(new ResizeSheetModel(&editor, std::move(executor)), parent);
}

void ResizeSheet::showRows(const std::vector<ResizeSheetModel::Row>& rows)
{
    std::vector<sheetKit::ChecklistRow> boxes;
    for (const auto& row : rows)
        boxes.push_back({row.name, row.checked, row.enabled});
    // The callback keeps its own copy of rows. The index it receives therefore finds the id that
    // was drawn at that position, even if the model's list has since changed: with objects A and B
    // drawn, index 1 means B.
    sheetKit::showChecklist(list_, boxes, [this, rows](std::size_t i, bool on) { model_->setChecked(rows[i].id, on); });
}

void ResizeSheet::refresh()
{
    const auto& m = *model_;
    count_->setText(QString::fromStdString(m.countText()));
    auto rows = m.rows();
    // The boxes are rebuilt only when the rows differ from the last drawn list; a change that
    // leaves the rows equal keeps the existing boxes.
    if (rows != shownRows_)
        showRows(rows);
    shownRows_ = std::move(rows);
    current_->setText(QString::fromStdString(m.currentSizeText()));

    unit_->button(m.inMillimetres() ? 1 : 0)->setChecked(true);
    sizeLabel_->setText(m.inMillimetres() ? "Size (mm)" : "Scale (%)");
    percentFields_->setVisible(!m.inMillimetres());
    millimetreFields_->setVisible(m.inMillimetres());
    const auto newSize = m.newSizeText();
    newSize_->setText(QString::fromStdString(newSize.value_or("")));
    newSize_->setVisible(newSize.has_value());

    mode_->button(m.mode() == ResizeMode::densityPreserving ? 1 : 0)->setChecked(true);
    modePicker_->setEnabled(m.hasImportedBlocks());
    modeText_->setText(QString::fromStdString(m.modeExplanation()));
    spacingRow_->setVisible(m.changeSpacing());
    letteringRow_->setVisible(m.hasLettering());

    const auto& review = m.review();
    reviewing_->setVisible(review.isReviewing());
    // While a review runs, an earlier failure or report is ignored. Reviewing, failed and reported
    // thus exclude one another, and none of them holds when there is no review to show.
    const bool failed = !review.isReviewing() && review.failure();
    warning_->setVisible(failed);
    if (failed) {
        const auto message = QString::fromStdString(review.failure()->message);
        warning_->setText(QString::fromUtf8("⚠ ") + message);
        warning_->setAccessibleName("Warning: " + message);
    }
    const bool reported = !review.isReviewing() && !failed && review.report();
    reportBox_->setVisible(reported);
    if (reported) {
        records_->setText(QString::fromStdString(m.recordCountText()));
        // Lines are replaced only if the advisories differ from those drawn. Hiding the box keeps
        // them, so a repeated review with the same findings reuses the lines.
        if (review.report()->advisories != shownAdvisories_) {
            // takeAt() gives up the layout item but leaves its widget alive, so both are deleted.
            // It returns null once the layout is empty, which ends the loop.
            while (auto* item = advisories_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const auto& advisory : review.report()->advisories) {
                const bool stitchLength = advisory.kind == ResizeAdvisory::Kind::shortStitch ||
                                          advisory.kind == ResizeAdvisory::Kind::longStitch;
                auto* line = sheetKit::note(QString::fromStdString(advisory.message));
                if (stitchLength) {
                    line->setForegroundRole(QPalette::WindowText);
                    sheetKit::colouredLabel(line, sheetKit::warningColour);
                }
                advisories_->addWidget(line);
            }
            shownAdvisories_ = review.report()->advisories;
        }
        const auto choice = m.underlayChoiceText();
        underlay_->setText(QString::fromStdString(choice.value_or("")));
        underlay_->setVisible(choice.has_value());
    }
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, m.error() ? std::optional<QString>(QString::fromStdString(*m.error())) : std::nullopt);
    resize_->setEnabled(m.canResize());
    // Comes last because the steps above show and hide rows, which changes the room the sheet
    // needs.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_ResizeSheet.cpp"
