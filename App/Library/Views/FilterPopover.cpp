/*
 * Builds a popup of filter controls and keeps it in step with the library's query in both
 * directions. A user's change makes an altered copy of the current query and hands it to
 * setQuery(); the library's changed signal for the query field then leads to refresh(), which sets
 * every control from the query. While refresh() runs, refreshing_ is true and the controls'
 * handlers do nothing, so showing a query never writes one back. The fields are filled before
 * their handlers are connected, for the same reason.
 */
#include "App/Library/Views/FilterPopover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Library/FilterChoices.h"
#include "App/Library/LibraryModel.h"

namespace qm {

FilterPopover::FilterPopover(LibraryModel& library, std::function<void()> onSave, QWidget* parent)
    : QFrame(parent, Qt::Popup), library_(library), onSave_(std::move(onSave)), hoop_(new QComboBox(this)),
      rating_(new QComboBox(this)), colors_(new QSpinBox(this)), stitches_(new QComboBox(this)),
      missing_(new QCheckBox("Include missing files", this)), clear_(new QPushButton("Clear", this)),
      save_(new QPushButton("Save as Smart Folder…", this))
{
    setObjectName("filterPopover");
    setFrameShape(QFrame::StyledPanel);
    // At least this wide; wider when a format's name needs it.
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    auto* title = new QLabel("Filters", this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    // The item order carries meaning: the handlers and refresh() translate between positions in
    // these lists and query values, so the item lists and the index arithmetic must change
    // together.
    for (const auto& item : FilterChoices::hoopItems())
        hoop_->addItem(QString::fromStdString(item));
    for (const auto& item : FilterChoices::ratingItems())
        rating_->addItem(QString::fromStdString(item));
    for (const auto& item : FilterChoices::stitchItems())
        stitches_->addItem(QString::fromStdString(item));
    for (auto* combo : {hoop_, rating_, stitches_})
        combo->setFixedWidth(150);
    hoop_->setAccessibleName("Hoop");
    rating_->setAccessibleName("Rating");
    stitches_->setAccessibleName("Stitches");
    // Zero, the lowest value, stands for no bound and is shown as "Any"; refresh() also uses 0
    // when the query has no colour bound.
    colors_->setRange(0, 64);
    colors_->setSpecialValueText("Any");
    colors_->setAccessibleName("Colors");
    colors_->setFixedWidth(80);
    form->addRow("Hoop", hoop_);
    form->addRow("Rating", rating_);
    form->addRow("Colors ≤", colors_);
    form->addRow("Stitches ≤", stitches_);
    layout->addLayout(form);

    layout->addWidget(new QLabel("Format", this));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    // Four toggles to a row: index 5 lands in row 1, column 1.
    int index = 0;
    for (const auto& id : FilterChoices::formats()) {
        auto* toggle = new QToolButton(this);
        toggle->setText(QString::fromStdString(id).toUpper());
        toggle->setCheckable(true);
        toggle->setMinimumWidth(64);
        toggle->setObjectName(QString::fromStdString("format-" + id));
        grid->addWidget(toggle, index / 4, index % 4);
        formats_[id] = toggle;
        // The id is captured by value because the loop variable is gone by the time the toggle is
        // used.
        connect(toggle, &QToolButton::toggled, this, [this, id](bool on) {
            if (!refreshing_)
                library_.setQuery(FilterChoices::withFormat(library_.query(), id, on));
        });
        ++index;
    }
    layout->addLayout(grid);
    layout->addWidget(missing_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear_);
    buttons->addStretch();
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    // The first item stands for no hoop, so positions are shifted by one: item 0 passes -1 and
    // item 3 passes 2. refresh() adds the one back.
    connect(hoop_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_)
            library_.setQuery(FilterChoices::withHoop(library_.query(), index - 1));
    });
    // No shift here: the position is itself the minimum rating, and position 0 is what refresh()
    // shows when none is set.
    connect(rating_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_)
            library_.setQuery(FilterChoices::withRating(library_.query(), index));
    });
    connect(colors_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!refreshing_)
            library_.setQuery(FilterChoices::withMaxColors(library_.query(), value));
    });
    // The position picks the bound from stitchValues(), so it must line up with stitchItems(). A
    // combo box reports -1 when nothing is selected, which must not be used as an index.
    connect(stitches_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_ && index >= 0)
            library_.setQuery(FilterChoices::withMaxStitches(
                library_.query(), FilterChoices::stitchValues()[static_cast<std::size_t>(index)]));
    });
    connect(missing_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_)
            return;
        // The whole query is copied, changed in one field and set again, so the other filters and
        // the search text stay as they were.
        auto query = library_.query();
        query.includeMissing = on;
        library_.setQuery(query);
    });
    connect(clear_, &QPushButton::clicked, this, [this] { library_.setQuery(FilterChoices::cleared(library_.query())); });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (onSave_)
            onSave_();
    });
    // Covers changes made elsewhere too, such as in the search field; other library fields don't
    // affect these controls.
    connect(&library_, &LibraryModel::changed, this, [this](LibraryField field) {
        if (field == LibraryField::query)
            refresh();
    });
    refresh();
}

// Sets all controls and both buttons from the query. Qt emits the change signals during the
// setters, so the flag must be up before the first setter and down only after the last.
void FilterPopover::refresh()
{
    refreshing_ = true;
    const auto& query = library_.query();
    hoop_->setCurrentIndex(FilterChoices::hoopIndex(query) + 1);
    rating_->setCurrentIndex(static_cast<int>(query.minRating.value_or(0)));
    colors_->setValue(static_cast<int>(query.maxColors.value_or(0)));
    const auto& values = FilterChoices::stitchValues();
    const auto found = std::find(values.begin(), values.end(), query.maxStitches.value_or(0));
    // A bound that is not among the offered values leaves the combo box without a selection; a
    // missing bound is looked up as 0.
    stitches_->setCurrentIndex(found == values.end() ? -1 : static_cast<int>(found - values.begin()));
    for (const auto& [id, toggle] : formats_)
        toggle->setChecked(query.formats.count(id) > 0);
    missing_->setChecked(query.includeMissing);
    clear_->setEnabled(FilterChoices::canClear(query));
    save_->setEnabled(FilterChoices::canSave(query));
    refreshing_ = false;
}

// Takes the id as FilterChoices::formats() spells it, not the upper-case label; an unknown id
// gives nullptr.
QToolButton* FilterPopover::format(const std::string& id) const
{
    const auto found = formats_.find(id);
    return found == formats_.end() ? nullptr : found->second;
}

} // namespace qm

#include "moc_FilterPopover.cpp"
