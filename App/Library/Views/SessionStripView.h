#pragma once

#include <QWidget>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace qm {

class LibraryModel;

// The row at the top of the library window: "Guided Project", "Library", one entry per open
// design session (select and close buttons, a context menu to move it between the workspace
// and its own window), the new-design button and a spinner while files load.
class SessionStripView : public QWidget {
    Q_OBJECT
public:
    explicit SessionStripView(LibraryModel& library, QWidget* parent = nullptr);

    void rebuild();
    QPushButton* guidedProjectButton() const { return guided_; }
    QPushButton* libraryButton() const { return library_button_; }
    QProgressBar* spinner() const { return spinner_; }

signals:
    void guidedProjectRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeEntry(const struct SessionEntry& entry);

    LibraryModel& library_;
    QHBoxLayout* entries_;
    QPushButton* guided_;
    QPushButton* library_button_;
    QPushButton* new_;
    QProgressBar* spinner_;
};

} // namespace qm
