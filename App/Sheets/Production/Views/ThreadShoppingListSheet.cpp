/*
 * Builds the shopping list dialog over a ThreadShoppingListModel and redraws it from that model.
 * Data goes round in one direction: a control's handler copies the model's settings, changes one
 * field and hands the copy back, and the model's changed signal runs refresh, which writes the
 * model's state into the widgets. refresh also picks one of four stacked pages by index and calls
 * showRows when the rows have to be built. Widgets that refresh writes to must therefore not
 * report those writes back as user edits.
 */
#include "App/Sheets/Production/Views/ThreadShoppingListSheet.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Production/ThreadShoppingListModel.h"

namespace qm {

namespace {

QString shoppingMeters(double meters)
{
    // QString::number ignores the user's locale, so 12.5 reads "12.50 m" with a dot everywhere.
    return QString::number(meters, 'f', 2) + " m";
}

QLabel* shoppingDigits(const QString& text = {})
{
    auto* label = new QLabel(text);
    // A fixed-width font makes the digits line up from row to row and with the totals below.
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return label;
}

} // namespace

// The base class is constructed before model_ is set, so the closing handler captures the
// parameter and not the member. All the widgets that refresh uses must exist before the call to it
// at the end of this constructor.
ThreadShoppingListSheet::ThreadShoppingListSheet(ThreadShoppingListModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("ThreadShoppingListSheet");
    auto* column = sheetKit::frame(this, ThreadShoppingListModel::title, HelpTopic::threads, 650, 12);
    column->setContentsMargins(20, 20, 20, 20);
    setFixedHeight(640);
    auto* m = model_;

    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel("Copies"));
    copies_ = new QLineEdit;
    copies_->setObjectName("Number of copies");
    copies_->setPlaceholderText("Copies");
    copies_->setAccessibleName("Number of copies");
    copies_->setFixedWidth(80);
    // textEdited fires for the user's typing only, so the setText in refresh does not come back
    // through here. Parsing uses the same default locale as refresh, which lets a grouped number
    // such as "1,000" be read back in an English locale. Text that is not a whole number, an empty
    // field included, leaves the model's last count in place.
    connect(copies_, &QLineEdit::textEdited, this, [m](const QString& text) {
        bool ok = false;
        const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
        if (!ok)
            return;
        auto settings = m->settings();
        settings.copies = value;
        m->setSettings(settings);
    });
    copiesRow->addWidget(copies_);
    // The stepper: one copy more or less, within 1 to 10,000.
    auto* stepper = new QWidget;
    stepper->setObjectName("Adjust number of copies");
    stepper->setAccessibleName("Adjust number of copies");
    auto* steps = new QVBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    for (const int delta : {1, -1}) {
        auto* step = new QToolButton;
        step->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        step->setObjectName(delta > 0 ? "copiesUp" : "copiesDown");
        step->setAccessibleName(delta > 0 ? "More copies" : "Fewer copies");
        step->setFixedSize(20, 13);
        connect(step, &QToolButton::clicked, this, [m, delta] {
            auto settings = m->settings();
            // At 10,000 the up arrow computes 10,001 and is held at 10,000; at 1 the down arrow
            // computes 0 and is held at 1.
            settings.copies = std::clamp<std::int64_t>(settings.copies + delta, 1, 10'000);
            m->setSettings(settings);
        });
        steps->addWidget(step);
    }
    copiesRow->addWidget(stepper);
    copiesRow->addStretch(1);
    auto* reset = new QPushButton("Reset Allowances");
    reset->setObjectName("resetAllowances");
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [m] { m->resetAllowances(); });
    copiesRow->addWidget(reset);
    column->addLayout(copiesRow);

    auto* allowances = new QHBoxLayout;
    // The pointer to member lets one builder serve both allowances. The setter starts from the
    // model's current settings, not from a copy taken when the field was built, so changing one
    // allowance keeps the copies and the other allowance.
    const auto field = [m](const char* placeholder, const char* name, double ThreadShoppingList::Settings::*member) {
        auto* edit = sheetKit::numberField(
            name, [m, member] { return m->settings().*member; },
            [m, member](double value) {
                auto settings = m->settings();
                settings.*member = value;
                m->setSettings(settings);
            });
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        edit->setFixedWidth(65);
        return edit;
    };
    allowances->addWidget(new QLabel("Thread multiplier"));
    allowances->addWidget(
        field("Thread multiplier", "Thread length multiplier", &ThreadShoppingList::Settings::multiplier));
    allowances->addSpacing(12);
    allowances->addWidget(new QLabel("Tail allowance (m)"));
    allowances->addWidget(field("Tail allowance", "Tail allowance in meters per block or trim",
                                &ThreadShoppingList::Settings::tailMeters));
    allowances->addStretch(1);
    column->addLayout(allowances);
    column->addWidget(sheetKit::note("Each copy includes the full sewn-path and tail allowance. Bobbin excluded; "
                                     "calibrate with sew-outs. These settings affect this list only."));
    column->addWidget(sheetKit::note("Check Have Enough only if your stock covers the whole run. Checks last while "
                                     "this sheet is open and reset when the design, quantity or allowances change."));

