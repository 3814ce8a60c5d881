#pragma once

#include <functional>

#include <QPointer>

#include "App/Automation/AutomationRunner.h"

class QWidget;

namespace qm {

class SettingsStore;

// The runner's view of the application's windows, menus and keyboard through Qt Widgets: the
// main window is the first visible main window (the active one first), keys go through Qt's
// own input path to the window that receives typing (a window-modal sheet when one is up), and
// the focus is described through the accessibility interface.
class AutomationWindows final : public AutomationDesk {
public:
    // `about` shows the application's own About panel, which must not be modal: the run goes
    // on while it is up.
    AutomationWindows(SettingsStore* settings, std::function<void(int status)> quit,
                      std::function<void()> about = {});
    ~AutomationWindows() override;

    std::optional<std::string> windowDescription() const override;
    void activate() override;
    bool setWindowFrame(double x, double y, double width, double height) override;
    bool hasVisibleWindow(const std::string& titlePrefix) const override;
    bool mainWindowHasSheet() const override;
    void closeAboutPanel() override;
    void showAbout() override;
    bool showSettings(const std::string& pane) override;
    bool sendKey(const AutomationKey& key) override;
    KeyReport keyReport(const AutomationKey& key) const override;
    void quitApplication(int status) override;
    InspectorPress pressInspectorButton(const std::string& name) override;
    std::optional<std::string> sheetTitle() const override;

    static QWidget* mainWindow();
    static QWidget* keyTargetWindow();
    // "role “label” (Class)" of the focused control of the window, "none" without one.
    static std::string focusDescription(QWidget* window);
    // Saves the window in front as "<step>-<label>.png" in the folder (made when missing); the
    // label keeps letters, digits, "-" and "_" only.
    static bool saveScreenshot(const std::string& folder, std::int64_t step, const std::string& label);

private:
    SettingsStore* settings_;
    std::function<void(int)> quit_;
    std::function<void()> about_;
    QPointer<QWidget> keyWindow_;
};

} // namespace qm
