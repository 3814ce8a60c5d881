/*
 * Shows an ObjectInspector as a scrolling panel: a header with name and thread, notices, rows that
 * depend on the object, a failure text and action buttons. refresh() reads what it shows from the
 * inspector; user actions call methods on the inspector, whose changed signal leads back to
 * refresh(). Rows, thread menu and action section are compared by signature strings: on a match
 * the widgets stay and small update functions write the current values into them, otherwise they
 * are built anew. Programmatic updates block signals or use widgets whose connected signals come
 * from the user alone, so a refresh does not return as an edit.
 */
#include "App/Inspector/Views/ObjectInspectorView.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/Views/ContextHelpButton.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Inspector/Views/ElidedLabel.h"
#include "App/Kit/Views/FlowLayout.h"
#include "App/Inspector/Views/NumberRowWidget.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/LiteralText.h"
#include "App/Sessions/EditorSheet.h"
#include "App/Inspector/Views/LetteringFontSheets.h"
#include "Engine/Lettering/BuiltInFonts.h"

namespace qm {

namespace {

QString qs(const std::string& text)
{
    // The bytes are read as UTF-8, so names with accents or other scripts arrive whole.
    return QString::fromStdString(text);
}

// Derives a font from the widget's current one: 13 pt with factor 0.85 gives 11.05 pt. The font
// must be sized in points; one sized in pixels reports -1 here, and setPointSizeF refuses sizes
// that are not positive. Bold is set either way, so leaving the argument out also turns an
// inherited bold off.
QFont scaledFont(const QWidget* widget, double factor, bool bold = false)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Notes and notices can carry any characters; as plain text a "<" is shown as written instead
    // of starting markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(scaledFont(label, 0.85));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* calloutLabel(const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(scaledFont(label, 0.95));
    return label;
}

// Button, check box and menu texts with "&" shown as written rather than as a mnemonic.
QString shown(const std::string& text)
{
    return literalText(text);
}

// Adds a menu item that calls `act` on the inspector while it exists.
QAction* addCall(QMenu* menu, const QString& title, QPointer<ObjectInspector> inspector,
                 std::function<void(ObjectInspector&)> act, bool enabled = true, const QIcon& icon = {})
{
    auto* action = menu->addAction(icon, title);
    action->setEnabled(enabled);
    // The menu is both owner of the action and context of the connection, so clearing the menu
    // ends the call as well. The QPointer covers the other end: it turns null when the inspector
    // is destroyed first, and the click then does nothing.
    QObject::connect(action, &QAction::triggered, menu, [inspector, act = std::move(act)] {
        if (inspector)
            act(*inspector);
    });
    return action;
}

QColor qcolor(const RGB& rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

QIcon swatch(const RGB& rgb, int size, const QColor& edge)
{
    // Drawn at twice the size for sharp edges on dense screens. With the ratio set before the
    // painter starts, all coordinates are logical: size 12 gives 24 by 24 pixels but is painted as
    // a 12 by 12 area. The circle is then 10 across and starts at 1, which leaves room for the
    // outer half of the 1-wide outline.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so the corners around the circle have to be cleared
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(qcolor(rgb));
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return QIcon(pixmap);
}

// The alignment segments: three lines flush left, centred or flush right.
QIcon alignmentIcon(const std::string& key, const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Four strokes of unequal length on a 16 by 16 logical area, at heights 3.5, 6.5, 9.5 and
    // 12.5. The differing lengths are what makes the alignment visible.
    const double widths[] = {12, 8, 10, 6};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        const double y = 3.5 + i * 3.0;
        // Left strokes start at 2 and right ones end at 14; a key other than "left" or "right" is
        // centred. For the stroke of width 8 that gives x = 2, x = 14 - 8 = 6 or x = (16 - 8) / 2
        // = 4.
        const double x = key == "left" ? 2 : key == "right" ? 14 - w : (16 - w) / 2;
        painter.drawLine(QPointF(x, y), QPointF(x + w, y));
    }
    return QIcon(pixmap);
}

// The lettering text field: 1 to 4 lines tall; Return submits, Shift+Return starts a line.
class LetteringTextEdit final : public QPlainTextEdit {
public:
    // Called on Return or Enter. While it is unset the key is still swallowed, so no line break
    // gets into the text.
    std::function<void()> submit;
    // Told true after focus arrives and false after it leaves; may be unset.
    std::function<void(bool)> focusChanged;

    explicit LetteringTextEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        // Tab moves on to the next control, as in the other fields of the panel, instead of
        // putting a tab character into the lettering.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height hint depends on the text, so the surrounding layout has to be told to ask for
        // it again after each change.
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
        // Wrapping can change the number of lines without a change of text, for example when the
        // panel gets narrower; the document's size signal covers that case.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        // The layout of a QPlainTextEdit measures its document height in lines, not pixels, and
        // wrapped lines count. An empty text still gets one line; beyond four the field stops
        // growing and scrolls.
        const int lines = std::clamp(static_cast<int>(document()->size().height()), 1, 4);
        // With a line spacing of 16, a frame of 1 and a document margin of 4, three lines need 16
        // * 3 + 2 + 8 + 2 = 60 pixels; six lines are clamped to four and need 76.
        const int height = fontMetrics().lineSpacing() * lines + 2 * frameWidth() +
                           static_cast<int>(document()->documentMargin() * 2) + 2;
        return {QPlainTextEdit::sizeHint().width(), height};
    }
    // The minimum height equals the hint, so a crowded layout cannot squeeze lines out of sight;
    // the width may shrink to 60.
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter on the keypad counts as Return. Shift is the one modifier that lets the key
        // through to the base class, so Ctrl+Return submits too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            if (submit)
                submit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (focusChanged)
            focusChanged(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (focusChanged)
            focusChanged(false);
    }
};

