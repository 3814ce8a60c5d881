/*
 * Keeps the lettering views over the canvas in step with the models: the text field, the baseline
 * handles, the prompt card and the click that places new text. Changes of camera, workspace,
 * canvas model or editor, and a resize of the stack, all lead to refresh(), which works out from
 * the models what to show. A placement click ends by setting the workspace's editing id, from
 * which syncEntry() opens the field; the field closes by having that id cleared. Field and handles
 * hand their edits to a session object, which is finished, reverted, ended or dropped when the
 * interaction is over.
 */
#include "App/Canvas/Views/LetteringPlacementOverlay.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Appearance.h"

namespace qm {

namespace {

namespace overlayOps = letteringCanvasOperations;
using Handle = LetteringBaselineEditing::Handle;

// The size is passed along because a string_view need not end in a null character.
QString overlayText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Judged from the palette's window colour, so it follows the widget's own palette: a lightness of
// 127 is dark, 128 is light.
bool isDark(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

// An arrow from `from` to `to` with an open head.
void arrow(QPainterPath& path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // Without a length there is no direction: the division below would be by zero, so only the
    // shaft is left in the path.
    if (length <= 0)
        return;
    // u points along the arrow and n is square to it. For an arrow from (0, 0) to (7, 0), u is (1,
    // 0) and n is (0, 1), so the barbs start at (3.5, 3) and (3.5, -3) and meet at the tip.
    const QPointF u = d / length, n(-u.y(), u.x());
    path.moveTo(to - 3.5 * u + 3 * n);
    path.lineTo(to);
    path.lineTo(to - 3.5 * u - 3 * n);
}

// The handle's glyph, 20 points across, centred on the origin.
QPainterPath glyph(Handle handle)
{
    QPainterPath path;
    switch (handle) {
    case Handle::origin:
        arrow(path, {0, 0}, {0, -9});
        arrow(path, {0, 0}, {0, 9});
        arrow(path, {0, 0}, {-9, 0});
        arrow(path, {0, 0}, {9, 0});
        break;
    case Handle::radius:
        arrow(path, {0, 0}, {-7, 0});
        arrow(path, {0, 0}, {7, 0});
        break;
    case Handle::height:
        arrow(path, {0, 0}, {0, -7});
        arrow(path, {0, 0}, {0, 7});
        break;
    case Handle::bend: {
        // The line runs right, rounds the corner at (6, -5) and turns down; the arrow starts at y
        // -1, overlapping the end of the curve at y 0 so that no gap shows.
        path.moveTo(-8, -5);
        path.lineTo(1, -5);
        path.quadTo(6, -5, 6, 0);
        QPainterPath head;
        arrow(head, {6, -1}, {6, 8});
        path.addPath(head);
        break;
    }
    }
    return path;
}

} // namespace

// ---- Text entry ----------------------------------------------------------------------------

CanvasTextEntry::CanvasTextEntry(DesignCanvasModel* model, const Uuid& objectID, QWidget* parent)
    : QPlainTextEdit(parent), model_(model), session_(new TextEntrySession(model->editor(), objectID, this))
{
    setObjectName("canvasTextEntry");
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(overlayText(overlayOps::placedText));
    setAccessibleName("Text on canvas");
    setToolTip("Type here; Return finishes, Escape reverts.");
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tab is never a lettering character: Tab and Shift+Tab move the focus.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    // Each typed change goes to the session and then resizes the field. Text that start() puts in
    // is skipped, as it came from the session and would otherwise be sent back as an edit.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showingText_)
            return;
        session_->setText(toPlainText().toStdString());
        place();
    });
}

// The session is opened before its text is read. setPlainText emits textChanged synchronously, so
// the flag needs to cover just that call; place() is then called by hand because the handler
// skipped it.
void CanvasTextEntry::start()
{
    session_->open();
    showingText_ = true;
    setPlainText(QString::fromStdString(session_->text()));
    showingText_ = false;
    moveCursor(QTextCursor::End);
    place();
    setFocus(Qt::OtherFocusReason);
}

CanvasTextEntry::~CanvasTextEntry() = default;

