/*
 * Lays out one design's editing screen as a column of toolbar, recovered banner, splitter and
 * error line, and keeps it in step with the editor model. Editor changes that bear on what the
 * screen shows run refresh(), which recomputes the labels and buttons from the model instead of
 * patching them. Sheets follow flags on the editor's screen model, and a focus scope holds the
 * editor and canvas while the screen is shown. The screen shares ownership of the editor, so its
 * views have to be destroyed before that reference is given up.
 */
#include "App/Shell/Views/DesignEditorScreen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "App/Canvas/CanvasWorkspace.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Kit/FocusScope.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sequence/Views/SequencePanel.h"
#include "App/Sessions/ShellLibrary.h"

namespace qm {

DesignEditorScreen::DesignEditorScreen(ShellLibrary* library, std::shared_ptr<DesignEditorModel> editor,
                                       SettingsStore* settings, QWidget* parent)
    : QWidget(parent), library_(library), editor_(std::move(editor))
{
    setObjectName("designEditorScreen");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("editorToolbar");
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A hidden separator marks where the host window's items end. addLeadingAction() inserts
    // before it, so the items keep the order they were added in and stay ahead of the subtitle.
    leadingEnd_ = toolbar_->addSeparator();
    leadingEnd_->setVisible(false);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName("windowSubtitle");
    subtitle_->setContentsMargins(8, 0, 8, 0);
    toolbar_->addWidget(subtitle_);
    // An expanding blank widget takes up the spare width, which pushes Undo and Redo to the far
    // end.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    undo_ = toolbar_->addAction(symbolIcon("arrow.uturn.backward"), "Undo");
    undo_->setObjectName("undoButton");
    redo_ = toolbar_->addAction(symbolIcon("arrow.uturn.forward"), "Redo");
    redo_->setObjectName("redoButton");
    // The handlers hold a guarded pointer, so they add no owner to the shared editor and do
    // nothing once it is gone.
    QPointer<DesignEditorModel> target(editor_.get());
    connect(undo_, &QAction::triggered, this, [target] {
        if (target)
            target->undo();
    });
    connect(redo_, &QAction::triggered, this, [target] {
        if (target)
            target->redo();
    });
    column->addWidget(toolbar_);

    banner_ = new QFrame(this);
    banner_->setObjectName("recoveredBanner");
    banner_->setAutoFillBackground(true);
    banner_->setBackgroundRole(QPalette::AlternateBase);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(10, 10, 10, 10);
    auto* icon = new QLabel(banner_);
    icon->setPixmap(symbolIcon("arrow.counterclockwise").pixmap(16, 16));
    bannerRow->addWidget(icon);
    auto* text = new QLabel(QString::fromUtf8(EditorScreen::recoveredBannerText.data(),
                                              static_cast<qsizetype>(EditorScreen::recoveredBannerText.size())),
                            banner_);
    text->setWordWrap(true);
    bannerRow->addWidget(text, 1);
    auto* saveCopy = new QPushButton(QString::fromUtf8(EditorScreen::saveCopyTitle.data(),
                                                       static_cast<qsizetype>(EditorScreen::saveCopyTitle.size())),
                                     banner_);
    saveCopy->setObjectName("saveCopyButton");
    connect(saveCopy, &QPushButton::clicked, this, &DesignEditorScreen::saveRecoveredCopy);
    bannerRow->addWidget(saveCopy);
    column->addWidget(banner_);

    // The canvas's own panels (the artwork panel's file choosers) are the editor's.
    canvas_ = DesignCanvasWidget::over(editor_.get(), settings, {.dialogs = editor_->environment().dialogs}, this);
    // Needed before the sequence panel is made below, which works on this model's playback and
    // workspace.
    canvasModel_ = canvas_->model();
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName("editorSplit");
    split_->setChildrenCollapsible(false);
    split_->addWidget(canvas_);
    split_->setStretchFactor(0, 1);
    column->addWidget(split_, 1);

    // The editor's error line: the last refusal, whichever control or canvas gesture it came
    // from, until the next edit that succeeds.
    errorLine_ = new QLabel(this);
    errorLine_->setObjectName("editorErrorLine");
    errorLine_->setAccessibleName("Error");
    errorLine_->setWordWrap(true);
    // Shown literally, so a < or & in a message is not read as markup.
    errorLine_->setTextFormat(Qt::PlainText);
    errorLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLine_->setContentsMargins(10, 4, 10, 4);
    errorLine_->setStyleSheet("color: #D70015;");
    errorLine_->hide();
    column->addWidget(errorLine_);

    // The sewing order beside the canvas, with the selected object's inspector under it, shown
    // while the canvas's workspace asks for it.
    auto* sequence = new SequencePanel(editor_.get(), &canvasModel_->playback(), &canvasModel_->workspace());
    sequence->setMinimumWidth(300);
    setSequencePanel(sequence);
    // setSequencePanel() shows the panel it places, so the workspace's own choice has to be
    // applied after it.
    sequence->setVisible(canvasModel_->workspace().showSequence());
    // The panel is the connection's context object, so replacing it through setSequencePanel()
    // ends this connection too.
    connect(&canvasModel_->workspace(), &CanvasWorkspace::changed, sequence,
            [sequence, workspace = &canvasModel_->workspace()](CanvasWorkspace::Field field) {
                if (field == CanvasWorkspace::Field::showSequence)
                    sequence->setVisible(workspace->showSequence());
            });

    sheets_ = new SheetRouter(this);
    // Only a raised flag is asked about: a control that raised a sheet nobody registered is a
    // programming error (its control should have been disabled), said on the error log.
    auto routes = EditorScreen::sheetRoutes(*editor_, [](EditorSheet flag) {
        if (EditorSheetCatalog::has(flag))
            return true;
        const auto name = sheetFlagName(flag);
        qCritical("A control raised the sheet %.*s, which this build does not register.", int(name.size()),
                  name.data());
        return false;
    });
    // Route i is paired with table entry i, so sheetRoutes() has to return its routes in the order
    // of sheetTable().
    const auto& table = EditorScreen::sheetTable();
    for (std::size_t i = 0; i < routes.size(); ++i) {
        QPointer<DesignEditorScreen> self(this);
        sheets_->add(std::move(routes[i]), [self, flag = table[i].flag](QWidget* parent) -> QDialog* {
            // Looked up each time the sheet is built, not when the route is added, so the maker
            // registered at that moment is the one used.
            const auto* make = EditorSheetCatalog::find(flag);
            if (!self || !make)
                return nullptr;
            return (*make)({*self->editor_, self->library_.data(), parent});
        });
    }
    sheets_->refreshOn(&EditorScreenModel::of(*editor_), &EditorScreenModel::sheetChanged);

    // Other fields cause no refresh, so whatever else refresh() comes to read from the editor
    // needs its field added to this condition.
    connect(editor_.get(), &DesignEditorModel::changed, this, [this](EditorField field) {
        if (EditorScreen::affectsUnsavedChanges(field) || field == EditorField::filePath ||
            field == EditorField::isReadOnly || field == EditorField::lastError)
            refresh();
    });
    // No signal has arrived yet, so the starting state is pulled by hand, including a sheet flag
    // raised before the screen existed.
    followPalette();
    refresh();
    sheets_->refresh();
}

DesignEditorScreen::~DesignEditorScreen()
{
    // The sheets and views over the editor go first: this screen may hold the editor's last
    // reference, which its members give up before QWidget deletes the children.
    delete sheets_;
    // Direct children only: a grandchild is deleted by its own parent, and listing it here would
    // delete it twice.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void DesignEditorScreen::addLeadingAction(QAction* action)
{
    toolbar_->insertAction(leadingEnd_, action);
    leadingEnd_->setVisible(true);
}

void DesignEditorScreen::placePanel(QPointer<QWidget>& slot, QWidget* panel, int index)
{
    // Setting the same panel again has to stop here, since the delete below would destroy the very
    // panel being placed.
    if (slot == panel)
        return;
    // A replaced panel goes at once: it watches the editor, which may not outlive this screen.
    delete slot.data();
    slot = panel;
    if (panel) {
        // The splitter becomes the panel's parent and owner; the slot only watches it.
        split_->insertWidget(index, panel);
        split_->setStretchFactor(split_->indexOf(panel), 0);
        panel->show();
    }
    // The canvas sits at index 0 alone and at 1 behind a sequence panel, so its place is looked
    // up.
    split_->setStretchFactor(split_->indexOf(canvas_), 1);
}

void DesignEditorScreen::setInspectorPanel(QWidget* panel)
{
    // The count is taken before the old inspector is deleted. With sequence, canvas and old
    // inspector it is 3 while only 2 widgets remain at the insertion; QSplitter appends on an
    // index past the end, so the new inspector still lands last.
    placePanel(inspector_, panel, split_->count());
}

void DesignEditorScreen::setSequencePanel(QWidget* panel)
{
    placePanel(sequence_, panel, 0);
}

QString DesignEditorScreen::windowTitleText() const
{
    return QString::fromStdString(EditorScreen::windowTitle(*editor_));
}

QString DesignEditorScreen::subtitleText() const
{
    return subtitle_->text();
}

void DesignEditorScreen::publish(FocusScope& scope) const
{
    scope.publish(FocusScope::Key::editor, editor_.get());
    canvas_->publish(scope);
}

void DesignEditorScreen::publishWhileShown(FocusScope& scope)
{
    shownScope_ = &scope;
    // A screen that is already visible gets no further show event, so it publishes at once.
    if (isVisible())
        publish(scope);
}

void DesignEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownScope_)
        publish(*shownScope_);
}