// The look of an on/off button: accent-edged and tinted when selected, faint otherwise.
QString selectionButtonStyle(const QPalette& palette)
{
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::WindowText);
    auto rgba = [](QColor c, double alpha) {
        return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
    };
    // The unchecked border is transparent rather than absent: it takes the same 1.5 pixels as the
    // accent border, so checking a button does not move its title or its neighbours. Of the six
    // colours, %1, %2, %3 and %6 are shades of the text colour (fill, title, pressed, disabled)
    // and %4 and %5 are the accent (checked fill and edge).
    return QString("QPushButton { padding: 6px 8px; border-radius: 6px; border: 1.5px solid transparent;"
                   " background: %1; color: %2; }"
                   "QPushButton:pressed { background: %3; }"
                   "QPushButton:checked { background: %4; border: 1.5px solid %5; }"
                   "QPushButton:disabled { color: %6; }")
        .arg(rgba(text, 0.04), rgba(text, 1.0), rgba(text, 0.12), rgba(accent, 0.16), rgba(accent, 1.0),
             rgba(text, 0.4));
}

// What makes a row's widget: rows of equal keys share one widget from refresh to refresh, so a
// field being typed into or a slider being dragged stays in place while other rows come and go.
std::string rowKey(const InspectorRow& row)
{
    // Begins with the index of the row's type in the variant, so rows of different types cannot
    // share a widget even when their titles match. If ValueRow had index 0, label "Length" with
    // unit "mm" would give "0:Lengthmm". Rows that add nothing below, such as the lettering text
    // and the font, are told apart by the index alone.
    std::string signature;
    {
        signature += std::to_string(row.index()) + ':';
        std::visit(
            [&](const auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, ValueRow>) {
                    // The range is left out on purpose: it may change while the row is in use, and
                    // the update function hands it to the kept widget through setSpec. Were it
                    // part of the key, a changing range would replace the field under the user's
                    // hands.
                    signature += r.spec.label + r.spec.unit;
                } else if constexpr (std::is_same_v<T, ChoiceRow>) {
                    // The choices belong to the key because makeRow creates the segments or combo
                    // items once; a different list needs a new widget. The selected key and the
                    // enabled state are not included, as the update function sets them.
                    signature += r.title;
                    for (const auto& choice : r.choices)
                        signature += '|' + choice.key + '=' + choice.title;
                } else if constexpr (std::is_same_v<T, FlagRow>) {
                    for (const auto& flag : r.flags)
                        signature += flag.label + '|';
                } else if constexpr (std::is_same_v<T, UnderlayButtons>) {
                    for (const auto& button : r.buttons)
                        signature += button.title + '|';
                } else if constexpr (std::is_same_v<T, NoteRow>) {
                    // A note has no update function, so its text has to be in the key: a new text
                    // means a new label.
                    signature += r.text;
                } else if constexpr (std::is_same_v<T, ButtonRow>) {
                    signature += r.title;
                }
            },
            row);
    }
    return signature;
}

// Empties a layout for refilling. takeAt(0) hands over one item at a time and returns null at the
// end. Nested layouts are emptied first, because deleting a layout does not delete the widgets it
// arranges; spacers hold nothing and are simply deleted.
void clearLayout(QLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Out of the tree at once (a search for a control never finds the old one), deleted
            // once the signal that led here has returned.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (auto* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace

// One row on screen. It ties the widget to the data it was made from, so that refreshRows can keep
// the widget and exchange the data beneath it.
struct ObjectInspectorView::RowEntry {
    // The rowKey the widget was built for; it stays the same for the life of the entry.
    std::string key;
    // Belongs to its Qt parent, not to the entry: dropping an entry does not delete the widget, so
    // refreshRows does that separately.
    QWidget* widget = nullptr;
    // Overwritten in place when the entry is reused. The callbacks made in makeRow read it at the
    // moment of the event and so see the latest row, not the one the widget was created with.
    std::shared_ptr<InspectorRow> row;
    // Writes the current state into the widget after each refresh; empty for rows whose key
    // already says it all.
    std::function<void()> update;
};

ObjectInspectorView::ObjectInspectorView(ObjectInspector* inspector, SheetAvailability sheets, QWidget* parent)
    : QScrollArea(parent), inspector_(inspector), sheets_(std::move(sheets))
{
    setObjectName("objectInspector");
    setAccessibleName("Object inspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the width of the content the same when rows come and go and
    // the panel grows past the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    buildHeader(layout);
    hoopNotice_ = captionLabel({}, content_);
    stateNotice_ = captionLabel({}, content_);
    layout->addWidget(hoopNotice_);
    layout->addWidget(stateNotice_);
    // A section of the panel: a named column of its own.
    auto section = [&](const char* name, int spacing, QVBoxLayout*& column) {
        auto* widget = new QWidget(content_);
        widget->setObjectName(name);
        column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(spacing);
        return widget;
    };
    rows_ = section("kindRows", 12, rowsLayout_);
    layout->addWidget(rows_);
    failure_ = new QLabel(content_);
    failure_->setObjectName("failure");
    failure_->setWordWrap(true);
    failure_->setTextFormat(Qt::PlainText);
    failure_->setFont(scaledFont(failure_, 0.85));
    failure_->setStyleSheet("color: #D70015;");
    layout->addWidget(failure_);
    actions_ = section("actions", 6, actionsLayout_);
    layout->addWidget(actions_);
    layout->addStretch(1);
    // Set last, when the content has its layout; the scroll area takes ownership of the widget.
    setWidget(content_);

    // Without an inspector the panel is still built but stays unconnected, and refresh() returns
    // at once.
    if (inspector_) {
        connect(inspector_, &ObjectInspector::changed, this, &ObjectInspectorView::refresh);
        if (auto* editor = inspector_->editor())
            connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
                // The editor reports changes of many fields; just these three lead to a refresh
                // from here, which spares the panel work on the others.
                if (field == EditorField::design || field == EditorField::isReadOnly || field == EditorField::lastError)
                    refresh();
            });
    }
    refresh();
}

