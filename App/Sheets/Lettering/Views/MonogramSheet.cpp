/*
 * Shows a dialog for choosing a monogram's font, arrangement, initials, style and size, with a
 * scrolling gallery of drawn previews. Edits go to the MonogramSheetModel, whose changed signal
 * runs refresh(), and that copies the model's state back into the widgets. The gallery holds one
 * MonogramCell per style the model offers, and a cell shows either its MonogramPreview or a
 * placeholder text. Cells are rebuilt when the arrangement changes and laid out again when the
 * width calls for another number of columns. The model's start() waits until the sheet is first
 * shown, and registerMonogramSheet() hands the EditorSheetCatalog the factory that makes the
 * sheet.
 */
#include "App/Sheets/Lettering/Views/MonogramSheet.h"

#include <algorithm>

#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "Engine/Lettering/BuiltInFonts.h"

namespace qm {

namespace {

// Side of the square picture in pixels. The preview and its placeholder are both fixed to it, so a
// cell keeps its size when one replaces the other.
constexpr int cellPicture = 110;

QString sheetText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Works on the point size, so the font must have one: pointSizeF() is -1 for a font sized in
// pixels. The weight is set on each call, so leaving out `bold` also turns a bold font back to
// normal.
QFont scaled(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Shared by the frame lines of the previews and the "design changed" status, so a change here
// shows in both.
QColor frameOrange()
{
    return QColor(255, 149, 0);
}

} // namespace

// ---- Preview -------------------------------------------------------------------------------

MonogramPreview::MonogramPreview(QWidget* parent) : QWidget(parent)
{
    setFixedSize(cellPicture, cellPicture);
    // The preview covers most of its cell; letting the mouse through is what makes a click on the
    // picture reach the button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MonogramPreview::setPaths(std::vector<MonogramPreparation::PreviewPath> paths)
{
    // refresh() passes the paths again on each model change, so equal paths return early and cost
    // no repaint.
    if (paths == paths_)
        return;
    paths_ = std::move(paths);
    update();
}

void MonogramPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const double w = width(), h = height();
    // Without a fit there is nothing to place, and only the rounded background stays.
    const auto fit = MonogramSheetModel::previewFit(paths_, w, h);
    if (!fit)
        return;
    // Puts the fit's centre at the widget's centre and scales around it. With a width of 110, a
    // scale of 2 and cx of 20, a point at x = 30 lands at 55 + 2 * (30 - 20) = 75.
    const auto map = [&](const FPoint& point) {
        return QPointF(w / 2 + fit->scale * (point.x - fit->cx), h / 2 + fit->scale * (point.y - fit->cy));
    };
    p.setBrush(Qt::NoBrush);
    for (const auto& path : paths_) {
        const auto& points = path.path.points;
        // A single point makes no line, and the check also guards the front() call below against
        // an empty path.
        if (points.size() < 2)
            continue;
        QPainterPath line(map(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i)
            line.lineTo(map(points[i]));
        if (path.path.closed)
            line.closeSubpath();
        // The pen is chosen for each path, so frame lines stand out in orange from lettering drawn
        // in the palette's text colour.
        p.setPen(path.isFrame ? QPen(frameOrange(), 1.5) : QPen(palette().color(QPalette::Text), 1));
        p.drawPath(line);
    }
}

// ---- Cell ----------------------------------------------------------------------------------

MonogramCell::MonogramCell(const Monogram::Style& style, QWidget* parent) : QAbstractButton(parent), style_(style)
{
    setObjectName(sheetText("monogramStyle-" + style.id()));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(sheetText(style.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    preview_ = new MonogramPreview;
    // Stands where the picture goes until there is one; display() shows exactly one of the two.
    placeholder_ = new QLabel;
    placeholder_->setFixedSize(cellPicture, cellPicture);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);
    placeholder_->setFont(scaled(placeholder_->font(), 0.85));
    // As with the preview, the labels must not swallow clicks meant for the cell.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_ = new QLabel(sheetText(MonogramSheetModel::caption(style)));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->setFont(scaled(caption_->font(), 0.85));
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    column->addWidget(placeholder_, 0, Qt::AlignHCenter);
    column->addWidget(caption_);
}

// Counts one picture, as the preview and the placeholder are not shown together. The 12 is the two
// margins of 6 and the 4 is the column spacing, so these must follow the constructor: a caption 15
// high gives 122 by 141.
QSize MonogramCell::sizeHint() const
{
    return QSize(cellPicture + 12, cellPicture + 12 + 4 + caption_->sizeHint().height());
}

// Brings the cell to one of three states: picture, failure or still preparing. A null row counts
// as preparing, and a prepared row shows its picture even if a failure is set too.
void MonogramCell::display(const MonogramGalleryModel::Row* row, bool selected)
{
    // setChecked() does not emit clicked, so showing the selection does not select again in the
    // model.
    setChecked(selected);
    const bool ready = row && row->prepared;
    preview_->setVisible(ready);
    placeholder_->setVisible(!ready);
    if (ready) {
        preview_->setPaths(row->prepared->paths);
        setAccessibleDescription("Preview ready");
    } else if (row && row->failure) {
        placeholder_->setText("⚠\nCheck initials or font");
        // The placeholder has room only for a short hint; the full failure text goes to the
        // accessible description.
        setAccessibleDescription(sheetText(*row->failure));
    } else {
        placeholder_->setText("Aa\nPreparing…");
        setAccessibleDescription("Preparing preview");
    }
    update();
}

// Draws only the selection tint and the focus outline; the child widgets paint the content above
// it.
void MonogramCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(isChecked() ? 0.2f : 0.0f);
    p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1) : Qt::NoPen);
    p.setBrush(fill);
    // Moving the edges in by half a pixel keeps the one pixel outline inside the widget instead of
    // being cut at its border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- Sheet ---------------------------------------------------------------------------------

MonogramSheet::MonogramSheet(MonogramSheetModel* model, std::shared_ptr<DialogService> dialogs, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model), dialogs_(std::move(dialogs))
{
    setObjectName("MonogramSheet");
    auto* column = sheetKit::frame(this, MonogramSheetModel::title, HelpTopic::monograms, 640, 12);
    auto* m = model_;

    fontName_ = new QLabel;
    fontName_->setObjectName("monogramFontName");
    fontName_->setTextFormat(Qt::PlainText);
    fontName_->setFont(scaled(fontName_->font(), 1.05, true));
    fontName_->setWordWrap(true);
    column->addWidget(fontName_);

    auto* fontRow = new QHBoxLayout;
    chooseFont_ = new QPushButton("Choose Font");
    chooseFont_->setObjectName("chooseFont");
    chooseFont_->setAutoDefault(false);
    auto* menu = new QMenu(chooseFont_);
    // The font in use is checked: choosing it again is no choice.
    fontChoices_ = new QActionGroup(menu);
    for (const auto& font : BuiltInFonts::all()) {
        auto* action = menu->addAction(sheetText(font.name));
        // refresh() compares this object name with the id of the font in use to decide which
        // action is checked.
        action->setObjectName(sheetText(font.id));
        action->setCheckable(true);
        fontChoices_->addAction(action);
        // The font is captured by value, since the loop's reference is gone by the time the action
        // is triggered.
        connect(action, &QAction::triggered, this, [m, font] { m->useFont(font); });
    }
    // Read once, while the sheet is built: the entry keeps its own copy of the font and does not
    // follow later changes. It stays out of fontChoices_, so it carries no check mark.
    if (const auto& selected = m->selectedFont()) {
        menu->addSeparator();
        auto* action = menu->addAction("Use Selected Lettering Font");
        connect(action, &QAction::triggered, this, [m, font = *selected] { m->useFont(font); });
    }
    chooseFont_->setMenu(menu);
    fontRow->addWidget(chooseFont_);
    auto* convert = new QPushButton("Convert Installed Font…");
    convert->setObjectName("convertInstalledFont");
    convert->setAutoDefault(false);
    // The same conversion sheet as the lettering sheet's; Use Font makes the monogram's font.
    connect(convert, &QPushButton::clicked, this, [this, m] {
        if (!letteringFontSheets().conversion)
            return;
        // The callback may run after the model is gone; the QPointer is null by then and the font
        // is dropped.
        QPointer<MonogramSheetModel> model(m);
        auto* sheet = letteringFontSheets().conversion(
            [model](const EmbroideryFont& font) {
                if (model)
                    model->useFont(font);
            },
            this);
        // open() returns at once, so the font arrives through the callback and the sheet has to
        // delete itself when it closes.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    // Availability is worked out here, once, so the conversion sheet must be registered before
    // this sheet is built.
    offerWhenAvailable(convert, bool(letteringFontSheets().conversion));
    fontRow->addWidget(convert);
    auto* import = new QPushButton("Import Embroidery Font…");
    import->setObjectName("importEmbroideryFont");
    import->setAutoDefault(false);
    import->setEnabled(dialogs_ != nullptr);
    connect(import, &QPushButton::clicked, this, [this] { importFont(); });
    fontRow->addWidget(import);
    fontRow->addStretch(1);
    column->addLayout(fontRow);

    auto* arrangementRow = new QHBoxLayout;
    arrangementRow->setSpacing(0);
    // One segment per arrangement, stored in the order of allArrangements(); refresh() pairs the
    // two by index.
    for (const auto arrangement : Monogram::allArrangements()) {
        auto* segment = new QToolButton;
        segment->setText(QString::fromUtf8(Monogram::name(arrangement).data()));
        segment->setCheckable(true);
        // Auto-exclusive buttons with the same parent act as one group, so checking a segment
        // unchecks the others.
        segment->setAutoExclusive(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setAccessibleName("Arrangement " + segment->text());
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QToolButton::clicked, this,
                [m, arrangement] { m->editRequest([&](MonogramSheetModel::Request& r) { r.arrangement = arrangement; }); });
        arrangements_.push_back(segment);
        arrangementRow->addWidget(segment);
    }
    column->addLayout(arrangementRow);

    auto* initials = new QHBoxLayout;
    using Field = MonogramSheetModel::InitialField;
    // The boxes for all four initials are made once, in a fixed order; refresh() then shows and
    // labels those the arrangement uses.
    for (const auto field : {Field::first, Field::middle, Field::last, Field::partnerFirst}) {
        auto* group = new QWidget;
        auto* stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto* caption = new QLabel;
        caption->setFont(scaled(caption->font(), 0.85));
        caption->setForegroundRole(QPalette::PlaceholderText);
        auto* edit = new QLineEdit;
        edit->setFixedWidth(110);
        edit->setAccessibleDescription("Enter one letter; lowercase is converted to uppercase");
        // textEdited comes only from the user's typing, not from setText(), so refresh() can write
        // the model's text back without causing another edit.
        connect(edit, &QLineEdit::textEdited, this,
                [m, field](const QString& text) { m->setInitial(field, text.toStdString()); });
        stack->addWidget(caption);
        stack->addWidget(edit);
        groups_[field] = {group, caption};
        fields_[field] = edit;
        initials->addWidget(group);
    }
    initials->addStretch(1);
    column->addLayout(initials);

    summary_ = sheetKit::note("");
    summary_->setObjectName("arrangementSummary");
    column->addWidget(summary_);

    auto* scroll = gallery_ = new QScrollArea;
    scroll->setObjectName("monogramGallery");
    scroll->setFixedHeight(260);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* galleryWidget = new QWidget;
    grid_ = new QGridLayout(galleryWidget);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(gallerySpacing);
    grid_->setVerticalSpacing(gallerySpacing);
    scroll->setWidget(galleryWidget);
    // The viewport is watched rather than the scroll area, because its width is what remains for
    // the cells beside a vertical scroll bar.
    scroll->viewport()->installEventFilter(this);
    column->addWidget(scroll);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel("Size for"));
    use_ = new QComboBox;
    use_->setObjectName("monogramUse");
    use_->setAccessibleName("Size for");
    // Items follow the order of allUses(), so an item's index is also the index of its use, both
    // in the handler below and in refresh().
    for (const auto use : Monogram::allUses())
        use_->addItem(QString::fromUtf8(Monogram::name(use).data()));
    use_->setFixedWidth(250);
    connect(use_, &QComboBox::activated, this, [m](int index) {
        const auto use = Monogram::allUses()[static_cast<std::size_t>(index)];
        m->editRequest([&](MonogramSheetModel::Request& r) { r.use = use; });
    });
    sizeRow->addWidget(use_);
    sizeRow->addSpacing(12);
    heightLabel_ = new QLabel;
    heightLabel_->setObjectName("monogramHeightLabel");
    sizeRow->addWidget(heightLabel_);
    height_ = new QDoubleSpinBox;
    height_->setObjectName("monogramHeight");
    height_->setAccessibleName("Finished monogram height in millimetres");
    height_->setRange(MonogramSheetModel::minimumHeightMM, MonogramSheetModel::maximumHeightMM);
    height_->setSingleStep(MonogramSheetModel::heightStepMM);
    height_->setDecimals(0);
    height_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    height_->setFixedWidth(70);
    // Connected after the range is set, since setRange() can move the value and emit valueChanged,
    // which would reach the model as an edit. Unlike textEdited, this signal also fires for values
    // set by code, hence the blocker in refresh().
    connect(height_, &QDoubleSpinBox::valueChanged, this, [m](double value) {
        m->editRequest([&](MonogramSheetModel::Request& r) { r.heightMM = value; });
    });
    sizeRow->addWidget(height_);
    sizeRow->addStretch(1);
    column->addLayout(sizeRow);

    column->addWidget(sheetKit::note(MonogramSheetModel::note));

    statusRow_ = new QWidget;
    statusRow_->setObjectName("monogramStatus");
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 0, 0, 0);
    statusIcon_ = new QLabel;
    progress_ = new QProgressBar;
    // Equal minimum and maximum make the bar a busy indicator with no measured progress.
    progress_->setRange(0, 0);
    progress_->setFixedSize(60, 10);
    progress_->setTextVisible(false);
    statusText_ = new QLabel;
    statusText_->setObjectName("monogramStatusText");
    statusText_->setWordWrap(true);
    statusText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(statusIcon_);
    status->addWidget(progress_);
    status->addWidget(statusText_, 1);
    column->addWidget(statusRow_);

    add_ = sheetKit::buttonRow(this, column, "Add Monogram", "addMonogram", [m] { return m->apply(); });
    connect(model_, &MonogramSheetModel::changed, this, &MonogramSheet::refresh);
    // Both calls come last because they use the widgets made above. Building the gallery first
    // also records shownArrangement_, so the refresh() after it has cells to fill and does not
    // build them again.
    rebuildGallery();
    refresh();
}

MonogramSheet* MonogramSheet::make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                   SettingsStore* settings, QWidget* parent)
{
    return new MonogramSheet(new MonogramSheetModel(&editor, settings), std::move(dialogs), parent);
}

// A widget can be shown more than once, so started_ keeps the model from being started again. A
// sheet that is made but not shown does not start its model.
void MonogramSheet::showEvent(QShowEvent* event)
{
    ModelSheet::showEvent(event);
    if (!started_) {
        started_ = true;
        model_->start();
    }
}

void MonogramSheet::importFont()
{
    if (!dialogs_)
        return;
    const auto files = dialogs_->openFiles(
        {"Import Embroidery Font", {{"Embroidery fonts", {"qmfont"}}, {"JSON", {"json"}}}, false, std::nullopt});
    // An empty list means no file was chosen, and the model is left as it is.
    if (!files.empty())
        model_->importFont(files.front());
}

// n columns need n widths and n - 1 gaps; adding one gap to the width lets a plain division count
// them. If columns were 130 wide with gaps of 10, a width of 410 would give 420 / 140 = 3, and 409
// only 2. The minimum of 1 keeps layOutGallery() from dividing by zero when the viewport is very
// narrow.
int MonogramSheet::galleryColumns(int width)
{
    return std::max(1, (width + gallerySpacing) / (galleryColumnWidth + gallerySpacing));
}

bool MonogramSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes that leave the column count alone need no new layout, as the column stretches
    // already share out the width. The event is passed on either way.
    if (gallery_ && watched == gallery_->viewport() && event->type() == QEvent::Resize &&
        galleryColumns(gallery_->viewport()->width()) != columns_)
        layOutGallery();
    return ModelSheet::eventFilter(watched, event);
}