// On a tab switch another screen may be shown before this one is hidden. The scope then holds that
// screen's editor, and clearing it would empty the menus of the design in front.
void DesignEditorScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!shownScope_)
        return;
    // Only what this screen published is taken back.
    if (shownScope_->values().editor == editor_.get()) {
        shownScope_->publish(FocusScope::Key::editor, nullptr);
        shownScope_->publish(FocusScope::Key::canvas, nullptr);
        shownScope_->publish(FocusScope::Key::playback, nullptr);
    }
}

// Two stages have to be idle: the model's regeneration and the CPU view's rendering. A canvas
// without a CPU view has no second stage to wait for.
bool DesignEditorScreen::isReady() const
{
    if (editor_->isRegenerating())
        return false;
    const auto* cpu = canvas_->cpuView();
    return !cpu || !cpu->isRendering();
}

void DesignEditorScreen::saveRecoveredCopy()
{
    if (!library_)
        return;
    // The screen keeps no session id, so it asks the library by editor; without a session nothing
    // is saved. The true asks for a new name.
    if (const auto id = library_->sessionIDOf(editor_.get()))
        library_->saveSession(*id, true);
}

void DesignEditorScreen::refresh()
{
    banner_->setVisible(editor_->isRecovered());
    subtitle_->setText(QString::fromStdString(EditorScreen::windowSubtitle(*editor_)));
    const auto error = QString::fromStdString(EditorScreen::errorLine(*editor_));
    errorLine_->setText(error);
    errorLine_->setVisible(!error.isEmpty());
    const auto history = EditorScreen::historyButtons(*editor_);
    undo_->setEnabled(history.undoEnabled);
    undo_->setToolTip(QString::fromStdString(history.undoHelp));
    redo_->setEnabled(history.redoEnabled);
    redo_->setToolTip(QString::fromStdString(history.redoHelp));
    const QString title = windowTitleText();
    // Many refreshes leave the title as it was, and the comparison keeps those silent. The
    // constructor's own refresh runs before a host can connect to titleChanged(), so a host has to
    // read windowTitleText() once itself.
    if (title != title_) {
        title_ = title;
        emit titleChanged();
    }
}

void DesignEditorScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void DesignEditorScreen::followPalette()
{
    // Lightness runs from 0 to 255: a window color of #202020 gives 32 and counts as dark, #F0F0F0
    // gives 240 and counts as light. canvasDark_ starts as false, so a light palette at the start
    // sends the canvas nothing.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (dark != canvasDark_) {
        canvasDark_ = dark;
        canvas_->setDark(dark);
    }
}

} // namespace qm

#include "moc_DesignEditorScreen.cpp"
