#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qm {

class AppearanceSetting;
class SettingsStore;
class UpdaterController;
class UsageReporter;

// The "Appearance" tab: the three appearances as radio buttons bound to the stored choice,
// and the note below them.
class AppearanceSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceSettingsView(AppearanceSetting& appearance, QWidget* parent = nullptr);

private:
    void showStored();

    AppearanceSetting& appearance_;
    QButtonGroup* buttons_;
};

// The "Privacy & Updates" tab: usage statistics, diagnostic reports, the privacy policy,
// automatic update checks, the update channel and the check button. It keeps no settings of
// its own: every control reads and writes the usage reporter or the update checker.
class PrivacySettingsView : public QWidget {
    Q_OBJECT
public:
    // `reviewDiagnostics` opens the diagnostic report sheet; without it "Review a Diagnostic
    // Report…" stays disabled.
    PrivacySettingsView(UpdaterController& updater, UsageReporter& usage, std::function<void()> reviewDiagnostics = {},
                        QWidget* parent = nullptr);

    // The policy sheet while it is shown.
    QDialog* policySheet() const { return policy_.data(); }
    void showPolicy();

private:
    void refresh();

    UpdaterController& updater_;
    UsageReporter& usage_;
    QCheckBox* usageToggle_;
    QCheckBox* automaticToggle_;
    QComboBox* channel_;
    QLabel* channelFootnote_;
    QPushButton* checkButton_;
    QPointer<QDialog> policy_;
};

// The privacy policy sheet: the title, the policy sections in a scroll area and "Done".
class AppPrivacyPolicyView : public QDialog {
    Q_OBJECT
public:
    explicit AppPrivacyPolicyView(QWidget* parent = nullptr);
};

// The settings window: its two tabs, showing the one stored under "settingsPane" (also when
// the key changes while it is open) and storing every tab the user selects.
class SettingsTabs : public QWidget {
    Q_OBJECT
public:
    SettingsTabs(SettingsStore& settings, AppearanceSetting& appearance, UpdaterController& updater,
                   UsageReporter& usage, std::function<void()> reviewDiagnostics = {}, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* tabs_;
};

} // namespace qm
