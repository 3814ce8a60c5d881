/*
 * Lays out the dialog that splits a design into hoop sections and opens the result. The controls
 * write to HoopSplitModel, whose changed signal runs refresh(); that refills the hoop box and the
 * section rows and shows the settings of the current mode. make() gives the model a function that
 * passes the generated designs to the library. The sheet closes through the model's finished
 * signal and not through the result of the open button.
 */
#include "App/Sheets/Editing/Views/HoopSplitSheet.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Sessions/ShellLibrary.h"
#include "App/Sheets/Editing/HoopSplitModel.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// A segmented picker: exclusive checkable buttons side by side, `width` wide in all.
QWidget* segmented(const QString& name, const std::vector<QString>& titles, int width,
                   std::vector<QAbstractButton*>& buttons, std::function<void(int)> chosen)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The group is a child of the box, so it lives exactly as long as the buttons it manages.
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i]);
        button->setCheckable(true);
        button->setAutoDefault(false);
        // A button's id is its position in titles, so chosen() receives an index in that order:
        // the second title gives 1.
        group->addButton(button, static_cast<int>(i));
        row->addWidget(button);
        // Buttons are appended in title order, which refresh() relies on when it looks them up by
        // index.
        buttons.push_back(button);
    }
    // idClicked follows a click and not setChecked(), so refresh() can move the checked state
    // without calling back into the model.
    QObject::connect(group, &QButtonGroup::idClicked, box, [chosen](int i) { chosen(i); });
    return box;
}

// The title is also set as the control's accessible name, since a plain label beside it is not
// linked to it for screen readers.
QWidget* labelled(const QString& title, QWidget* control)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch(1);
    control->setAccessibleName(title);
    return box;
}

// "title [field] mm" with the field 70 wide.
QWidget* millimetreRow(QLabel* title, QLineEdit* field)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The label comes from the caller, who can keep the pointer and change the text later, as is
    // done with positionTitle_.
    row->addWidget(title);
    field->setFixedWidth(70);
    row->addWidget(field);
    row->addWidget(new QLabel("mm"));
    row->addStretch(1);
    return box;
}

} // namespace