// Runs after each keystroke and on each refresh, so it has to be cheap to repeat and must not
// depend on the previous position. The font size comes from the placement, which takes the camera
// into account, so the field grows and shrinks with zoom.
void CanvasTextEntry::place()
{
    auto* editor = model_->editor();
    const auto placement =
        editor ? TextEntrySession::placement(*editor, model_->canvas(), session_->objectID()) : std::nullopt;
    if (!placement) {
        hide();
        return;
    }
    const double size = placement->fontSize;
    QFont font = this->font();
    font.setPointSizeF(size);
    font.setWeight(QFont::Medium);
    // Font and style sheet are set only when they differ, since setting either makes Qt restyle
    // and lay out the field again, even if the value is the same.
    if (this->font() != font)
        setFont(font);
    const QColor accent = palette().color(QPalette::Highlight);
    const bool dark = isDark(this);
    const QString sheet = QString("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                  "border-radius: 6px; padding: 2px 6px 2px 6px; }")
                              .arg(dark ? "rgba(40, 40, 44, 225)" : "rgba(246, 246, 246, 230)",
                                   palette().color(QPalette::Text).name(), accent.name());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // As wide as the longest line (or the placeholder), as high as its lines, one to four.
    const QFontMetricsF metrics(font);
    // An empty field is measured by its placeholder, so that the hint is not cut off.
    const QStringList lines = text().isEmpty() ? QStringList{placeholderText()} : text().split('\n');
    double longest = 0;
    for (const auto& line : lines)
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const auto shownLines = std::clamp(static_cast<int>(lines.size()), 1, maxVisibleLines);
    // The 12 is the style sheet's padding of 6 on the left and right. A longest line of 40 gives
    // 64, raised to 120; one of 300 gives 324; beyond 480 the field stops growing and scrolls with
    // the cursor.
    const double width = std::clamp(longest + 12 + 4 + 8, 120.0, 480.0);
    const double height = shownLines * metrics.lineSpacing() + 4 + 4;
    // Centred as the one-line field was: the first line sits just below the baseline.
    const double firstLineCentre = placement->anchor.y + 0.9 * size;
    // Uses the height of one line, whatever the number shown, so the first line stays put and
    // further lines extend downwards.
    const double top = firstLineCentre - (metrics.lineSpacing() + 8) / 2;
    // At the minimum width of 120 the left edge is exactly at the anchor. A wider field grows to
    // both sides: at 200 it starts 40 to the left of the anchor.
    const double left = placement->anchor.x + 60 - width / 2;
    setGeometry(QRectF(left, top, width, height).toRect());
    // With both scroll bars off, this is what brings the cursor back into view after the size
    // changed.
    ensureCursorVisible();
    show();
    raise();
}

// Return and Escape are taken here and not passed to the base class, which would otherwise insert
// a line break for Return. The session is settled before done() asks for the field to be closed.
void CanvasTextEntry::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shift+Return is how a line break is typed; Return alone finishes.
        if (event->modifiers() & Qt::ShiftModifier) {
            insertPlainText("\n");
            return event->accept();
        }
        session_->finish();
        done();
        return event->accept();
    }
    if (event->key() == Qt::Key_Escape) {
        session_->revert();
        done();
        return event->accept();
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Leaving the field counts as finishing. A session that Return or Escape has already settled is
// left alone, so the focus loss that comes with closing the field does not finish it again.
void CanvasTextEntry::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A pop-up (the context menu of the field) takes the focus for a moment only.
    if (event->reason() == Qt::PopupFocusReason || session_->isFinished())
        return;
    session_->finish();
    done();
}

// Asks for the field to be closed by clearing the workspace's editing id on the next pass of the
// event loop. Doing it at once could lead through refresh() to syncEntry() hiding this field
// inside its own key or focus handler.
void CanvasTextEntry::done()
{
    // The canvas removes the entry when the workspace no longer names its lettering.
    QPointer<DesignCanvasModel> model(model_);
    // Copied, because the field and its session may be gone when the timer fires. The comparison
    // in the timer keeps a late call from closing a field that has since been opened for another
    // lettering.
    const auto id = session_->objectID();
    QTimer::singleShot(0, model_, [model, id] {
        if (model && model->workspace().editingTextID() == id)
            model->workspace().setEditingTextID(std::nullopt);
    });
}

// ---- Empty design prompt -------------------------------------------------------------------

namespace {

QFont promptHeadline(const QWidget* widget)
{
    QFont headline = widget->font();
    headline.setBold(true);
    return headline;
}

QFont promptCallout(const QWidget* widget)
{
    QFont callout = widget->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.95);
    return callout;
}

// Height kept free for the tapping hand. Both placeIn() and paintEvent() count it, so the card's
// size and its drawing change together.
constexpr double promptSymbol = 28;

} // namespace

EmptyCanvasPrompt::EmptyCanvasPrompt(QWidget* parent) : QLabel(parent)
{
    setObjectName("emptyCanvasPrompt");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The card's two texts read as one element.
    setText(QString(title) + ". " + body);
    setAccessibleName(text());
}