ObjectInspectorView::~ObjectInspectorView() = default;

void ObjectInspectorView::buildHeader(QVBoxLayout* layout)
{
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    name_ = new QLineEdit(content_);
    name_->setObjectName("name");
    name_->setPlaceholderText("Name");
    name_->setAccessibleName("Object name");
    name_->setFont(scaledFont(name_, 1.0, true));
    name_->setFrame(false);
    // textEdited is sent for typing but not for setText, so when refreshHeader writes the draft
    // into the field it does not come back as a new draft.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (inspector_)
            inspector_->setNameDraft(text.toStdString());
    });
    // Typing changes just the draft; Return is what asks the inspector to rename the object.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (inspector_)
            inspector_->rename();
    });
    header->addWidget(name_);

    auto* threadRow = new QHBoxLayout;
    threadRow->setSpacing(8);
    threadRow->addWidget(captionLabel("Thread", content_));
    thread_ = new QToolButton(content_);
    thread_->setObjectName("thread");
    thread_->setAccessibleName("Thread");
    thread_->setAutoRaise(true);
    thread_->setPopupMode(QToolButton::InstantPopup);
    thread_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    thread_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    thread_->setStyleSheet("QToolButton { text-align: left; }");
    // Starts empty and is filled by refreshHeader. The button does not take ownership through
    // setMenu, so the menu is made its child.
    thread_->setMenu(new QMenu(thread_));
    threadRow->addWidget(thread_, 1);
    header->addLayout(threadRow);

    summary_ = captionLabel({}, content_);
    summary_->setObjectName("summary");
    header->addWidget(summary_);
    layout->addLayout(header);
}

// Brings the whole panel in line with the inspector and can be called at any time. A notice or
// failure that is not set hides its label and clears its text, so no old message is left behind.
void ObjectInspectorView::refresh()
{
    if (!inspector_)
        return;
    refreshHeader();
    const auto hoop = inspector_->hoopSectionNotice();
    hoopNotice_->setVisible(hoop.has_value());
    hoopNotice_->setText(qs(hoop.value_or("")));
    const auto state = inspector_->stateNotice();
    stateNotice_->setVisible(state.has_value());
    stateNotice_->setText(qs(state.value_or("")));
    refreshRows();
    const auto& failure = inspector_->failure();
    failure_->setVisible(failure.has_value());
    failure_->setText(qs(failure.value_or("")));
    refreshActions();
}