// The lambda captures the constructor's parameter, as model_ is not set until the base class has
// been built.
HoopSplitSheet::HoopSplitSheet(HoopSplitModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    using M = HoopSplitModel;
    setObjectName("HoopSplitSheet");
    auto* m = model_;
    auto* column = sheetKit::frame(this, M::title, HelpTopic::hooping, 520,
                                   14);
    column->addWidget(sheetKit::note(M::description, false));

    // The settings share this one parent, so refresh() can disable them together while sections
    // are being prepared.
    controls_ = new QWidget;
    controls_->setObjectName("hoopSplitControls");
    auto* form = new QVBoxLayout(controls_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    std::vector<QString> modeTitles;
    // Titles are added in the order of M::modes, so the index of a clicked button can be used
    // directly on that array.
    for (auto mode : M::modes)
        modeTitles.push_back(M::modeTitle(mode));
    form->addWidget(labelled("Split", segmented("splitMode", modeTitles, 220, modeButtons_,
                                                [m](int i) { m->setMode(M::modes[i]); })));
    // Left empty here; refresh() fills it. A row's number is the hoop index handed to the model.
    hoop_ = new QComboBox;
    hoop_->setObjectName("Hoop");
    hoop_->setFixedWidth(320);
    connect(hoop_, &QComboBox::activated, this, [m](int i) { m->setHoopIndex(static_cast<std::size_t>(i)); });
    form->addWidget(sheetKit::pickerRow("Hoop", hoop_));

    auto* splitAll = sheetKit::toggle(M::splitAllTitle, [m] { return m->splitAllObjects(); },
                                      [m](bool on) { m->setSplitAllObjects(on); });
    splitAll->setObjectName("splitAllObjects");
    splitAll->setToolTip(M::splitAllHelp);
    splitAll_ = splitAll;
    form->addWidget(splitAll);

    // Holds the settings that apply to automatic mode, so showing or hiding this one widget
    // switches the whole group.
    automatic_ = new QWidget;
    auto* autoColumn = new QVBoxLayout(automatic_);
    autoColumn->setContentsMargins(0, 0, 0, 0);
    autoColumn->setSpacing(14);
    auto* fills = sheetKit::toggle(M::splitFillsTitle, [m] { return m->splitFills(); },
                                   [m](bool on) { m->setSplitFills(on); });
    fills->setObjectName("splitFills");
    splitFills_ = fills;
    autoColumn->addWidget(fills);
    fillsNote_ = sheetKit::note(M::splitFillsNote);
    autoColumn->addWidget(fillsNote_);
    auto* overlap = sheetKit::numberField("Overlap in millimetres", [m] { return m->overlapMM(); },
                                          [m](double v) { m->setOverlapMM(v); });
    overlap->setObjectName("overlap");
    autoColumn->addWidget(millimetreRow(new QLabel("Overlap"), overlap));
    autoColumn->addWidget(sheetKit::note(M::overlapNote));
    form->addWidget(automatic_);

    manual_ = new QWidget;
    auto* manualColumn = new QVBoxLayout(manual_);
    manualColumn->setContentsMargins(0, 0, 0, 0);
    manualColumn->setSpacing(14);
    manualColumn->addWidget(labelled("Axis", segmented("splitAxis", {"Vertical line", "Horizontal line"}, 260,
                                                       axisButtons_, [m](int i) {
                                                           // Index 0 is the "Vertical line" title above, so the
                                                           // order of the two titles and this test must change
                                                           // together.
                                                           m->setAxis(i == 0 ? SplitAxis::vertical
                                                                             : SplitAxis::horizontal);
                                                       })));
    positionTitle_ = new QLabel;
    auto* position = sheetKit::numberField("Position", [m] { return m->positionMM(); },
                                           [m](double v) { m->setPositionMM(v); });
    position->setObjectName("position");
    manualColumn->addWidget(millimetreRow(positionTitle_, position));
    form->addWidget(manual_);

    shapeNote_ = sheetKit::note("", false);
    shapeNote_->setObjectName("shapeNote");
    form->addWidget(shapeNote_);
    auto* marks = sheetKit::toggle(M::marksTitle, [m] { return m->includeMarks(); },
                                   [m](bool on) { m->setIncludeMarks(on); });
    marks->setObjectName("includeMarks");
    form->addWidget(marks);
    column->addWidget(controls_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // Reports a plan that could not be made. The model's own error has a separate line, error_,
    // below the list.
    planFailure_ = sheetKit::failureLine();
    planFailure_->setObjectName("planFailure");
    column->addWidget(planFailure_);
    auto* listHolder = new QVBoxLayout;
    listHolder->setContentsMargins(0, 0, 0, 0);
    rows_ = sheetKit::scrollingColumn(listHolder, "sectionList", 160, 4);
    column->addLayout(listHolder);
    // The helper returns the inner layout, so the scroller is looked up by the name given above;
    // the two strings must match. The search has to come after addLayout(), which brings the
    // scroller into the dialog's widget tree.
    list_ = findChild<QScrollArea*>("sectionList");
    oversized_ = sheetKit::colouredLabel(new QLabel, sheetKit::warningColour);
    oversized_->setObjectName("oversizedWarning");
    oversized_->setWordWrap(true);
    column->addWidget(oversized_);
    single_ = sheetKit::note(M::singleSection, false);
    single_->setObjectName("singleSectionNote");
    column->addWidget(single_);
    preparing_ = sheetKit::busyIndicator(M::preparingTitle);
    preparing_->setObjectName("preparingSections");
    column->addWidget(preparing_);
    error_ = sheetKit::failureLine();
    error_->setObjectName("openError");
    column->addWidget(error_);
    // The action returns false whatever happens, because closing is left to the finished signal
    // connected below.
    open_ = sheetKit::buttonRow(this, column, M::openTitle, "openSections", [m] {
        m->openSections();
        return false;
    });

    connect(model_, &HoopSplitModel::changed, this, &HoopSplitSheet::refresh);
    connect(model_, &HoopSplitModel::finished, this, &QDialog::accept);
    refresh();
}

HoopSplitSheet* HoopSplitSheet::make(DesignEditorModel& editor, ShellLibrary* library, QWidget* parent)
{
    // A QPointer becomes null when the library is destroyed, and this function is kept by the
    // model for use at a later time.
    QPointer<ShellLibrary> opener = library;
    auto open = [opener](std::vector<Design> designs) {
        // Throwing tells the caller that nothing was opened, where a plain return would look like
        // success.
        if (!opener)
            throw GenerationError::invalidParameter("The library is not available. Review the split again.");
        opener->openGeneratedDesigns(std::move(designs));
    };
    return new HoopSplitSheet(new HoopSplitModel(&editor, open), parent);
}

// Brings the widgets in line with the model after a change, and once at the end of construction.
// Selections are set in ways that do not call the model's setters.
void HoopSplitSheet::refresh()
{
    using M = HoopSplitModel;
    const auto mode = model_->mode();
    // Qt ignores unchecking the current button of an exclusive group, and checking another one
    // releases it. Going from button 0 to 1, the false for 0 has no effect and the true for 1 then
    // clears 0.
    for (std::size_t i = 0; i < modeButtons_.size(); ++i)
        modeButtons_[i]->setChecked(M::modes[i] == mode);
    axisButtons_[0]->setChecked(model_->axis() == SplitAxis::vertical);
    axisButtons_[1]->setChecked(model_->axis() == SplitAxis::horizontal);
    {
        // Keeps the box silent while it is cleared and refilled, so no index change is sent from a
        // half-built list.
        const QSignalBlocker quiet(hoop_);
        const auto choices = model_->hoopChoices();
        hoop_->clear();
        for (std::size_t i = 0; i < choices.size(); ++i)
            hoop_->addItem(text(model_->hoopLabel(i)));
        // The index is held to the last entry when the list is shorter than it: with 4 choices and
        // index 6, row 3 is selected.
        hoop_->setCurrentIndex(static_cast<int>(std::min(model_->hoopIndex(), choices.size() - 1)));
    }
    splitAll_->setVisible(mode != M::Mode::shape);
    automatic_->setVisible(mode == M::Mode::automatic);
    // Splitting all objects makes the separate fill option irrelevant, so it is hidden. Its note
    // needs both conditions: fills are split and not all objects are.
    splitFills_->setVisible(!model_->splitAllObjects());
    fillsNote_->setVisible(model_->splitFills() && !model_->splitAllObjects());
    manual_->setVisible(mode == M::Mode::manual);
    positionTitle_->setText(text(model_->positionTitle()));
    shapeNote_->setVisible(mode == M::Mode::shape);
    shapeNote_->setText(text(model_->shapeNote()));
    controls_->setEnabled(!model_->isPreparing());
    sheetKit::refreshFields(controls_);

    // get_if gives null when the plan holds something other than a failure, so this pointer also
    // serves as the flag that hides the list below.
    const auto* failure = std::get_if<M::PlanFailure>(&model_->plan());
    sheetKit::showFailure(planFailure_, failure ? std::optional<QString>(text(failure->message)) : std::nullopt);
    // takeAt() hands over the layout item but does not delete the widget in it, so both are
    // released here. The trailing stretch has no widget, hence the test.
    while (auto* item = rows_->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const auto rows = model_->sectionRows();
    for (const auto& row : rows) {
        auto* line = new QWidget;
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->addWidget(new QLabel(text(row.title)));
        auto* size = new QLabel(text(row.size));
        size->setForegroundRole(QPalette::PlaceholderText);
        cells->addWidget(size);
        cells->addStretch(1);
        auto* count = new QLabel(text(row.count));
        count->setForegroundRole(QPalette::PlaceholderText);
        cells->addWidget(count);
        line->setFixedHeight(18);
        rows_->addWidget(line);
    }
    // The loop above removed the old stretch along with the rows, so it is added again to keep the
    // rows at the top.
    rows_->addStretch(1);
    list_->setVisible(!failure);
    list_->setFixedHeight(model_->listHeight());
    const auto warning = model_->oversizedWarning();
    oversized_->setVisible(warning.has_value());
    // The text is replaced when there is a warning; otherwise the label is already hidden and its
    // old text does not matter.
    if (warning)
        oversized_->setText("⚠ " + text(*warning));
    single_->setVisible(model_->showsSingleSectionNote());
    preparing_->setVisible(model_->isPreparing());
    sheetKit::showFailure(error_, model_->error() ? std::optional<QString>(text(*model_->error())) : std::nullopt);
    open_->setEnabled(!model_->openDisabled());
    // Comes last, because the size the sheet needs depends on the visibility and texts set above.
    sheetKit::fit(this);
}

void HoopSplitSheet::showEvent(QShowEvent* event)
{
    ModelSheet::showEvent(event);
    // Without a parent there is no window to align with, and the sheet stays where it was placed.
    const auto* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QRect area = owner->geometry();
    constexpr int margin = 12;
    // QRect::right() is left plus width minus 1, hence the + 1. For a window at 0 that is 1200
    // wide and a sheet 520 wide, x is 1199 - 12 - 520 + 1 = 668, leaving 12 pixels on the right.
    // The max keeps the left edge inside a narrow window.
    const int x = std::max(area.left(), area.right() - margin - frameGeometry().width() + 1);
    // The sheet sits 48 pixels down if there is room. With 20 pixels to spare it moves down 20,
    // and a sheet taller than the window starts at its top.
    const int y = area.top() + std::min(margin * 4, std::max(0, area.height() - frameGeometry().height()));
    move(x, y);
}

} // namespace qm

#include "moc_HoopSplitSheet.cpp"
