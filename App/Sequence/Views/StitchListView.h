#pragma once

#include <vector>

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace qm {

class SequencePanelModel;

// The record list of the selected imported block with its toolbar and "Show all" button.
class StitchListView final : public QWidget {
    Q_OBJECT
public:
    StitchListView(SequencePanelModel* panel, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    QPushButton* showAllButton() const { return showAll_; }
    void refresh();

private:
    SequencePanelModel* panel_;
    QLabel* count_;
    std::vector<QToolButton*> buttons_;
    QListView* list_;
    QPushButton* showAll_;
    bool syncing_ = false;
};

} // namespace qm