// Replaces the cells with one for each style the model now offers. The new cells have no picture
// until display() is called, so refresh() does this before its display loop.
void MonogramSheet::rebuildGallery()
{
    for (auto* cell : cells_) {
        grid_->removeWidget(cell);
        // Deletion waits for the event loop, so a cell is not destroyed while one of its own
        // events or signals is still being handled.
        cell->deleteLater();
    }
    cells_.clear();
    for (const auto& style : model_->styles()) {
        auto* cell = new MonogramCell(style);
        // The handler keeps a copy of the id rather than a reference to the loop's style, so it
        // stays valid after the loop.
        const auto id = style.id();
        connect(cell, &QAbstractButton::clicked, this, [this, id] { model_->select(id); });
        cells_.push_back(cell);
    }
    shownArrangement_ = model_->request().arrangement;
    columns_ = 0;
    layOutGallery();
}

void MonogramSheet::layOutGallery()
{
    // The row under the last cells takes the spare height; it moves with the column count.
    for (int row = 0; row < grid_->rowCount(); ++row)
        grid_->setRowStretch(row, 0);
    for (auto* cell : cells_)
        grid_->removeWidget(cell);
    columns_ = galleryColumns(gallery_->viewport()->width());
    // The columns share the width evenly.
    for (int column = 0; column < std::max(grid_->columnCount(), columns_); ++column)
        grid_->setColumnStretch(column, column < columns_ ? 1 : 0);
    const int count = static_cast<int>(cells_.size());
    // Fills row by row: with 3 columns, cell 7 goes to row 7 / 3 = 2, column 7 % 3 = 1.
    for (int i = 0; i < count; ++i)
        grid_->addWidget(cells_[static_cast<std::size_t>(i)], i / columns_, i % columns_,
                         Qt::AlignTop | Qt::AlignHCenter);
    // Rounds up to the first row after the cells. 7 cells in 3 columns fill rows 0 to 2, and (7 +
    // 2) / 3 = 3 is the empty row that stretches and keeps the cells at the top.
    grid_->setRowStretch((count + columns_ - 1) / columns_, 1);
}

