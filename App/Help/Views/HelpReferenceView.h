#pragma once

#include <QDialog>
#include <QPointer>

#include "App/Help/HelpReferenceModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace qm {

// The help browser: a search field, the matching topics and the page of the selected topic,
// 720 by 520, window-modal over the window that opens it. Changes nothing in the user's work.
class HelpReferenceView : public QDialog {
    Q_OBJECT
public:
    explicit HelpReferenceView(HelpTopic initialTopic, QWidget* parent = nullptr);

    HelpReferenceModel& model() { return model_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void showPage();

    HelpReferenceModel model_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QWidget* noMatches_ = nullptr;
    QLabel* glass_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    bool refreshing_ = false;
};

// Opens the help browser at `topic` over the window of `from`; the browser deletes itself
// when closed.
HelpReferenceView* openHelpReference(HelpTopic topic, QWidget* from);

} // namespace qm