// Works out the card's height from the same fonts, gaps and wrapping that paintEvent() uses; a
// change to one must be made in the other, or text is cut off. A canvas 800 wide gives a card of
// 320 with 284 for text, one 300 wide gives 276 and 240.
void EmptyCanvasPrompt::placeIn(QSize canvas)
{
    const double width = std::min(320.0, double(canvas.width()) - 24);
    const double inner = width - 36;
    const QFontMetricsF headMetrics(promptHeadline(this)), bodyMetrics(promptCallout(this));
    // The 1000 is only room for wrapping; the returned box has the height the wrapped text really
    // takes.
    const QRectF bodyBox =
        bodyMetrics.boundingRect(QRectF(0, 0, inner, 1000), Qt::AlignHCenter | Qt::TextWordWrap, QString(body));
    const double height = 18 + promptSymbol + 6 + headMetrics.height() + 6 + bodyBox.height() + 18;
    // toAlignedRect rounds outwards, so the card is not made smaller than its contents.
    setGeometry(QRectF((canvas.width() - width) / 2, (canvas.height() - height) / 2, width, height).toAlignedRect());
}

// Paints the whole card by hand and does not call QLabel's painting, so the label's text serves
// only as text for assistive technology and is not drawn a second time.
void EmptyCanvasPrompt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont headline = promptHeadline(this), callout = promptCallout(this);
    const QRectF card = QRectF(rect());
    const double width = card.width();
    const double inner = width - 36;
    const QFontMetricsF headMetrics(headline), bodyMetrics(callout);
    const QRectF bodyBox =
        bodyMetrics.boundingRect(QRectF(0, 0, inner, 1000), Qt::AlignHCenter | Qt::TextWordWrap, QString(body));
    const bool dark = isDark(this);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(40, 40, 44, 225) : QColor(246, 246, 246, 230));
    p.drawRoundedRect(card, 12, 12);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // A hand tapping: a finger over a small ring.
    const QPointF tap(card.center().x(), card.top() + 18 + promptSymbol / 2);
    p.setPen(QPen(secondary, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(tap + QPointF(0, -6), 5, 5);
    QPainterPath finger;
    finger.moveTo(tap + QPointF(-3, 12));
    finger.lineTo(tap + QPointF(-3, -6));
    finger.quadTo(tap + QPointF(0, -9), tap + QPointF(3, -6));
    finger.lineTo(tap + QPointF(3, 2));
    finger.lineTo(tap + QPointF(9, 4));
    finger.lineTo(tap + QPointF(7, 12));
    p.drawPath(finger);
    // From here y is the top of the next text: 18 + 28 + 6 = 52 below the card's top for the
    // title, then the title's height and 6 more for the body.
    double y = card.top() + 18 + promptSymbol + 6;
    p.setFont(headline);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(card.left(), y, width, headMetrics.height()), Qt::AlignHCenter, QString(title));
    y += headMetrics.height() + 6;
    p.setFont(callout);
    p.setPen(secondary);
    p.drawText(QRectF(card.left() + 18, y, inner, bodyBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
               QString(body));
}

// ---- Handles -------------------------------------------------------------------------------

LetteringBaselineHandle::LetteringBaselineHandle(DesignCanvasModel* model, Handle handle, QWidget* stack)
    : QWidget(stack), model_(model), session_(new BaselineDragSession(model->editor(), handle, this))
{
    setObjectName(QString("letteringHandle-") + overlayText(LetteringBaselineEditing::rawText(handle)));
    // Two points larger than the disc, which leaves a margin of one on each side for smoothed
    // edges.
    setFixedSize(side + 2, side + 2);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(overlayText(overlayOps::accessibilityLabel(handle)));
    setToolTip(overlayText(overlayOps::hoverHelp(handle)));
    setCursor(Qt::OpenHandCursor);
    // The mask also limits mouse input, so a click in a corner of the square reaches what lies
    // beneath the handle.
    setMask(QRegion(rect(), QRegion::Ellipse));
}

// The session is a separate object that is still alive in this body, so a drag cut short by
// removing the handle can be given up here.
LetteringBaselineHandle::~LetteringBaselineHandle()
{
    session_->dropped();
}

// move() takes the top left corner, so half the size is taken off and rounded to whole points: a
// centre at 100.2 with a width of 30 gives 85.
void LetteringBaselineHandle::place(QPointF centre)
{
    move(int(std::lround(centre.x() - width() / 2.0)), int(std::lround(centre.y() - height() / 2.0)));
}

std::optional<FPoint> LetteringBaselineHandle::designPoint(QPointF view) const
{
    const auto point = model_->canvas().scenePointForViewPoint(Float2{float(view.x()), float(view.y())});
    if (!point)
        return std::nullopt;
    return FPoint{point->x, point->y};
}

// Only records where the drag begins. The session hears nothing until the pointer has moved far
// enough, so a plain click leaves the lettering as it is.
void LetteringBaselineHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Positions are kept in the canvas's view points: the handle moves while it is dragged.
    press_ = parentWidget()->mapFromGlobal(event->globalPosition());
    moved_ = false;
    event->accept();
}

void LetteringBaselineHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!press_)
        return;
    const QPointF current = parentWidget()->mapFromGlobal(event->globalPosition());
    // The threshold applies until it is first passed. After that even a return to the starting
    // point is reported, so the preview can go back to where it began.
    if (!moved_ && std::hypot(current.x() - press_->x(), current.y() - press_->y()) < 1)
        return;
    moved_ = true;
    setCursor(Qt::ClosedHandCursor);
    // Start and current point are both sent each time, so the session gets the whole movement and
    // no rounding adds up. Both are mapped with the present camera, and either may be empty if it
    // cannot be mapped.
    session_->moved(designPoint(*press_), designPoint(current));
}

// The press is cleared before the session ends, so a move that arrives afterwards is ignored.
// Without movement there is nothing to commit.
void LetteringBaselineHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !press_)
        return;
    press_.reset();
    setCursor(Qt::OpenHandCursor);
    if (moved_)
        session_->ended();
    moved_ = false;
}

void LetteringBaselineHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = side / 2.0;
    p.setPen(QPen(canvasNeutralColor(isDark(this) ? ColorScheme::dark : ColorScheme::light), 1.5));
    p.setBrush(Qt::white);
    // The ring is 1.5 wide and straddles its path, so the path is drawn 0.75 inside: 13.25 plus
    // 0.75 puts the outer edge at the radius of 14.
    p.drawEllipse(centre, radius - 0.75, radius - 0.75);
    p.translate(centre);
    p.setPen(QPen(QColor(255, 149, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glyph(handle()));
}

LetteringBaselineOverlay::LetteringBaselineOverlay(DesignCanvasModel* model, QWidget* stack)
    : model_(model), stack_(stack)
{
}

// Matches the existing views to the handles that apply now: first views without a handle go, then
// missing ones are made and all are placed. With no editor or no baseline layer the list stays
// empty, which removes every view.
void LetteringBaselineOverlay::refresh()
{
    auto* editor = model_->editor();
    std::vector<overlayOps::BaselineHandle> handles;
    if (editor && model_->hasLayer(CanvasLayer::letteringBaseline))
        handles = overlayOps::baselineHandles(editor->previewObject() ? editor->previewObject() : editor->selectedObject());
    // Views of handles that no longer apply leave (dropping a drag in progress).
    for (auto it = handleViews_.begin(); it != handleViews_.end();) {
        const bool kept = std::any_of(handles.begin(), handles.end(),
                                      [&](const overlayOps::BaselineHandle& h) { return h.handle == (*it)->handle(); });
        if (kept) {
            ++it;
            continue;
        }
        (*it)->hide();
        (*it)->deleteLater();
        // deleteLater is used above because a refresh can be set off by the view's own mouse event
        // during a drag; deleting it at once would destroy it while its handler is still running.
        it = handleViews_.erase(it);
    }
    for (const auto& h : handles) {
        auto found = std::find_if(handleViews_.begin(), handleViews_.end(),
                                  [&](LetteringBaselineHandle* view) { return view->handle() == h.handle; });
        LetteringBaselineHandle* view = found == handleViews_.end() ? nullptr : *found;
        if (!view) {
            view = new LetteringBaselineHandle(model_, h.handle, stack_);
            handleViews_.push_back(view);
        }
        const auto centre = model_->canvas().viewPoint(Float2{float(h.point.x), float(h.point.y)});
        // A handle the camera cannot place is hidden but kept, so its session survives until it
        // can be placed again.
        if (!centre) {
            view->hide();
            continue;
        }
        view->place(QPointF(centre->x, centre->y));
        view->show();
        view->raise();
    }
}

// ---- Overlay -------------------------------------------------------------------------------

LetteringPlacementOverlay::LetteringPlacementOverlay(DesignCanvasModel* model, QWidget* input, QWidget* stack)
    : QWidget(stack), model_(model), input_(input), baseline_(model, stack), prompt_(new EmptyCanvasPrompt(this))
{
    setObjectName("letteringCanvasOverlay");
    // This also makes the overlay's child widgets ignore the mouse. It suits the prompt, but it is
    // why the handles and the text entry are made children of the stack instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    input_->installEventFilter(this);
    stack->installEventFilter(this);
    connect(&model_->canvas(), &CanvasViewModel::changed, this, &LetteringPlacementOverlay::refresh);
    connect(&model_->workspace(), &CanvasWorkspace::changed, this, &LetteringPlacementOverlay::refresh);
    connect(model_, &DesignCanvasModel::changed, this, &LetteringPlacementOverlay::refresh);
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, &LetteringPlacementOverlay::refresh);
    refresh();
}