// The one path from model to widgets, run in the constructor and on each changed signal. It sets
// everything from the current request, so it can be run at any time, but no write here may come
// back to the model as a user edit.
void MonogramSheet::refresh()
{
    const auto& request = model_->request();
    fontName_->setText(sheetText(request.font.name));
    // setChecked() emits toggled but not triggered, so this does not choose a font. With a font
    // whose id is not in the menu, no action stays checked.
    for (auto* action : fontChoices_->actions())
        action->setChecked(action->objectName() == sheetText(request.font.id));
    const auto& arrangements = Monogram::allArrangements();
    for (std::size_t i = 0; i < arrangements.size(); ++i)
        arrangements_[i]->setChecked(arrangements[i] == request.arrangement);
    using Field = MonogramSheetModel::InitialField;
    const std::map<Field, const std::string*> texts = {{Field::first, &request.first},
                                                       {Field::middle, &request.middle},
                                                       {Field::last, &request.last},
                                                       {Field::partnerFirst, &request.partnerFirst}};
    // All boxes are hidden first, so those the previous arrangement used do not linger. The label
    // is set anew because it comes with the arrangement, not with the field.
    for (auto& [field, group] : groups_)
        group.first->hide();
    for (const auto& shown : MonogramSheetModel::initialsFields(request.arrangement)) {
        auto [group, caption] = groups_[shown.field];
        const QString label = sheetText(shown.label);
        caption->setText(label);
        auto* edit = fields_[shown.field];
        edit->setPlaceholderText(label);
        edit->setAccessibleName(label + " initial");
        group->show();
    }
    // Hidden boxes are kept up to date as well. Text that already matches is left alone, since
    // setText() would move the cursor to the end while the user types.
    for (auto& [field, edit] : fields_)
        if (edit->text() != sheetText(*texts.at(field)))
            edit->setText(sheetText(*texts.at(field)));
    summary_->setText(QString::fromUtf8(Monogram::summary(request.arrangement).data()));
    // Must come before the loop below, so that the new cells, not the old ones, get their rows and
    // selection.
    if (shownArrangement_ != request.arrangement)
        rebuildGallery();
    for (auto* cell : cells_)
        cell->display(model_->row(cell->style().id()), cell->style().id() == model_->selectedID());

    const auto& uses = Monogram::allUses();
    use_->setCurrentIndex(static_cast<int>(std::find(uses.begin(), uses.end(), request.use) - uses.begin()));
    heightLabel_->setText(sheetText(MonogramSheetModel::heightText(request.heightMM)));
    // The box shows whole millimetres, so a height of 62.4 appears as 62. Without the blocker that
    // rounded value would be sent to the model as an edit.
    if (height_->value() != request.heightMM) {
        const QSignalBlocker block(height_);
        height_->setValue(request.heightMM);
    }

    using Status = MonogramSheetModel::Status;
    const auto line = model_->status();
    statusRow_->setVisible(line.status != Status::none);
    // The busy bar and the icon take turns in the same place: the bar while preparing, the icon
    // otherwise.
    progress_->setVisible(line.status == Status::preparing);
    statusIcon_->setVisible(line.status != Status::preparing);
    statusText_->setText(sheetText(line.text));
    // The grey triangle is the default for statuses not named below: read-only changes only the
    // symbol, while a changed design and the failures change only the colour.
    QColor colour = palette().color(QPalette::PlaceholderText);
    const char* symbol = "exclamationmark.triangle";
    if (line.status == Status::readOnly)
        symbol = "lock";
    else if (line.status == Status::designChanged)
        colour = frameOrange();
    else if (line.status == Status::failure || line.status == Status::rowFailure)
        colour = QColor(215, 0, 21);
    statusIcon_->setPixmap(symbolIcon(symbol, colour).pixmap(14, 14));
    QPalette textPalette = statusText_->palette();
    // The text takes the icon's colour, except while preparing, when it keeps the normal text
    // colour.
    textPalette.setColor(QPalette::WindowText, line.status == Status::preparing
                                                   ? palette().color(QPalette::WindowText)
                                                   : colour);
    statusText_->setPalette(textPalette);
    // The red colour says nothing to a screen reader, so failures are marked in words.
    statusText_->setAccessibleName(line.status == Status::failure || line.status == Status::rowFailure
                                       ? "Error: " + sheetText(line.text)
                                       : sheetText(line.text));
    add_->setEnabled(model_->canApply());
    // Comes last, when the texts are set and it is settled which rows are visible, as both affect
    // the space the sheet needs.
    sheetKit::fit(this);
}

void registerMonogramSheet(std::shared_ptr<DialogService> dialogs, SettingsStore* settings)
{
    // The factory keeps its own share of `dialogs`, but `settings` is a plain pointer and must
    // stay valid for as long as the catalogue can make this sheet.
    EditorSheetCatalog::add(EditorSheet::monogram, [dialogs, settings](const EditorSheetCatalog::Context& context) {
        return MonogramSheet::make(context.editor, dialogs, settings, context.parent);
    });
}

// Counterpart of registerMonogramSheet(): passes an empty factory under the same key.
void unregisterMonogramSheet()
{
    EditorSheetCatalog::add(EditorSheet::monogram, nullptr);
}

} // namespace qm

#include "moc_MonogramSheet.cpp"
