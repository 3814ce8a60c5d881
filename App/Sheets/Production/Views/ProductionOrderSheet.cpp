/*
 * Builds the production order dialog once and then mirrors its model into the widgets. User edits
 * travel from the widgets to the model through small lambdas; the model answers with its changed
 * signal, and refresh copies the state back. The entry fields and combo boxes listen to signals
 * that only user action emits, so the writes in refresh do not come back as edits. The
 * personalization widgets exist only if the design had lettering when the sheet was built. make
 * supplies the model with the function that opens finished copies in the library.
 */
#include "App/Sheets/Production/Views/ProductionOrderSheet.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Sessions/ShellLibrary.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

namespace {

// The accessible name doubles as the object name, so a field can be found by the same text that a
// screen reader speaks.
QLineEdit* orderEntry(const QString& placeholder, const QString& accessibleName)
{
    auto* field = new QLineEdit;
    field->setObjectName(accessibleName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFixedWidth(100);
    return field;
}

QLabel* orderTinted(QColor color)
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    return sheetKit::colouredLabel(label, color);
}

} // namespace

// The base class is given a closure that closes the model, and the constructor then works in three
// steps: build the widgets, connect the model's signals, and run refresh once to fill everything
// in.
ProductionOrderSheet::ProductionOrderSheet(ProductionOrderModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("ProductionOrderSheet");
    auto* column = sheetKit::frame(this, ProductionOrderModel::title, HelpTopic::export_, 640, 14);
    auto* m = model_;

    auto* scroll = new QScrollArea;
    scroll->setObjectName("productionScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // This limit of 580 is repeated in the minimum height set at the end of the constructor;
    // change both together.
    scroll->setMaximumHeight(580);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    // Room between the boxes and the scroll bar, and below the last box.
    groups->setContentsMargins(0, 0, 8, 4);
    groups->setSpacing(18);

    // ---- Job cost estimate
    auto* cost = new QGroupBox("Job cost estimate");
    auto* costColumn = new QVBoxLayout(cost);
    // The same inset as the personalization box, so the fields, the caption and the button line up.
    costColumn->setContentsMargins(8, 8, 8, 8);
    costColumn->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    // r is the next free grid row. The label is placed at r and its field at r++, so each pair
    // shares a row and the next pair starts below it.
    int r = 0;
    grid->addWidget(new QLabel("Currency (ISO code)"), r, 0);
    currency_ = orderEntry("Currency", "Currency code");
    connect(currency_, &QLineEdit::textEdited, this, [m](const QString& text) { m->setCurrency(text.toStdString()); });
    grid->addWidget(currency_, r++, 1);
    grid->addWidget(new QLabel(ProductionOrderModel::quantityLabel), r, 0);
    auto* quantity = orderEntry("Quantity", "Order quantity");
    // The label is the key under which the model knows the number: edits are sent with it, and
    // refresh asks for the field's text by it. The quantity comes first, then the decimal fields.
    numbers_.emplace_back(ProductionOrderModel::quantityLabel, quantity);
    grid->addWidget(quantity, r++, 1);
    for (const auto& label : ProductionOrderModel::decimalLabels()) {
        const QString title = QString::fromStdString(label);
        grid->addWidget(new QLabel(title), r, 0);
        auto* field = orderEntry(title, title);
        numbers_.emplace_back(label, field);
        grid->addWidget(field, r++, 1);
    }
    // One loop connects the quantity and the decimal fields alike. Each lambda owns a copy of its
    // label, so it does not refer to the loop's binding after the constructor ends.
    for (const auto& [label, field] : numbers_)
        connect(field, &QLineEdit::textEdited, this,
                [m, label = label](const QString& text) { m->editField(label, text); });
    grid->addWidget(new QLabel("Sewing speed assumption"), r, 0);
    speed_ = new QComboBox;
    speed_->setObjectName("Sewing speed assumption");
    speed_->setAccessibleName("Sewing speed assumption");
    for (const auto& profile : SewTimeEstimator::startingProfiles())
        speed_->addItem(QString::fromStdString(profile.name));
    // The index is a position in the starting profiles, which are fetched again here and must come
    // in the order used to fill the box. The range check also covers -1, the index for no
    // selection.
    connect(speed_, &QComboBox::activated, this, [m](int index) {
        const auto profiles = SewTimeEstimator::startingProfiles();
        if (index >= 0 && index < static_cast<int>(profiles.size()))
            m->setSpeed(profiles[static_cast<std::size_t>(index)]);
    });
    grid->addWidget(speed_, r++, 1);
    calculating_ = sheetKit::busyIndicator("Calculating…");
    grid->addWidget(calculating_, r++, 0, 1, 2);
    // The order must match the values array in refresh, because amounts_[i] is filled purely by
    // position: index 0 is materials and index 5 the suggested order price.
    const char* amountLabels[] = {"Materials",    "Machine time",           "Labor",
                                  "Estimated order cost", "Suggested price per item", "Suggested order price"};
    const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(amountLabels[i]);
        amounts_[i] = new QLabel;
        amounts_[i]->setObjectName(amountLabels[i]);
        amounts_[i]->setFont(digits);
        grid->addWidget(label, r, 0);
        grid->addWidget(amounts_[i], r++, 1);
        // Caption and amount are both collected, so refresh can hide the whole result row and
        // leave no caption without a number.
        resultCells_.push_back(label);
        resultCells_.push_back(amounts_[i]);
    }
    // The empty third column takes the spare width, which keeps the fields next to their labels.
    grid->setColumnStretch(2, 1);
    costColumn->addLayout(grid);
    costColumn->addWidget(sheetKit::note(
        "Use your own costs and measured machine speed. Materials include blanks, thread and stabilizer. Handling is "
        "active labor; machine time is costed separately. Estimates exclude tax, shipping and rework. The estimate "
        "above uses the template design; personalized names can take different sewing times."));
    save_ = new QPushButton("Save Settings in Template");
    save_->setObjectName("saveSettingsInTemplate");
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [m] { m->saveSettings(); });
    costColumn->addWidget(save_, 0, Qt::AlignLeft);
    groups->addWidget(cost);

    // ---- Batch personalization
    auto* batch = new QGroupBox("Batch personalization");
    auto* batchColumn = new QVBoxLayout(batch);
    batchColumn->setContentsMargins(8, 8, 8, 8);
    batchColumn->setSpacing(8);
    // The lettering is read once, here. If there is none, lettering_, names_, namesCaption_ and
    // create_ all stay null, and refresh tests lettering_ on behalf of the four.
    const auto letterings = model_->letteringObjects();
    if (letterings.empty()) {
        auto* none = new QLabel("Add editable lettering to this design to use it as a personalization template.");
        none->setWordWrap(true);
        batchColumn->addWidget(none);
    } else {
        auto* pickRow = new QHBoxLayout;
        pickRow->addWidget(new QLabel("Lettering to replace"));
        lettering_ = new QComboBox;
        lettering_->setObjectName("Lettering to replace");
        lettering_->setAccessibleName("Lettering to replace");
        // The ID is stored as item data beside the visible name, so refresh can find the selected
        // object even when two objects share a name.
        for (const auto& object : letterings)
            lettering_->addItem(QString::fromStdString(object.base().name), QString::fromStdString(object.id().string()));
        // The lambda keeps its own copy of the list the box was filled from, so an index still
        // leads to the same object ID if the design changes while the sheet is open.
        connect(lettering_, &QComboBox::activated, this, [this, letterings](int index) {
            if (index >= 0 && index < static_cast<int>(letterings.size()))
                model_->setLetteringID(letterings[static_cast<std::size_t>(index)].id());
        });
        pickRow->addWidget(lettering_, 1);
        batchColumn->addLayout(pickRow);
        batchColumn->addWidget(new QLabel("Names, one per line (up to 100)"));
        names_ = new QPlainTextEdit;
        names_->setObjectName("Personalization names, one per line");
        names_->setAccessibleName("Personalization names, one per line");
        names_->setFixedHeight(120);
        // Tab moves on to the next control instead of typing a tab character into a name.
        names_->setTabChangesFocus(true);
        // Unlike textEdited, textChanged also fires when code sets the text. refresh therefore
        // must not write to names_, or it would call back into the model.
        connect(names_, &QPlainTextEdit::textChanged, this, [this] { model_->setNames(names_->toPlainText()); });
        batchColumn->addWidget(names_);
        namesCaption_ = sheetKit::note("");
        namesCaption_->setObjectName("namesCaption");
        batchColumn->addWidget(namesCaption_);
        create_ = new QPushButton("Create Personalized Designs");
        create_->setObjectName("createPersonalizedDesigns");
        create_->setAutoDefault(false);
        connect(create_, &QPushButton::clicked, this, [m] { m->createPersonalizedDesigns(); });
        batchColumn->addWidget(create_, 0, Qt::AlignLeft);
    }
    groups->addWidget(batch);
    groups->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    notice_ = orderTinted(sheetKit::warningColour);
    notice_->setObjectName("templateNotice");
    // The wording is fixed, so it is set once and refresh only switches its visibility.
    notice_->setText(ProductionOrderModel::templateChanged);
    column->addWidget(notice_);
    invalid_ = orderTinted(QColor(215, 38, 38));
    invalid_->setObjectName("invalidNumbers");
    column->addWidget(invalid_);
    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    message_ = sheetKit::note("", false);
    message_->setObjectName("orderMessage");
    column->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new QPushButton("Done");
    done_->setObjectName("sheetDone");
    done_->setAutoDefault(false);
    // The same button serves as Cancel while copies are being prepared. In both roles it first
    // cancels the batch and then closes the sheet.
    connect(done_, &QPushButton::clicked, this, [this] {
        model_->cancelBatch();
        reject();
    });
    buttons->addWidget(done_);
    column->addLayout(buttons);

    connect(model_, &ProductionOrderModel::changed, this, &ProductionOrderSheet::refresh);
    connect(model_, &ProductionOrderModel::finished, this, &QDialog::accept);
    // Must run before the height is measured: refresh decides which rows are hidden and fills in
    // the texts, and both affect the content's size hint. A content height of 400 gives a minimum
    // of 400, while 700 is held to 580.
    refresh();
    // The content decides the height, up to the scroll area's limit.
    scroll->setMinimumHeight(std::min(580, content->sizeHint().height()));
    sheetKit::fit(this);
}