void ObjectInspectorView::refreshHeader()
{
    const bool editable = inspector_->isEditable();
    // The text is replaced just when it differs from the draft. setText moves the cursor to the
    // end and drops the undo history, which would disturb someone typing in the middle of the
    // name.
    if (!name_->hasFocus() || name_->text().toStdString() != inspector_->nameDraft())
        if (name_->text().toStdString() != inspector_->nameDraft())
            name_->setText(qs(inspector_->nameDraft()));
    name_->setEnabled(editable);

    const auto label = inspector_->threadLabel();
    const QColor edge = palette().color(QPalette::WindowText);
    QColor faint = edge;
    faint.setAlphaF(0.15);
    // An invalid label gets an empty icon, which also removes the swatch of the thread shown
    // before.
    thread_->setIcon(label.valid ? swatch(label.rgb, 12, faint) : QIcon());
    thread_->setText(shown(label.title));
    thread_->setToolTip(qs(label.tooltip));
    thread_->setAccessibleDescription(qs(label.accessibleValue));
    thread_->setEnabled(editable);
    // The menu is made again only when the palette changes, never under an open menu's feet.
    const auto items = inspector_->threadItems();
    // An empty availability function counts as "no sheet", so the palette item is then shown
    // disabled.
    const bool paletteSheet = sheets_ && sheets_(EditorSheet::palette);
    // The first letter records whether the palette sheet is available, because the last menu
    // item's enabled state is fixed when the menu is built. Each thread then adds its title, "#",
    // its colour and "|": a renamed or recoloured thread changes the string, picking another
    // thread does not.
    std::string signature = paletteSheet ? "P" : "p";
    for (const auto& item : items)
        signature += item.title + '#' + item.rgb.hex() + '|';
    if (signature != threadSignature_) {
        threadSignature_ = signature;
        auto* menu = thread_->menu();
        menu->clear();
        QColor stroke = edge;
        stroke.setAlphaF(0.2);
        for (const auto& item : items) {
            // The index is copied into the action. The item itself is a loop variable from a local
            // list that is gone by the time the user clicks.
            const auto index = item.index;
            addCall(
                menu, shown(item.title), inspector_, [index](ObjectInspector& i) { i.chooseThread(index); }, true,
                swatch(item.rgb, 14, stroke));
        }
        menu->addSeparator();
        addCall(menu, "Thread Palette…", inspector_, [](ObjectInspector& i) { i.openPalette(); }, paletteSheet)
            ->setProperty("editorSheet", QString::fromStdString(std::string(sheetFlagName(EditorSheet::palette))));
    }
    summary_->setText(qs(inspector_->summary()));
}

// Matches the inspector's rows against the widgets on screen in four steps: reuse or create,
// remove what is left over, correct the order, then update the values. The updates come last, when
// entries_ holds the new list and each entry has its latest row.
void ObjectInspectorView::refreshRows()
{
    const auto rows = inspector_->rows();
    std::vector<std::shared_ptr<RowEntry>> next;
    std::vector<std::shared_ptr<RowEntry>> old = std::move(entries_);
    for (const auto& row : rows) {
        const std::string key = rowKey(row);
        // Taking an entry leaves null in its place, so it can be used once: two rows with equal
        // keys get two different widgets, paired in the order in which they appear.
        auto reused =
            std::find_if(old.begin(), old.end(), [&](const auto& entry) { return entry && entry->key == key; });
        if (reused != old.end()) {
            *(*reused)->row = row;
            next.push_back(std::move(*reused));
            *reused = nullptr;
            continue;
        }
        auto entry = std::make_shared<RowEntry>();
        entry->key = key;
        entry->row = std::make_shared<InspectorRow>(row);
        entry->widget = makeRow(entry);
        // Needed just for new widgets; a reused one still has its event filter.
        guardWheel(entry->widget);
        next.push_back(std::move(entry));
    }
    // What is still here was not matched by a row of the new list.
    for (auto& entry : old) {
        if (!entry)
            continue;
        // Out of the tree at once, deleted once the signal that led here has returned.
        rowsLayout_->removeWidget(entry->widget);
        entry->widget->hide();
        entry->widget->setParent(nullptr);
        entry->widget->deleteLater();
    }
    // After step i the first i + 1 places are final, so a widget already in its place is not
    // touched. Example: A, B, C becomes A, X, C. B is gone by now, leaving A, C; A stays, X is not
    // in the layout (index -1) and goes in at 1, and C is then found at 2 and stays.
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (rowsLayout_->indexOf(next[i]->widget) == static_cast<int>(i))
            continue;
        rowsLayout_->removeWidget(next[i]->widget);
        rowsLayout_->insertWidget(static_cast<int>(i), next[i]->widget);
    }
    entries_ = std::move(next);
    for (const auto& entry : entries_)
        if (entry->update)
            entry->update();
    rows_->setVisible(!rows.empty());
    rows_->setEnabled(inspector_->isEditable());
}