    // refresh selects pages by number, so the order of the addWidget calls matters: 0 is the busy
    // indicator, 1 the failure, 2 the empty note and 3 the list with its totals. A page inserted
    // between them means renumbering there.
    main_ = new QStackedWidget;
    main_->setObjectName("shoppingListMain");
    auto* preparing = sheetKit::busyIndicator("Preparing list…", true);
    preparing->setMinimumHeight(200);
    main_->addWidget(preparing);
    failure_ = new QLabel;
    failure_->setObjectName("sheetFailure");
    failure_->setWordWrap(true);
    failure_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = failure_->palette();
    // QLabel paints its text with the WindowText role. The change is made on a copy of the
    // palette, so it takes effect only through setPalette.
    red.setColor(QPalette::WindowText, QColor(215, 38, 38));
    failure_->setPalette(red);
    main_->addWidget(failure_);
    auto* empty = sheetKit::note("This design has no sewn stitches to estimate.", false);
    empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    main_->addWidget(empty);

    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("shoppingListRows");
    scroll->setMinimumHeight(160);
    // The rows widget follows the width of the viewport, so the stretch inside each row can push
    // the metres and the tick to the right edge.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* rows = new QWidget;
    // Starts empty; showRows fills and empties this layout, while the surrounding scroll area
    // stays.
    list_ = new QVBoxLayout(rows);
    list_->setSpacing(10);
    scroll->setWidget(rows);
    blockColumn->addWidget(scroll, 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    blockColumn->addWidget(line);
    auto* entireRow = new QHBoxLayout;
    entireRow->addWidget(new QLabel("Entire run"));
    entireRow->addStretch(1);
    entire_ = shoppingDigits();
    entire_->setObjectName("entireRun");
    entireRow->addWidget(entire_);
    blockColumn->addLayout(entireRow);
    auto* neededRow = new QHBoxLayout;
    neededTitle_ = new QLabel;
    neededTitle_->setObjectName("stillNeededTitle");
    neededTitle_->setFont(scaledFont(neededTitle_->font(), 1.0, true));
    neededRow->addWidget(neededTitle_);
    neededRow->addStretch(1);
    needed_ = shoppingDigits();
    needed_->setObjectName("stillNeeded");
    QFont bold = needed_->font();
    bold.setBold(true);
    needed_->setFont(bold);
    neededRow->addWidget(needed_);
    blockColumn->addLayout(neededRow);
    allOwned_ = sheetKit::note("You marked every listed color as available for this run.");
    blockColumn->addWidget(allOwned_);
    main_->addWidget(block);
    column->addWidget(main_, 1);

    copied_ = sheetKit::note("");
    copied_->setObjectName("copiedMessage");
    column->addWidget(copied_);

    auto* buttons = new QHBoxLayout;
    copyAll_ = new QPushButton("Copy All");
    copyAll_->setObjectName("copyAll");
    copyAll_->setAutoDefault(false);
    connect(copyAll_, &QPushButton::clicked, this, [m] { m->copy(false); });
    buttons->addWidget(copyAll_);
    copyNeeded_ = new QPushButton("Copy Needed");
    copyNeeded_->setObjectName("copyNeeded");
    copyNeeded_->setAutoDefault(false);
    connect(copyNeeded_, &QPushButton::clicked, this, [m] { m->copy(true); });
    buttons->addWidget(copyNeeded_);
    buttons->addStretch(1);
    sheetKit::doneButton(this, buttons, true);
    column->addLayout(buttons);

    connect(model_, &ThreadShoppingListModel::changed, this, &ThreadShoppingListSheet::refresh);
    // The connection covers later changes only, so the first state is drawn by hand.
    refresh();
}

ThreadShoppingListSheet* ThreadShoppingListSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    // Each call makes a new model, so two sheets never share one.
    return new ThreadShoppingListSheet(new ThreadShoppingListModel(&editor), parent);
}

