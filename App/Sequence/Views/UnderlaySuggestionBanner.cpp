/*
 * Floats a small panel over the canvas stack that offers the editor's pending underlay
 * suggestions. The editor's list is the only state: the buttons act on the editor, and the banner
 * appears, changes or hides when the editor reports that the list changed. A resize of the stack
 * runs the same refresh, which also places the banner, so no layout positions it.
 */
#include "App/Sequence/Views/UnderlaySuggestionBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Icons.h"
#include "App/Sequence/UnderlayBannerModel.h"
#include "Engine/Editing/CoverSpacing.h"

namespace qm {

UnderlaySuggestionBanner::UnderlaySuggestionBanner(DesignEditorModel* editor, QWidget* stack)
    : QFrame(stack), editor_(editor)
{
    setObjectName("underlaySuggestionBanner");
    setAccessibleName(UnderlayBanner::accessibilityLabel);
    setFixedWidth(UnderlayBanner::width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* bulb = new QLabel;
    bulb->setPixmap(symbolIcon("lightbulb").pixmap(16, 16));
    title_ = new QLabel;
    title_->setObjectName("underlayBannerTitle");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    titleRow->addWidget(bulb);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    message_ = new QLabel;
    message_->setObjectName("underlayBannerMessage");
    message_->setWordWrap(true);
    message_->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = message_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    message_->setFont(caption);
    // At most four lines.
    message_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 4);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* keep = new QPushButton("Keep Current");
    keep->setObjectName("keepCurrentUnderlay");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("applyUnderlaySuggestions");
    apply->setToolTip(UnderlayBanner::applyTooltip);
    buttons->addWidget(keep);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // Neither button hides the banner itself; it goes away when the editor reports a changed list
    // and refresh finds it empty.
    connect(keep, &QPushButton::clicked, this, [this] { UnderlayBanner::keepCurrent(*editor_); });
    connect(apply, &QPushButton::clicked, this, [this] { UnderlayBanner::apply(*editor_); });
    connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::pendingUnderlaySuggestions)
            refresh();
    });
    // A child gets no event when only its parent is resized, so the banner watches the stack's
    // events to stay centred.
    stack->installEventFilter(this);
    refresh();
}

void UnderlaySuggestionBanner::refresh()
{
    const auto& list = editor_->pendingUnderlaySuggestions();
    setVisible(!list.empty());
    if (list.empty())
        return;
    title_->setText(UnderlayBanner::title(list));
    message_->setText(UnderlayBanner::message(list));
    // The height depends on the texts just set, so the size is settled before the banner is
    // placed. With a stack 1000 wide and a banner 420 wide, x is (1000 - 420) / 2 = 290. In a
    // stack narrower than the banner x turns negative, and it overhangs both sides equally.
    adjustSize();
    if (auto* stack = parentWidget())
        move((stack->width() - width()) / 2, 10);
    // Siblings added to the stack later would otherwise be drawn over the banner.
    raise();
}

bool UnderlaySuggestionBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        refresh();
    // The resize is only observed: the base class's answer is returned, so the stack still handles
    // the event itself.
    return QFrame::eventFilter(watched, event);
}

void UnderlaySuggestionBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92f);
    p.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    p.setBrush(material);
    // The outline is centred on the path, so half of its width falls outside it; the half-pixel
    // inset keeps the stroke within the widget, where it is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace qm

#include "moc_UnderlaySuggestionBanner.cpp"
