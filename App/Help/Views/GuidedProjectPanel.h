#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qm {

class DesignEditorModel;
class GuidedProject;

// The strip above a guided design that walks through its steps: the step and its title, one
// sentence of instruction, the step's control, Back, Next and the shortcut reference. Holds no
// state: everything is read from the guided project and the editor and redrawn when they
// change. Hidden while the project is not visible.
class GuidedProjectPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showShortcutReference;
        // Saves the design in front (a save panel for an untitled one).
        std::function<void()> save;
        // Whether the vector import review the sample opens in is in this build.
        bool sampleReviewAvailable = false;
    };

    GuidedProjectPanel(GuidedProject& guide, DesignEditorModel& editor, Actions actions, QWidget* parent = nullptr);

private:
    void refresh();

    QPointer<GuidedProject> guide_;
    QPointer<DesignEditorModel> editor_;
    Actions actions_;
    QLabel* title_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* detail_ = nullptr;
    QWidget* controls_ = nullptr;
    QHBoxLayout* controlsLayout_ = nullptr;
    bool refreshQueued_ = false;
};

} // namespace qm