// Builds the widget for one row, connects its signals to the inspector and, where the row has
// changing state, sets entry->update. The caller puts the widget into the layout and runs the
// update. std::get in the callbacks relies on the row key: it includes the variant index, so a
// reused entry keeps the type it was created with.
QWidget* ObjectInspectorView::makeRow(const std::shared_ptr<RowEntry>& entry)
{
    QPointer<ObjectInspector> inspector = inspector_;
    // The callbacks hold the entry weakly. The update function is stored in the entry itself, so a
    // shared pointer in it would form a cycle and the entry would never be freed.
    std::weak_ptr<RowEntry> weak = entry;
    // Gives the entry's latest row, or null once the entry is dropped. That can happen while the
    // widget still exists, since it is deleted later through the event loop; a late signal from it
    // then has no effect.
    auto current = [weak]() -> std::shared_ptr<InspectorRow> {
        auto locked = weak.lock();
        return locked ? locked->row : nullptr;
    };
    const InspectorRow& row = *entry->row;

    if (const auto* value = std::get_if<ValueRow>(&row)) {
        NumberRowWidget::Callbacks callbacks;
        callbacks.typed = [inspector, current](double typed) {
            if (auto r = current(); r && inspector)
                inspector->typeValue(std::get<ValueRow>(*r), typed);
        };
        // Drafts are committed by label. The label is part of the row key, so it stays the same as
        // long as this widget is in use.
        callbacks.commit = [inspector, current] {
            if (auto r = current(); r && inspector)
                inspector->commitDraft(std::get<ValueRow>(*r).spec.label);
        };
        callbacks.dragChanged = [inspector, current](bool dragging) {
            if (auto r = current(); r && inspector)
                inspector->dragChanged(dragging, std::get<ValueRow>(*r).spec.label);
        };
        callbacks.slid = [inspector, current](double raw) {
            if (auto r = current(); r && inspector)
                inspector->slideValue(std::get<ValueRow>(*r), raw);
        };
        auto* widget = new NumberRowWidget(value->spec, std::move(callbacks), rows_);
        widget->setObjectName(qs(value->spec.label));
        // The spec goes in before the value: setSpec sets the slider's scale and range, and
        // setValue uses that scale to turn the value into a slider position. The other way round,
        // a changed range would place the handle by the old scale.
        entry->update = [widget, inspector, current] {
            auto r = current();
            if (!r || !inspector)
                return;
            const auto& v = std::get<ValueRow>(*r);
            widget->setSpec(v.spec);
            widget->setValue(inspector->value(v));
        };
        return widget;
    }

    if (const auto* choice = std::get_if<ChoiceRow>(&row)) {
        auto* widget = new QWidget(rows_);
        widget->setObjectName(qs(choice->title));
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(calloutLabel(qs(choice->title), widget));
        line->addStretch(1);
        // The name read out for the control falls back to the visible title when the row gives
        // none of its own.
        const QString pickerName = qs(choice->pickerName.empty() ? choice->title : choice->pickerName);
        if (choice->segmented) {
            auto* group = new QButtonGroup(widget);
            group->setExclusive(true);
            auto* segments = new QHBoxLayout;
            segments->setSpacing(0);
            for (std::size_t i = 0; i < choice->choices.size(); ++i) {
                auto* button = new QToolButton(widget);
                button->setCheckable(true);
                button->setIcon(alignmentIcon(choice->choices[i].key, palette().color(QPalette::WindowText)));
                button->setToolTip(qs(choice->choices[i].title));
                button->setAccessibleName(pickerName + " " + qs(choice->choices[i].title));
                // The button's id is its index in the list of choices; the click handler and the
                // update function both rely on that.
                group->addButton(button, static_cast<int>(i));
                segments->addWidget(button);
            }
            line->addLayout(segments);
            // idClicked reports clicks by the user and not setChecked, so updating the segments
            // does not choose anything.
            connect(group, &QButtonGroup::idClicked, widget, [inspector, current](int index) {
                if (auto r = current(); r && inspector) {
                    const auto& c = std::get<ChoiceRow>(*r);
                    if (index >= 0 && index < static_cast<int>(c.choices.size()))
                        inspector->choose(c, c.choices[static_cast<std::size_t>(index)].key);
                }
            });
            entry->update = [group, widget, current] {
                auto r = current();
                if (!r)
                    return;
                const auto& c = std::get<ChoiceRow>(*r);
                for (std::size_t i = 0; i < c.choices.size(); ++i)
                    if (auto* button = group->button(static_cast<int>(i))) {
                        // In an exclusive group the checked button cannot be unchecked directly.
                        // When the choice changes, the old segment is released as the new one is
                        // checked, whichever of the two comes first in the loop.
                        const QSignalBlocker block(button);
                        button->setChecked(c.choices[i].key == c.selected);
                    }
                widget->setEnabled(c.enabled);
            };
            return widget;
        }
        auto* combo = new QComboBox(widget);
        combo->setAccessibleName(pickerName);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The key travels as item data, so the click handler and the update function work with
        // keys and do not depend on the titles.
        for (const auto& entryChoice : choice->choices)
            combo->addItem(qs(entryChoice.title), qs(entryChoice.key));
        line->addWidget(combo);
        // activated is sent when the user picks an item, even the one already chosen, and not when
        // setCurrentIndex changes it.
        connect(combo, &QComboBox::activated, widget, [inspector, current, combo](int index) {
            if (auto r = current(); r && inspector)
                inspector->choose(std::get<ChoiceRow>(*r), combo->itemData(index).toString().toStdString());
        });
        entry->update = [combo, current] {
            auto r = current();
            if (!r)
                return;
            const auto& c = std::get<ChoiceRow>(*r);
            const QSignalBlocker block(combo);
            // A key that is not in the list gives -1, and the combo box then shows no selection
            // instead of a wrong one.
            combo->setCurrentIndex(combo->findData(qs(c.selected)));
            combo->setEnabled(c.enabled);
        };
        return widget;
    }

    if (const auto* flags = std::get_if<FlagRow>(&row)) {
        auto* widget = new QWidget(rows_);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        std::vector<QCheckBox*> boxes;
        for (std::size_t i = 0; i < flags->flags.size(); ++i) {
            auto* box = new QCheckBox(shown(flags->flags[i].label), widget);
            box->setObjectName(qs(flags->flags[i].label));
            box->setToolTip(qs(flags->flags[i].tooltip));
            // The index can be captured because the row key lists the labels in order: a row with
            // other flags gets a new widget. The flag itself is read from the latest row at the
            // time of the click.
            connect(box, &QCheckBox::clicked, widget, [inspector, current, i](bool on) {
                if (auto r = current(); r && inspector)
                    inspector->setFlag(std::get<FlagRow>(*r).flags[i], on);
            });
            line->addWidget(box);
            boxes.push_back(box);
        }
        line->addStretch(1);
        entry->update = [boxes, inspector, current] {
            auto r = current();
            if (!r || !inspector)
                return;
            const auto& f = std::get<FlagRow>(*r);
            // The box has already toggled itself when clicked; this puts it back to what the
            // inspector reports, so a change that was not taken does not stay visible.
            for (std::size_t i = 0; i < boxes.size() && i < f.flags.size(); ++i) {
                const QSignalBlocker block(boxes[i]);
                boxes[i]->setChecked(inspector->flag(f.flags[i]));
            }
        };
        return widget;
    }

    if (const auto* underlay = std::get_if<UnderlayButtons>(&row)) {
        auto* widget = new QWidget(rows_);
        widget->setObjectName("Underlay");
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->setSpacing(4);
        header->addWidget(calloutLabel("Underlay", widget));
        header->addWidget(new ContextHelpButton(HelpTopic::underlay, true, widget));
        header->addStretch(1);
        column->addLayout(header);
        auto* flowHost = new QWidget(widget);
        auto* flow = new FlowLayout(flowHost, 6);
        std::vector<QPushButton*> buttons;
        const QString style = selectionButtonStyle(palette());
        for (std::size_t i = 0; i < underlay->buttons.size(); ++i) {
            auto* button = new QPushButton(shown(underlay->buttons[i].title), flowHost);
            button->setCheckable(true);
            button->setStyleSheet(style);
            const auto kind = underlay->buttons[i].kind;
            // A click toggles the button by itself, but what it should show is decided by the row:
            // the update below sets each button from the row's "on" values at the next refresh.
            // The handler therefore passes the kind alone and not the checked state.
            connect(button, &QPushButton::clicked, widget, [inspector, current, kind, button](bool) {
                if (auto r = current(); r && inspector) {
                    inspector->toggleUnderlayKind(std::get<UnderlayButtons>(*r), kind);
                }
            });
            flow->addWidget(button);
            buttons.push_back(button);
        }
        column->addWidget(flowHost);
        entry->update = [buttons, current] {
            auto r = current();
            if (!r)
                return;
            const auto& u = std::get<UnderlayButtons>(*r);
            for (std::size_t i = 0; i < buttons.size() && i < u.buttons.size(); ++i) {
                const QSignalBlocker block(buttons[i]);
                buttons[i]->setChecked(u.buttons[i].on);
                // The selection is otherwise shown by colour alone; the description tells it to
                // screen readers.
                buttons[i]->setAccessibleDescription(u.buttons[i].on ? "Selected" : "Not selected");
            }
        };
        return widget;
    }

    if (const auto* note = std::get_if<NoteRow>(&row))
        return captionLabel(qs(note->text), rows_);

    if (const auto* button = std::get_if<ButtonRow>(&row)) {
        auto* widget = new QWidget(rows_);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        auto* push = new QPushButton(shown(button->title), widget);
        push->setObjectName(qs(button->title));
        const auto command = button->command;
        connect(push, &QPushButton::clicked, widget, [inspector, command] {
            if (inspector)
                inspector->run(command);
        });
        line->addWidget(push);
        line->addStretch(1);
        return widget;
    }

    if (std::holds_alternative<LetteringTextRow>(row)) {
        auto* edit = new LetteringTextEdit(rows_);
        edit->setObjectName("letteringText");
        edit->setPlaceholderText("Text");
        edit->setAccessibleName("Lettering text");
        edit->submit = [inspector] {
            if (inspector)
                inspector->commitText();
        };
        edit->focusChanged = [inspector](bool focused) {
            if (inspector)
                inspector->setTextFocused(focused);
        };
        // Sends each change of the text to the draft at once. The comparison stops a text the
        // inspector already has from being set again.
        connect(edit, &QPlainTextEdit::textChanged, edit, [inspector, edit] {
            if (!inspector)
                return;
            const std::string text = edit->toPlainText().toStdString();
            if (text != inspector->letteringText())
                inspector->setLetteringText(text);
        });
        entry->update = [edit, inspector] {
            if (!inspector)
                return;
            const QString text = qs(inspector->letteringText());
            // An equal text is left alone, since setPlainText would send the cursor to the start
            // and clear the undo history while the user types. A differing text is also held back
            // as long as the field has focus and the inspector is dragging.
            if (edit->toPlainText() != text && !(edit->hasFocus() && inspector->isDragging())) {
                // Blocking keeps the new text from being reported back as typing. It also silences
                // the handler that adjusts the height on textChanged, hence the explicit
                // updateGeometry below.
                const QSignalBlocker block(edit);
                edit->setPlainText(text);
                edit->updateGeometry();
            }
        };
        return edit;
    }

    if (std::holds_alternative<FontRow>(row)) {
        auto* widget = new QWidget(rows_);
        widget->setObjectName("Font");
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(calloutLabel("Font", widget));
        line->addStretch(1);
        auto* menuButton = new QToolButton(widget);
        menuButton->setObjectName("fontMenu");
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        // Each action carries its own copy of the font, so it does not depend on the loop
        // variable.
        for (const auto& font : BuiltInFonts::all())
            addCall(menu, shown(font.name), inspector, [font](ObjectInspector& i) { i.useFont(font); });
        menu->addSeparator();
        // The font sheets over this window: Use Font sets the lettering's font; each character
        // added to the text is one step "Text". Browsing needs the lettering's own font.
        addCall(
            menu, "Convert Installed Font…", inspector,
            [menuButton](ObjectInspector& i) {
                // The sheet reports its result after this function has returned, and the inspector
                // may be gone by then; the QPointer makes such a late result do nothing.
                QPointer<ObjectInspector> target(&i);
                auto* sheet = letteringFontSheets().conversion(
                    [target](const EmbroideryFont& font) {
                        if (target)
                            target->useFont(font);
                    },
                    menuButton->window());
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                sheet->open();
            },
            bool(letteringFontSheets().conversion));
        const auto* lettering = inspector ? inspector->draft().as<LetteringObject>() : nullptr;
        addCall(
            menu, "Browse Characters…", inspector,
            [menuButton](ObjectInspector& i) {
                // Read again at the click, because the draft may have changed since the menu was
                // built. Without a lettering that has its own font there is nothing to browse, and
                // no sheet opens.
                const auto* shown = i.draft().as<LetteringObject>();
                if (!shown || !shown->embeddedFont || !letteringFontSheets().characters)
                    return;
                QPointer<ObjectInspector> target(&i);
                // The sheet gets two functions instead of a copy of the text: one reads the
                // current lettering text whenever it is needed, the other writes it back. With the
                // inspector gone, the first returns an empty string and the second does nothing.
                auto* sheet = letteringFontSheets().characters(
                    *shown->embeddedFont, [target] { return target ? target->letteringText() : std::string(); },
                    [target](std::string text) {
                        if (target)
                            target->setTextFromCharacters(std::move(text));
                    },
                    true, menuButton->window());
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                sheet->show();
            },
            lettering && lettering->embeddedFont && bool(letteringFontSheets().characters));
        menuButton->setMenu(menu);
        line->addWidget(menuButton);
        entry->update = [menuButton, current] {
            auto r = current();
            if (!r)
                return;
            menuButton->setText(shown(std::get<FontRow>(*r).title));
            menuButton->setAccessibleName(qs(std::get<FontRow>(*r).title));
        };
        return widget;
    }
    // A row type not handled above gets an empty widget. The caller needs a widget for every row:
    // it goes through guardWheel, and the layout positions in refreshRows count one widget per
    // row.
    return new QWidget(rows_);
}

