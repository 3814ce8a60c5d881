#pragma once

#include <optional>

#include <QMainWindow>

#include "App/Sessions/EditorWindowGuard.h"

namespace qm {

// A main window with its guard: the edited mark follows the designs it shows, and a close
// request asks about them first (Cancel keeps the window open).
class GuardedWindow : public QMainWindow {
    Q_OBJECT
public:
    GuardedWindow(ShellLibrary* library, std::optional<Uuid> sessionID, QWidget* parent = nullptr);
    EditorWindowGuard* windowGuard() const { return guard_; }
    // Closes without asking (the quit has asked already).
    void closeUnguarded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    EditorWindowGuard* guard_;
    bool unguarded_ = false;
};

} // namespace qm