// Empties the list layout and builds one line per visible row. The layout then holds the rows plus
// a closing stretch, a count that refresh relies on.
void ThreadShoppingListSheet::showRows()
{
    while (auto* item = list_->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const auto& row : model_->visibleRows()) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* swatch = new QFrame;
        swatch->setFixedSize(14, 14);
        // Without this a plain frame would not paint the Window colour set below.
        swatch->setAutoFillBackground(true);
        QPalette fill = swatch->palette();
        fill.setColor(QPalette::Window, QColor(row.color.rgb.r, row.color.rgb.g, row.color.rgb.b));
        swatch->setPalette(fill);
        layout->addWidget(swatch, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        const QString display = QString::fromStdString(row.displayName());
        names->addWidget(new QLabel(display));
        names->addWidget(sheetKit::note(QString::fromStdString(row.brandText())));
        layout->addLayout(names);
        layout->addStretch(1);
        layout->addWidget(shoppingDigits(shoppingMeters(row.meters)));
        auto* owned = new QCheckBox("Have Enough");
        // refresh finds the box again by this exact name. The name uses the zero-based index and
        // the spoken text counts from one, so "haveEnough0" is announced as color 1.
        owned->setObjectName(QString("haveEnough%1").arg(row.colorIndex));
        owned->setAccessibleName(QString("Have enough thread for color %1, %2").arg(row.colorIndex + 1).arg(display));
        // Set before the connection is made, so that showing the stored tick does not call
        // setOwned.
        owned->setChecked(model_->isOwned(row.colorIndex));
        // The handler runs long after the loop has ended, so it keeps the index by value and not a
        // reference to the row.
        const auto index = row.colorIndex;
        connect(owned, &QCheckBox::toggled, this, [this, index](bool on) { model_->setOwned(index, on); });
        layout->addWidget(owned);
        list_->addWidget(line);
    }
    // Keeps a short list at the top of the scroll area.
    list_->addStretch(1);
}

// Writes the whole model state into the widgets. It runs on each changed signal, so it has to
// leave alone what the user is typing and must not set off the handlers of the controls it
// updates.
void ThreadShoppingListSheet::refresh()
{
    // A field being edited is skipped, because setText would reformat the text and move the cursor
    // to the end in the middle of typing.
    if (!copies_->hasFocus())
        copies_->setText(QLocale().toString(static_cast<qlonglong>(model_->settings().copies)));
    sheetKit::refreshFields(this);
    const auto& rows = model_->visibleRows();
    const auto needed = model_->neededRows();
    // The order decides which state wins: preparing hides a failure, and a failure comes before a
    // missing list. With neither a failure nor a list the busy page shows, so the empty note
    // appears only once a list exists and has no rows.
    if (model_->preparing()) {
        main_->setCurrentIndex(0);
    } else if (model_->failure()) {
        failure_->setText(QString::fromStdString(*model_->failure()));
        failure_->setAccessibleName("Error: " + failure_->text());
        main_->setCurrentIndex(1);
    } else if (!model_->hasList()) {
        main_->setCurrentIndex(0);
    } else if (rows.empty()) {
        main_->setCurrentIndex(2);
    } else {
        main_->setCurrentIndex(3);
    }
    // The rows are built again only when a new list arrives, not on every tick.
    const bool listing = model_->hasList() && !rows.empty();
    // The extra one is the stretch that showRows adds last: 5 rows make 6 layout items.
    if (listing != rowsShown_ || (listing && list_->count() != static_cast<int>(rows.size()) + 1)) {
        showRows();
        rowsShown_ = listing;
    } else if (listing) {
        for (const auto& row : rows)
            if (auto* box = findChild<QCheckBox*>(QString("haveEnough%1").arg(row.colorIndex))) {
                // setChecked emits toggled when the state changes, which would send the model's
                // own value back to setOwned and could start another refresh.
                const QSignalBlocker quiet(box);
                box->setChecked(model_->isOwned(row.colorIndex));
            }
    }
    entire_->setText(shoppingMeters(model_->total(rows)));
    neededTitle_->setText(QString("Still needed · %1 colors").arg(needed.size()));
    needed_->setText(shoppingMeters(model_->total(needed)));
    // This note needs no test for an empty list, because it sits on page 3, which is shown only
    // when there are rows.
    allOwned_->setVisible(needed.empty());
    copied_->setText(QString::fromStdString(model_->copied().value_or("")));
    copied_->setVisible(model_->copied().has_value());
    // With three rows all ticked, Copy All stays enabled and Copy Needed is disabled; with no rows
    // both are disabled.
    copyAll_->setEnabled(!rows.empty());
    copyNeeded_->setEnabled(!needed.empty());
}

} // namespace qm