// Rebuilds the action section when its signature changes and otherwise just runs the stored
// updates. Keeping the buttons matters because a refresh can be caused by a click on one of them.
void ObjectInspectorView::refreshActions()
{
    const auto buttons = actionButtons(*inspector_, sheets_);
    // Records what is fixed at build time. An unlocked object with trimming enabled and the
    // parallel run shown and enabled begins "UTPE"; each button then adds its title and "+" or "-"
    // for enabled. The trim check mark is not in it, as that is updated without a rebuild.
    std::string signature = inspector_->object().base().locked ? "L" : "U";
    signature += trimEnabled(*inspector_) ? "T" : "t";
    signature += showsParallelRun(*inspector_) ? "P" : "p";
    signature += parallelRunEnabled(*inspector_) ? "E" : "e";
    for (const auto& button : buttons)
        signature += button.title + (button.enabled ? "+" : "-");
    if (signature != actionSignature_) {
        actionSignature_ = signature;
        clearLayout(actionsLayout_);
        // The stored updates hold plain pointers to the widgets just removed, so they have to go
        // with them; run later, they would reach deleted widgets.
        actionUpdates_.clear();
        QPointer<ObjectInspector> inspector = inspector_;

        auto* divider = new QFrame(actions_);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        actionsLayout_->addSpacing(2);
        actionsLayout_->addWidget(divider);
        actionsLayout_->addSpacing(2);

        auto* trim = new QCheckBox(trimLabel, actions_);
        trim->setObjectName("trimBefore");
        trim->setToolTip(trimTooltip);
        trim->setEnabled(trimEnabled(*inspector_));
        connect(trim, &QCheckBox::clicked, actions_, [inspector](bool on) {
            if (inspector)
                inspector->setTrimBefore(on);
        });
        actionsLayout_->addWidget(trim);
        // Reads the state from the draft on every refresh, so the box follows changes made
        // elsewhere too.
        actionUpdates_.push_back([trim, inspector] {
            if (!inspector)
                return;
            const QSignalBlocker block(trim);
            trim->setChecked(ObjectInspector::readTrimBefore(inspector->draft()));
        });

        auto makeButton = [&](const ActionButton& button, QWidget* parent) {
            auto* push = new QPushButton(shown(button.title), parent);
            push->setObjectName(qs(button.title));
            push->setAccessibleName(qs(button.title));
            push->setToolTip(qs(button.tooltip));
            // The sheet it opens, for the checks that hold every control to its target.
            if (button.sheet)
                push->setProperty("editorSheet", QString::fromStdString(std::string(sheetFlagName(*button.sheet))));
            push->setEnabled(button.enabled);
            // Just the action is kept: the button description comes from a list that ends with
            // this call.
            const auto action = button.action;
            connect(push, &QPushButton::clicked, actions_, [inspector, action] {
                if (inspector)
                    performAction(*inspector, action);
            });
            return push;
        };
        auto* trailRow = new QHBoxLayout;
        // The first two actions share one line, pushed to its two ends by the stretch. They are
        // taken by index without a check, so actionButtons has to return at least two entries,
        // with this pair in front.
        trailRow->addWidget(makeButton(buttons[0], actions_));
        trailRow->addStretch(1);
        trailRow->addWidget(makeButton(buttons[1], actions_));
        actionsLayout_->addLayout(trailRow);
        // The remaining buttons get a line each. The parallel-run controls hang on the transform
        // action: a list without it shows none, even if showsParallelRun says yes.
        for (std::size_t i = 2; i < buttons.size(); ++i) {
            // The parallel-run controls sit after the run's path buttons, before "Transform…".
            if (buttons[i].action == InspectorAction::transform && showsParallelRun(*inspector_)) {
                auto* parallel = new QWidget(actions_);
                parallel->setObjectName("parallelRun");
                parallel->setToolTip(parallelRunTooltip);
                parallel->setEnabled(parallelRunEnabled(*inspector_));
                auto* line = new QHBoxLayout(parallel);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(6);
                line->addWidget(new ElidedLabel("Parallel run", parallel));
                auto* distance = new LocaleNumberField(parallel);
                distance->setObjectName("distance");
                // Replaces the width of 58 that the field's own constructor sets.
                distance->setFixedWidth(52);
                distance->setAccessibleName("Parallel run distance in millimetres");
                // The distance lives in this field and nowhere in the inspector; it is read when
                // one of the two buttons is clicked, and a rebuilt section starts at 2.0 again.
                distance->setValue(2.0);
                line->addWidget(distance);
                auto* mm = new QLabel("mm", parallel);
                mm->setForegroundRole(QPalette::PlaceholderText);
                line->addWidget(mm);
                line->addStretch(1);
                auto* left = new QPushButton("Left", parallel);
                left->setAccessibleName("Add parallel run on the left");
                auto* right = new QPushButton("Right", parallel);
                right->setAccessibleName("Add parallel run on the right");
                // Crosswise: "Left" offsets to the right of the sewing direction as the canvas
                // shows it (the y axis points down), and "Right" to the left.
                connect(left, &QPushButton::clicked, parallel, [inspector, distance] {
                    if (inspector)
                        inspector->addParallelRun(ParallelOffset::Side::right, distance->value());
                });
                connect(right, &QPushButton::clicked, parallel, [inspector, distance] {
                    if (inspector)
                        inspector->addParallelRun(ParallelOffset::Side::left, distance->value());
                });
                // Small controls: as wide as their titles.
                for (auto* button : {left, right}) {
                    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
                    line->addWidget(button);
                }
                actionsLayout_->addWidget(parallel);
                // These controls are not made by makeRow, so refreshRows does not guard them; the
                // distance field would otherwise change when the user scrolls across it.
                guardWheel(parallel);
            }
            auto* line = new QHBoxLayout;
            line->addWidget(makeButton(buttons[i], actions_));
            line->addStretch(1);
            actionsLayout_->addLayout(line);
        }
    }
    // Runs after a rebuild as well as without one, so new widgets get their first state here.
    for (const auto& update : actionUpdates_)
        update();
}

