/*
 * Builds the settings window: a pane of appearance choices, a pane for privacy and updates, and
 * the policy sheet opened from the second. The controls are only a view: a user's action calls a
 * setter on the object handed in, and that object's change signal brings showStored or refresh
 * back to reread it. The handlers in the panes listen to signals that Qt emits for user input
 * only, so rereading does not write back. The chosen tab makes a similar round trip through the
 * settings store. These objects are used by reference and must outlive the window.
 */
#include "App/Shell/Views/SettingsPanes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "App/Help/Views/ContextHelpButton.h"
#include "App/Kit/Icons.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Appearance.h"
#include "App/Shell/PrivacyTexts.h"
#include "App/Shell/UpdaterController.h"
#include "App/Shell/UsageReporter.h"

namespace qm {

namespace {

QString qs(std::string_view text)
{
    // The length goes along because a string_view need not end in a zero byte; an empty view gives
    // an empty string.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A footnote: callout size in the secondary text colour, wrapping.
QLabel* footnote(const std::string& text, QWidget* parent)
{
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    QFont font = label->font();
    // Scaled from the label's own font, so it follows the desktop's text size: 10 points become
    // 9.2.
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    // A palette role instead of a fixed colour, so the text follows when the palette changes
    // between light and dark.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

AppearanceSettingsView::AppearanceSettingsView(AppearanceSetting& appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance), buttons_(new QButtonGroup(this))
{
    setObjectName("appearanceSettings");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* box = new QGroupBox("Appearance", this);
    auto* rows = new QVBoxLayout(box);
    int index = 0;
    for (auto choice : allAppearances()) {
        auto* button = new QRadioButton(qs(appearanceTitle(choice)), box);
        button->setObjectName(QStringLiteral("appearance.") + qs(appearanceRawValue(choice)));
        // The id is the choice's position in allAppearances(), starting at 0. The click handler
        // and showStored both turn ids back into choices this way, so the second row has id 1 and
        // stores element 1.
        buttons_->addButton(button, index++);
        rows->addWidget(button);
    }
    layout->addWidget(box);
    layout->addWidget(footnote("Quillmarsh is designed for the dark appearance and follows the system setting unless "
                               "you choose one here. The canvas keeps its fabric or a neutral grey in either "
                               "appearance, so thread colours read the same.",
                               this));
    layout->addStretch();
    setFixedWidth(420);
    buttons_->setExclusive(true);
    connect(buttons_, &QButtonGroup::idClicked, this,
            [this](int id) { appearance_.setStored(allAppearances().at(static_cast<std::size_t>(id))); });
    // Also fires for changes made outside this pane, which keeps the rows in step while the window
    // is open.
    connect(&appearance_, &AppearanceSetting::changed, this, &AppearanceSettingsView::showStored);
    showStored();
}

// Checks the row of the stored choice and unchecks the rest. An exclusive group refuses to uncheck
// its checked button, so exclusivity is lifted meanwhile; otherwise the old row would stay checked
// when no choice matches.
void AppearanceSettingsView::showStored()
{
    const auto stored = appearanceFromRawValue(appearance_.stored());
    // A stored text that is no raw value selects no row.
    buttons_->setExclusive(false);
    for (std::size_t i = 0; i < allAppearances().size(); ++i)
        buttons_->button(static_cast<int>(i))->setChecked(stored == allAppearances()[i]);
    // Restored before control returns to the user, so that clicking one row again clears the
    // others.
    buttons_->setExclusive(true);
}

PrivacySettingsView::PrivacySettingsView(UpdaterController& updater, UsageReporter& usage,
                                         std::function<void()> reviewDiagnostics, QWidget* parent)
    : QWidget(parent), updater_(updater), usage_(usage)
{
    setObjectName("privacySettings");
    auto* layout = new QVBoxLayout(this);

    auto* privacy = new QGroupBox("Privacy", this);
    auto* p = new QVBoxLayout(privacy);
    p->addWidget(new ContextHelpButton(HelpTopic::privacy, false, privacy), 0, Qt::AlignLeft);
    auto* intro = new QLabel(qs(PrivacyTexts::privacyIntro()), privacy);
    intro->setWordWrap(true);
    p->addWidget(intro);
    usageToggle_ = new QCheckBox(qs(PrivacyTexts::usageToggle()), privacy);
    usageToggle_->setObjectName("shareUsageStatistics");
    p->addWidget(usageToggle_);
    p->addWidget(footnote(PrivacyTexts::usageFootnote(), privacy));
    auto* crash = new QFormLayout;
    crash->addRow(qs(PrivacyTexts::crashLabel()), new QLabel(qs(PrivacyTexts::crashValue()), privacy));
    p->addLayout(crash);
    auto* diagnostics = new QPushButton(qs(PrivacyTexts::diagnosticButton()), privacy);
    diagnostics->setObjectName("reviewDiagnosticReport");
    // Without a callback the button stays visible but disabled. This test has to come before the
    // move below, which may leave the function empty.
    diagnostics->setEnabled(bool(reviewDiagnostics));
    if (reviewDiagnostics)
        connect(diagnostics, &QPushButton::clicked, this, [open = std::move(reviewDiagnostics)] { open(); });
    p->addWidget(diagnostics, 0, Qt::AlignLeft);
    p->addWidget(footnote(PrivacyTexts::diagnosticFootnote(), privacy));
    auto* policy = new QPushButton(qs(PrivacyTexts::policyButton()), privacy);
    policy->setObjectName("readPrivacyPolicy");
    p->addWidget(policy, 0, Qt::AlignLeft);
    layout->addWidget(privacy);

    auto* updates = new QGroupBox("Software updates", this);
    auto* u = new QVBoxLayout(updates);
    automaticToggle_ = new QCheckBox(qs(PrivacyTexts::automaticToggle()), updates);
    automaticToggle_->setObjectName("automaticallyCheckForUpdates");
    u->addWidget(automaticToggle_);
    u->addWidget(footnote(PrivacyTexts::updatesFootnote(), updates));
    auto* channelRow = new QFormLayout;
    channel_ = new QComboBox(updates);
    channel_->setObjectName("updateChannel");
    // The channel's enum value travels as item data, so reading a row back does not depend on the
    // order of the rows.
    for (auto choice : allUpdateChannels())
        channel_->addItem(qs(updateChannelTitle(choice)), static_cast<int>(choice));
    channelRow->addRow(qs(PrivacyTexts::channelLabel()), channel_);
    u->addLayout(channelRow);
    // Empty for now: the text depends on the channel, and refresh fills it in.
    channelFootnote_ = footnote({}, updates);
    channelFootnote_->setObjectName("updateChannelFootnote");
    u->addWidget(channelFootnote_);
    checkButton_ = new QPushButton(qs(PrivacyTexts::checkButton()), updates);
    checkButton_->setObjectName("checkForUpdates");
    u->addWidget(checkButton_, 0, Qt::AlignLeft);
    layout->addWidget(updates);
    layout->addStretch();
    setFixedSize(560, 730);

    // Uses clicked, not toggled: setChecked in refresh emits toggled too, and would then send the
    // value straight back to the reporter.
    connect(usageToggle_, &QCheckBox::clicked, this, [this](bool on) { usage_.setEnabled(on); });
    connect(automaticToggle_, &QCheckBox::clicked, this,
            [this](bool on) { updater_.setAutomaticallyChecksForUpdates(on); });
    // The combo box emits activated only when the user picks an item, so setCurrentIndex in
    // refresh does not set the channel again.
    connect(channel_, &QComboBox::activated, this, [this](int index) {
        updater_.setChannel(static_cast<UpdateChannel>(channel_->itemData(index).toInt()));
    });
    connect(checkButton_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    connect(policy, &QPushButton::clicked, this, &PrivacySettingsView::showPolicy);
    // Four signals share one slot that rereads everything, so no control depends on which of them
    // fired.
    connect(&usage_, &UsageReporter::enabledChanged, this, &PrivacySettingsView::refresh);
    connect(&updater_, &UpdaterController::channelChanged, this, &PrivacySettingsView::refresh);
    connect(&updater_, &UpdaterController::canCheckForUpdatesChanged, this, &PrivacySettingsView::refresh);
    connect(&updater_, &UpdaterController::automaticallyChecksForUpdatesChanged, this, &PrivacySettingsView::refresh);
    // Runs once by hand, since the signals report later changes only.
    refresh();
}

void PrivacySettingsView::refresh()
{
    usageToggle_->setChecked(usage_.isEnabled());
    automaticToggle_->setChecked(updater_.automaticallyChecksForUpdates());
    // findData gives -1 for a channel that is not in the list, which leaves the box with no
    // selection.
    channel_->setCurrentIndex(channel_->findData(static_cast<int>(updater_.channel())));
    channelFootnote_->setText(qs(PrivacyTexts::channelFootnote(updater_.channel())));
    checkButton_->setEnabled(updater_.canCheckForUpdates());
}

void PrivacySettingsView::showPolicy()
{
    // Keeps it to one sheet: a further request while policy_ is set does nothing.
    if (policy_)
        return;
    policy_ = new AppPrivacyPolicyView(this);
    policy_->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once instead of running a nested event loop, so the sheet must live on the heap;
    // it deletes itself when closed.
    policy_->open();
}

AppPrivacyPolicyView::AppPrivacyPolicyView(QWidget* parent) : QDialog(parent)
{
    setObjectName("privacyPolicySheet");
    setWindowTitle(qs(PrivacyTexts::policyTitle()));
    // Blocks the settings window beneath it but leaves the application's unrelated windows usable.
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* title = new QLabel(qs(PrivacyTexts::policyTitle()), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    // Fits the content to the viewport's width, which makes the body texts wrap. With the
    // horizontal bar off, anything wider would be cut off and out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(14);
    auto* caption = new QLabel(qs(PrivacyTexts::policyCaption()), content);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(caption);
    for (const auto& section : PrivacyTexts::policySections()) {
        auto* heading = new QLabel(qs(section.heading), content);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Left to itself a label guesses the format, and text resembling tags would be rendered as
        // markup.
        heading->setTextFormat(Qt::PlainText);
        auto* body = new QLabel(qs(section.body), content);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(heading);
        block->addWidget(body);
        column->addLayout(block);
    }
    column->addStretch();
    // Comes after the column is filled, because a scroll area needs the widget's layout in place
    // when it takes the widget over.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* done = new QPushButton("Done", this);
    done->setObjectName("done");
    // Push buttons in a dialog are auto-default, so without these two lines Return would press
    // Done.
    done->setAutoDefault(false);
    done->setDefault(false);
    // Takes the same way out as Escape; ending the dialog this way also triggers the deletion on
    // close.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    setFixedSize(580, 580);
}

SettingsTabs::SettingsTabs(SettingsStore& settings, AppearanceSetting& appearance, UpdaterController& updater,
                               UsageReporter& usage, std::function<void()> reviewDiagnostics, QWidget* parent)
    : QWidget(parent, Qt::Window), tabs_(new QTabWidget(this))
{
    setObjectName("settings");
    setWindowTitle("Settings");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    auto* appearancePane = new AppearanceSettingsView(appearance, tabs_);
    // This property is the text stored under "settingsPane" when the tab is chosen, so it must
    // agree with what showStored compares.
    appearancePane->setProperty("pane", "appearance");
    tabs_->addTab(appearancePane, symbolIcon("circle.lefthalf.filled"), "Appearance");
    auto* privacyPane = new PrivacySettingsView(updater, usage, std::move(reviewDiagnostics), tabs_);
    privacyPane->setProperty("pane", "privacy");
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut. This tab
    // must stay second, since showStored selects it as index 1.
    tabs_->addTab(privacyPane, symbolIcon("hand.raised"), "Privacy && Updates");
    // The pane follows the stored key, also while the window is open (an automation run
    // switches it there), and every tab chosen is stored.
    const auto showStored = [this, &settings] {
        // A missing key reads as "appearance", and any text other than "privacy" also selects tab
        // 0.
        const auto stored = settings.value("settingsPane", "appearance").toString();
        tabs_->setCurrentIndex(stored == "privacy" ? 1 : 0);
    };
    // Runs before currentChanged is connected, so restoring the tab at opening writes nothing to
    // the store.
    showStored();
    connect(&settings, &SettingsStore::changed, this, [showStored](const QString& key) {
        if (key == "settingsPane")
            showStored();
    });
    // Storing the pane can lead back into showStored, but that selects the tab already in front.
    // An unchanged index emits no currentChanged, so the loop ends there.
    connect(tabs_, &QTabWidget::currentChanged, this, [this, &settings](int index) {
        settings.setValue("settingsPane", tabs_->widget(index)->property("pane"));
    });
}

void SettingsTabs::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it closes every sheet and panel.
    if (event->matches(QKeySequence::Cancel)) {
        // A plain widget window, unlike a dialog, does not close on Escape by itself. The key gets
        // here only if the focused control left it unhandled.
        close();
        return;
    }
    // Other keys need the base class, which ignores what it does not use so that it can travel on.
    QWidget::keyPressEvent(event);
}

} // namespace qm

#include "moc_SettingsPanes.cpp"
