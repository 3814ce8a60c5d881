#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QPointer>

#include <set>

#include "App/Kit/AppEnvironment.h"
#include "App/Library/LibrarySidebar.h"
#include "Library/LibraryRecords.h"
#include "App/Sessions/Views/GuardedWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace qm {

class FilterPopover;
class LibraryGallery;
class LibraryModel;
class LibrarySidebarView;
class SaveSmartFolderSheet;
class SessionStripView;
class SettingsStore;

// The workspace window: the strip of open design sessions over a split of the library's
// sidebar and a detail column that shows the design tab in front, the sample canvas, or the
// library pane (gallery, inspector panel, title, search field and toolbar). Runs the library's
// one-time start-up when first shown and opens files dropped on it.
class MainWindow : public GuardedWindow {
    Q_OBJECT
public:
    MainWindow(LibraryModel& library, AppEnvironment environment, SettingsStore* settings = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    LibraryModel& library() { return library_; }
    LibraryGallery& gallery() { return *gallery_; }

    // Hooks for the panels other areas build: the library pane's main content and inspector
    // panel (the gallery and the design info panel by default), the design tab of a session
    // (a canvas by default), the sample canvas, and what runs after the start-up.
    void setDetailContent(QWidget* content);
    void setInspectorPanel(QWidget* panel);
    std::function<QWidget*(const Uuid& session, QWidget* parent)> designTabFactory;
    std::function<QWidget*(bool satin, QWidget* parent)> sampleFactory;
    std::function<void()> startAutomation;
    std::function<void()> startGuidedProject;
    std::function<void()> showAssetCollection;
    std::function<void()> openShowcase;

    // Parts of the window (tests and screenshots).
    SessionStripView* sessionStrip() const { return strip_; }
    LibrarySidebarView* sidebar() const { return sidebar_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* filtersButton() const { return filters_; }
    QComboBox* sortPicker() const { return sort_; }
    QAction* rescanAction() const { return rescan_; }
    QAction* findDuplicatesAction() const { return findDuplicates_; }
    QAction* convertAction() const { return convert_; }
    QAction* inspectorAction() const { return inspector_; }
    QProgressBar* scanSpinner() const { return scanning_; }
    QLabel* paneTitle() const { return title_; }
    QLabel* paneSubtitle() const { return subtitle_; }
    QWidget* sidebarColumn() const;
    QWidget* currentDetail() const;
    // The detail column shows the design tab in front.
    bool showsDesignTab() const;
    FilterPopover* filterPopover() const;
    SaveSmartFolderSheet* saveSheet() const;
    // Every thumbnail asked for has arrived and no scan runs (screenshots wait for it).
    bool thumbnailsLoaded() const;
    bool showsSample() const { return showSample_; }
    bool startupRan() const { return startedUp_; }

    void showFilters();
    void openSaveSmartFolderSheet();
    void setShowSample(bool show);
    // Files handed to the window (the command line, a drop).
    void openIncoming(const std::vector<std::filesystem::path>& urls);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolbar();
    void refreshIcons();
    void refreshPane();
    void refreshDetail();
    void refreshDuplicatesSheet();
    void refreshBatchSheet();
    std::set<SidebarRow::Kind> unavailableRows() const;

    LibraryModel& library_;
    AppEnvironment environment_;
    SettingsStore* settings_;
    LibraryGallery* gallery_;
    SessionStripView* strip_;
    QLabel* recoveryNotice_;
    QSplitter* split_;
    LibrarySidebarView* sidebar_;
    QStackedWidget* detail_;
    QWidget* pane_;
    QWidget* paneContent_ = nullptr;
    QWidget* inspectorPanel_ = nullptr;
    QWidget* inspectorDivider_ = nullptr;
    QWidget* designTab_ = nullptr;
    std::optional<Uuid> designTabSession_;
    QWidget* samplePage_ = nullptr;
    // The sample page is the note that the canvas isn't available.
    bool sampleIsNote_ = false;
    QLabel* title_;
    QLabel* subtitle_;
    QLineEdit* search_ = nullptr;
    QToolButton* filters_ = nullptr;
    QComboBox* sort_ = nullptr;
    QProgressBar* scanning_ = nullptr;
    // The toolbar's own entries of the spinner and the library-only widgets: a widget in a
    // toolbar is shown and hidden through its entry.
    QAction* scanningEntry_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* rescan_ = nullptr;
    QAction* addFolder_ = nullptr;
    QAction* findDuplicates_ = nullptr;
    QAction* convert_ = nullptr;
    QAction* inspector_ = nullptr;
    QPointer<FilterPopover> popover_;
    QPointer<SaveSmartFolderSheet> saveSheet_;
    QPointer<QWidget> duplicatesSheet_;
    QPointer<QWidget> batchSheet_;
    bool showSample_ = false;
    bool startedUp_ = false;
};

} // namespace qm