namespace {
// Marks the controls whose wheel events the filter may redirect; guardWheel sets it and
// eventFilter reads it.
constexpr const char* wheelGuardProperty = "qmInspectorWheelGuard";
} // namespace

// Keeps scrolling through the panel from changing values by accident. It covers the widget itself
// and all its descendants that are sliders, combo boxes or spin boxes, so it has to run after the
// row is fully built: a control added later is not guarded.
void ObjectInspectorView::guardWheel(QWidget* root)
{
    auto guard = [this](QWidget* widget) {
        if (qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget)) {
            // Strong focus takes clicks and Tab but not the wheel. Under wheel focus, turning the
            // wheel over a control would focus it, and the filter would then let it change.
            widget->setFocusPolicy(Qt::StrongFocus);
            widget->setProperty(wheelGuardProperty, true);
            widget->installEventFilter(this);
        }
    };
    guard(root);
    for (auto* child : root->findChildren<QWidget*>())
        guard(child);
}

// A wheel turn over a guarded control without focus moves the panel instead. Once the control has
// focus, by a click or Tab, the event goes through and changes its value.
bool ObjectInspectorView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The scroll area watches its own scroll bars too: only the guarded controls pass on.
        if (widget && widget->property(wheelGuardProperty).toBool() && !widget->hasFocus()) {
            // The event is handed straight to the panel's scroll bar; returning true then ends it
            // here, so the control does not act on it as well.
            QCoreApplication::sendEvent(verticalScrollBar(), event);
            return true;
        }
    }
    // The base class has to see everything else: QScrollArea uses this same filter to follow size
    // changes of its content widget.
    return QScrollArea::eventFilter(watched, event);
}

} // namespace qm

#include "moc_ObjectInspectorView.cpp"
