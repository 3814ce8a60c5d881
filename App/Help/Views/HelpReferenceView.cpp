/*
 * Shows a searchable list of help topics beside the page of the selected one. Typing, choosing a
 * row and opening a related topic all go to the model, whose changed signal leads to refresh. That
 * rebuilds the list from the current matches, switches between the page and the no-match
 * placeholder, and then has showPage build the page again. List rows and model matches share the
 * same order, which is what lets a row number serve as an index. refreshing_ keeps the rebuilding
 * of the list from being taken for a choice by the user.
 */
#include "App/Help/Views/HelpReferenceView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/Kit/Icons.h"

namespace qm {
namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The text can be selected with the mouse, so help passages can be copied. The scale is relative
// to the default font: 1.45 makes 14.5 points out of 10.
QLabel* label(const QString& text, double scale, bool bold, QWidget* parent, bool secondary = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

HelpReferenceView::HelpReferenceView(HelpTopic initialTopic, QWidget* parent)
    : QDialog(parent), model_(initialTopic)
{
    setObjectName("helpReference");
    setWindowTitle("Help & Embroidery Glossary");
    setAccessibleName("Help & Embroidery Glossary");
    // Blocks input to the window the sheet belongs to, while other windows of the program stay
    // usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(720, 520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(label("Help & Embroidery Glossary", 1.45, true, this));

    search_ = new QLineEdit(this);
    search_->setObjectName("helpSearch");
    search_->setAccessibleName("Search help");
    search_->setPlaceholderText("Try row spacing, caps, underlay or export");
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    auto* listColumn = new QWidget(this);
    listColumn->setFixedWidth(205);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    noMatches_ = new QWidget(listColumn);
    auto* noMatchesLayout = new QVBoxLayout(noMatches_);
    noMatchesLayout->setContentsMargins(0, 0, 0, 0);
    noMatchesLayout->addWidget(label("No matching topics. Try a shorter term, such as spacing or export.", 0.95,
                                     false, noMatches_));
    auto* clear = new QPushButton("Clear Search", noMatches_);
    clear->setObjectName("helpClearSearch");
    noMatchesLayout->addWidget(clear, 0, Qt::AlignLeft);
    noMatchesLayout->addStretch(1);
    // This widget and the list have the same stretch, and refresh shows one of them at a time, so
    // the visible one fills the column.
    listLayout->addWidget(noMatches_, 1);
    list_ = new QListWidget(listColumn);
    list_->setObjectName("helpTopicList");
    list_->setAccessibleName("Help topics");
    list_->setWordWrap(true);
    list_->setSpacing(2);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listLayout->addWidget(list_, 1);
    row->addWidget(listColumn);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(divider);

    detail_ = new QStackedWidget(this);
    auto* scroll = new QScrollArea(detail_);
    scroll->setObjectName("helpPage");
    // Lets the page follow the width of the scroll area, which the word-wrapped labels need in
    // order to break their lines.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page_ = new QWidget(scroll);
    pageLayout_ = new QVBoxLayout(page_);
    pageLayout_->setContentsMargins(0, 0, 8, 0);
    pageLayout_->setSpacing(14);
    scroll->setWidget(page_);
    // The scrolling page must be added first and the placeholder second, because refresh selects
    // them by index 0 and 1.
    detail_->addWidget(scroll);
    auto* placeholder = new QWidget(detail_);
    placeholder->setObjectName("helpNoMatches");
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch(1);
    glass_ = new QLabel(placeholder);
    glass_->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(glass_);
    auto* title = label("No Matching Help", 1.3, true, placeholder);
    title->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(title);
    auto* description =
        label("Try a shorter term or clear the search to browse all topics.", 1.0, false, placeholder, true);
    description->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(description);
    placeholderLayout->addStretch(1);
    detail_->addWidget(placeholder);
    row->addWidget(detail_, 1);
    column->addLayout(row, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(label("Available offline", 0.85, false, this, true));
    footer->addStretch(1);
    auto* done = new QPushButton("Done", this);
    done->setObjectName("helpDone");
    // As an auto-default button, Done could be triggered by Return in the search field and close
    // the sheet in the middle of a search.
    done->setAutoDefault(false);
    footer->addWidget(done);
    column->addLayout(footer);

    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.setQuery(text.toStdString()); });
    // Goes through the model instead of emptying the field; refresh then copies the model's query
    // into it.
    connect(clear, &QPushButton::clicked, this, [this] { model_.clearSearch(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing and refilling the list in refresh also moves the current row, and without the
        // flag that would select topics by itself. Row -1 means that no row is current, and the
        // upper bound protects the index into the matches.
        if (refreshing_ || row < 0 || row >= static_cast<int>(model_.matches().size()))
            return;
        model_.select(model_.matches()[static_cast<std::size_t>(row)]);
    });
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    connect(&model_, &HelpReferenceModel::changed, this, &HelpReferenceView::refresh);
    glass_->setPixmap(symbolIcon("magnifyingglass", palette().color(QPalette::PlaceholderText)).pixmap(40, 40));
    // Fills the list and the page for the initial topic before the sheet is first shown.
    refresh();
    search_->setFocus();
}

// The magnifying glass is a pixmap drawn in a fixed colour, so it does not follow a switch between
// light and dark by itself and has to be drawn again.
void HelpReferenceView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        glass_->setPixmap(symbolIcon("magnifyingglass", palette().color(QPalette::PlaceholderText)).pixmap(40, 40));
    QDialog::changeEvent(event);
}

void HelpReferenceView::refresh()
{
    refreshing_ = true;
    const auto query = qs(model_.query());
    // setText moves the cursor to the end, which would disturb someone typing in the middle of a
    // word, so equal text is left alone. A real difference emits textChanged, which hands the
    // model its own query again.
    if (search_->text() != query)
        search_->setText(query);
    list_->clear();
    // Stays -1 when the selected topic is not among the matches, and setCurrentRow(-1) then leaves
    // no row marked. With three matches and the last one selected it becomes 2.
    int current = -1;
    for (std::size_t i = 0; i < model_.matches().size(); ++i) {
        const auto topic = model_.matches()[i];
        auto* item = new QListWidgetItem(qs(helpTopicTitle(topic)), list_);
        item->setData(Qt::UserRole, QString::fromUtf8(helpTopicRawValue(topic).data()));
        if (topic == model_.selected())
            current = static_cast<int>(i);
    }
    list_->setCurrentRow(current);
    noMatches_->setVisible(!model_.hasMatches());
    list_->setVisible(model_.hasMatches());
    detail_->setCurrentIndex(model_.hasMatches() ? 0 : 1);
    refreshing_ = false;
    // Runs even when nothing matches. The page is then built behind the placeholder, from the
    // topic the model still has selected.
    showPage();
}

// Builds the page from nothing for the selected topic, in reading order: title, summary, body,
// example, related topics and a closing note.
void HelpReferenceView::showPage()
{
    while (auto* item = pageLayout_->takeAt(0)) {
        // The widgets are deleted at once, not later, so this must not run inside a click on one
        // of the page's own buttons. The final stretch has no widget, and deleting a null pointer
        // does nothing.
        delete item->widget();
        delete item;
    }
    const auto topic = model_.selected();
    auto* title = label(qs(helpTopicTitle(topic)), 1.1, true, page_);
    title->setObjectName("helpPageTitle");
    title->setAccessibleName(title->text());
    pageLayout_->addWidget(title);
    pageLayout_->addWidget(label(qs(helpTopicSummary(topic)), 1.0, false, page_));
    pageLayout_->addWidget(label(qs(helpTopicBody(topic)), 0.95, false, page_));
    pageLayout_->addWidget(label("Example", 1.1, true, page_));
    pageLayout_->addWidget(label(qs(helpTopicExample(topic)), 0.95, false, page_));
    pageLayout_->addWidget(label("Related topics", 1.1, true, page_));
    for (auto related : helpTopicRelated(topic)) {
        auto* button = new QPushButton(qs(helpTopicTitle(related)), page_);
        button->setObjectName(QString::fromUtf8("helpRelated.") + QString::fromUtf8(helpTopicRawValue(related).data()));
        button->setAutoDefault(false);
        // The topic is captured by value because the loop variable is gone by the time of the
        // click. With this as context, a queued call is dropped if the sheet is destroyed first.
        connect(button, &QPushButton::clicked, this, [this, related] {
            // The page rebuilds under the button: let the click finish first.
            QMetaObject::invokeMethod(this, [this, related] { model_.openRelated(related); }, Qt::QueuedConnection);
        });
        pageLayout_->addWidget(button, 0, Qt::AlignLeft);
    }
    pageLayout_->addWidget(label("You can keep exploring without changing your design. Close Help to return to your "
                                 "current work.",
                                 0.85, false, page_, true));
    // Takes up the spare height, so a short page stays at the top instead of spreading out.
    pageLayout_->addStretch(1);
}

// Returns at once with the sheet open, since show does not wait for it to close. The sheet deletes
// itself on closing, so a caller must not delete it afterwards or use the pointer beyond that
// point. Without a from widget it opens with no parent.
HelpReferenceView* openHelpReference(HelpTopic topic, QWidget* from)
{
    auto* sheet = new HelpReferenceView(topic, from ? from->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    return sheet;
}

} // namespace qm

#include "moc_HelpReferenceView.cpp"