ProductionOrderSheet* ProductionOrderSheet::make(DesignEditorModel& editor, ShellLibrary* library, QWidget* parent)
{
    // The closure may run long after this call, so it holds a guarded pointer that becomes null if
    // the library is destroyed in the meantime. A null library passed in from the start takes the
    // same path and throws.
    QPointer<ShellLibrary> opener = library;
    auto open = [opener](std::vector<QMDesignDocument> documents, const DesignEditorModel& from,
                         const Design& templateDesign) {
        if (!opener)
            throw GenerationError::invalidParameter("The library is not available. Review the order again.");
        // The documents are moved on, so the batch gives them up here and the closure keeps no
        // copy.
        opener->openOrderCopies(std::move(documents), from, templateDesign);
    };
    return new ProductionOrderSheet(new ProductionOrderModel(&editor, open), parent);
}

void ProductionOrderSheet::refresh()
{
    const auto& settings = model_->settings();
    // A field with the keyboard focus is left alone. Otherwise a refresh caused by a keystroke
    // could replace the half-typed text and move the cursor.
    if (!currency_->hasFocus())
        currency_->setText(QString::fromStdString(settings.currency));
    for (const auto& [label, field] : numbers_)
        if (!field->hasFocus())
            field->setText(model_->fieldText(label));
    const auto profiles = SewTimeEstimator::startingProfiles();
    // Profiles are compared as whole values. If the template's speed equals none of the starting
    // profiles, the index stays -1 and the box shows no selection.
    int selected = -1;
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i] == settings.speed)
            selected = static_cast<int>(i);
    speed_->setCurrentIndex(selected);

    calculating_->setVisible(model_->calculating());
    const auto& estimate = model_->estimate();
    // An estimate may still be present while a number is invalid. Hiding the amounts then avoids
    // showing results that do not belong to the fields on screen.
    const bool showAmounts = estimate && model_->invalidNumbers().empty();
    for (auto* cell : resultCells_)
        cell->setVisible(showAmounts);
    // The texts are updated even if the cells are hidden, so they are ready when the cells appear
    // again.
    if (estimate) {
        const Money* values[] = {&estimate->materials, &estimate->machine,          &estimate->labor,
                                 &estimate->cost,      &estimate->suggestedPerItem, &estimate->suggestedTotal};
        for (int i = 0; i < 6; ++i)
            amounts_[i]->setText(ProductionOrderModel::currencyText(*values[i], settings.currency));
    }
    save_->setEnabled(model_->canSaveSettings());
    if (lettering_) {
        const auto& id = model_->letteringID();
        // Both a missing ID and an ID that is not in the box give -1, which leaves the box without
        // a selection.
        lettering_->setCurrentIndex(id ? lettering_->findData(QString::fromStdString(id->string())) : -1);
        namesCaption_->setText(QString::fromStdString(model_->namesCaption()));
        // The caption follows creating and the enabled state follows canCreate; the model decides
        // both.
        create_->setText(model_->creating() ? "Preparing Designs…" : "Create Personalized Designs");
        create_->setEnabled(model_->canCreate());
    }
    notice_->setVisible(!model_->templateIsCurrent());
    const auto invalid = model_->invalidNumbersText();
    // An absent value clears the text and also hides the label, so it takes no room in the column.
    invalid_->setText(QString::fromStdString(invalid.value_or("")));
    invalid_->setVisible(invalid.has_value());
    std::optional<QString> failure;
    if (model_->failure())
        failure = QString::fromStdString(*model_->failure());
    sheetKit::showFailure(failure_, failure);
    message_->setText(QString::fromStdString(model_->message().value_or("")));
    message_->setVisible(model_->message().has_value());
    done_->setText(model_->creating() ? "Cancel" : "Done");
}

} // namespace qm