LetteringPlacementOverlay::~LetteringPlacementOverlay() = default;

bool LetteringPlacementOverlay::placing() const
{
    return model_->sketchTool() == SketchTool::text && model_->hasLayer(CanvasLayer::sketchOverlay);
}

// A call made during a pass only sets a flag, and the loop then runs another full pass. This
// avoids recursion into syncEntry() while it is creating an entry, and the last pass always sees
// the latest state.
void LetteringPlacementOverlay::refresh()
{
    // A refresh can change the editor (the entry's first preview), which asks for another.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        refreshOnce();
    } while (refreshAgain_);
    refreshing_ = false;
}

void LetteringPlacementOverlay::refreshOnce()
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    if (placing()) {
        setAccessibleName("Text placement canvas");
        // The tooltip text doubles as the mark that this overlay set it: the branch below clears
        // it only if it is still this one, leaving tooltips set by others alone. The two strings
        // must stay the same.
        input_->setToolTip("Click where the text should start.");
    } else if (input_->toolTip() == "Click where the text should start.") {
        setAccessibleName({});
        input_->setToolTip({});
    }
    raise();
    // The handles first: the text entry raises itself over them, so that at small zoom
    // levels, where they crowd the baseline origin, they never hide the typed text.
    baseline_.refresh();
    syncEntry();
    const bool prompting = model_->hasLayer(CanvasLayer::emptyPrompt);
    if (prompting)
        prompt_->placeIn(size());
    prompt_->setVisible(prompting);
}

void LetteringPlacementOverlay::syncEntry()
{
    const auto& editing = model_->workspace().editingTextID();
    const bool shown = editing && model_->hasLayer(CanvasLayer::textEntry);
    if (entry_ && (!shown || entry_->session().objectID() != *editing)) {
        // Reverted before hiding, because hiding a focused field makes it lose focus, and
        // focusOutEvent() would finish a session that is still open and so keep the text.
        if (!entry_->session().isFinished())
            entry_->session().revert();
        entry_->hide();
        entry_->deleteLater();
        // Cleared at once, so that a change from one lettering to another opens the new field in
        // this same pass.
        entry_ = nullptr;
    }
    if (!shown)
        return;
    if (!entry_) {
        // Assigned before start(), and parented to the stack so that it can receive mouse input.
        entry_ = new CanvasTextEntry(model_, *editing, parentWidget());
        entry_->start();
    } else {
        entry_->place();
    }
}

// Takes a left click from the input widget while text is being placed, from press to release, so
// the canvas does not see half a click. Resizes of the stack are only observed and passed on.
bool LetteringPlacementOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        refresh();
        return false;
    }
    if (watched != input_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click; without this case it would
    // reach the canvas.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !placing())
            return false;
        placementPress_ = mouse->position();
        return true;
    }
    case QEvent::MouseMove:
        return placementPress_.has_value();
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !placementPress_)
            return false;
        const QPointF press = *placementPress_;
        placementPress_.reset();
        const QPointF d = mouse->position() - press;
        // Moving by (3, 2) is about 3.6 and still places text; (3, 3) is about 4.2 and does not.
        // The release is swallowed either way, since its press was.
        if (std::hypot(d.x(), d.y()) < placementSlop)
            place(mouse->position());
        return true;
    }
    default:
        return false;
    }
}

// If the point cannot be mapped or no lettering is made, the Text tool stays chosen and the user
// can click again. On success the tool is put away and the editing id is set, which is what opens
// the entry.
void LetteringPlacementOverlay::place(QPointF view)
{
    auto* editor = model_->editor();
    const auto point = model_->canvas().scenePointForViewPoint(Float2{float(view.x()), float(view.y())});
    if (!editor || !point)
        return;
    const auto id = overlayOps::placeLettering(*editor, std::string(overlayOps::placedText), FPoint{point->x, point->y});
    if (!id)
        return;
    model_->setSketchTool(SketchTool::none);
    model_->workspace().setEditingTextID(*id);
}


} // namespace qm

#include "moc_LetteringPlacementOverlay.cpp"
