/*
 * Runs the main window and its sidebar, filter popover, sheets and session strip against real
 * library models, and checks what they show after clicks and keystrokes. Most tests share a
 * fixture that builds a model with inline jobs and then a window over it, so a result can be
 * checked right after the call that caused it. The loading test instead holds the store's work
 * back to look at the window before the first list exists. Pictures are saved along the way when a
 * folder is set for them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "App/Gallery/Views/DesignInfoPanel.h"
#include "App/Gallery/Views/GalleryView.h"
#include "App/Library/FilterChoices.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/FilterPopover.h"
#include "App/Library/Views/LibrarySidebarView.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Library/Views/SaveSmartFolderSheet.h"
#include "App/Library/Views/SessionStripView.h"
#include "App/Library/Views/SessionStripView.h"
#include "App/Kit/Appearance.h"
#include "LibraryTestFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// Saves a picture of the widget when QUILLMARSH_SCREENSHOT_DIR names a folder.
void screenshot(QWidget* widget, const QString& name)
{
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    // An unset variable reads as an empty string, so an ordinary run writes no pictures. A null
    // widget is skipped as well.
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

// A library over real thumbnails, every job inline, in a window of its own.
struct WindowFixture : ::testing::Test {
    // The order matters: designs is built from temp, and the services given to the model capture
    // the fixture. Members are destroyed in reverse, so the model goes before the fixture and the
    // folder it uses.
    LibraryFixture fixture;
    QTemporaryDir temp;
    std::filesystem::path designs = std::filesystem::path(temp.path().toStdString()) / "designs";
    std::unique_ptr<LibraryModel> model;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        auto services = fixture.services();
        // Removes the scripted renderer that the fixture puts in, so that thumbnails come from the
        // ThumbnailService built below.
        services.renderThumbnail = nullptr;
        model = std::make_unique<LibraryModel>(
            std::make_unique<LibraryStore>(),
            std::make_unique<ThumbnailService>(std::filesystem::path(temp.path().toStdString()) / "cache",
                                               CodecRegistry::standard(), 2, 64),
            services);
        window = std::make_unique<MainWindow>(*model, AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", "1"}}));
        window->resize(1180, 760);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window refers to the model, so it goes first, while the model still exists. The
        // palette belongs to the whole application; a test that turned it dark would otherwise
        // pass it on to the next one.
        window.reset();
        QApplication::setPalette(QPalette());
    }

    // Copies of the project's own designs (and of other programs' machine files where they are
    // beside the project), plus small ones made here.
    void writeDesigns()
    {
        std::filesystem::create_directories(designs);
        // Errors from the copies are dropped, so a file that can't be copied is left out and the
        // rest still go in.
        std::error_code ignored;
        for (const auto& file : designFiles())
            std::filesystem::copy_file(file, designs / file.filename(), ignored);
        writeBytes(designs / "rose.pes", designBytes("pes", 1));
        writeBytes(designs / "tulip.jef", designBytes("jef", 2));
        // Made with the same format and seed as rose.pes, which gives the library a pair of files
        // with equal content under different names.
        writeBytes(designs / "copies" / "rose copy.pes", designBytes("pes", 1));
    }

    void settle()
    {
        // Handling one event can post others, such as a layout followed by a paint, so several
        // rounds are run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(WindowFixture, EmptyProfileThenSamplesSearchFilterAndSmartFolder)
{
    // An empty library: only what can start it is offered.
    auto* sidebar = window->sidebar();
    EXPECT_TRUE(window->startupRan());
    ASSERT_NE(sidebar->item("All Designs"), nullptr);
    EXPECT_FALSE(sidebar->item("Save Current Search…")->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    EXPECT_FALSE(window->findDuplicatesAction()->isEnabled());
    // No guided project to start in this window: its button is offered disabled, not silent.
    EXPECT_FALSE(window->sessionStrip()->guidedProjectButton()->isEnabled());
    EXPECT_EQ(window->paneTitle()->text(), "Library");
    EXPECT_TRUE(window->paneSubtitle()->text().isEmpty());
    settle();
    screenshot(window.get(), "library-empty");

    // Adding the folder from the sidebar scans it and lists its designs.
    writeDesigns();
    // The answer has to be scripted before the click, because the dialog is asked for while the
    // click is being handled. Jobs run inline, so the scan is over when the click returns and the
    // count can be checked at once.
    fixture.dialogs->answerFolder(designs);
    sidebar->list()->itemClicked(sidebar->item("Add Folder…"), 0);
    // writeDesigns makes three files itself, so reaching five also needs designs from
    // designFiles().
    ASSERT_GE(model->totalCount(), 5);
    EXPECT_NE(sidebar->item("designs"), nullptr);
    EXPECT_TRUE(window->rescanAction()->isEnabled());
    EXPECT_TRUE(window->findDuplicatesAction()->isEnabled());
    EXPECT_EQ(sidebar->item("All Designs")->text(1).toLongLong(), model->totalCount());
    settle();
    screenshot(window.get(), "library-samples");

    // A search keystroke narrows the list and titles it with both counts.
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), "rose");
    EXPECT_EQ(model->query().text, "rose");
    // Two files have rose in their names, but they hold the same content and are expected to be
    // listed as one design.
    EXPECT_EQ(model->designs().size(), 1u);
    EXPECT_EQ(window->paneSubtitle()->text(), QString("1 of %1").arg(model->totalCount()));
    settle();
    screenshot(window.get(), "library-search");

    // Filters: the format toggles write the query at once and the button shows it.
    window->searchField()->clear();
    QTest::keyClick(window->searchField(), Qt::Key_Backspace);
    // Sets an empty query on the model directly, so the filter checks start from a known state
    // whatever the search field has delivered.
    model->setQuery(LibraryQuery());
    window->showFilters();
    auto* popover = window->filterPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(popover->clearButton()->isEnabled());
    EXPECT_FALSE(popover->saveButton()->isEnabled());
    popover->format("dst")->click();
    EXPECT_EQ(model->query().formats, std::set<std::string>{"dst"});
    EXPECT_TRUE(popover->clearButton()->isEnabled());
    popover->hoop()->setCurrentIndex(1);
    // The first hoop after index 0 is 4 inches wide: 4 × 25.4 = 101.6 mm.
    EXPECT_EQ(model->query().maxWidthMM, 101.6);
    for (const auto& record : model->designs())
        EXPECT_EQ(record.formatID, "dst");
    settle();
    screenshot(popover, "library-filter-popover");
    popover->hoop()->setCurrentIndex(0);

    // Saving it as a smart folder names the pane after it.
    popover->saveButton()->click();
    auto* sheet = window->saveSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // The spaces around the name are deliberate: the saved folder is expected to be called "Tajima
    // files" without them.
    QTest::keyClicks(sheet->nameField(), "  Tajima files ");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    screenshot(sheet, "library-save-smart-folder");
    sheet->saveButton()->click();
    ASSERT_EQ(model->smartFolders().size(), 1u);
    EXPECT_EQ(model->smartFolders()[0].name, "Tajima files");
    EXPECT_EQ(window->paneTitle()->text(), "Tajima files");
    // A brush other than the default one is how the highlighted row is told apart here.
    EXPECT_NE(sidebar->item("Tajima files")->background(0), QBrush());
    settle();
    screenshot(window.get(), "library-smart-folder");

    // The inspector panel goes with its divider and comes back.
    auto* panel = window->findChild<DesignInfoPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 260);
    window->inspectorAction()->trigger();
    EXPECT_FALSE(panel->isVisible());
    window->inspectorAction()->trigger();
    EXPECT_TRUE(panel->isVisible());

    // Find Duplicates opens the review sheet; closing it clears the flag.
    window->findDuplicatesAction()->trigger();
    EXPECT_TRUE(model->showDuplicatesSheet());
    auto* review = window->findChild<QDialog*>();
    ASSERT_NE(review, nullptr);
    settle();
    screenshot(review, "library-duplicates");
    review->reject();
    EXPECT_FALSE(model->showDuplicatesSheet());

    // All Designs shows everything again.
    sidebar->list()->itemClicked(sidebar->item("All Designs"), 0);
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_EQ(window->paneTitle()->text(), "Library");

    // Dark.
    QApplication::setPalette(darkPalette());
    settle();
    screenshot(window.get(), "library-samples-dark");
}

TEST_F(WindowFixture, FilterButtonsShowTheirWholeNames)
{
    window->showFilters();
    auto* popover = window->filterPopover();
    ASSERT_NE(popover, nullptr);
    // Sizes are final after the layout has run, so events are handled before any width is
    // measured.
    settle();
    for (const auto& id : FilterChoices::formats()) {
        auto* toggle = popover->format(id);
        ASSERT_NE(toggle, nullptr) << id;
        // A toggle narrower than its size hint would cut its name off, and one reaching past the
        // right edge of the contents would be clipped by the popover.
        EXPECT_GE(toggle->width(), toggle->sizeHint().width()) << id;
        EXPECT_LE(toggle->geometry().right(), popover->contentsRect().right()) << id;
    }
    screenshot(popover, "library-filter-formats");
}

// A large library takes a moment to read: the window says it is loading, never "No Designs
// Yet" with "All Designs 0", until the first list is there.
TEST(LibraryLoading, TheWindowSaysItIsLoadingUntilTheFirstListArrives)
{
    LibraryFixture fixture;
    // Holds the store's work until runAll, which keeps the model in its loading state for as long
    // as the checks need.
    auto queue = std::make_shared<ManualExecutor>();
    auto services = fixture.services();
    services.storeQueue = queue;
    // The stress value of 30 gives the number of designs expected once the queue has run.
    auto model = LibraryModel::make(AppEnvironment(Environment{{"QUILLMARSH_GALLERY_STRESS", "30"}}), services);
    EXPECT_TRUE(model->isLoading());
    MainWindow window(*model, AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", "1"}}));
    window.resize(1180, 760);
    window.show();
    QCoreApplication::processEvents();
    auto* gallery = window.findChild<GalleryView*>();
    ASSERT_NE(gallery, nullptr);
    // Looks the label up on each call instead of keeping a pointer, and answers an empty string
    // when there is none.
    auto emptyTitle = [&] {
        auto* title = gallery->findChild<QLabel*>("galleryEmptyTitle");
        return title ? title->text() : QString();
    };
    EXPECT_TRUE(gallery->showsEmptyState());
    EXPECT_EQ(emptyTitle(), QStringLiteral("Loading Library…"));
    // The count is blank while loading, since a 0 would claim that the library is empty. The
    // button for adding a folder is held back for the same reason.
    EXPECT_EQ(window.sidebar()->item("All Designs")->text(1), QString());
    EXPECT_EQ(gallery->findChild<QPushButton*>("addFolder"), nullptr);
    screenshot(&window, "library-loading");

    queue->runAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->designs().size(), 30u);
    EXPECT_FALSE(gallery->showsEmptyState());
    EXPECT_EQ(window.sidebar()->item("All Designs")->text(1), QStringLiteral("30"));
}

TEST(LibrarySidebarCounts, LargeCountsAreGrouped)
{
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is kept here and put back at the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LibraryFixture fixture;
    std::vector<DesignRecord> records;
    for (int i = 0; i < 1234; ++i)
        records.push_back(makeRecord("h" + std::to_string(i), "d" + std::to_string(i) + ".dst"));
    fixture.model->store().upsert(records);
    // The records went straight into the store, so the model has to read them again before the
    // sidebar is built from its count.
    fixture.model->reload();
    LibrarySidebarView sidebar(*fixture.model);
    ASSERT_NE(sidebar.item("All Designs"), nullptr);
    EXPECT_EQ(sidebar.item("All Designs")->text(1), QStringLiteral("1,234"));
    QLocale::setDefault(before);
}

TEST_F(WindowFixture, DesignTabsStripAndOwnWindow)
{
    writeDesigns();
    model->addAndScan(designs);
    // Matches by prefix because the two rose files share their content, and the listed record may
    // carry either name.
    const auto rose = std::find_if(model->designs().begin(), model->designs().end(),
                                   [](const auto& r) { return r.fileName.starts_with("rose"); });
    ASSERT_NE(rose, model->designs().end());
    model->open(*rose);
    model->openFile(designs / "tulip.jef");
    ASSERT_EQ(model->documents().sessions().size(), 2u);
    EXPECT_TRUE(window->showsDesignTab());
    EXPECT_FALSE(window->sidebarColumn()->isVisible());
    auto* strip = window->sessionStrip();
    // Sessions are listed in the order they were opened: rose at 0, tulip at 1. The strip names
    // each entry's widget after the session id in upper case, which is how it is found below.
    const auto tulip = model->documents().sessions()[1].id;
    const auto tulipName = "session-" + QString::fromStdString(tulip.string()).toUpper();
    ASSERT_NE(strip->findChild<QWidget*>(tulipName), nullptr);
    settle();
    screenshot(window.get(), "library-design-tab");

    // The library button brings the gallery back; the strip keeps the sessions.
    strip->libraryButton()->click();
    EXPECT_TRUE(model->showingLibrary());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    EXPECT_FALSE(window->showsDesignTab());

    // Moving one into its own window (no presenter here) marks its entry.
    model->moveSessionToWindow(tulip);
    settle();
    // Looked up again after the events have run, so the check doesn't depend on the strip keeping
    // the same widget.
    auto* entry = strip->findChild<QWidget*>(tulipName);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->toolTip().endsWith(" — in its own window"));

    // Closing with unsaved changes asks; Cancel keeps the entry.
    model->editor(tulip)->setRequiresInitialSave(true);
    fixture.dialogs->answerAlert("Cancel");
    EXPECT_FALSE(model->closeSession(tulip));
    EXPECT_EQ(model->documents().sessions().size(), 2u);
    settle();
    screenshot(window.get(), "library-strip-detached");
}

} // namespace
