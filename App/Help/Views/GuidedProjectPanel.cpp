/*
 * Draws the guide strip from a GuidedPanelState that is computed anew from the guided project and
 * the editor on each refresh. Changes in either object queue one refresh, which updates the labels
 * and replaces the whole row of buttons and check boxes. Clicks act on the guide, the editor or
 * the supplied actions, and their effect comes back through the changed signals instead of being
 * drawn directly. The guide and the editor are held by QPointer, so a queued refresh or a late
 * click does nothing once they are gone.
 */
#include "App/Help/Views/GuidedProjectPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Help/GuidedPanelState.h"
#include "App/Help/GuidedProject.h"

namespace qm {

// The references must be valid during construction, but the panel does not own the objects and may
// outlive them.
GuidedProjectPanel::GuidedProjectPanel(GuidedProject& guide, DesignEditorModel& editor, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), guide_(&guide), editor_(&editor), actions_(std::move(actions))
{
    setObjectName("guidedProjectPanel");
    setAccessibleName("Guided project");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName("guidedTitle");
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    header->addWidget(title_);
    duration_ = new QLabel("about 12 minutes", this);
    duration_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(duration_);
    header->addStretch(1);
    auto* hide = new QPushButton("Hide guide", this);
    hide->setObjectName("hideGuide");
    hide->setToolTip("Resume from Help → Guided Project.");
    connect(hide, &QPushButton::clicked, this, [this] {
        if (guide_)
            guide_->setVisible(false);
    });
    header->addWidget(hide);
    column->addLayout(header);

    detail_ = new QLabel(this);
    detail_->setObjectName("guidedDetail");
    detail_->setWordWrap(true);
    column->addWidget(detail_);

    controls_ = new QWidget(this);
    controlsLayout_ = new QHBoxLayout(controls_);
    controlsLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(controls_);

    auto schedule = [this] {
        // Several changes of one edit redraw once.
        if (refreshQueued_)
            return;
        // The flag stays set until refresh runs. With three signals in a row, the first posts a
        // call and the other two return at once. The queued call also lets the handler that caused
        // the change finish before the row is rebuilt.
        refreshQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    };
    connect(&guide, &GuidedProject::changed, this, schedule);
    connect(&editor, &DesignEditorModel::changed, this, schedule);
    refresh();
}

void GuidedProjectPanel::refresh()
{
    // Cleared before anything else, so that an early return does not block later updates and a
    // change arriving during the redraw can queue another one.
    refreshQueued_ = false;
    if (!guide_ || !editor_)
        return;
    setVisible(guide_->visible());
    const auto state = GuidedPanelState::of(*guide_, *editor_, actions_.sampleReviewAvailable);
    title_->setText(QString::fromStdString(state.title));
    duration_->setVisible(state.showsDuration);
    detail_->setText(QString::fromStdString(state.detail));

    // takeAt hands over ownership of the layout item but not of its widget, so both are disposed
    // of separately. The stretch has no widget, and for it just the item is deleted.
    while (auto* item = controlsLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Out of the panel at once; deleted once a click that led here has finished.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Adds a button to the end of the row, so the order of the calls below is the order on screen.
    // An empty action is accepted and makes the click do nothing.
    auto button = [this](const QString& title, const char* name, bool enabled, std::function<void()> action) {
        auto* b = new QPushButton(title, controls_);
        b->setObjectName(name);
        b->setEnabled(enabled);
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        controlsLayout_->addWidget(b);
        return b;
    };
    // The lambdas below hold their own QPointer copies and test them when clicked, not when the
    // row is built.
    QPointer<GuidedProject> guide = guide_;
    QPointer<DesignEditorModel> editor = editor_;
    if (state.showsBack)
        button("Back", "guidedBack", true, [guide] {
            if (guide)
                guide->back();
        });
    using Action = GuidedPanelState::Control::Action;
    for (const auto& control : state.controls) {
        const auto title = QString::fromStdString(control.title);
        if (control.kind == GuidedPanelState::Control::Kind::checkBox) {
            auto* box = new QCheckBox(title, controls_);
            box->setObjectName(control.action == Action::keepDefaults ? "keepDefaults" : "watchedItSew");
            // The state is set before toggled is connected, so building the box does not report a
            // review to the guide.
            box->setChecked(control.checked);
            const auto action = control.action;
            connect(box, &QCheckBox::toggled, this, [guide, action](bool on) {
                if (!guide)
                    return;
                if (action == Action::keepDefaults)
                    guide->setSettingsReviewed(on);
                else
                    guide->setPlaybackReviewed(on);
            });
            controlsLayout_->addWidget(box);
            continue;
        }
        // An action without a case below keeps the general name and an empty function, which gives
        // a button that does nothing when clicked.
        std::function<void()> act;
        const char* name = "guidedControl";
        switch (control.action) {
        case Action::importSample:
            name = "reviewSampleArtwork";
            act = [editor] {
                if (editor)
                    GuidedProject::importSample(*editor);
            };
            break;
        case Action::selectFirstObject:
            name = "selectTheLeaf";
            act = [editor] {
                // The design is examined at the time of the click, so one that has become empty
                // since the redraw leaves the selection unchanged.
                if (editor && !editor->design().objects.empty())
                    editor->setSelectedObjectID(editor->design().objects.front().id());
            };
            break;
        case Action::save:
            name = "saveEditableDesign";
            // Copies the function alone, so the click does not depend on the panel's actions_.
            act = [save = actions_.save] {
                if (save)
                    save();
            };
            break;
        case Action::exportMachineFile:
            name = "exportMachineFile";
            act = [editor] {
                if (editor)
                    EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
            };
            break;
        case Action::finish:
            name = "finishGuide";
            act = [guide] {
                if (guide)
                    guide->setVisible(false);
            };
            break;
        default: break;
        }
        auto* b = button(title, name, control.enabled, act);
        if (!control.unavailableNote.empty())
            b->setToolTip(QString::fromStdString(control.unavailableNote));
    }
    controlsLayout_->addStretch(1);
    // Present on every step; without a function to call it is shown disabled.
    button("Shortcut Reference…", "guidedShortcutReference", static_cast<bool>(actions_.showShortcutReference),
           [show = actions_.showShortcutReference] {
               if (show)
                   show();
           });
    // advance is given the editor, so Next needs both objects to be alive, while Back needs just
    // the guide.
    if (state.showsNext)
        button("Next", "guidedNext", state.nextEnabled, [guide, editor] {
            if (guide && editor)
                guide->advance(*editor);
        });
}

} // namespace qm

#include "moc_GuidedProjectPanel.cpp"
