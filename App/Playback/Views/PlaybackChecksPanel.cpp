/*
 * Shows the findings of the design checks as clickable rows and marks those of the object playback
 * has reached. Signals from the three models drive it: a new issue list rebuilds the rows, while a
 * new position, scene or checks state only updates what is visible. A click goes to the checks
 * model's select(), which changes the editor and the playback. rowButtons_ and currentMarks_ run
 * parallel to the issue list, and refreshStatus() relies on that shared order.
 */
#include "App/Playback/Views/PlaybackChecksPanel.h"

#include <functional>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Icons.h"
#include "App/Playback/PlaybackChecksModel.h"
#include "App/Playback/PlaybackModel.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/HelpTopic.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

const QColor orange(230, 126, 0);

// One finding: a plain button-like row whose wrapped text takes the height it needs.
class CheckRow final : public QFrame {
public:
    explicit CheckRow(std::function<void()> onClick) : onClick_(std::move(onClick))
    {
        // Focus by Tab and by click is what lets keyPressEvent() receive the keys that activate
        // the row.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = orange;
        tint.setAlphaF(0.08f);
        p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1) : Qt::NoPen);
        p.setBrush(tint);
        // Half a pixel of inset keeps the one pixel wide focus outline inside the widget, where it
        // is not cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click counts on release and only inside the row, so dragging off it before letting
        // go cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return is the main key and Enter the one on the keypad. Other keys go to the base class,
        // so they can still travel on to the parent.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return onClick_();
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> onClick_;
};

} // namespace

PlaybackChecksPanel::PlaybackChecksPanel(DesignEditorModel* editor, PlaybackModel* playback,
                                         PlaybackChecksModel* checks, QWidget* parent)
    : QWidget(parent), editor_(editor), playback_(playback), checks_(checks)
{
    setObjectName("playbackChecksPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* title = new QLabel(PlaybackChecksTexts::title);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    column->addWidget(new ContextHelpButton(HelpTopic::checks, false), 0, Qt::AlignLeft);
    column->addWidget(captionLabel(PlaybackChecksTexts::explanation));

    // The spinner and its text share one container, so refreshStatus() can show or hide them
    // together.
    checking_ = new QWidget;
    auto* checkingRow = new QHBoxLayout(checking_);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    checkingRow->addWidget(spinner);
    checkingRow->addWidget(new QLabel(PlaybackChecksTexts::checking), 1);
    column->addWidget(checking_);

    badge_ = new QLabel;
    badge_->setObjectName("active-playback-checks");
    QFont bold = badge_->font();
    bold.setBold(true);
    badge_->setFont(bold);
    QPalette badgePalette = badge_->palette();
    badgePalette.setColor(QPalette::WindowText, orange);
    badge_->setPalette(badgePalette);
    column->addWidget(badge_);
    noIssues_ = new QLabel(PlaybackChecksTexts::noIssues);
    noIssues_->setObjectName("noPlaybackIssues");
    column->addWidget(noIssues_);

    scroll_ = new QScrollArea;
    // The rows follow the width of the viewport, which the wrapped messages need to break their
    // lines.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    // The stretch stays last and takes up spare height, so a few rows sit at the top instead of
    // spreading out.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rows);
    column->addWidget(scroll_, 1);
    column->addWidget(captionLabel(PlaybackChecksTexts::note));

    // Rows are rebuilt before the status is refreshed, so the marks are set on the new labels. The
    // model reports new issues before their scene id, so the rows are filled while still hidden
    // and appear with the later sceneID change.
    connect(checks_, &PlaybackChecksModel::changed, this, [this](PlaybackChecksModel::Field field) {
        if (field == PlaybackChecksModel::Field::issues)
            rebuildRows();
        refreshStatus();
    });
    // Playback also reports its carry on every tick, so filtering on the position avoids needless
    // refreshes.
    connect(playback_, &PlaybackModel::changed, this, [this](PlaybackModel::Field field) {
        if (field == PlaybackModel::Field::position)
            refreshStatus();
    });
    connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::scene)
            refreshStatus();
    });
    // Signals only tell of later changes, so the state the models already have is read once here.
    rebuildRows();
    refreshStatus();
}

void PlaybackChecksPanel::rebuildRows()
{
    for (auto* button : rowButtons_) {
        // Out of the list at once; deleted once control returns to the event loop.
        rowsLayout_->removeWidget(button);
        // Leaving the layout does not remove the row from its parent, so it would stay painted
        // until it is deleted.
        button->hide();
        // Deferred deletion keeps a row alive if the rebuild is reached from its own click
        // handler.
        button->deleteLater();
    }
    rowButtons_.clear();
    currentMarks_.clear();
    int at = 0;
    for (const auto& issue : checks_->issues()) {
        // The handler keeps its own copy because the model's list may be replaced while the row
        // exists; select() then refuses an issue that is no longer listed.
        const auto copy = issue;
        auto* button = new CheckRow([this, copy] { (void)checks_->select(copy, *editor_, *playback_); });
        button->setObjectName("playbackCheckRow");
        button->setAccessibleName(QString::fromStdString(issue.message));
        button->setAccessibleDescription(PlaybackChecksTexts::rowHint);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(symbolIcon("exclamationmark.triangle", orange).pixmap(14, 14));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* message = new QLabel(QString::fromStdString(issue.message));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        texts->addWidget(message);
        auto* current = new QLabel(PlaybackChecksTexts::currentObject);
        QFont bold = current->font();
        bold.setBold(true);
        // Scaled from the default font, so a 10 point font gives 8.5 points.
        bold.setPointSizeF(bold.pointSizeF() * 0.85);
        current->setFont(bold);
        // Starts hidden; refreshStatus() decides which rows carry the mark.
        current->hide();
        texts->addWidget(current);
        row->addLayout(texts, 1);
        // Inserting at a counted index keeps the order of the issues and leaves the stretch behind
        // the last row.
        rowsLayout_->insertWidget(at++, button);
        rowButtons_.push_back(button);
        currentMarks_.push_back(current);
    }
}

void PlaybackChecksPanel::refreshStatus()
{
    const auto& scene = *editor_->scene();
    const bool current = checks_->isCurrent(scene);
    // Results of another scene count as waiting too, so outdated rows are not shown after the
    // scene changes.
    const bool waiting = checks_->isAnalyzing() || !current;
    checking_->setVisible(waiting);
    scroll_->setVisible(!waiting);
    if (waiting) {
        badge_->hide();
        noIssues_->hide();
        return;
    }
    const auto active = checks_->activeIssues(scene, playback_->position());
    badge_->setVisible(!active.empty());
    badge_->setText(PlaybackChecksTexts::activeBadge(static_cast<std::int64_t>(active.size())));
    // Reached only with results for this scene, so an empty list means the checks ran and found
    // nothing.
    noIssues_->setVisible(checks_->issues().empty());
    const auto& issues = checks_->issues();
    // Both sizes bound the loop, so a mismatch between labels and issues cannot read past either
    // one.
    for (std::size_t i = 0; i < currentMarks_.size() && i < issues.size(); ++i) {
        bool marked = false;
        // The active issues are copies from the grouped map, so they are matched by id and not by
        // address.
        for (const auto& a : active)
            marked = marked || a.id() == issues[i].id();
        currentMarks_[i]->setVisible(marked);
    }
}

} // namespace qm

#include "moc_PlaybackChecksPanel.cpp"
